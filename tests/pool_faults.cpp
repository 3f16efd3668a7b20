// Faults in the use of list items, one per run, for the memory checkers to
// report: built with AddressSanitizer, and run under memcheck as the
// program's own build is. Each item comes from the lists' pool, as every
// small item of the program does, so what the tools must see through is the
// pool itself. "clean" does the same work without a fault: no report.
//
//     pool_faults overrun | overrun-entry | overrun-chunk-end | underrun |
//                 read-after-free | read-after-reuse | double-free |
//                 double-free-after-reuse | leak | clean
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "game/itempool.h"
#include "game/keplist.h"

namespace {

// Keeps the compiler from seeing through the faults below.
volatile char sink;

void Write4(char* at)
{
    const char four[4] = {'x', 'x', 'x', 'x'};
    std::memcpy(at, four, sizeof four);
    sink = at[0];
}

// Adds an item of size bytes to list and checks that the pool served it.
char* Added(KepList& list, size_t size)
{
    char bytes[64] = {};
    KepListAdd(list, bytes, size);
    if (KepItemPoolBytes() == 0) {
        std::fprintf(stderr, "the item is not the pool's\n");
        std::exit(2);
    }
    return static_cast<char*>(KepListGet(list, list.count - 1));
}

// Maps a page of the program's own at the page boundary at, where nothing
// else is mapped: a write there is then no fault, and only bytes that the
// pool closes off itself are reported.
bool OwnPageAt(uintptr_t at, size_t page)
{
    void* wanted = reinterpret_cast<void*>(at);
    void* mapped = ::mmap(wanted, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    if (mapped == wanted) return true;
    ::munmap(mapped, page);
    return false;
}

// The last item of a chunk of the pool, with a page of the program's own
// right above the chunk, so that what lies past the item does not depend on
// where the system maps chunks. A chunk ends on a page boundary, at most a
// header's bytes past its last item; the page above is taken as the item is
// cut, before the pool maps another chunk. Where the system left no room
// above any chunk, the last item before the pool's first new chunk.
char* ItemAtAChunksEnd(KepList& list)
{
    constexpr size_t Size = 32, Block = 48, Header = 16;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    char* lastOfAChunk = nullptr;
    char* previous = nullptr;
    for (int i = 0; i < 4096; ++i) {
        char* item = Added(list, Size);
        if (previous && item != previous + Block && !lastOfAChunk) lastOfAChunk = previous;
        previous = item;
        const uintptr_t end = uintptr_t(item) + Size, boundary = (end + page - 1) / page * page;
        if (boundary - end <= Header && OwnPageAt(boundary, page)) return item;
    }
    if (lastOfAChunk) return lastOfAChunk;
    std::fprintf(stderr, "no item at a chunk's end\n");
    std::exit(2);
}

// Frees the one item of list, then adds a thousand items of its size to
// other, as a reload adds its items again after freeing them.
void FreeAndReuse(KepList& list, KepList& other, size_t size)
{
    KepListFree(list);
    for (int i = 0; i < 1000; ++i) Added(other, size);
}

// Frees item once more, from a list of its own: the tools must name this
// free, not a later one of the list that got the block again.
[[gnu::noinline]] void FreeAgain(char* item)
{
    KepList again;
    KepListAlloc(again, 1);
    again.items[again.count++] = item;
    KepListFree(again);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string fault = argc > 1 ? argv[1] : "";
    KepList list, other;
    Added(other, 20);  // a neighbour, so that a block's next one is an item
    if (fault == "overrun") {
        // Past an item that does not fill its block.
        char* item = Added(list, 20);
        Added(other, 20);
        Write4(item + 20);
    } else if (fault == "overrun-entry") {
        // Past an item that fills its block, onto the next block's header:
        // a play's entry is 48 bytes.
        char* item = Added(list, 48);
        Added(other, 48);
        Write4(item + 48);
    } else if (fault == "overrun-chunk-end") {
        Write4(ItemAtAChunksEnd(list) + 32);
    } else if (fault == "underrun") {
        // One byte before the item, onto its header's state word.
        char* item = Added(list, 20);
        item[-1] = 'x';
    } else if (fault == "read-after-free") {
        char* item = Added(list, 20);
        KepListFree(list);
        sink = item[3];
    } else if (fault == "read-after-reuse") {
        // A pointer kept across a reload.
        char* item = Added(list, 20);
        FreeAndReuse(list, other, 20);
        sink = item[3];
    } else if (fault == "double-free") {
        // One item in two slots.
        char* item = Added(list, 20);
        KepListAlloc(list, 2);
        list.items[list.count++] = item;
        KepListFree(list);
    } else if (fault == "double-free-after-reuse") {
        char* item = Added(list, 20);
        FreeAndReuse(list, other, 20);
        FreeAgain(item);
    } else if (fault == "leak") {
        char bytes[20] = {};
        KepListAdd(list, bytes, sizeof bytes);
        // The list forgets its item without freeing it.
        list.count = 0;
    } else if (fault == "clean") {
        char* item = Added(list, 20);
        Write4(item + 16);
        KepListFree(list);
        item = Added(list, 48);
        Write4(item + 44);
        KepListFree(list);
        // The same work as the faults above, within the items' bytes.
        item = ItemAtAChunksEnd(list);
        Write4(item + 28);
        item[0] = 'x';
        KepListFree(list);
        item = Added(list, 20);
        sink = item[3];
        FreeAndReuse(list, other, 20);
    } else {
        std::fprintf(stderr, "usage: pool_faults overrun | overrun-entry | overrun-chunk-end | underrun | read-after-free | "
                             "read-after-reuse | double-free | double-free-after-reuse | leak | clean\n");
        return 2;
    }
    KepListFree(list);
    KepListFree(other);
    std::puts("done");
    return 0;
}
