#pragma once
// The blocks that hold the lists' items. Small items come from a pool of
// blocks of a few sizes cut from larger chunks, large ones are heap blocks
// of their own; either way an item is aligned for any type and stays where
// it is until it is freed. AddressSanitizer and memcheck see each item as a
// block of its own (itempool.cpp).
#include <cstddef>

// A new item of size bytes. Out of memory ends the program (KepFatal).
void* KepItemAlloc(size_t size);
// Releases one item. An item freed twice, or one whose header was written
// over, ends the program with a message rather than corrupting the pool.
void KepItemFree(void* item);
// Releases the items of a slot array, in its order.
void KepItemFreeAll(void* const* items, int count);
// The size the item was asked with.
size_t KepItemSize(const void* item);
// The bytes the pool's chunks hold.
size_t KepItemPoolBytes();
// Gives back the pool's chunks that hold no item, when the pool holds far
// more than its live items take (after a game much larger than the one
// loaded now); otherwise does next to nothing. Called after each load.
void KepItemPoolTrim();
