/*
 * Runs a Gabor orientation analysis of an image inside a mask and returns argmax, orientation,
 * confidence and combined images. run turns the image grey and reads the mask, then on each pass
 * gathers a wrapped patch per pixel, calls applyGaborKernel once per orientation to fill 32
 * response planes, picks the strongest plane per pixel, colours it from a wheel and computes a
 * confidence image that becomes the next pass's input. The kernel bank lives in bank and
 * kernelCount across run calls and is rebuilt after setup or when a kernel parameter changes.
 * After run, the last* members hold the final pass's raw values.
 */
#pragma once
// The Gabor orientation analysis written plainly, one step after the other, as the
// reference the worker's fast analysis must match bit for bit: patches gathered per pass,
// one response plane per kernel, the best kernel, then the confidence. Single-threaded and
// memory-hungry on purpose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "gaborWheel.h"
#include "ofImage.h"
#include "ofUtils.h"
#include "orientConf.h"

class gaborOracle {
public:
    // Each half size gives a kernel side of 2h + 1 taps; subSamples is the per-side sub-sample
    // count of each tap; with zero iterations no kernel is built and the results are the grey
    // image.
    struct parameters {
        int halfSizeX = 7, halfSizeY = 7;
        float sigmaX = 1.8f, sigmaY = 2.4f, lambda = 4.0f;
        int subSamples = 20, iterations = 3;
    };
    // argmax holds the winning index in all three channels, or pure blue (0, 0, 255) where no
    // kernel responded; since an index is at most 31, blue 255 marks exactly the pixels without
    // orientation.
    struct result {
        ofImage argmax, orientation, confidence, orientConf;
    };

    // A freshly set-up worker: empty bank, the next kernel built prints its tap indices.
    void setup() {
        // A zero count makes the next run build all 32 kernels again; firstKernel makes the first
        // of them print its tap indices.
        kernelCount = 0;
        firstKernel = true;
    }

    // Averages n × n samples spread evenly over the unit pixel centred on (x, y): with n = 2 they
    // sit at offsets ±0.25. Each sample is rotated into (u, w), weighted by a Gaussian with sx
    // along u and sy along w, and multiplied by a cosine carrier along u. With n = 1 and x = y =
    // psi = 0 the single sample is at the origin and the result is exactly 1.
    static double gaborSample(double x, double y, double theta, double sx, double sy, double psi, double f, int n) {
        double step = 1.0 / n;
        double x0 = x - 0.5 + step / 2;
        double y0 = y - 0.5 + step / 2;
        double c = std::cos(theta);
        double s = std::sin(theta);
        double omega = 6.283185307179586 * f;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double xs = x0 + i * step;
                double ys = y0 + j * step;
                double u = xs * c + ys * s;
                double w = ys * c - xs * s;
                double g = std::exp(-0.5 * (std::pow(u / sx, 2) + std::pow(w / sy, 2)));
                sum = sum + g * std::cos(omega * u + psi);
            }
        }
        return sum / (n * n);
    }

    // Stores the parameters for applyGaborKernel and prints the same progress lines as the fast
    // analysis; the lock and unlock lines are printed only, nothing is locked.
    result run(const ofImage& editedSlot, const ofImage& binMaskSlot, const parameters& prm, std::ostream& out) {
        const double pi = 3.141592653589793;
        params = prm;
        double start = ofGetElapsedTimeMillis();
        out << "Start Gabor" << std::endl;
        ofImage E = editedSlot;
        if (editedSlot.isAllocated()) out << "edited image is allocated" << std::endl;
        out << "color at 0, 0 = " << E.getColor(0, 0) << std::endl;
        out << "lock image" << std::endl;
        out << "unlock image" << std::endl;
        // Converting a one-channel input keeps the result images, which start as copies of it,
        // three-channel.
        if (E.getPixels().getNumChannels() == 1) E.setImageType(OF_IMAGE_COLOR);
        W = int(E.getWidth());
        H = int(E.getHeight());
        ofImage M = binMaskSlot;
        out << "lock mask image" << std::endl;
        out << "unlock mask image" << std::endl;

        ofImage grey = E;
        mask.assign(std::size_t(W) * H, 0);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                ofColor c = E.getColor(x, y);
                // Luminance weights; the float is truncated, not rounded, into a byte.
                float v = float(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b);
                unsigned char b = static_cast<unsigned char>(v);
                grey.setColor(x, y, ofColor(b, b, b, 255));
                ofColor m = M.getColor(x, y);
                // A mask pixel counts only when all three channels are non-zero, so (255, 255, 0)
                // is outside.
                mask[std::size_t(y) * W + x] = (m.r != 0 && m.g != 0 && m.b != 0) ? 1 : 0;
            }
        }
        out << "Input Image - Grayscale finished" << std::endl;

        ofImage wheel;
        wheel.load("orientcolor.jpg");
        // Falls back to the generated wheel when the file is missing or rejected by
        // orientationWheelUsable; the table is row-major, read at cy * wheelW + cx.
        if (!orientationWheelUsable(wheel)) wheel = makeOrientationWheel();
        const int wheelW = int(wheel.getWidth()), wheelH = int(wheel.getHeight());
        std::vector<ofColor> wheelTable;
        for (int y = 0; y < wheelH; ++y)
            for (int x = 0; x < wheelW; ++x) wheelTable.push_back(wheel.getColor(x, y));

        // R, O and C start as copies of the grey image, so zero passes return that image; A is
        // each pass's input, grey first and the previous confidence after.
        ofImage R = grey, O = grey, C = grey;
        ofImage A = grey;
        const int kw = 2 * params.halfSizeX + 1, kh = 2 * params.halfSizeY + 1;
        for (int pass = 0; pass < params.iterations; ++pass) {
            // kw * kh bytes per pixel in the same row-major tap order (dy outer, dx inner) as the
            // kernels; pixels outside the mask get an all-zero patch.
            patches.assign(std::size_t(W) * H * kw * kh, 0);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    std::size_t p = std::size_t(y) * W + x;
                    for (int dy = -params.halfSizeY; dy <= params.halfSizeY; ++dy) {
                        for (int dx = -params.halfSizeX; dx <= params.halfSizeX; ++dx) {
                            // The double modulo wraps negative coordinates to the opposite edge: x
                            // = 0, dx = -1, W = 11 gives 10.
                            int nx = ((x + dx) % W + W) % W;
                            int ny = ((y + dy) % H + H) % H;
                            unsigned char value = mask[p] == 1 ? A.getColor(nx, ny).r : 0;
                            patches[(p * kh + dy + params.halfSizeY) * kw + dx + params.halfSizeX] = value;
                        }
                    }
                }
            }
            planes.assign(32, std::vector<float>(std::size_t(W) * H, 0.0f));
            for (int k = 0; k < 32; ++k) {
                // Kernel k gets (k + 1) · 5.625 degrees, from 5.625 for k = 0 to 180 for k = 31;
                // applyGaborKernel recovers k from this angle exactly.
                applyGaborKernel(float(k + 1) * 180.0f * 0.03125f, out);
                out << "filtered image " << k << " finished" << std::endl;
            }

            std::vector<int> bestIndex(std::size_t(W) * H, 0);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    std::size_t p = std::size_t(y) * W + x;
                    // Starting from 0 with a strict comparison keeps the lowest index on ties, and
                    // when every response is 0 the pixel takes the no-orientation branch below.
                    double best = 0.0;
                    int idx = 0;
                    for (int k = 0; k < 32; ++k) {
                        if (planes[k][p] > best) {
                            best = planes[k][p];
                            idx = k;
                        }
                    }
                    bestIndex[p] = idx;
                    float a = float((idx + 1) * pi / 32 - pi / 2);
                    float ca = float(std::cos(double(a)));
                    float sa = float(std::sin(double(a)));
                    // The wheel is read at a fixed distance from its centre in the direction (idx
                    // + 1)π/32 − π/2.
                    int cx = int(-ca * 40.0 + wheelW * 0.5);
                    int cy = int(-sa * 40.0 + wheelH * 0.5);
                    if (best > 0) {
                        ofColor c = wheelTable[std::size_t(cy) * wheelW + cx];
                        c.a = 255;
                        O.setColor(x, y, c);
                        R.setColor(x, y, ofColor(idx, idx, idx, 255));
                    } else {
                        O.setColor(x, y, ofColor(0, 0, 0, 255));
                        R.setColor(x, y, ofColor(0, 0, 255, 255));
                    }
                }
            }
            out << "Estimate Orientation finished" << std::endl;

            std::vector<float> conf(std::size_t(W) * H, 0.0f);
            lastBest.assign(std::size_t(W) * H, 0.0f);
            float largest = 0;
            const float piF = 3.1415927f;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    std::size_t p = std::size_t(y) * W + x;
                    int idx = bestIndex[p];
                    // Confidence sums, over all 32 kernels, the angular distance to the winner
                    // times the squared response difference, then takes the root. Angles wrap at
                    // π: for winner 0 (π/32) and kernel 31 (π) the distance is π/32, not 31π/32.
                    float aIdx = float((idx + 1) * pi / 32);
                    float s = 0;
                    for (int k = 0; k < 32; ++k) {
                        float ak = float((k + 1) * pi / 32);
                        float d = ak - aIdx;
                        float d0 = std::fabs(d), d1 = std::fabs(d + piF), d2 = std::fabs(d - piF);
                        float dist = std::min(d0, std::min(d1, d2));
                        s = float(double(dist) * std::pow(double(planes[k][p]) - double(planes[idx][p]), 2) +
                                  double(s));
                    }
                    float c = float(std::sqrt(double(s)));
                    // After the first pass the centre byte of the patch, the previous confidence
                    // at this pixel or 0 outside the mask, is added.
                    if (pass > 0) {
                        unsigned char centre =
                            patches[(p * kh + params.halfSizeY) * kw + params.halfSizeX];
                        c = c + centre;
                    }
                    conf[p] = c;
                    if (c > largest) largest = c;
                    lastBest[p] = planes[idx][p];
                }
            }
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    float v = conf[std::size_t(y) * W + x];
                    // Only the first pass scales so the largest value becomes 255, with all zeros
                    // when largest is 0; later passes just clamp at 255.
                    if (pass == 0) v = largest == 0 ? 0.0f : v / largest * 255.0f;
                    if (v > 255) v = 255;
                    unsigned char b = static_cast<unsigned char>(v);
                    C.setColor(x, y, ofColor(b, b, b, 255));
                }
            }
            // Overwritten every pass, so after run these describe the last pass only.
            lastInput = A;
            lastRawConfidence = conf;
            lastBestIndex = bestIndex;
            lastLargest = largest;
            out << ">> iteration : " << pass + 1 << " finished" << std::endl;
            out << "Input Image - Ready for w image" << std::endl;
            // The confidence image feeds the next pass; patches and planes are released so peak
            // memory covers one pass.
            A = C;
            patches.clear();
            patches.shrink_to_fit();
            planes.clear();
            planes.shrink_to_fit();
        }

        result r;
        r.argmax = R;
        r.orientation = O;
        r.confidence = C;
        r.orientConf = makeOrientConf(O, C);
        out << "Process Iterative Refinement finished" << std::endl;
        out << "Time Process = " << ofGetElapsedTimeMillis() - start << std::endl;
        return r;
    }

    // What the last pass worked on and found, before the confidence became bytes.
    ofImage lastInput;
    std::vector<float> lastRawConfidence, lastBest;
    std::vector<int> lastBestIndex;
    float lastLargest = 0;
    const std::vector<std::uint8_t>& lastMask() const { return mask; }
    // Returns copies of all 32 slots; slots never built come back empty.
    std::vector<std::vector<double>> kernels() const { return std::vector<std::vector<double>>(bank, bank + 32); }

private:
    void applyGaborKernel(float theta, std::ostream& out) {
        const double pi = 3.141592653589793;
        int k = int(theta * 32 / 180) - 1;
        // The pass count is zeroed so that only kernel-shaping parameters are compared; any change
        // resets the count and the next 32 calls rebuild the bank.
        parameters set = params;
        set.iterations = 0;
        if (!(set.halfSizeX == bankSet.halfSizeX && set.halfSizeY == bankSet.halfSizeY &&
              set.sigmaX == bankSet.sigmaX && set.sigmaY == bankSet.sigmaY && set.lambda == bankSet.lambda &&
              set.subSamples == bankSet.subSamples)) {
            kernelCount = 0;
            bankSet = set;
        }
        const int kw = 2 * params.halfSizeX + 1, kh = 2 * params.halfSizeY + 1;
        // Each build fills slot kernelCount while the convolution below reads bank[k]; the two
        // agree because a reset happens only at the call for k = 0 and run calls k in order 0 to
        // 31.
        if (kernelCount != 32) {
            float f = 1 / params.lambda;
            double thetaR = theta * pi / 180;
            std::vector<double> kernel;
            int tap = 0;
            for (int dy = -params.halfSizeY; dy <= params.halfSizeY; ++dy) {
                for (int dx = -params.halfSizeX; dx <= params.halfSizeX; ++dx) {
                    kernel.push_back(
                        gaborSample(dx, dy, thetaR, params.sigmaX, params.sigmaY, 0, f, params.subSamples));
                    if (firstKernel) out << tap << " ";
                    ++tap;
                }
                if (firstKernel) out << std::endl;
            }
            bank[kernelCount] = kernel;
            kernelCount++;
            out << "--Kernel " << kernelCount << " Finished" << std::endl;
            if (firstKernel) out << std::endl;
            firstKernel = false;
        }
        double t0 = ofGetElapsedTimeMillis();
        const std::size_t taps = std::size_t(kw) * kh;
        for (std::size_t p = 0; p < std::size_t(W) * H; ++p) {
            if (mask[p] == 1) {
                float s = 0;
                // Each double product is added to a float sum, then the absolute value is divided
                // by 10; pixels outside the mask get 0.
                for (std::size_t n = 0; n < taps; ++n) s = float(s + patches[p * taps + n] * bank[k][n]);
                planes[k][p] = float(std::fabs(s) / 10.0);
            } else {
                planes[k][p] = 0;
            }
        }
        out << "Gabor Convolute =" << ofGetElapsedTimeMillis() - t0 << std::endl;
    }

    parameters params, bankSet;
    std::vector<double> bank[32];
    int kernelCount = 0;
    bool firstKernel = true;
    int W = 0, H = 0;
    std::vector<std::uint8_t> mask;
    std::vector<unsigned char> patches;
    std::vector<std::vector<float>> planes;
};
