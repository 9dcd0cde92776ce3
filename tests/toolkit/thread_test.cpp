// ofThread: one run of threadedFunction per start, the running flag the application polls,
// joining, restarts, and the recursive mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "ofThread.h"

using namespace std::chrono_literals;

namespace {

// A worker whose run stops at a gate until the test opens it.
class GateWorker : public ofThread {
public:
    ~GateWorker() override {
        open();
        waitForThread(false);
    }
    void waitUntilInside() {
        std::unique_lock<std::mutex> lk(gateMutex);
        gateCv.wait(lk, [&] { return inside; });
    }
    void open() {
        std::lock_guard<std::mutex> lk(gateMutex);
        opened = true;
        gateCv.notify_all();
    }
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    std::function<void(GateWorker&)> body;  // optional work before the gate

protected:
    void threadedFunction() override {
        ++runs;
        finished = false;
        if (body) body(*this);
        std::unique_lock<std::mutex> lk(gateMutex);
        inside = true;
        gateCv.notify_all();
        gateCv.wait(lk, [&] { return opened; });
        inside = false;
        finished = true;
    }

private:
    std::mutex gateMutex;
    std::condition_variable gateCv;
    bool inside = false, opened = false;
};

// Polls the flag the way the application's frame update does; false if it never clears.
bool runningClearsWithin(const ofThread& t, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (t.isThreadRunning()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(Thread, RunningFlagClearsWhenThreadedFunctionReturns) {
    GateWorker w;
    EXPECT_FALSE(w.isThreadRunning());
    w.startThread();
    EXPECT_TRUE(w.isThreadRunning());
    w.waitUntilInside();
    EXPECT_TRUE(w.isThreadRunning());
    w.open();
    // No join and no stop request: the flag must clear by itself when the run ends.
    ASSERT_TRUE(runningClearsWithin(w, 10s));
    EXPECT_TRUE(w.finished);
    EXPECT_EQ(w.runs, 1);
}

TEST(Thread, WaitForThreadJoins) {
    GateWorker w;
    w.body = [](GateWorker&) { std::this_thread::sleep_for(100ms); };
    w.open();
    w.startThread();
    w.waitForThread(false);
    EXPECT_TRUE(w.finished);
    EXPECT_FALSE(w.isThreadRunning());

    // Waiting on a worker that never ran, or twice, returns at once.
    GateWorker idle;
    idle.waitForThread(false);
    idle.waitForThread();
    w.waitForThread();
    EXPECT_EQ(idle.runs, 0);
}

TEST(Thread, WaitForThreadWithStopEndsALoopingRun) {
    class Looper : public ofThread {
    public:
        ~Looper() override { waitForThread(); }
        std::atomic<long> turns{0};

    protected:
        void threadedFunction() override {
            while (isThreadRunning()) {
                ++turns;
                std::this_thread::sleep_for(1ms);
            }
        }
    } looper;
    looper.startThread();
    while (looper.turns < 3) std::this_thread::sleep_for(1ms);
    looper.waitForThread();  // stop request, then join
    EXPECT_FALSE(looper.isThreadRunning());
    long after = looper.turns;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(looper.turns, after);
}

TEST(Thread, StartWhileRunningWarnsAndDoesNothing) {
    GateWorker w;
    w.startThread();
    w.waitUntilInside();
    testing::internal::CaptureStdout();
    w.startThread();
    w.startThread(false);
    std::string out = testing::internal::GetCapturedStdout();
    int warnings = 0;
    for (std::size_t at = out.find("[warning] ofThread: "); at != std::string::npos;
         at = out.find("[warning] ofThread: ", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 2) << out;
    EXPECT_TRUE(w.isThreadRunning());
    w.open();
    w.waitForThread(false);
    EXPECT_EQ(w.runs, 1);
}

TEST(Thread, RestartAfterAFinishedRun) {
    GateWorker w;
    w.open();
    w.startThread();
    w.waitForThread(false);
    EXPECT_EQ(w.runs, 1);
    w.startThread();
    w.waitForThread(false);
    EXPECT_EQ(w.runs, 2);

    // The application restarts after polling the flag, without joining first.
    w.startThread();
    ASSERT_TRUE(runningClearsWithin(w, 10s));
    testing::internal::CaptureStdout();
    w.startThread();
    std::string out = testing::internal::GetCapturedStdout();
    w.waitForThread(false);
    EXPECT_EQ(w.runs, 4);
    EXPECT_EQ(out, "") << "a finished run must not count as running";
}

TEST(Thread, HolderOfTheMutexCanLockAgain) {
    // Blocking locks: a second lock by the holder would hang on a plain mutex, so it runs on
    // a helper thread that is left behind (with its worker) if it does not come back.
    auto* plain = new GateWorker;
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread helper([plain, done] {
        bool first = plain->lock();
        bool second = plain->lock();
        plain->unlock();
        plain->unlock();
        done->set_value(first && second);
    });
    if (result.wait_for(10s) != std::future_status::ready) {
        helper.detach();
        FAIL() << "the holder of the mutex could not lock it again";
    }
    helper.join();
    EXPECT_TRUE(result.get());
    // Both locks were released.
    EXPECT_TRUE(plain->getMutex().try_lock());
    plain->getMutex().unlock();
    delete plain;

    // Non-blocking locks inside the worker's own run.
    GateWorker w;
    std::atomic<bool> first{false}, second{false};
    w.body = [&](GateWorker& self) {
        first = self.lock();
        second = self.lock();
        self.unlock();
        self.unlock();
    };
    w.open();
    w.startThread(false);
    w.waitForThread(false);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(w.getMutex().try_lock());
    w.getMutex().unlock();
}

TEST(Thread, MutexKeepsOtherThreadsOut) {
    // Non-blocking: the worker's lock fails at once while the test thread holds the mutex.
    {
        GateWorker w;
        std::atomic<int> got{-1};
        w.body = [&](GateWorker& self) {
            got = self.lock() ? 1 : 0;
            if (got == 1) self.unlock();
        };
        w.open();
        ASSERT_TRUE(w.lock());
        testing::internal::CaptureStdout();
        w.startThread(false);
        w.waitForThread(false);
        std::string out = testing::internal::GetCapturedStdout();
        w.unlock();
        EXPECT_EQ(got, 0);
        EXPECT_NE(out.find("[warning] "), std::string::npos) << out;
    }
    // Blocking: the worker waits until the mutex is released.
    {
        GateWorker w;
        std::atomic<bool> acquired{false};
        w.body = [&](GateWorker& self) {
            self.lock();
            acquired = true;
            self.unlock();
        };
        w.open();
        ASSERT_TRUE(w.lock());
        w.startThread(true);
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(acquired);
        w.unlock();
        w.waitForThread(false);
        EXPECT_TRUE(acquired);
    }
}
