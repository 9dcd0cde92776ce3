#include "oneShotWorker.h"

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
        runJob();
        if (jobFinished()) {
            jobDone();
            stopThread();
        }
    }
}
