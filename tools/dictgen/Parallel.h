// A loop over indices spread on a few threads, for the trainer and its evaluation.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace dictgen {

// Runs body(i) for i = 0 .. n - 1 on `threads` threads (the caller's among them), each taking the next index.
template <class Body> void ParallelFor(int n, int threads, Body body)
{
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < n; i = next++)
            body(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

} // namespace dictgen
