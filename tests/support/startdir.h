#pragma once
// A fresh, empty start folder for one window test: the test runs with it as
// the current folder, as the program runs in its start folder, and the
// previous folder comes back at the end.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempStartDir {
public:
    TempStartDir()
    {
        static std::atomic<int> counter{0};
        previous_ = std::filesystem::current_path();
        path_ = std::filesystem::temp_directory_path() /
            ("fenwold-start-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~TempStartDir()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempStartDir(const TempStartDir&) = delete;
    TempStartDir& operator=(const TempStartDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file in the folder (subfolders are made as needed).
    void Write(const std::string& name, const std::string& content) const
    {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
