#include "ofThread.h"

#include "ofLog.h"

ofThread::~ofThread() {
    // A derived worker must have joined already; this only guards against a leak.
    if (thread.joinable()) {
        running = false;
        thread.join();
    }
}

void ofThread::startThread(bool mutexBlocks) {
    if (running) {
        ofLogWarning("ofThread") << "startThread(): cannot start, thread already running";
        return;
    }
    if (thread.joinable()) thread.join();  // the previous run has ended; reap it first
    blocking = mutexBlocks;
    running = true;
    thread = std::thread(&ofThread::run, this);
}

void ofThread::run() {
    threadedFunction();
    running = false;
}

void ofThread::waitForThread(bool stop) {
    if (stop) running = false;
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) return;
        thread.join();
    }
}

bool ofThread::lock() {
    if (blocking) {
        mutex.lock();
        return true;
    }
    if (!mutex.try_lock()) {
        ofLogWarning("threadedFunction()") << "Unable to lock mutex.";
        return false;
    }
    return true;
}

void ofThread::unlock() { mutex.unlock(); }
