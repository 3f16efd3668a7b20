#include "game/keplist.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/helpers.h"

namespace {

constexpr int GrowStep = 50;
constexpr size_t SortKeyBytes = 80;

// ---- slot arrays
//
// A list's capacity grows by 50 slots at a time, and a reload grows the play
// lists from nothing to thousands of slots side by side. Re-allocated at
// every step, two arrays that grow in turn stand in each other's way, so
// that most steps copy the whole array. The array's block is sized up to a
// power of two instead, and re-allocated only when the capacity outgrows
// it: a list of n slots is copied at most about n slots' worth in all.

constexpr size_t SmallestSlotBlock = 512;

size_t SlotBlockBytes(int capacity)
{
    return std::max(SmallestSlotBlock, std::bit_ceil(static_cast<size_t>(capacity) * sizeof(void*)));
}

std::atomic<size_t> slotBytesMoved{0};

}  // namespace

size_t KepSlotBytesMoved()
{
    return slotBytesMoved.load(std::memory_order_relaxed);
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
    KepItemFreeAll(list.items, list.count);
    std::free(list.items);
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
    // As many steps of 50 as reach needed.
    const long long grown = list.capacity + (static_cast<long long>(needed) - list.capacity + GrowStep - 1) / GrowStep * GrowStep;
    if (grown > INT_MAX) {
        errno = ENOMEM;
        KepFatal("KepListAlloc");
    }
    const int capacity = static_cast<int>(grown);
    if (!list.items || SlotBlockBytes(capacity) != SlotBlockBytes(list.capacity)) {
        void* slots = std::realloc(list.items, SlotBlockBytes(capacity));
        if (!slots) {
            errno = ENOMEM;
            KepFatal("KepListAlloc");
        }
        if (list.items) slotBytesMoved.fetch_add(static_cast<size_t>(list.capacity) * sizeof(void*), std::memory_order_relaxed);
        list.items = static_cast<void**>(slots);
    }
    list.capacity = capacity;
    return list.items;
}

void KepListAddJoined(KepList& list, std::string_view first, std::string_view second)
{
    if (list.count >= list.capacity) KepListAlloc(list, list.count + 1);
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
    size_t sizeA = KepItemSize(a);
    size_t sizeB = KepItemSize(b);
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
