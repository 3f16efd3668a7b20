#pragma once
// Whether a folder's entries were read, counted rather than timed: the
// system reports every listing of a folder (each getdents call) as an
// access of the folder itself to an inotify watch on it. Listings that
// follow each other unread are reported as one, so a caller asks after
// each step whether that step listed the folder.
#include <cerrno>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

class FolderReads {
public:
    explicit FolderReads(const std::string& folder)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_ACCESS | IN_ONLYDIR) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderReads()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderReads(const FolderReads&) = delete;
    FolderReads& operator=(const FolderReads&) = delete;

    bool watching() const { return fd_ >= 0; }

    // Whether the folder was listed since the watch began or the last call.
    // A read of a file in it carries the file's name and does not count.
    bool Listed()
    {
        bool listed = false;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_ACCESS) && event->len == 0) listed = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return listed;
    }

private:
    int fd_ = -1;
};
