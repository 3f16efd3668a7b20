#include "game/itempool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FENWOLD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENWOLD_ASAN 1
#endif
#endif

#if __has_include(<valgrind/memcheck.h>) && !defined(NVALGRIND)
#include <valgrind/memcheck.h>
#define FENWOLD_MEMCHECK 1
#endif

#include "game/keplist.h"

namespace {

// Each item carries its size in front of it, for the sort's "end of the
// shorter item", where its block came from, and whether it is still an
// item: freeing one twice would put its block on a free list twice, hand it
// out to two lists, and leave a free list that runs in a circle. The state
// word lies right before the item, where a write that starts too early
// lands first: a value that is neither state tells such a write from a
// second free.
struct ItemHeader {
    size_t size;
    uint32_t sizeClass;  // 0: a heap block of its own; c: the pool's class c - 1
    uint32_t state;
};
constexpr uint32_t LiveItem = 0x4B455031, FreedItem = 0x4B455030;
static_assert(sizeof(ItemHeader) == alignof(std::max_align_t));

// ---- what the memory checkers are told
//
// The pool hands out parts of larger blocks, which AddressSanitizer and
// memcheck would take for one block each. They are told which bytes are an
// item, as the heap tells them of its blocks, so that a write past an item,
// a read after it was freed and a second free are reported, and memcheck
// also reports an item that is never freed. Every byte of a chunk that is
// not an item's is off limits to the program, headers and the chunk's own
// link included; the pool opens the bytes of a header or a link for the
// moment it reads or writes them. Memcheck describes a fault as for a heap
// block ("0 bytes after a block of size 20 alloc'd", "3 bytes inside a
// block of size 20 free'd", with the stacks of both). AddressSanitizer
// knows only which bytes are off limits: it reports a "use-after-poison"
// on a "wild pointer", with the stack of the access and none of the item's
// allocation or free.
//
// A freed block handed out again at once would be an item again before a
// stale pointer to it is used, and neither tool could tell: under the tools
// (only there) a freed block waits in a quarantine, oldest out first, while
// a few thousand others are freed after it. Without the tools all of this
// is nothing, and a build for release (NVALGRIND) leaves not even
// memcheck's test behind.

#ifdef FENWOLD_MEMCHECK
// Asked once: outside valgrind a request is a few wasted instructions, and
// every item takes several.
std::atomic<int> memcheckState{0};  // 0 not asked, 1 under memcheck, 2 not
bool UnderMemcheck()
{
    int state = memcheckState.load(std::memory_order_relaxed);
    if (state == 0) {
        state = RUNNING_ON_VALGRIND ? 1 : 2;
        memcheckState.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}
#define MEMCHECK(request)             \
    do {                              \
        if (UnderMemcheck()) request; \
    } while (0)
#else
#define MEMCHECK(request) \
    do {                  \
    } while (0)
#endif

void OffLimits(const void* p, size_t n)
{
    ASAN_POISON_MEMORY_REGION(p, n);
    MEMCHECK(VALGRIND_MAKE_MEM_NOACCESS(p, n));
}

// Opens n bytes that the pool is about to read.
void OpenToRead(const void* p, size_t n)
{
    ASAN_UNPOISON_MEMORY_REGION(p, n);
    MEMCHECK(VALGRIND_MAKE_MEM_DEFINED(p, n));
}

// Opens n bytes that the pool is about to write.
void OpenToWrite(void* p, size_t n)
{
    ASAN_UNPOISON_MEMORY_REGION(p, n);
    MEMCHECK(VALGRIND_MAKE_MEM_UNDEFINED(p, n));
}

char* HeaderOf(void* item)
{
    return static_cast<char*>(item) - sizeof(ItemHeader);
}

ItemHeader LoadHeader(const void* item)
{
    const char* at = static_cast<const char*>(item) - sizeof(ItemHeader);
    ItemHeader h;
    OpenToRead(at, sizeof h);
    std::memcpy(&h, at, sizeof h);
    OffLimits(at, sizeof h);
    return h;
}

void StoreHeader(void* item, const ItemHeader& h)
{
    char* at = HeaderOf(item);
    OpenToWrite(at, sizeof h);
    std::memcpy(at, &h, sizeof h);
    OffLimits(at, sizeof h);
}

// The item's bytes become the program's, as from malloc.
void HandOut(void* item, size_t size)
{
    ASAN_UNPOISON_MEMORY_REGION(item, size);
    MEMCHECK(VALGRIND_MALLOCLIKE_BLOCK(item, size, 0, 0));
}

// ---- the small-item pool
//
// A game's reload frees some ten thousand small items and adds as many again
// at once. The heap's general allocator spends more on that than the loader
// spends on everything else, so small items are served the way a runtime
// library's memory manager serves small blocks: blocks of a few sizes, cut
// from larger chunks, and a freed block goes on its size's free list for the
// next item of that size. Each item is still a block of its own, stable
// until its list is freed. A viewer reloading the same game takes back the
// blocks the last load freed; after a game far larger than the next one,
// the chunks that hold no item go back to the system (KepItemPoolTrim).
//
// The pool serves the process's first thread, where the windows and the
// loaders run, without a lock. Another thread's new item is a heap block of
// its own; a pooled item freed on another thread goes on a shared stack
// that the first thread empties into its lists when it runs short.

constexpr size_t Grain = sizeof(ItemHeader);
// Larger items are rare (a season's lines, a long play text) and are heap
// blocks of their own.
constexpr size_t PoolLargest = 512;
constexpr int PoolClasses = static_cast<int>(PoolLargest / Grain) + 1;  // class c: items up to c * Grain bytes
constexpr size_t ChunkBytes = 64 * 1024;
static_assert(PoolLargest % Grain == 0 && ChunkBytes % Grain == 0);
// Freed blocks the quarantine holds: a stale pointer is caught while a
// reload's worth of items of its size (a sample game's plays) is added
// after its free. At most some 2 MB of blocks.
constexpr int QuarantineBlocks = 4096;
// The pool gives chunks back only when it holds more than twice what is live
// and this much more: a reload of the same game then keeps its chunks.
constexpr size_t TrimSlack = 16 * ChunkBytes;

#if defined(FENWOLD_ASAN)
constexpr bool UnderTools()
{
    return true;
}
#elif defined(FENWOLD_MEMCHECK)
bool UnderTools()
{
    return UnderMemcheck();
}
#else
constexpr bool UnderTools()
{
    return false;
}
#endif

size_t BlockBytes(int sizeClass)
{
    return (static_cast<size_t>(sizeClass) + 1) * Grain;
}

// Class 0 has no room after its header for the free-list link: an empty
// item takes a block of class 1.
int ClassOf(size_t size)
{
    return size <= Grain ? 1 : static_cast<int>((size + Grain - 1) / Grain);
}

// A link between free blocks, or between chunks, lies in bytes that are off
// limits: it is opened for the moment it is read or written.
char* ReadLink(const char* at)
{
    char* next;
    OpenToRead(at, sizeof next);
    std::memcpy(&next, at, sizeof next);
    OffLimits(at, sizeof next);
    return next;
}

void WriteLink(char* at, char* next)
{
    OpenToWrite(at, sizeof next);
    std::memcpy(at, &next, sizeof next);
    OffLimits(at, sizeof next);
}

// A free block's link to the next one lies where its item was.
char* LinkOf(char* block)
{
    return ReadLink(block + Grain);
}

void SetLink(char* block, char* next)
{
    WriteLink(block + Grain, next);
}

// A chunk's link to the next chunk lies in its last bytes, so that a write
// past the last item of a chunk lands in bytes of the pool's own, closed off
// like every byte that is no item's, whatever the system mapped above the
// chunk.
char* ChunkLink(char* chunk)
{
    return chunk + ChunkBytes - Grain;
}

char* NextChunk(char* chunk)
{
    return ReadLink(ChunkLink(chunk));
}

// The free list a pooled block goes back to, as its header says.
int ClassOfBlock(char* block)
{
    return static_cast<int>(LoadHeader(block + Grain).sizeClass) - 1;
}

struct Pool {
    char* free[PoolClasses];
    char* cut;  // the current chunk's bytes not yet cut into blocks
    char* cutEnd;
    // Every chunk, linked through its last bytes (ChunkLink).
    char* chunks;
    std::atomic<size_t> chunkBytes;
    // The bytes of the blocks handed out and not yet back on this thread.
    size_t liveBytes;
    // What the last trim left and what was live then: a trim that found
    // nothing more to give back is not tried again until the pool has grown
    // or what is live has halved.
    size_t heldAfterTrim;
    size_t liveAtTrim;
    // Freed blocks waiting under the tools, oldest first, linked as on the
    // free lists.
    char* quarantineFirst;
    char* quarantineLast;
    int quarantineCount;
    // Blocks freed on other threads, linked as on the free lists.
    std::atomic<char*> returned;
};

// Constant-initialised and never destroyed, so that it serves the
// destructors of other statics too.
constinit Pool pool{};

enum : uint8_t { RoleNotAsked, RoleOwner, RoleOther };
constinit thread_local uint8_t poolRole = RoleNotAsked;

bool OwnsPool()
{
    if (poolRole == RoleNotAsked) poolRole = ::gettid() == ::getpid() ? RoleOwner : RoleOther;
    return poolRole == RoleOwner;
}

void Push(char*& list, char* block)
{
    SetLink(block, list);
    list = block;
}

// A block of class c freed on this thread, or taken from another's: back
// on its free list, or under the tools to the quarantine's end, which lets
// its oldest block go on its free list.
void Recycle(char* block, int c)
{
    pool.liveBytes -= BlockBytes(c);
    if (!UnderTools()) {
        Push(pool.free[c], block);
        return;
    }
    SetLink(block, nullptr);
    if (pool.quarantineLast)
        SetLink(pool.quarantineLast, block);
    else
        pool.quarantineFirst = block;
    pool.quarantineLast = block;
    if (++pool.quarantineCount <= QuarantineBlocks) return;
    char* oldest = pool.quarantineFirst;
    pool.quarantineFirst = LinkOf(oldest);
    --pool.quarantineCount;
    Push(pool.free[ClassOfBlock(oldest)], oldest);
}

// Cuts [from, to) into blocks of the largest classes that fit, onto the
// free lists.
void CutIntoBlocks(char* from, char* to)
{
    while (static_cast<size_t>(to - from) >= BlockBytes(1)) {
        const int c = std::min(static_cast<int>((to - from) / Grain) - 1, PoolClasses - 1);
        Push(pool.free[c], from);
        from += BlockBytes(c);
    }
}

// Takes the blocks freed on other threads into the free lists.
void TakeReturned()
{
    if (!pool.returned.load(std::memory_order_relaxed)) return;
    for (char* b = pool.returned.exchange(nullptr, std::memory_order_acquire); b;) {
        char* next = LinkOf(b);
        Recycle(b, ClassOfBlock(b));
        b = next;
    }
}

void NewChunk()
{
    // A mapping of its own and not a heap block: the checkers then describe a
    // fault by the item it hit (memcheck: "0 bytes after a block of size 20")
    // and not by the chunk around it.
    void* mapped = ::mmap(nullptr, ChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        errno = ENOMEM;
        KepFatal("KepItemAlloc");
    }
    char* chunk = static_cast<char*>(mapped);
#ifdef FENWOLD_ASAN
    // Items may hold pointers to heap blocks: LeakSanitizer looks into them.
    __lsan_register_root_region(chunk, ChunkBytes);
#endif
    // What is left of the last chunk is not lost: it becomes blocks too.
    CutIntoBlocks(pool.cut, pool.cutEnd);
    WriteLink(ChunkLink(chunk), pool.chunks);
    pool.chunks = chunk;
    pool.chunkBytes.fetch_add(ChunkBytes, std::memory_order_relaxed);
    pool.cut = chunk;
    pool.cutEnd = ChunkLink(chunk);
    OffLimits(pool.cut, static_cast<size_t>(pool.cutEnd - pool.cut));
}

// A block of class c when its free list is empty.
char* PoolRefill(int c)
{
    TakeReturned();
    if (char* b = pool.free[c]) {
        pool.free[c] = LinkOf(b);
        return b;
    }
    const size_t bytes = BlockBytes(c);
    if (!pool.cut || static_cast<size_t>(pool.cutEnd - pool.cut) < bytes) NewChunk();
    char* block = pool.cut;
    pool.cut += bytes;
    return block;
}

bool InPool(const void* item)
{
    for (char* c = pool.chunks; c; c = NextChunk(c))
        if (item > c && item < c + ChunkBytes) return true;
    return false;
}

void UnmapChunk(char* chunk)
{
    // The addresses may be mapped again for anything else: no mark of the
    // pool's stays on them.
    ASAN_UNPOISON_MEMORY_REGION(chunk, ChunkBytes);
#ifdef FENWOLD_ASAN
    __lsan_unregister_root_region(chunk, ChunkBytes);
#endif
    ::munmap(chunk, ChunkBytes);
}

// Drops the blocks of the chunks marked empty from a list linked through
// its blocks, keeping the others in their order; the last block kept, and
// their count.
template <class ChunkOf>
char* DropBlocksOfEmptyChunks(char*& first, ChunkOf chunkOf, const std::vector<char>& empty, int& count)
{
    char* last = nullptr;
    count = 0;
    for (char* b = first; b;) {
        char* next = LinkOf(b);
        if (!empty[chunkOf(b)]) {
            if (!last)
                first = b;
            else if (LinkOf(last) != b)
                SetLink(last, b);
            last = b;
            ++count;
        }
        b = next;
    }
    if (!last)
        first = nullptr;
    else if (LinkOf(last))
        SetLink(last, nullptr);
    return last;
}

// Unmaps the chunks whose every block is free: on the free lists, in the
// quarantine, or not cut yet. Walking the lists, twice, is the whole cost:
// it is paid only when a trim can give back much. The walks keep no list
// of the blocks: one that size would stay with the heap.
void UnmapEmptyChunks()
{
    std::vector<char*> chunks;
    for (char* c = pool.chunks; c; c = NextChunk(c)) chunks.push_back(c);
    std::sort(chunks.begin(), chunks.end());
    auto chunkOf = [&](const char* b) {
        return static_cast<size_t>(std::upper_bound(chunks.begin(), chunks.end(), b) - chunks.begin() - 1);
    };
    std::vector<size_t> freeBytes(chunks.size(), 0);
    for (int c = 0; c < PoolClasses; ++c)
        for (char* b = pool.free[c]; b; b = LinkOf(b)) freeBytes[chunkOf(b)] += BlockBytes(c);
    for (char* b = pool.quarantineFirst; b; b = LinkOf(b)) freeBytes[chunkOf(b)] += BlockBytes(ClassOfBlock(b));
    if (pool.cut) freeBytes[chunkOf(pool.cutEnd - 1)] += static_cast<size_t>(pool.cutEnd - pool.cut);

    // A chunk cut into blocks leaves at most a part smaller than the
    // smallest block.
    std::vector<char> empty(chunks.size(), 0);
    bool any = false;
    for (size_t k = 0; k < chunks.size(); ++k) any |= empty[k] = ChunkBytes - Grain - freeBytes[k] < BlockBytes(1);
    if (!any) return;

    int count;
    for (char*& list : pool.free) DropBlocksOfEmptyChunks(list, chunkOf, empty, count);
    pool.quarantineLast = DropBlocksOfEmptyChunks(pool.quarantineFirst, chunkOf, empty, count);
    pool.quarantineCount = count;
    if (pool.cut && empty[chunkOf(pool.cutEnd - 1)]) pool.cut = pool.cutEnd = nullptr;

    char* list = nullptr;
    size_t unmapped = 0;
    for (size_t k = chunks.size(); k-- > 0;) {
        if (empty[k]) {
            UnmapChunk(chunks[k]);
            unmapped += ChunkBytes;
            continue;
        }
        WriteLink(ChunkLink(chunks[k]), list);
        list = chunks[k];
    }
    pool.chunks = list;
    pool.chunkBytes.fetch_sub(unmapped, std::memory_order_relaxed);
}

// A header that is no live item's ends the program, as the list library's
// other fatal faults do, before a free list runs in a circle. The pool
// leaves a freed block's header as it is, so a pooled item's tells a second
// free from a header written over, most likely by a write that started
// before the item (which the tools reported where it happened). A heap
// block's header is the heap's own once it is freed, and tells neither.
[[noreturn]] void NotALiveItem(void* item, uint32_t state)
{
    const char* what = "freed twice";
    if (state == FreedItem) {
#ifdef FENWOLD_ASAN
        // The freed item's bytes are off limits: AddressSanitizer reports
        // this read as a use-after-poison, with this second free's stack
        // only. Memcheck has reported the second free already, as an
        // "Invalid free()" of a block freed before, with the stacks of the
        // allocation and of the first free.
        (void)*static_cast<volatile char*>(item);
#endif
    } else {
        what = InPool(item) ? "has a damaged header" : "freed twice or has a damaged header";
    }
    std::fprintf(stderr, "KepListFree: item %p %s\n", item, what);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// A pooled block released on a thread that has not asked yet whether the
// pool is its own, or on another thread: back to the free lists, or onto
// the stack the first thread empties.
[[gnu::noinline]] void ReleaseElsewhere(char* block, int c)
{
    if (OwnsPool()) {
        Recycle(block, c);
        return;
    }
    char* head = pool.returned.load(std::memory_order_relaxed);
    do SetLink(block, head);
    while (!pool.returned.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
}

void* StartItem(char* block, size_t size, uint32_t tag)
{
    void* item = block + Grain;
    StoreHeader(item, ItemHeader{size, tag, LiveItem});
    HandOut(item, size);
    return item;
}

void ItemRelease(void* item)
{
    if (!item) return;
    MEMCHECK(VALGRIND_FREELIKE_BLOCK(item, 0));
    ItemHeader h = LoadHeader(item);
    if (h.state != LiveItem) NotALiveItem(item, h.state);
    h.state = FreedItem;
    StoreHeader(item, h);
    char* block = HeaderOf(item);
    if (h.sizeClass == 0) {
        std::free(block);
        return;
    }
    const int c = static_cast<int>(h.sizeClass) - 1;
    OffLimits(item, BlockBytes(c) - Grain);
    // As in KepItemAlloc, the common case calls nothing: a reload releases
    // ten thousand items.
    if (poolRole == RoleOwner) {
        Recycle(block, c);
        return;
    }
    ReleaseElsewhere(block, c);
}

// KepItemAlloc when the size's free list is empty, the item is too large for
// the pool, or this thread is not the pool's.
[[gnu::noinline]] void* ItemAllocFromChunkOrHeap(size_t size)
{
    if (size <= PoolLargest && OwnsPool()) {
        const int c = ClassOf(size);
        char* block = PoolRefill(c);
        pool.liveBytes += BlockBytes(c);
        return StartItem(block, size, static_cast<uint32_t>(c + 1));
    }
    char* block = size <= SIZE_MAX - Grain ? static_cast<char*>(std::malloc(Grain + size)) : nullptr;
    if (!block) {
        errno = ENOMEM;
        KepFatal("KepItemAlloc");
    }
    return StartItem(block, size, 0);
}

}  // namespace

void* KepItemAlloc(size_t size)
{
    // The common case, a block off its free list, calls nothing, so it
    // saves no registers: a reload takes ten thousand.
    if (size <= PoolLargest && poolRole == RoleOwner) {
        const int c = ClassOf(size);
        if (char* b = pool.free[c]) {
            char* next = LinkOf(b);
            pool.free[c] = next;
            pool.liveBytes += BlockBytes(c);
            // The next block of the list was last touched when it was freed,
            // a whole load ago: fetched now, it is there when it is taken.
            if (next) __builtin_prefetch(next, 1);
            return StartItem(b, size, static_cast<uint32_t>(c + 1));
        }
    }
    return ItemAllocFromChunkOrHeap(size);
}

void KepItemFree(void* item)
{
    ItemRelease(item);
}

void KepItemFreeAll(void* const* items, int count)
{
    // Each item's header is read to release it, a whole load after it was
    // last touched: fetched a few items ahead.
    constexpr int Ahead = 8;
    for (int i = 0; i < count; ++i) {
        if (i + Ahead < count) __builtin_prefetch(HeaderOf(items[i + Ahead]), 1);
        ItemRelease(items[i]);
    }
}

size_t KepItemSize(const void* item)
{
    return LoadHeader(item).size;
}

size_t KepItemPoolBytes()
{
    return pool.chunkBytes.load(std::memory_order_relaxed);
}

void KepItemPoolTrim()
{
    if (!OwnsPool()) return;
    TakeReturned();
    const size_t held = pool.chunkBytes.load(std::memory_order_relaxed);
    const size_t live = pool.liveBytes;
    if (held <= 2 * live + TrimSlack) return;
    if (held <= pool.heldAfterTrim && 2 * live > pool.liveAtTrim) return;
    UnmapEmptyChunks();
    pool.heldAfterTrim = pool.chunkBytes.load(std::memory_order_relaxed);
    pool.liveAtTrim = live;
}
