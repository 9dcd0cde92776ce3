#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ofImage.h"
#include "ofThread.h"

class hairView;

// The orientation worker: analyses one view's hair orientation with a bank of 32 oriented
// Gabor kernels on its own thread and publishes the Argmax, Orientation, Confidence and
// OrientConf images.
//
// Protocol byte: 0 not ready (creation, setupFilter), 2 inputs stored (setEdited),
// 3 results published (end of the analysis), 5 ready for a hand-off (set by the
// application). Inputs and parameters are written without the lock and only while the
// thread is not running; the analysis takes the worker's recursive mutex only to copy its
// inputs and to publish, and the result getters take it while they copy.
class hairFilter : public ofThread {
public:
    hairFilter();
    ~hairFilter() override;

    // state 0, kernel bank emptied, parameters 7, 7, 1.8, 2.4, 4, 20, 4.
    void setupFilter();
    void setGaborParameters(int halfSizeX, int halfSizeY, float sigmaX, float sigmaY, float lambda, int subSamples,
                            int iterations);
    void setState(std::uint8_t code) { state = code; }
    std::uint8_t getState() const { return state; }
    void setViewIndex(int index) { viewIndex = index; }
    int getViewIndex() const { return viewIndex; }

    // Starts the thread with blocking locks, then prints "Start Thread" (also when the
    // toolkit refuses the start because the thread still runs).
    void startWorker();

    // Inputs, stored without the lock.
    void setBinMask(ofImage image) { images[kBinMask] = std::move(image); }
    void setSegmented(ofImage image) { images[kSegmented] = std::move(image); }
    void setEdited(ofImage image) {
        images[kEdited] = std::move(image);
        state = 2;
    }
    // Copies the view's BinMask, Segmented and Edited images in (state 2); the view index
    // stays as it is.
    void loadFromView(const hairView& view);

    // Locked copies.
    ofImage getBinMask();
    ofImage getEdited();
    ofImage getArgmax();
    ofImage getOrientation();
    ofImage getConfidence();

    // Publishing, used by the analysis while it holds the mutex.
    void setOrientation(ofImage image);
    // Stores the OrientConf product of the two images and sets state 3.
    void setOrientConf(ofImage orientation, ofImage confidence);

    // The whole analysis on the stored inputs; publishes the results and sets state 3.
    void processOrientation();

    // The real part of the Gabor function at tap (x, y) integrated over the unit square
    // around it with n x n sub-samples; theta in radians.
    static double gaborSample(double x, double y, double theta, double sx, double sy, double psi, double f, int n);

    // Number of kernels in the bank (0..32).
    int getKernelCount() const { return kernelCount; }

protected:
    void threadedFunction() override;

private:
    enum { kBinMask = 2, kSegmented = 3, kEdited = 4, kArgmax = 5, kOrientation = 6, kConfidence = 7, kOrientConf = 8 };

    // Makes sure the kernel of orientation theta (degrees) is in the bank, rebuilding the
    // bank first when the kernel parameters changed; the console text of the build is
    // appended to `log`. The filtering itself is done for all orientations of a pass in one
    // sweep (gaborSweep).
    void applyGaborKernel(float theta, std::string& log);
    ofImage lockedCopy(int slot);

    struct kernelParameters {
        int halfSizeX = 0, halfSizeY = 0;
        float sigmaX = 0, sigmaY = 0, lambda = 0;
        int subSamples = 0;
        bool operator==(const kernelParameters& o) const {
            return halfSizeX == o.halfSizeX && halfSizeY == o.halfSizeY && sigmaX == o.sigmaX && sigmaY == o.sigmaY &&
                   lambda == o.lambda && subSamples == o.subSamples;
        }
    };
    kernelParameters currentKernelParameters() const;

    std::atomic<std::uint8_t> state{0};
    std::atomic<int> viewIndex{0};
    ofImage images[9];
    int halfSizeX = 7, halfSizeY = 7;
    float sigmaX = 1.8f, sigmaY = 2.4f;
    float lambda = 4.0f;
    int subSamples = 20;
    int iterations = 4;
    std::vector<std::vector<double>> realKernels;
    int kernelCount = 0;
    kernelParameters bankParameters;
    // The first kernel built after set-up also prints its tap indices.
    bool firstKernelSinceSetup = true;
};
