#pragma once
// A file system of the test's own, small enough to fill to the last byte:
// a tmpfs mounted on a fresh folder, unmounted and removed at the end.
// Mounting needs root; elsewhere mounted() is false and why() says so, for
// the test to skip with.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallFileSystem {
public:
    explicit SmallFileSystem(size_t bytes = 256 * 1024)
    {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
            ("fenwold-smallfs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

    // Takes every byte still free with a file named "filler": in pages while
    // whole pages fit, then a byte at a time into the last one.
    void Fill() const
    {
        const int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        static const char page[4096] = {};
        while (::write(fd, page, sizeof page) > 0) {
        }
        while (::write(fd, page, 1) > 0) {
        }
        ::close(fd);
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_;
};
