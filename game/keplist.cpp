#include "game/keplist.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/helpers.h"

namespace {

constexpr int GrowStep = 50;
constexpr size_t SortKeyBytes = 80;

// Each item carries its size in front of it, for the sort's "end of the
// shorter item"; the header keeps the item itself aligned for any type.
struct alignas(std::max_align_t) ItemHeader {
    size_t size;
};

ItemHeader* HeaderOf(void* item)
{
    return static_cast<ItemHeader*>(item) - 1;
}

}  // namespace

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
    for (int i = 0; i < list.count; ++i) std::free(HeaderOf(list.items[i]));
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
    if (list.capacity > INT_MAX - GrowStep) {
        errno = ENOMEM;
        KepFatal("KepListAlloc");
    }
    int capacity = list.capacity + GrowStep;
    void* slots = std::realloc(list.items, static_cast<size_t>(capacity) * sizeof(void*));
    if (!slots) {
        errno = ENOMEM;
        KepFatal("KepListAlloc");
    }
    list.items = static_cast<void**>(slots);
    list.capacity = capacity;
    return list.items;
}

void* KepItemAlloc(size_t size)
{
    void* block = nullptr;
    if (size <= SIZE_MAX - sizeof(ItemHeader)) block = std::malloc(sizeof(ItemHeader) + size);
    if (!block) {
        errno = ENOMEM;
        KepFatal("KepItemAlloc");
    }
    ItemHeader* header = static_cast<ItemHeader*>(block);
    header->size = size;
    return header + 1;
}

int KepListAdd(KepList& list, const void* data, size_t size)
{
    if (!data) return 1;
    KepListAlloc(list, list.count + 1);
    void* item = KepItemAlloc(size);
    if (size) std::memcpy(item, data, size);
    list.items[list.count++] = item;
    return 0;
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
