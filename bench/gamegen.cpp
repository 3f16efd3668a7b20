// Writes the benchmarks' large game file: gamegen <output path>.
#include <cstdio>

#include "bench/largegame.h"

int main(int argc, char** argv)
{
    // Exactly one argument, the output path, else exit 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gamegen <output.xml>\n");
        return 2;
    }
    // Default version 1, scale 1.
    const std::string text = largegame::Make();
    std::FILE* f = std::fopen(argv[1], "wb");
    // Failed open, short write or failed close all exit 1.
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
