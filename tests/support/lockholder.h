#pragma once
// Processes that hold a lock on the settings, or on what a lock could be
// taken on, while a test shows that a start or an update does not wait for
// them.
#include "platform/inistore.h"

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// A forked child that runs hold, reports what it returned on a pipe and then
// keeps what it holds until it is killed.
class LockHolder {
public:
    explicit LockHolder(const std::function<std::string()>& hold)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string said = hold() + "\n";
            (void)!::write(fds[1], said.data(), said.size());
            for (;;) ::pause();
        }
        ::close(fds[1]);
        said_ = fds[0];
    }
    ~LockHolder()
    {
        if (said_ >= 0) ::close(said_);
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    pid_t pid() const { return pid_; }

    // What hold returned, once it has ("" when it said nothing in a minute).
    std::string Said() const
    {
        std::string said;
        pollfd watch{said_, POLLIN, 0};
        char c;
        while (::poll(&watch, 1, 60'000) > 0 && ::read(said_, &c, 1) == 1 && c != '\n') said += c;
        return said;
    }

    // Still there, and so still holding what it holds, stopped or not.
    bool Holding() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    int said_ = -1;
};

// Another user (nobody), who may only read them, locks the folder and the
// settings file, as `flock -s` does. Needs root; Said() is "held" once both
// locks are taken.
inline std::unique_ptr<LockHolder> LockedByAnotherUser(const std::string& folder, const std::string& settings)
{
    return std::make_unique<LockHolder>([=] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return "setuid";
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        const int file = ::open(settings.c_str(), O_RDONLY);
        return dir >= 0 && file >= 0 && ::flock(dir, LOCK_SH) == 0 && ::flock(file, LOCK_SH) == 0 ? "held" : "refused";
    });
}

// A program of this user stopped in the middle of an update of "XML"/
// "Sequence": it holds the settings' lock and has read the number, which it
// takes when it goes on. Returns once it is stopped (nothing when it was
// not).
inline std::unique_ptr<LockHolder> StoppedInAnUpdate(const std::string& settings)
{
    auto holder = std::make_unique<LockHolder>([=] {
        IniUpdate(settings, "XML", "Sequence", "1", [](const std::string& value) {
            ::raise(SIGSTOP);
            return value;
        });
        return std::string("went on");
    });
    int status = 0;
    if (::waitpid(holder->pid(), &status, WUNTRACED) != holder->pid() || !WIFSTOPPED(status)) return nullptr;
    return holder;
}
