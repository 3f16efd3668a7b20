#include "game/keplist.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define FENWOLD_HAVE_VALGRIND_H 1
#else
#define FENWOLD_HAVE_VALGRIND_H 0
#endif

#include "game/helpers.h"

namespace {

constexpr int GrowStep = 50;
constexpr size_t SortKeyBytes = 80;

// Each item carries its size in front of it, for the sort's "end of the
// shorter item", and where its block came from; the header keeps the item
// itself aligned for any type.
struct alignas(std::max_align_t) ItemHeader {
    size_t size;
    uint32_t sizeClass;  // 0: a heap block of its own; c: the pool's class c - 1
};

ItemHeader* HeaderOf(void* item)
{
    return static_cast<ItemHeader*>(item) - 1;
}

// ---- the small-item pool
//
// A game's reload frees some ten thousand small items and adds as many again
// at once. The heap's general allocator spends more on that than the loader
// spends on everything else, so small items are served the way a runtime
// library's memory manager serves small blocks: blocks of a few sizes, cut
// from larger chunks, and a freed block goes on its size's free list for the
// next item of that size. Each item is still a block of its own, stable
// until its list is freed. The pool gives nothing back to the heap: it
// holds what each size needed at its peak, which a viewer reloading the
// same game reaches at the first load.
//
// Each thread keeps its own free lists, so the common path takes no lock. A
// block may be freed on another thread than the one that cut it: it joins
// the freeing thread's lists, which is safe because no chunk is ever freed.
// A thread that ends hands its free blocks to a shared store that the next
// thread to run short takes them from.
//
// Under AddressSanitizer and valgrind the pool stands aside and every item
// is a heap block of its own, so that they see each item's bounds, its use
// after free and its leak.

constexpr size_t Grain = sizeof(ItemHeader);
// Larger items are rare (a season's lines, a long play text) and are heap
// blocks of their own.
constexpr size_t PoolLargest = 512;
constexpr int PoolClasses = static_cast<int>(PoolLargest / Grain) + 1;  // class c: items up to c * Grain bytes
constexpr size_t ChunkBytes = 64 * 1024;
// A block whose size is a whole number of cache lines starts on a line, so
// that an item of one line with its header (a play's entry) is fetched and
// written as one line and not two.
constexpr size_t CacheLine = 64;
static_assert(PoolLargest % Grain == 0 && ChunkBytes % CacheLine == 0 && CacheLine % Grain == 0);

size_t BlockBytes(int sizeClass)
{
    return (static_cast<size_t>(sizeClass) + 1) * Grain;
}

struct FreeBlock {
    FreeBlock* next;
};

struct ThreadPool {
    FreeBlock* free[PoolClasses];
    char* cut;  // the current chunk's bytes not yet cut into blocks
    char* cutEnd;
    bool retired;  // the thread is ending: its lists went to the shared store
};

// Trivially destructible and constant-initialised, so that it can be reached
// without a guard, and still while the program's statics are destroyed.
constinit thread_local ThreadPool threadPool{};

struct SharedStore {
    std::mutex lock;
    FreeBlock* free[PoolClasses] = {};
    std::atomic<int> classesWaiting{0};  // classes with blocks in free, so a thread can look without the lock
    std::atomic<size_t> chunkBytes{0};
    // Every chunk, linked through its first block, so that what the pool holds
    // stays reachable to the end.
    FreeBlock* chunks = nullptr;
};

SharedStore& Shared()
{
    // Never destroyed: items may be freed by the destructors of other statics.
    static SharedStore* store = new SharedStore;
    return *store;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

bool PoolStandsAside()
{
    if (UnderAddressSanitizer) return true;
#if FENWOLD_HAVE_VALGRIND_H
    static const bool underValgrind = RUNNING_ON_VALGRIND != 0;
    return underValgrind;
#else
    return false;
#endif
}

void Push(FreeBlock*& list, void* block)
{
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = list;
    list = b;
}

// Cuts [from, to) into blocks of the largest classes that fit, onto lists.
void CutIntoBlocks(char* from, char* to, FreeBlock* (&lists)[PoolClasses])
{
    while (static_cast<size_t>(to - from) >= Grain) {
        const int c = std::min(static_cast<int>((to - from) / Grain) - 1, PoolClasses - 1);
        Push(lists[c], from);
        from += BlockBytes(c);
    }
}

void ToSharedStore(FreeBlock* (&lists)[PoolClasses])
{
    SharedStore& shared = Shared();
    std::lock_guard<std::mutex> hold(shared.lock);
    for (int c = 0; c < PoolClasses; ++c) {
        FreeBlock* list = lists[c];
        if (!list) continue;
        FreeBlock* last = list;
        while (last->next) last = last->next;
        if (!shared.free[c]) shared.classesWaiting.fetch_add(1, std::memory_order_relaxed);
        last->next = shared.free[c];
        shared.free[c] = list;
        lists[c] = nullptr;
    }
}

// Hands an ending thread's blocks to the shared store.
struct PoolRetirement {
    ~PoolRetirement()
    {
        ThreadPool& pool = threadPool;
        CutIntoBlocks(pool.cut, pool.cutEnd, pool.free);
        pool.cut = pool.cutEnd = nullptr;
        ToSharedStore(pool.free);
        pool.retired = true;
    }
};

// Takes the shared store's blocks of class c, if it has any.
bool FromSharedStore(ThreadPool& pool, int c)
{
    SharedStore& shared = Shared();
    if (shared.classesWaiting.load(std::memory_order_relaxed) == 0) return false;
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!shared.free[c]) return false;
    pool.free[c] = shared.free[c];
    shared.free[c] = nullptr;
    shared.classesWaiting.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void NewChunk(ThreadPool& pool)
{
    char* chunk = static_cast<char*>(std::aligned_alloc(CacheLine, ChunkBytes));
    if (!chunk) {
        errno = ENOMEM;
        KepFatal("KepItemAlloc");
    }
    // What is left of the last chunk is not lost: it becomes blocks too.
    CutIntoBlocks(pool.cut, pool.cutEnd, pool.free);
    SharedStore& shared = Shared();
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        Push(shared.chunks, chunk);
    }
    shared.chunkBytes.fetch_add(ChunkBytes, std::memory_order_relaxed);
    pool.cut = chunk + CacheLine;  // the first line links the chunks
    pool.cutEnd = chunk + ChunkBytes;
}

// A block of class c when its free list is empty; nullptr when the pool
// stands aside or the thread is ending.
void* PoolRefill(ThreadPool& pool, int c)
{
    if (pool.retired || PoolStandsAside()) return nullptr;
    // The first block a thread cuts arranges for its lists to be handed on.
    thread_local PoolRetirement retirement;
    (void)retirement;
    if (FromSharedStore(pool, c)) {
        FreeBlock* b = pool.free[c];
        pool.free[c] = b->next;
        return b;
    }
    const size_t bytes = BlockBytes(c);
    auto start = [&pool, bytes] {
        if (bytes % CacheLine != 0) return pool.cut;
        const uintptr_t at = reinterpret_cast<uintptr_t>(pool.cut);
        return pool.cut + ((CacheLine - at % CacheLine) % CacheLine);
    };
    char* block = start();
    if (!pool.cut || block > pool.cutEnd || static_cast<size_t>(pool.cutEnd - block) < bytes) {
        NewChunk(pool);
        block = start();
    }
    // The bytes skipped to reach the line become smaller blocks.
    CutIntoBlocks(pool.cut, block, pool.free);
    pool.cut = block + bytes;
    return block;
}

void ItemRelease(ThreadPool& pool, void* item)
{
    ItemHeader* header = HeaderOf(item);
    const uint32_t tag = header->sizeClass;
    if (tag == 0) {
        std::free(header);
    } else if (!pool.retired) {
        Push(pool.free[tag - 1], header);
    } else {
        // Lists freed by the destructors that run after the thread handed its
        // blocks on: the block goes straight to the shared store.
        FreeBlock* one[PoolClasses] = {};
        Push(one[tag - 1], header);
        ToSharedStore(one);
    }
}

// ---- slot arrays
//
// A list's slot array grows by a few slots at a time, and a reload grows the
// play lists from nothing to thousands of slots side by side. From the heap,
// two arrays that grow in turn stand in each other's way, so most of those
// re-allocations copy the whole array to a new place, and how many do depends
// on what the rest of the program has left in the heap. Slot arrays are
// blocks of power-of-two sizes instead: a re-allocation that still fits the
// block keeps the array where it is, one that does not moves it to a block of
// the next size up, so a list of n slots is copied at most about n slots'
// worth in all. A freed block waits on its size's list for the next array of
// that size; a thread's lists hold the heap blocks its largest arrays needed.
// Each block is a heap block of its own, so a thread that ends gives its
// lists back to the heap, and a block freed on another thread joins that
// thread's lists. Blocks too large for the sizes kept are re-allocated by
// the heap itself, and under AddressSanitizer and valgrind every array is.

struct alignas(std::max_align_t) SlotHeader {
    size_t bytes;  // what the block holds after its header
    uint32_t sizeClass;  // 0: re-allocated by the heap; c: a block of SmallestSlotBlock << (c - 1) bytes
};

constexpr size_t SmallestSlotBlock = 512;
constexpr int SlotClasses = 16;  // up to 16 MB

struct FreeSlots {
    FreeSlots* next;
};

struct ThreadSlots {
    FreeSlots* free[SlotClasses];
    size_t bytesMoved;
    bool retired;
};

constinit thread_local ThreadSlots threadSlots{};

// Gives an ending thread's blocks back to the heap.
struct SlotsRetirement {
    ~SlotsRetirement()
    {
        ThreadSlots& slots = threadSlots;
        slots.retired = true;
        for (FreeSlots*& list : slots.free) {
            while (FreeSlots* b = list) {
                list = b->next;
                std::free(b);
            }
        }
    }
};

SlotHeader* SlotHeaderOf(void* slots)
{
    return static_cast<SlotHeader*>(slots) - 1;
}

// The class whose blocks hold bytes after their header; 0 when none does.
uint32_t SlotClassFor(size_t bytes)
{
    size_t block = SmallestSlotBlock;
    for (uint32_t c = 1; c <= SlotClasses; ++c, block *= 2)
        if (bytes <= block - sizeof(SlotHeader)) return c;
    return 0;
}

void* NewSlotBlock(size_t bytes)
{
    const uint32_t c = SlotClassFor(bytes);
    ThreadSlots& slots = threadSlots;
    void* block = nullptr;
    size_t held = bytes;
    if (c != 0) {
        held = (SmallestSlotBlock << (c - 1)) - sizeof(SlotHeader);
        if (FreeSlots* b = slots.free[c - 1]) {
            slots.free[c - 1] = b->next;
            block = b;
        } else {
            if (!slots.retired) {
                thread_local SlotsRetirement retirement;
                (void)retirement;
            }
            block = std::malloc(held + sizeof(SlotHeader));
        }
    } else if (bytes <= SIZE_MAX - sizeof(SlotHeader)) {
        block = std::malloc(bytes + sizeof(SlotHeader));
    }
    if (!block) return nullptr;
    SlotHeader* header = static_cast<SlotHeader*>(block);
    header->bytes = held;
    header->sizeClass = c;
    return header + 1;
}

void FreeSlotBlock(void* array)
{
    if (!array) return;
    if (PoolStandsAside()) {
        std::free(array);
        return;
    }
    SlotHeader* header = SlotHeaderOf(array);
    ThreadSlots& slots = threadSlots;
    if (header->sizeClass == 0 || slots.retired) {
        std::free(header);
        return;
    }
    FreeSlots* b = reinterpret_cast<FreeSlots*>(header);
    b->next = slots.free[header->sizeClass - 1];
    slots.free[header->sizeClass - 1] = b;
}

// The array re-allocated to hold bytes, its first kept bytes unchanged;
// nullptr when there is no memory for it (the old array is then unchanged).
void* ReallocSlots(void* array, size_t bytes, size_t kept)
{
    if (PoolStandsAside()) return std::realloc(array, bytes);
    if (!array) return NewSlotBlock(bytes);
    SlotHeader* header = SlotHeaderOf(array);
    if (bytes <= header->bytes) return array;
    if (header->sizeClass == 0) {
        // Already too large for the blocks kept: the heap can often grow it
        // where it is, or move its pages without copying them.
        if (bytes > SIZE_MAX - sizeof(SlotHeader)) return nullptr;
        void* block = std::realloc(header, bytes + sizeof(SlotHeader));
        if (!block) return nullptr;
        header = static_cast<SlotHeader*>(block);
        header->bytes = bytes;
        return header + 1;
    }
    void* moved = NewSlotBlock(bytes);
    if (!moved) return nullptr;
    const size_t copied = std::min(kept, header->bytes);
    std::memcpy(moved, array, copied);
    threadSlots.bytesMoved += copied;
    FreeSlotBlock(array);
    return moved;
}

}  // namespace

bool KepItemPoolActive()
{
    return !PoolStandsAside();
}

size_t KepSlotBytesMoved()
{
    return threadSlots.bytesMoved;
}

size_t KepItemPoolBytes()
{
    return Shared().chunkBytes.load(std::memory_order_relaxed);
}

void KepListInit(KepList& list, int column, char order)
{
    list.capacity = 0;
    list.count = 0;
    list.sortColumn = column;
    list.sortOrder = order;
    list.items = nullptr;
}

void KepListInitDefault(KepList& list)
{
    KepListInit(list, 1, 'a');
}

void KepListFree(KepList& list)
{
    ThreadPool& pool = threadPool;
    // Last item first: a free list gives its blocks back last freed first,
    // so the list's next filling takes them in the order this one took them,
    // mostly ascending through a chunk, an order the processor fetches ahead.
    // Each item's header is read to release it: fetched a few items ahead.
    constexpr int Ahead = 8;
    for (int i = list.count - 1; i >= 0; --i) {
        if (i >= Ahead) __builtin_prefetch(HeaderOf(list.items[i - Ahead]), 1);
        ItemRelease(pool, list.items[i]);
    }
    FreeSlotBlock(list.items);
    KepListInitDefault(list);
}

[[noreturn]] void KepFatal(const char* name)
{
    int code = errno;
    const char* text = DosErrorText(code);
    char number[16];
    if (!text) {
        std::snprintf(number, sizeof number, "%d", code);
        text = number;
    }
    std::fprintf(stderr, "%s: DOS error %s\n", name ? name : "", text);
    std::fflush(stderr);
    // Out of memory: end at once, without running exit handlers that might
    // need memory themselves.
    std::_Exit(EXIT_FAILURE);
}

void** KepListAlloc(KepList& list, int needed)
{
    if (needed <= list.capacity) return list.items;
    if (list.capacity > INT_MAX - GrowStep) {
        errno = ENOMEM;
        KepFatal("KepListAlloc");
    }
    int capacity = list.capacity + GrowStep;
    void* slots = ReallocSlots(list.items, static_cast<size_t>(capacity) * sizeof(void*),
                               static_cast<size_t>(list.capacity) * sizeof(void*));
    if (!slots) {
        errno = ENOMEM;
        KepFatal("KepListAlloc");
    }
    list.items = static_cast<void**>(slots);
    list.capacity = capacity;
    return list.items;
}

namespace {

// KepItemAlloc when the size's free list is empty, or the item is too large
// for the pool.
[[gnu::noinline]] void* ItemAllocFromChunkOrHeap(size_t size)
{
    void* block = nullptr;
    uint32_t tag = 0;
    if (size <= PoolLargest) {
        const int c = static_cast<int>((size + Grain - 1) / Grain);
        block = PoolRefill(threadPool, c);
        if (block) tag = static_cast<uint32_t>(c + 1);
    }
    if (!block && size <= SIZE_MAX - sizeof(ItemHeader)) block = std::malloc(sizeof(ItemHeader) + size);
    if (!block) {
        errno = ENOMEM;
        KepFatal("KepItemAlloc");
    }
    ItemHeader* header = static_cast<ItemHeader*>(block);
    header->size = size;
    header->sizeClass = tag;
    return header + 1;
}

}  // namespace

void* KepItemAlloc(size_t size)
{
    // The common case, a block off its free list, calls nothing, so it
    // saves no registers: a reload takes ten thousand.
    if (size <= PoolLargest) {
        const int c = static_cast<int>((size + Grain - 1) / Grain);
        ThreadPool& pool = threadPool;
        if (FreeBlock* b = pool.free[c]) {
            pool.free[c] = b->next;
            // The next block of the list was last touched when it was freed,
            // a whole load ago: fetched now, it is there when it is taken.
            if (b->next) __builtin_prefetch(b->next, 1);
            ItemHeader* header = reinterpret_cast<ItemHeader*>(b);
            header->size = size;
            header->sizeClass = static_cast<uint32_t>(c + 1);
            return header + 1;
        }
    }
    return ItemAllocFromChunkOrHeap(size);
}

void KepItemFree(void* item)
{
    ItemRelease(threadPool, item);
}

void KepListAddJoined(KepList& list, std::string_view first, std::string_view second)
{
    KepListAlloc(list, list.count + 1);
    char* item = static_cast<char*>(KepItemAlloc(first.size() + second.size() + 1));
    if (!first.empty()) std::memcpy(item, first.data(), first.size());
    if (!second.empty()) std::memcpy(item + first.size(), second.data(), second.size());
    item[first.size() + second.size()] = '\0';
    list.items[list.count++] = item;
}

int KepListAddString(KepList& list, const char* text)
{
    if (!text) return 1;
    return KepListAdd(list, text, std::strlen(text) + 1);
}

void* KepListGet(const KepList& list, int index)
{
    if (index < 0 || index >= list.count) return nullptr;
    return list.items[index];
}

void* KepListItem(const KepList& list, int index)
{
    return KepListGet(list, index);
}

int KepListCount(const KepList& list)
{
    return list.count;
}

namespace {

// Bytes from the sort column on, unsigned, at most 80 of them. Where one
// item ends inside the other's key, the shorter sorts first: that keeps the
// order total, which the sort needs, and only decides between items that are
// equal over their common bytes.
int CompareColumn(void* a, void* b, size_t start)
{
    size_t sizeA = HeaderOf(a)->size;
    size_t sizeB = HeaderOf(b)->size;
    size_t endA = sizeA > start ? std::min(sizeA, start + SortKeyBytes) : start;
    size_t endB = sizeB > start ? std::min(sizeB, start + SortKeyBytes) : start;
    const size_t common = std::min(endA, endB);
    if (common > start) {
        // memcmp compares as unsigned bytes, as the order wants.
        const int c = std::memcmp(static_cast<const char*>(a) + start, static_cast<const char*>(b) + start, common - start);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (endA == endB) return 0;
    return endA < endB ? -1 : 1;
}

}  // namespace

void KepListSort(KepList& list)
{
    if (list.count < 2) return;
    size_t start = list.sortColumn > 1 ? static_cast<size_t>(list.sortColumn - 1) : 0;
    bool descending = list.sortOrder == 'd';
    std::sort(list.items, list.items + list.count, [&](void* a, void* b) {
        int c = CompareColumn(a, b, start);
        return descending ? c > 0 : c < 0;
    });
}
