#pragma once
// What may stand at a name where the program expects a file: a FIFO that no
// program writes, and devices that never end (reached through links, which
// need no rights that mknod needs; a reader sees the device either way).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <sys/stat.h>

struct NotAFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

inline void PrintTo(const NotAFile& kind, std::ostream* os)
{
    *os << kind.name;
}

inline const NotAFile kNotAFiles[] = {
    {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"zero_device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    {"random_device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/urandom", p); }},
};

// The test's name for one of them.
inline std::string NotAFileName(const ::testing::TestParamInfo<NotAFile>& info)
{
    return info.param.name;
}
