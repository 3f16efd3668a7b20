#pragma once
// For a call that must return at once whatever the path names: a FIFO that
// no program writes, a device without end. A call that waits instead would
// hang the test program until the suite's time-out; the guard ends it with
// a message naming the call, so the test fails where it should.
#include <csignal>
#include <cstring>

#include <unistd.h>

class HangGuard {
public:
    // seconds is far beyond what any such call takes on a loaded machine:
    // it tells a wait that never ends from a slow return, and nothing else.
    explicit HangGuard(const char* what, unsigned seconds = 120)
    {
        std::strncpy(message_, "\nHung waiting on a file: ", sizeof message_ - 1);
        std::strncat(message_, what, sizeof message_ - std::strlen(message_) - 2);
        std::strncat(message_, "\n", sizeof message_ - std::strlen(message_) - 1);
        std::signal(SIGALRM, [](int) {
            (void)!::write(STDERR_FILENO, message_, std::strlen(message_));
            ::_exit(1);
        });
        ::alarm(seconds);
    }
    ~HangGuard()
    {
        ::alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    static inline char message_[256] = {};
};
