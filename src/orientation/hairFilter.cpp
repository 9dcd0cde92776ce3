#include "hairFilter.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

#include "argmaxCode.h"
#include "constants.h"
#include "gaborSweep.h"
#include "gaborWheel.h"
#include "hairView.h"
#include "ofUtils.h"
#include "orientConf.h"

namespace {

// Holds the worker's mutex for a scope (blocking, so it always gets it).
class scopedLock {
public:
    explicit scopedLock(ofThread& t) : thread(t), held(t.lock()) {}
    ~scopedLock() {
        if (held) thread.unlock();
    }
    scopedLock(const scopedLock&) = delete;
    scopedLock& operator=(const scopedLock&) = delete;

private:
    ofThread& thread;
    bool held;
};

// Writes a colour into a pixel of 1, 3 or 4 channels (grey takes the red channel).
inline void putPixel(unsigned char* p, int channels, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a) {
    p[0] = r;
    if (channels >= 3) {
        p[1] = g;
        p[2] = b;
    }
    if (channels == 4) p[3] = a;
}

}  // namespace

hairFilter::hairFilter() { realKernels.resize(32); }

hairFilter::~hairFilter() {
    // The thread runs this object's code: it must end before the object goes.
    waitForThread(true);
}

void hairFilter::setupFilter() {
    state = notReady;
    kernelCount = 0;
    firstKernelSinceSetup = true;
    kernel = kernelParameters();
    iterations = 4;
}

void hairFilter::setGaborParameters(int hx, int hy, float sx, float sy, float lam, int sub, int iters) {
    // Such values would size the kernels negatively or fill them with NaN, and a NaN never
    // equals the bank's remembered set, so the bank would be emptied at every kernel.
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (hx < 0 || hy < 0 || sub < 1 || !positive(sx) || !positive(sy) || !positive(lam)) {
        std::cout << "Gabor parameters refused (sizes " << hx << ", " << hy << ", sigmas " << sx << ", " << sy
                  << ", lambda " << lam << ", sub " << sub << "); the previous ones are kept" << std::endl;
        return;
    }
    kernel = {hx, hy, sx, sy, lam, sub};
    iterations = iters;
}

void hairFilter::loadFromView(const hairView& view) {
    setBinMask(view.getBinMask());
    setSegmented(view.getSegmented());
    setEdited(view.getEdited());
}

ofImage hairFilter::lockedCopy(int slot) {
    scopedLock hold(*this);
    return images[slot];
}

ofImage hairFilter::getBinMask() { return lockedCopy(slotBinMask); }
ofImage hairFilter::getEdited() { return lockedCopy(slotEdited); }
ofImage hairFilter::getArgmax() { return lockedCopy(slotArgmax); }
ofImage hairFilter::getOrientation() { return lockedCopy(slotOrientation); }
ofImage hairFilter::getConfidence() { return lockedCopy(slotConfidence); }
ofImage hairFilter::getOrientConf() { return lockedCopy(slotOrientConf); }

void hairFilter::setOrientation(ofImage image) { images[slotOrientation] = std::move(image); }

void hairFilter::setOrientConf(ofImage orientation, ofImage confidence) {
    images[slotOrientConf] = makeOrientConf(orientation, confidence);
    state = resultsPublished;
}

bool hairFilter::processOrientationSafely() {
    // The debug key runs the analysis on the GUI thread; an exception must not end the
    // program there either.
    try {
        processOrientation();
        return true;
    } catch (const std::exception& e) {
        jobFailed(e.what());
    } catch (...) {
        jobFailed("unknown error");
    }
    return false;
}

void hairFilter::jobFailed(const std::string& why) {
    // A failed run publishes nothing and leaves the worker not ready, so the same inputs
    // are not retried until the application arms it again.
    state = notReady;
    std::cout << "Orientation analysis failed, nothing published: " << why << std::endl;
}

double hairFilter::gaborSample(double x, double y, double theta, double sx, double sy, double psi, double f, int n) {
    const double step = 1.0 / n;
    const double x0 = x - 0.5 + step / 2;
    const double y0 = y - 0.5 + step / 2;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double omega = kTwoPi * f;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double xs = x0 + i * step;
            const double ys = y0 + j * step;
            const double u = xs * c + ys * s;
            const double w = ys * c - xs * s;
            const double us = u / sx, ws = w / sy;
            const double g = std::exp(-0.5 * (us * us + ws * ws));
            sum = sum + g * std::cos(omega * u + psi);
        }
    }
    return sum / (double(n) * double(n));
}

void hairFilter::applyGaborKernel(float theta, std::string& log) {
    if (!(kernel == bankParameters)) {
        kernelCount = 0;
        bankParameters = kernel;
    }
    if (kernelCount == 32) return;

    const int kw = 2 * kernel.halfSizeX + 1, kh = 2 * kernel.halfSizeY + 1;
    const float f = 1.0f / kernel.lambda;
    const double thetaR = theta * kPi / 180;
    std::vector<double> taps(std::size_t(kw) * kh);
    // Taps are independent; their values do not depend on the order they are computed in.
    parallelFor(int(taps.size()), gaborThreadCount(), [&](int n) {
        const int dy = n / kw - kernel.halfSizeY, dx = n % kw - kernel.halfSizeX;
        taps[n] = gaborSample(dx, dy, thetaR, kernel.sigmaX, kernel.sigmaY, 0, f, kernel.subSamples);
    });
    const bool printTaps = firstKernelSinceSetup;
    if (printTaps) {
        for (int r = 0; r < kh; ++r) {
            for (int c = 0; c < kw; ++c) log += std::to_string(r * kw + c) + " ";
            log += "\n";
        }
    }
    // The calls come in kernel order, so kernel k lands at index k.
    realKernels[kernelCount] = std::move(taps);
    ++kernelCount;
    firstKernelSinceSetup = false;
    log += "--Kernel " + std::to_string(kernelCount) + " Finished\n";
    if (printTaps) log += "\n";
}

void hairFilter::processOrientation() {
    const double startTime = ofGetElapsedTimeMillis();
    std::cout << "Start Gabor" << std::endl;

    ofImage edited;
    {
        scopedLock hold(*this);
        edited = getEdited();
        if (images[slotEdited].isAllocated()) std::cout << "edited image is allocated" << std::endl;
        std::cout << "color at 0, 0 = " << edited.getColor(0, 0) << std::endl;
        std::cout << "lock image" << std::endl;
    }
    std::cout << "unlock image" << std::endl;
    // Results keep the Edited image's layout, but a grey layout could not hold the pure
    // blue of "no orientation", which would then read as index 0; grey input gives colour results.
    if (edited.getPixels().getNumChannels() == 1) edited.setImageType(OF_IMAGE_COLOR);

    const int w = int(edited.getWidth()), h = int(edited.getHeight());
    const std::size_t pixels = std::size_t(w) * h;

    ofImage binMask;
    {
        scopedLock hold(*this);
        binMask = getBinMask();
        std::cout << "lock mask image" << std::endl;
    }
    std::cout << "unlock mask image" << std::endl;

    // Luminance image in the Edited image's layout, and the hair mask.
    ofImage grey = edited;
    std::vector<std::uint8_t> mask(pixels, 0);
    {
        ofPixels& gp = grey.getPixels();
        const int ch = gp.getNumChannels();
        const ofPixels& mp = binMask.getPixels();
        const int mch = mp.getNumChannels();
        const bool maskValid = mp.isAllocated();
        const int mw = maskValid ? mp.getWidth() : 0, mh = maskValid ? mp.getHeight() : 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char* p = gp.getData() + gp.getPixelIndex(x, y);
                const double r = p[0], g = p[ch == 1 ? 0 : 1], b = p[ch == 1 ? 0 : 2];
                const float v = float(0.2126 * r + 0.7152 * g + 0.0722 * b);
                const unsigned char vb = static_cast<unsigned char>(v);
                putPixel(p, ch, vb, vb, vb, 255);
                if (x < mw && y < mh) {
                    const unsigned char* m = mp.getData() + mp.getPixelIndex(x, y);
                    const bool set = mch == 1 ? m[0] != 0 : (m[0] != 0 && m[1] != 0 && m[2] != 0);
                    mask[std::size_t(y) * w + x] = set ? 1 : 0;
                }
            }
        }
    }
    std::cout << "Input Image - Grayscale finished" << std::endl;

    // The colour of every orientation index, read from the wheel on the circle of radius 40.
    ofImage wheel;
    wheel.load("orientcolor.jpg");
    // A wheel that is missing or too small is replaced by the generated one.
    if (!orientationWheelUsable(wheel)) wheel = makeOrientationWheel();
    ofColor wheelColor[32];
    {
        const int ww = int(wheel.getWidth()), wh = int(wheel.getHeight());
        for (int idx = 0; idx < 32; ++idx) {
            const float a = float((idx + 1) * kPi / 32 - kPi / 2);
            const float ca = float(std::cos(double(a))), sa = float(std::sin(double(a)));
            const int cx = int(-double(ca) * 40 + ww * 0.5);
            const int cy = int(-double(sa) * 40 + wh * 0.5);
            ofColor c = wheel.getColor(cx, cy);
            c.a = 255;
            wheelColor[idx] = c;
        }
    }

    ofImage argmax = grey, orientation = grey, confidence = grey;
    ofImage input = grey;
    const int channels = grey.isAllocated() ? grey.getPixels().getNumChannels() : 1;
    const int threads = gaborThreadCount();

    for (int pass = 0; pass < iterations; ++pass) {
        std::string kernelLog[32];
        for (int k = 0; k < 32; ++k) applyGaborKernel(float(k + 1) * 180.0f * 0.03125f, kernelLog[k]);

        const double sweepStart = ofGetElapsedTimeMillis();
        gaborSweepInput in;
        in.source = input.getPixels().getData();
        in.channels = channels;
        in.mask = mask.data();
        in.width = w;
        in.height = h;
        in.halfSizeX = kernel.halfSizeX;
        in.halfSizeY = kernel.halfSizeY;
        in.kernels = &realKernels;
        in.addCentre = pass > 0;
        in.threads = threads;
        gaborSweepOutput out;
        gaborSweep(in, out);
        // One sweep filters with all 32 kernels; each kernel's line shows its share.
        const double perKernel = (ofGetElapsedTimeMillis() - sweepStart) / 32;
        for (int k = 0; k < 32; ++k) {
            std::cout << kernelLog[k];
            std::cout << "Gabor Convolute =" << perKernel << std::endl;
            std::cout << "filtered image " << k << " finished" << std::endl;
        }

        unsigned char* ap = argmax.getPixels().getData();
        unsigned char* op = orientation.getPixels().getData();
        for (std::size_t p = 0; p < pixels; ++p) {
            const std::uint8_t idx = out.bestIndex[p];
            if (idx != kGaborNoOrientation) {
                const ofColor& c = wheelColor[idx];
                putPixel(op + p * channels, channels, c.r, c.g, c.b, 255);
                putPixel(ap + p * channels, channels, idx, idx, idx, 255);
            } else {
                putPixel(op + p * channels, channels, 0, 0, 0, 255);
                putPixel(ap + p * channels, channels, argmaxNoneRed, argmaxNoneGreen, argmaxNoneBlue, 255);
            }
        }
        std::cout << "Estimate Orientation finished" << std::endl;

        unsigned char* cp = confidence.getPixels().getData();
        const float largest = out.largest;
        for (std::size_t p = 0; p < pixels; ++p) {
            float v = out.confidence[p];
            if (pass == 0) v = largest == 0.0f ? 0.0f : v / largest * 255.0f;
            if (v > 255.0f) v = 255.0f;
            const unsigned char vb = static_cast<unsigned char>(v);
            putPixel(cp + p * channels, channels, vb, vb, vb, 255);
        }
        std::cout << ">> iteration : " << pass + 1 << " finished" << std::endl;
        std::cout << "Input Image - Ready for w image" << std::endl;
        input = confidence;
    }

    {
        scopedLock hold(*this);
        images[slotArgmax] = argmax;
        setOrientation(orientation);
        images[slotConfidence] = confidence;
        setOrientConf(orientation, confidence);
    }
    std::cout << "Process Iterative Refinement finished" << std::endl;
    std::cout << "Time Process = " << ofGetElapsedTimeMillis() - startTime << std::endl;
}
