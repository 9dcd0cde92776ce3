#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// One process-wide set of helper threads that parallelFor hands its loops to, so that a
// build of many short passes does not start and join threads for every pass. The threads
// start on first use, grow on demand and are joined at process exit. One loop at a time uses
// the pool; a loop started while it is busy (another thread's loop, or a loop inside a loop)
// runs on threads of its own instead, so no caller ever waits for another's work.
class parallelPool {
public:
    static parallelPool& instance() {
        static parallelPool pool;
        return pool;
    }
    parallelPool(const parallelPool&) = delete;
    parallelPool& operator=(const parallelPool&) = delete;

    // Runs work(context) on the caller and on up to `helpers` pool threads at once; returns
    // when every call has returned. False, without running anything, when the pool is busy.
    bool run(int helpers, void (*work)(void*), void* context) {
        bool idle = false;
        if (!busy.compare_exchange_strong(idle, true)) return false;
        struct release {
            std::atomic<bool>& flag;
            ~release() { flag.store(false); }
        } turn{busy};
        int woken = 0;
        {
            std::lock_guard<std::mutex> lock(m);
            grow(helpers);
            job = work;
            jobContext = context;
            wanted = std::min(helpers, int(workers.size()));
            woken = wanted;
            ++generation;
        }
        // Only as many helpers as the loop asks for: a short loop on few threads must not wake
        // every idle helper just to send it back to sleep.
        for (int h = 0; h < woken; ++h) wake.notify_one();
        std::exception_ptr failure;
        try {
            work(context);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            // Every index has been handed out once the caller's own share ends: helpers that
            // have not joined yet are no longer needed.
            std::unique_lock<std::mutex> lock(m);
            wanted = 0;
            finished.wait(lock, [&] { return active == 0; });
            job = nullptr;
            jobContext = nullptr;
        }
        if (failure) std::rethrow_exception(failure);
        return true;
    }

private:
    parallelPool() = default;
    ~parallelPool() {
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
    }

    // Called with m held. A thread that cannot be created leaves the work to those that were.
    void grow(int helpers) {
        const int limit = 64;
        while (int(workers.size()) < std::min(helpers, limit)) {
            try {
                workers.emplace_back([this, seen = generation]() mutable { loop(seen); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    void loop(std::uint64_t seen) {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            if (wanted <= 0) continue;
            --wanted;
            ++active;
            void (*work)(void*) = job;
            void* context = jobContext;
            lock.unlock();
            work(context);
            lock.lock();
            if (--active == 0) finished.notify_all();
        }
    }

    std::atomic<bool> busy{false};  // set by the one loop that uses the pool (also inside a loop)
    std::mutex m;     // guards everything below
    std::condition_variable wake, finished;
    std::vector<std::thread> workers;
    std::uint64_t generation = 0;
    int wanted = 0, active = 0;
    void (*job)(void*) = nullptr;
    void* jobContext = nullptr;
    bool stopping = false;
};

// Runs body(i) for i = 0 .. count - 1 on up to `threads` threads (the caller is one of them).
// Indices are handed out one at a time, in no fixed order: body must not depend on it.
// Plain C++; callable from any thread; it returns when every body(i) has returned. A body
// that throws on the caller's thread ends the loop with that exception once the helpers are
// done; one that throws on a helper ends the program, as an uncaught exception on a thread does.
template <class Body> void parallelFor(int count, int threads, const Body& body) {
    if (count <= 0) return;
    if (threads > count) threads = count;
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    struct loopState {
        std::atomic<int> next{0};
        int count;
        const Body* body;
    } state;
    state.count = count;
    state.body = &body;
    auto work = [](void* p) {
        loopState& s = *static_cast<loopState*>(p);
        for (int i = s.next.fetch_add(1); i < s.count; i = s.next.fetch_add(1)) (*s.body)(i);
    };
    if (parallelPool::instance().run(threads - 1, work, &state)) return;

    // The pool is busy: threads of this loop's own.
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    try {
        for (int t = 1; t < threads; ++t) pool.emplace_back(work, &state);
    } catch (const std::system_error&) {
    }
    try {
        work(&state);
    } catch (...) {
        for (auto& t : pool) t.join();
        throw;
    }
    for (auto& t : pool) t.join();
}
