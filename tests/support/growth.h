#pragma once
// How the cost of some work grows with its input, for the tests that guard
// against a quadratic path: the same work on a small and on a large input,
// in one run, compared. Each side is the best of a few runs of the thread's
// own processor time, so a busy machine, which delays the thread but does
// not make it compute more, moves both sides alike; the ratio is what is
// checked, never a time.
//
// A linear piece of work grows by the ratio of the sizes, a quadratic one by
// its square: with sizes eight apart, 8 against 64, and a limit of three
// times linear leaves a wide margin on both sides.
#include <valgrind/valgrind.h>

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <functional>

namespace growth {

inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The least processor time of `runs` runs of work.
inline double BestOf(const std::function<void()>& work, int runs = 3)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadSeconds();
        work();
        const double spent = ThreadSeconds() - start;
        if (i == 0 || spent < best) best = spent;
    }
    return best;
}

// Cost of the work on the large input over its cost on the small one. The
// inputs are made beforehand: making them, the first touch of fresh memory
// costs more per byte for a large block than for a small one, and would
// count as growth of the work. One run on the small input goes first and
// is not counted: it pays the first-use costs (page faults, valgrind's
// translation of the code).
inline double Ratio(const std::function<void()>& onSmall, const std::function<void()>& onLarge)
{
    onSmall();
    const double a = BestOf(onSmall);
    const double b = BestOf(onLarge);
    return b / std::max(a, 1e-6);
}

// A size suited to where the test runs: under valgrind's memcheck, which is
// there for correctness, a small input is as good as a large one.
inline size_t Size(size_t normal, size_t underValgrind) { return RUNNING_ON_VALGRIND ? underValgrind : normal; }

}  // namespace growth
