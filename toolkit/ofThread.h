#pragma once
#include <atomic>
#include <mutex>
#include <thread>

// A worker thread that runs threadedFunction() once per start, with a recursive mutex.
//
// Threads: startThread and waitForThread are for the thread that owns the worker (never
// the worker thread itself, which waitForThread then skips); isThreadRunning, stopThread,
// lock and unlock may be called from any thread.
class ofThread {
public:
    ofThread() = default;
    virtual ~ofThread();
    ofThread(const ofThread&) = delete;
    ofThread& operator=(const ofThread&) = delete;

    // Starts the thread. With blocking locks, lock() waits for the mutex; otherwise it
    // fails at once when another thread holds it. A start while running logs a warning
    // and does nothing.
    void startThread(bool mutexBlocks = true);
    bool isThreadRunning() const { return running; }
    // Requests a stop: clears the running flag, which threadedFunction loops test.
    void stopThread() { running = false; }
    // Joins the thread without a time limit (after a stop request when `stop` is true).
    void waitForThread(bool stop = true);
    bool lock();
    void unlock();
    std::recursive_mutex& getMutex() { return mutex; }

protected:
    virtual void threadedFunction() {}
    std::recursive_mutex mutex;

private:
    void run();
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> blocking{true};
};
