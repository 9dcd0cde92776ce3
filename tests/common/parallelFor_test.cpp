// parallelFor over the shared pool: every index once, loops inside loops and loops from
// several threads at once, and an exception of the caller's share.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "parallelFor.h"

namespace {

// Each index runs exactly once, for any count and number of threads.
void expectEachOnce(int count, int threads) {
    std::vector<std::atomic<int>> hits(size_t(count > 0 ? count : 0));
    parallelFor(count, threads, [&](int i) { hits[size_t(i)].fetch_add(1); });
    for (int i = 0; i < count; ++i) ASSERT_EQ(hits[size_t(i)].load(), 1) << i << " of " << count << ", " << threads;
}

TEST(parallelFor, EveryIndexRunsOnce) {
    const int cases[][2] = {{0, 4}, {-3, 4}, {1, 8}, {5, 1}, {7, 3}, {1000, 8}, {1000, 0}, {3, 16}, {20000, 70}};
    for (const auto& c : cases) expectEachOnce(c[0], c[1]);
    // Many short loops in a row reuse the same threads.
    for (int r = 0; r < 200; ++r) expectEachOnce(64, 4);
}

TEST(parallelFor, LoopsInsideLoopsAndFromSeveralThreads) {
    std::atomic<long> sum{0};
    parallelFor(8, 4, [&](int i) { parallelFor(100, 3, [&](int k) { sum.fetch_add(long(i) * 100 + k); }); });
    long expected = 0;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 100; ++k) expected += long(i) * 100 + k;
    EXPECT_EQ(sum.load(), expected);

    std::atomic<long> a{0}, b{0};
    std::thread other([&] {
        for (int r = 0; r < 50; ++r) parallelFor(500, 4, [&](int i) { a.fetch_add(i); });
    });
    for (int r = 0; r < 50; ++r) parallelFor(500, 4, [&](int i) { b.fetch_add(i); });
    other.join();
    EXPECT_EQ(a.load(), 50L * 499 * 500 / 2);
    EXPECT_EQ(b.load(), 50L * 499 * 500 / 2);
}

TEST(parallelFor, AnExceptionOfTheCallersShareEndsTheLoopAfterTheHelpers) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> done{0};
    std::atomic<bool> callerThrew{false};
    bool thrown = false;
    try {
        // Helpers hold their index until the caller has thrown, so the caller surely gets one.
        parallelFor(400, 4, [&](int) {
            if (std::this_thread::get_id() == caller) {
                callerThrew = true;
                throw std::runtime_error("stop");
            }
            while (!callerThrew) std::this_thread::yield();
            done.fetch_add(1);
        });
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_LT(done.load(), 400);
    // The pool is free again.
    expectEachOnce(300, 4);
}

}  // namespace
