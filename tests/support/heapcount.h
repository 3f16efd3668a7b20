#pragma once
// Counting the heap in use with glibc's mallinfo2. glibc keeps small freed
// blocks in per-thread caches that it counts as in use, and what they hold
// drifts as a program runs; with the caches off the count is exact to a few
// bytes. A test program that counts calls RestartWithoutMallocCaches() from
// a static initializer: before main, the program starts itself again with
// the allocator's tunable set. Under valgrind, whose allocator keeps no such
// count, nothing happens.
#include <valgrind/valgrind.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace heapcount {

inline constexpr char kNoCaches[] = "glibc.malloc.tcache_count=0";

inline bool CachesOff()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, kNoCaches);
}

inline bool RestartWithoutMallocCaches()
{
    if (RUNNING_ON_VALGRIND || CachesOff()) return false;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const std::string before = tunables ? tunables : "";
    const std::string value = before.empty() ? std::string(kNoCaches) : before + ":" + kNoCaches;
    ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // Could not start again: the setting says so.
    if (tunables) ::setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else ::unsetenv("GLIBC_TUNABLES");
    return false;
}

// Bytes in use on the heap.
inline size_t InUse() { return mallinfo2().uordblks; }

}  // namespace heapcount
