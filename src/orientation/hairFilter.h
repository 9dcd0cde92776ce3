#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "imageSlot.h"
#include "ofImage.h"
#include "oneShotWorker.h"

class hairView;

// The orientation worker: analyses one view's hair orientation with a bank of 32 oriented
// Gabor kernels on its own thread and publishes the Argmax, Orientation, Confidence and
// OrientConf images.
//
// The protocol byte is a protocolState. Inputs and parameters are written without the
// lock and only while the thread is not running; the analysis takes the worker's recursive
// mutex only to copy its inputs and to publish, and the result getters take it while they
// copy.
//
// Threads: everything here is for the GUI thread, except the analysis itself
// (processOrientation, setOrientation, setOrientConf), which runs on the worker thread once
// started (the debug key runs it on the GUI thread while the thread is idle). The state
// byte is atomic, so the GUI thread may poll it while the thread runs.
class hairFilter : public oneShotWorker {
public:
    // The values of the protocol byte; stored and compared as bytes.
    enum protocolState : std::uint8_t {
        notReady = 0,          // creation, setupFilter
        inputsStored = 2,      // setEdited
        resultsPublished = 3,  // end of the analysis
        readyForHandOff = 5    // armed by the application
    };

    hairFilter();
    ~hairFilter() override;

    // notReady, kernel bank emptied, parameters 7, 7, 1.8, 2.4, 4, 20, 4.
    void setupFilter();
    void setGaborParameters(int halfSizeX, int halfSizeY, float sigmaX, float sigmaY, float lambda, int subSamples,
                            int iterations);
    void setState(std::uint8_t code) { state = code; }
    std::uint8_t getState() const { return state; }

    // The hand-off, as the application sees it. Ready: idle and armed for the next view.
    bool isReady() const { return !isThreadRunning() && state == readyForHandOff; }
    // A finished run whose results wait to be collected.
    bool hasResults() const { return !isThreadRunning() && state == resultsPublished; }
    // Idle with no results waiting: it may be armed (and given new inputs) now.
    bool canArm() const { return !isThreadRunning() && state != resultsPublished; }
    void arm() { state = readyForHandOff; }
    // Arms the worker when it may be armed; true when it did.
    bool armIfIdle() {
        if (!canArm()) return false;
        arm();
        return true;
    }
    void setViewIndex(int index) { viewIndex = index; }
    int getViewIndex() const { return viewIndex; }

    // Inputs, stored without the lock.
    void setBinMask(ofImage image) { images[slotBinMask] = std::move(image); }
    void setSegmented(ofImage image) { images[slotSegmented] = std::move(image); }
    void setEdited(ofImage image) {
        images[slotEdited] = std::move(image);
        state = inputsStored;
    }
    // Copies the view's BinMask, Segmented and Edited images in (inputsStored); the view index
    // stays as it is.
    void loadFromView(const hairView& view);

    // Locked copies.
    ofImage getBinMask();
    ofImage getEdited();
    ofImage getArgmax();
    ofImage getOrientation();
    ofImage getConfidence();
    ofImage getOrientConf();

    // Publishing, used by the analysis while it holds the mutex.
    void setOrientation(ofImage image);
    // Stores the OrientConf product of the two images and sets resultsPublished.
    void setOrientConf(ofImage orientation, ofImage confidence);

    // The whole analysis on the stored inputs; publishes the results and sets resultsPublished.
    void processOrientation();
    // The analysis with any exception caught: on failure one line is printed, nothing is
    // published, the state becomes notReady and false is returned.
    bool processOrientationSafely();

    // The real part of the Gabor function at tap (x, y) integrated over the unit square
    // around it with n x n sub-samples; theta in radians.
    static double gaborSample(double x, double y, double theta, double sx, double sy, double psi, double f, int n);

    // Number of kernels in the bank (0..32).
    int getKernelCount() const { return kernelCount; }

protected:
    void runJob() override { processOrientation(); }
    bool jobFinished() const override { return state == resultsPublished; }
    void jobFailed(const std::string& why) override;

private:
    // Makes sure the kernel of orientation theta (degrees) is in the bank, rebuilding the
    // bank first when the kernel parameters changed; the console text of the build is
    // appended to `log`. The filtering itself is done for all orientations of a pass in one
    // sweep (gaborSweep).
    void applyGaborKernel(float theta, std::string& log);
    ofImage lockedCopy(int slot);

    // What the kernel bank is built from; the defaults are those set-up restores.
    struct kernelParameters {
        int halfSizeX = 7, halfSizeY = 7;
        float sigmaX = 1.8f, sigmaY = 2.4f, lambda = 4.0f;
        int subSamples = 20;
        bool operator==(const kernelParameters& o) const {
            return halfSizeX == o.halfSizeX && halfSizeY == o.halfSizeY && sigmaX == o.sigmaX && sigmaY == o.sigmaY &&
                   lambda == o.lambda && subSamples == o.subSamples;
        }
    };

    std::atomic<std::uint8_t> state{notReady};
    std::atomic<int> viewIndex{0};
    ofImage images[imageSlotCount];
    kernelParameters kernel;
    int iterations = 4;
    std::vector<std::vector<double>> realKernels;
    int kernelCount = 0;
    kernelParameters bankParameters{0, 0, 0, 0, 0, 0};  // the set the bank's kernels were built with
    // The first kernel built after set-up also prints its tap indices.
    bool firstKernelSinceSetup = true;
};
