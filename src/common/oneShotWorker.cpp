#include "oneShotWorker.h"

#include <exception>
#include <iostream>
#include <mutex>

void oneShotWorker::startWorker() {
    std::lock_guard<std::recursive_mutex> hold(getMutex());
    startThread(true);
    std::cout << "Start Thread" << std::endl;
}

void oneShotWorker::threadedFunction() {
    while (isThreadRunning()) {
        // Waits only while the GUI thread holds the mutex.
        if (lock()) unlock();
        // An exception must not leave the thread: it would end the program.
        try {
            runJob();
        } catch (const std::exception& e) {
            jobFailed(e.what());
            stopThread();
            return;
        } catch (...) {
            jobFailed("unknown error");
            stopThread();
            return;
        }
        if (jobFinished()) {
            jobDone();
            stopThread();
        }
    }
}
