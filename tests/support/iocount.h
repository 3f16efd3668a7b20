#pragma once
// The bytes this process has read and written through the system's calls,
// all its threads together (/proc/self/io): what a file operation did,
// counted rather than timed.
#include <cstdint>
#include <fstream>
#include <string>

namespace iocount {

struct Bytes {
    uint64_t read = 0;
    uint64_t written = 0;
    bool known = false;  // false where the system keeps no such count
};

inline Bytes Now()
{
    Bytes bytes;
    std::ifstream in("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (in >> key >> value) {
        if (key == "rchar:") {
            bytes.read = value;
            bytes.known = true;
        } else if (key == "wchar:") {
            bytes.written = value;
        }
    }
    return bytes;
}

}  // namespace iocount
