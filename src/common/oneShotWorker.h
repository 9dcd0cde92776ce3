#pragma once
#include <string>

#include "ofThread.h"

// A worker thread that does one job per start: the skeleton both workers share.
//
// The GUI thread stores the job's inputs while the thread is not running, then calls
// startWorker. The thread waits once for the worker's mutex (the GUI thread holds it
// while it copies a result or starts the thread), runs the job, and ends when the job
// reports itself finished; a job that is not finished yet is run again.
//
// Threads: startWorker and the toolkit's isThreadRunning, stopThread and waitForThread are
// for the GUI thread; runJob, jobFinished and jobDone run on the worker thread. A derived
// worker joins its thread in its own destructor, since the thread runs the derived code.
class oneShotWorker : public ofThread {
public:
    // GUI thread. Starts the thread with blocking locks, then prints "Start Thread" (also
    // when the toolkit refuses the start because the thread still runs). The mutex is held
    // meanwhile, so "Start Thread" is on the console before anything the job prints.
    void startWorker();

protected:
    // Worker thread: one attempt at the job.
    virtual void runJob() = 0;
    // Worker thread: true when the job has finished; then jobDone runs and the thread stops.
    virtual bool jobFinished() const = 0;
    virtual void jobDone() {}
    // Worker thread: the job threw; the worker says so on one line and publishes nothing.
    // The thread then stops.
    virtual void jobFailed(const std::string& why) = 0;

    void threadedFunction() override;
};
