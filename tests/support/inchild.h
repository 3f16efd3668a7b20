#pragma once
// Runs a call in a child process, so that a call that blocks fails its test
// instead of hanging the suite.
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// What work returned in the child, or nothing when the child failed or had
// not finished after a minute (it is then killed).
inline std::optional<std::string> InChild(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string result = work();
        const bool written = ::write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    std::string got;
    bool ended = false;
    pollfd watch{fds[0], POLLIN, 0};
    while (::poll(&watch, 1, 60'000) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return got;
}
