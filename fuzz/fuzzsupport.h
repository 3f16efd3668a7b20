#pragma once
// What the fuzz targets share: a check that stops the run with its reason,
// and a scratch folder of this process for the files a loader must read.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// A folder of its own for each target and process, made on first use.
inline const std::filesystem::path& FuzzWorkDir(const char* target)
{
    static const std::filesystem::path dir = [target] {
        auto d = std::filesystem::temp_directory_path() /
            ("fenwold-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}
