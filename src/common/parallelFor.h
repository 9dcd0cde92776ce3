#pragma once
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// Runs body(i) for i = 0 .. count - 1 on up to `threads` threads (the caller is one of them).
// Indices are handed out one at a time, in no fixed order: body must not depend on it.
// Plain C++; callable from any thread; it returns when every body(i) has returned.
template <class Body> void parallelFor(int count, int threads, const Body& body) {
    if (count <= 0) return;
    if (threads > count) threads = count;
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    // A thread that cannot be created leaves the work to those that were.
    try {
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (auto& t : pool) t.join();
}
