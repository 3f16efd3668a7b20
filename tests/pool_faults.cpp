// Faults in the use of list items, one per run, for the memory checkers to
// report: built with AddressSanitizer, and run under memcheck as the
// program's own build is. Each item comes from the lists' pool, as every
// small item of the program does, so what the tools must see through is the
// pool itself. "clean" does the same work without a fault: no report.
//
//     pool_faults overrun | overrun-entry | read-after-free | double-free | leak | clean
#include <cstdio>
#include <cstring>
#include <string>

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
    } else if (fault == "read-after-free") {
        char* item = Added(list, 20);
        KepListFree(list);
        sink = item[3];
    } else if (fault == "double-free") {
        // One item in two slots.
        char* item = Added(list, 20);
        KepListAlloc(list, 2);
        list.items[list.count++] = item;
        KepListFree(list);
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
    } else {
        std::fprintf(stderr, "usage: pool_faults overrun | overrun-entry | read-after-free | double-free | leak | clean\n");
        return 2;
    }
    KepListFree(list);
    KepListFree(other);
    std::puts("done");
    return 0;
}
