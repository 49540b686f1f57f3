#pragma once

// Timing for the comparisons a benchmark program prints after its benchmarks.

#include <algorithm>
#include <chrono>

namespace yb::bench {

// The best wall-clock time of `repeats` runs, in milliseconds.
template <typename F>
double bestMilliseconds(F&& run, int repeats) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace yb::bench
