#pragma once
// The program's growable list of owned heap items. An item is a copy of the
// bytes handed to KepListAdd; the list owns the copies and frees them all in
// KepListFree. A pointer to an item stays valid until the list is freed:
// growing moves only the slot array, sorting only re-orders the slots.
// Items are aligned for any type, so a record copied in can be read back
// through a pointer to its type. A list may be filled and freed on any
// thread, one thread at a time.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "game/itempool.h"

struct KepList {
    KepList() = default;
    // A copy would share the items and free them a second time.
    KepList(const KepList&) = delete;
    KepList& operator=(const KepList&) = delete;

    int capacity = 0;
    int count = 0;
    int sortColumn = 1;  // first byte of the sort key, counted from 1
    char sortOrder = 'a';  // 'a' ascending, 'd' descending
    void** items = nullptr;
};

void KepListInit(KepList& list, int column, char order);
void KepListInitDefault(KepList& list);
void KepListFree(KepList& list);
// 0 when the copy was added at the end, 1 when data is null (nothing added).
inline int KepListAdd(KepList& list, const void* data, size_t size);
int KepListAddString(KepList& list, const char* text);
// As KepListAddString with the text first followed by second, joined in the
// item itself. Neither may hold a zero byte.
void KepListAddJoined(KepList& list, std::string_view first, std::string_view second);
// The item at index, or nullptr outside 0 to count - 1.
void* KepListGet(const KepList& list, int index);
void* KepListItem(const KepList& list, int index);
int KepListCount(const KepList& list);
// Orders the items by their bytes from sortColumn on (at most 80 bytes).
void KepListSort(KepList& list);

// Internal to KepListAdd. The capacity grows by as many steps of 50 slots as
// needed takes. The items themselves come from KepItemAlloc (itempool.h); an
// owner that releases a list's items in an order of its own frees each with
// KepItemFree, then sets the list's count to 0 and calls KepListFree.
void** KepListAlloc(KepList& list, int needed);
// The bytes of slot arrays that re-allocations were asked to keep so far:
// at most what they copied.
size_t KepSlotBytesMoved();
// Writes "<name>: DOS error <text>" to standard error and ends the program
// with a failure status.
[[noreturn]] void KepFatal(const char* name);

// Inline: the loaders add a record of a size known where they call, so the
// copy is a few moves and not a call.
inline int KepListAdd(KepList& list, const void* data, size_t size)
{
    if (!data) return 1;
    if (list.count >= list.capacity) KepListAlloc(list, list.count + 1);
    void* item = KepItemAlloc(size);
    if (size) std::memcpy(item, data, size);
    list.items[list.count++] = item;
    return 0;
}
