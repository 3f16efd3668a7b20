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

// A folder of its own for each target and process, made on first use and
// removed at exit: every test run makes new ones.
inline const std::filesystem::path& FuzzWorkDir(const char* target)
{
    struct Folder {
        std::filesystem::path path;
        explicit Folder(const char* target)
            : path(std::filesystem::temp_directory_path() /
                   ("fenwold-fuzz-" + std::string(target) + "-" + std::to_string(::getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder(target);
    return folder.path;
}
