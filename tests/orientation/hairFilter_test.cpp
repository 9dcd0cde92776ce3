#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "consoleCapture.h"
#include "constants.h"
#include "gaborOracle.h"
#include "gaborSweep.h"
#include "gaborWheel.h"
#include "hairFilter.h"
#include "hairView.h"
#include "imageHelpers.h"
#include "ofFileUtils.h"
#include "orientConf.h"

namespace {

using testsupport::consoleCapture;
using testsupport::solidImage;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Timing figures differ from run to run: each must be a number, and is then replaced by "#".
std::vector<std::string> withoutTimes(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string kept = line;
        for (const std::string prefix : {"Gabor Convolute =", "Time Process = "}) {
            if (line.rfind(prefix, 0) == 0) {
                const std::string number = line.substr(prefix.size());
                std::size_t used = 0;
                double value = -1;
                try {
                    value = std::stod(number, &used);
                } catch (...) {
                }
                EXPECT_EQ(used, number.size()) << "not a number: " << line;
                EXPECT_GE(value, 0.0) << line;
                kept = prefix + "#";
            }
        }
        out.push_back(kept);
    }
    return out;
}

int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// The test thread prints "Start Thread" (and the toolkit's refusal) while the worker thread
// prints its analysis; the two threads' lines may come in either order. These are the
// lines of the test thread, in their order, and those of the worker, in theirs.
bool printedByTheTestThread(const std::string& line) {
    return line == "Start Thread" || line.rfind("[warning] ofThread: ", 0) == 0;
}
struct threadLines {
    std::vector<std::string> test, worker;
};
threadLines splitByThread(const std::string& text) {
    threadLines out;
    for (const std::string& l : splitLines(text)) (printedByTheTestThread(l) ? out.test : out.worker).push_back(l);
    return out;
}

ofImage randomTexture(int w, int h, unsigned seed, ofImageType type = OF_IMAGE_COLOR) {
    std::mt19937 rng(seed);
    ofImage img;
    img.allocate(w, h, type);
    for (std::size_t i = 0; i < img.getPixels().size(); ++i) img.getPixels()[i] = static_cast<unsigned char>(rng());
    return img;
}

ofImage fullMask(int w, int h) { return solidImage(w, h, ofColor(255, 255, 255)); }

// White along the left and top borders and in a band through the middle, with round holes.
ofImage maskWithHolesAtBorder(int w, int h) {
    ofImage m = solidImage(w, h, ofColor(0, 0, 0));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool band = x < w / 3 || y < h / 4 || (y > h / 2 && y < h / 2 + 9);
            const int hx = x % 12 - 6, hy = y % 12 - 6;
            const bool hole = hx * hx + hy * hy < 8;
            if (band && !hole) m.setColor(x, y, ofColor(255, 255, 255));
        }
    }
    // A pixel with only two non-zero channels is outside the mask.
    m.setColor(0, 0, ofColor(255, 255, 0));
    return m;
}

struct analysis {
    ofImage argmax, orientation, confidence;
    std::vector<std::string> lines;
};

// The inputs and parameters of one analysis, stored as the application stores them.
void queueInputs(hairFilter& filter, const ofImage& edited, const ofImage& mask, const gaborOracle::parameters& p) {
    filter.setBinMask(mask);
    filter.setSegmented(ofImage());
    filter.setEdited(edited);
    filter.setGaborParameters(p.halfSizeX, p.halfSizeY, p.sigmaX, p.sigmaY, p.lambda, p.subSamples, p.iterations);
}

analysis runProduction(hairFilter& filter, const ofImage& edited, const ofImage& mask,
                       const gaborOracle::parameters& p) {
    queueInputs(filter, edited, mask, p);
    analysis a;
    {
        consoleCapture capture;
        filter.processOrientation();
        a.lines = splitLines(capture.text());
    }
    a.argmax = filter.getArgmax();
    a.orientation = filter.getOrientation();
    a.confidence = filter.getConfidence();
    return a;
}

gaborOracle::parameters params(int hx, int hy, int sub, int iterations) {
    gaborOracle::parameters p;
    p.halfSizeX = hx;
    p.halfSizeY = hy;
    p.subSamples = sub;
    p.iterations = iterations;
    return p;
}

void expectSamePixels(const ofImage& got, const ofImage& want, const char* what) {
    ASSERT_EQ(got.getWidth(), want.getWidth()) << what;
    ASSERT_EQ(got.getHeight(), want.getHeight()) << what;
    ASSERT_EQ(got.getImageType(), want.getImageType()) << what;
    const ofPixels& g = got.getPixels();
    const ofPixels& w = want.getPixels();
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (g[i] != w[i]) {
            if (differing == 0) first = i;
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0u) << what << ": first difference at byte " << first << " (" << int(g[first]) << " vs "
                             << int(w[first]) << ")";
}

ofImage portraitCrop() {
    ofImage photo;
    photo.load(std::string(PHOTOS_DIR) + "/portrait.png");
    ofImage crop;
    if (!photo.isAllocated()) return crop;
    crop.allocate(200, 160, photo.getImageType());
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) crop.setColor(x, y, photo.getColor(150 + x, y));
    return crop;
}

// The hair of the crop: its upper part, touching the top and side borders.
ofImage portraitHairMask() {
    ofImage m = solidImage(200, 160, ofColor(0, 0, 0));
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x)
            if (y < 70 + int(25 * std::sin(x * kPi / 200))) m.setColor(x, y, ofColor(255, 255, 255));
    return m;
}

}  // namespace

class HairFilterTest : public ::testing::Test {
protected:
    void SetUp() override { ofSetDataPathRoot(DATA_DIR); }
    void TearDown() override { ofSetDataPathRoot(DATA_DIR); }
};

struct fixture {
    std::string name;
    std::function<ofImage()> edited, mask;
    gaborOracle::parameters p;
};

// The fast analysis gives the plain analysis' bytes and console lines. One worker and one
// reference run the whole table in order, so their kernel banks carry over between runs and
// are rebuilt where the kernel parameters change.
TEST_F(HairFilterTest, MatchesThePlainAnalysisBitForBit) {
    const std::vector<fixture> table = {
        {"random 37x53, full mask, 7x7, 1 pass", [] { return randomTexture(37, 53, 1); },
         [] { return fullMask(37, 53); }, params(3, 3, 3, 1)},
        {"random 37x53, holes at the border, 3 passes", [] { return randomTexture(37, 53, 2); },
         [] { return maskWithHolesAtBorder(37, 53); }, params(3, 3, 3, 3)},
        {"0 passes", [] { return randomTexture(37, 53, 3); }, [] { return fullMask(37, 53); },
         params(3, 3, 3, 0)},
        {"9x7 kernels after a rebuild, 3 passes", [] { return randomTexture(41, 29, 4); },
         [] { return maskWithHolesAtBorder(41, 29); }, params(4, 3, 3, 3)},
        {"back to 7x7", [] { return randomTexture(33, 35, 5); }, [] { return maskWithHolesAtBorder(33, 35); },
         params(3, 3, 3, 2)},
        {"alpha layout, 2 passes", [] { return randomTexture(40, 30, 6, OF_IMAGE_COLOR_ALPHA); },
         [] { return maskWithHolesAtBorder(40, 30); }, params(3, 3, 3, 2)},
        {"image smaller than the kernel wraps several times", [] { return randomTexture(5, 4, 7); },
         [] { return fullMask(5, 4); }, params(3, 3, 3, 3)},
        {"mask smaller than the image", [] { return randomTexture(30, 30, 8); }, [] { return fullMask(20, 25); },
         params(3, 3, 3, 2)},
        {"zero-response region", [] {
             ofImage e = randomTexture(48, 40, 9);
             for (int y = 10; y < 32; ++y)
                 for (int x = 12; x < 36; ++x) e.setColor(x, y, ofColor(0, 0, 0));
             return e;
         },
         [] { return fullMask(48, 40); }, params(3, 3, 3, 1)},
        {"zero-response region, 3 passes", [] {
             ofImage e = randomTexture(48, 40, 10);
             for (int y = 8; y < 34; ++y)
                 for (int x = 10; x < 38; ++x) e.setColor(x, y, ofColor(0, 0, 0));
             return e;
         },
         [] { return maskWithHolesAtBorder(48, 40); }, params(3, 3, 3, 3)},
        // Every patch is mirror-symmetric, so mirrored kernels (k and 30 - k) tie up to
        // rounding: the winner depends on the last bits of the sums.
        {"columns of random grey, mirrored kernels nearly tie", [] {
             ofImage e = randomTexture(37, 29, 11);
             for (int y = 1; y < 29; ++y)
                 for (int x = 0; x < 37; ++x) e.setColor(x, y, e.getColor(x, 0));
             return e;
         },
         [] { return maskWithHolesAtBorder(37, 29); }, params(3, 3, 3, 3)},
        {"empty inputs", [] { return ofImage(); }, [] { return ofImage(); }, params(3, 3, 3, 3)},
        {"portrait hair, default parameters", portraitCrop, portraitHairMask, gaborOracle::parameters()},
    };

    hairFilter filter;
    filter.setupFilter();
    gaborOracle oracle;
    oracle.setup();
    for (const fixture& f : table) {
        SCOPED_TRACE(f.name);
        const ofImage edited = f.edited(), mask = f.mask();
        if (f.name.rfind("portrait", 0) == 0) {
            ASSERT_TRUE(edited.isAllocated()) << "portrait.png not found";
        }
        const analysis got = runProduction(filter, edited, mask, f.p);
        std::ostringstream oracleOut;
        const gaborOracle::result want = oracle.run(edited, mask, f.p, oracleOut);

        expectSamePixels(got.argmax, want.argmax, "Argmax");
        expectSamePixels(got.orientation, want.orientation, "Orientation");
        expectSamePixels(got.confidence, want.confidence, "Confidence");
        EXPECT_EQ(filter.getState(), 3);
        EXPECT_EQ(withoutTimes(got.lines), withoutTimes(splitLines(oracleOut.str())));
        if (edited.isAllocated() && f.p.iterations > 0) {
            // The fixture shows something: some pixels have an orientation.
            int oriented = 0;
            for (int y = 0; y < want.argmax.getHeight(); ++y)
                for (int x = 0; x < want.argmax.getWidth(); ++x) oriented += want.argmax.getColor(x, y).b != 255;
            EXPECT_GT(oriented, 0);
        }
    }
}

// The sweep's per-pixel floats are those of the plain analysis to the last bit, which the
// byte images alone would rarely show: the raw confidence depends on every response.
TEST_F(HairFilterTest, SweepGivesTheRawFloatsOfThePlainAnalysis) {
    const std::vector<fixture> table = {
        {"random, holes at the border, first pass", [] { return randomTexture(37, 53, 21); },
         [] { return maskWithHolesAtBorder(37, 53); }, params(3, 3, 3, 1)},
        {"random, 9x7, third pass", [] { return randomTexture(45, 31, 22); },
         [] { return maskWithHolesAtBorder(45, 31); }, params(4, 3, 3, 3)},
        {"portrait hair, default kernels, second pass", portraitCrop, portraitHairMask, params(7, 7, 20, 2)},
    };
    for (const fixture& f : table) {
        SCOPED_TRACE(f.name);
        const ofImage edited = f.edited(), mask = f.mask();
        ASSERT_TRUE(edited.isAllocated());
        gaborOracle oracle;
        oracle.setup();
        std::ostringstream sink;
        oracle.run(edited, mask, f.p, sink);

        const std::vector<std::vector<double>> kernels = oracle.kernels();
        gaborSweepInput in;
        in.source = oracle.lastInput.getPixels().getData();
        in.channels = oracle.lastInput.getPixels().getNumChannels();
        in.mask = oracle.lastMask().data();
        in.width = int(edited.getWidth());
        in.height = int(edited.getHeight());
        in.halfSizeX = f.p.halfSizeX;
        in.halfSizeY = f.p.halfSizeY;
        in.kernels = &kernels;
        in.addCentre = f.p.iterations > 1;
        in.threads = 3;
        // Every vector form this processor runs, each lane width with its own row tails.
        using form = gaborSweepInput::vectorForm;
        for (form vf : {form::widest, form::avx512, form::avx2, form::baseline}) {
            SCOPED_TRACE(int(vf));
            in.form = vf;
            gaborSweepOutput out;
            gaborSweep(in, out);
            const std::size_t n = std::size_t(in.width) * in.height;
            ASSERT_EQ(out.confidence.size(), n);
            std::size_t floatDiffs = 0, indexDiffs = 0;
            for (std::size_t p = 0; p < n; ++p) {
                floatDiffs += std::memcmp(&out.confidence[p], &oracle.lastRawConfidence[p], sizeof(float)) != 0;
                const int want = oracle.lastBest[p] > 0 ? oracle.lastBestIndex[p] : kGaborNoOrientation;
                indexDiffs += out.bestIndex[p] != want;
            }
            EXPECT_EQ(floatDiffs, 0u);
            EXPECT_EQ(indexDiffs, 0u);
            EXPECT_EQ(std::memcmp(&out.largest, &oracle.lastLargest, sizeof(float)), 0);
        }
    }
}

namespace {

// Where the analysis reads the wheel for orientation index idx.
void wheelPoint(int idx, int wheelW, int wheelH, int& cx, int& cy) {
    const float a = float((idx + 1) * kPi / 32 - kPi / 2);
    const float ca = float(std::cos(double(a))), sa = float(std::sin(double(a)));
    cx = int(-double(ca) * 40 + wheelW * 0.5);
    cy = int(-double(sa) * 40 + wheelH * 0.5);
}

int colourDistance(const ofColor& a, const ofColor& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Orientation index -> its colour, as the analysis reads it from this wheel.
std::vector<ofColor> wheelColours(const ofImage& wheel) {
    std::vector<ofColor> colours;
    for (int idx = 0; idx < 32; ++idx) {
        int cx, cy;
        wheelPoint(idx, int(wheel.getWidth()), int(wheel.getHeight()), cx, cy);
        ofColor c = wheel.getColor(cx, cy);
        c.a = 255;
        colours.push_back(c);
    }
    return colours;
}

void waitForStop(hairFilter& filter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (filter.isThreadRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(filter.isThreadRunning()) << "the worker did not stop";
    filter.waitForThread(false);
}

// Starts the worker on its stored inputs and waits for it to stop; the console text of it.
std::string runOnWorker(hairFilter& filter) {
    consoleCapture capture;
    filter.startWorker();
    waitForStop(filter);
    return capture.text();
}

}  // namespace

TEST_F(HairFilterTest, ConsoleLinesOfRunsAndKernelRebuilds) {
    hairFilter filter;
    filter.setupFilter();
    ofImage edited = randomTexture(6, 5, 31);
    edited.setColor(0, 0, ofColor(10, 20, 30));
    const ofImage mask = fullMask(6, 5);

    std::vector<std::string> expected = {"Start Gabor",       "edited image is allocated",
                                         "color at 0, 0 = 10, 20, 30, 255", "lock image",
                                         "unlock image",      "lock mask image",
                                         "unlock mask image", "Input Image - Grayscale finished"};
    for (int pass = 0; pass < 3; ++pass) {
        for (int k = 0; k < 32; ++k) {
            if (pass == 0 && k == 0) {
                for (const char* l : {"0 1 2 ", "3 4 5 ", "6 7 8 ", "--Kernel 1 Finished", ""}) expected.push_back(l);
            } else if (pass == 0) {
                expected.push_back("--Kernel " + std::to_string(k + 1) + " Finished");
            }
            expected.push_back("Gabor Convolute =#");
            expected.push_back("filtered image " + std::to_string(k) + " finished");
        }
        expected.push_back("Estimate Orientation finished");
        expected.push_back(">> iteration : " + std::to_string(pass + 1) + " finished");
        expected.push_back("Input Image - Ready for w image");
    }
    expected.push_back("Process Iterative Refinement finished");
    expected.push_back("Time Process = #");
    EXPECT_EQ(withoutTimes(runProduction(filter, edited, mask, params(1, 1, 1, 3)).lines), expected);
    EXPECT_EQ(filter.getKernelCount(), 32);

    // The same kernel parameters again: the bank is reused.
    const std::vector<std::string> again = runProduction(filter, edited, mask, params(1, 1, 2, 3)).lines;
    EXPECT_EQ(countPrefix(again, "--Kernel "), 32) << "a changed sub-sample count rebuilds the bank";
    const std::vector<std::string> reused = runProduction(filter, edited, mask, params(1, 1, 2, 3)).lines;
    EXPECT_EQ(countPrefix(reused, "--Kernel "), 0);
    EXPECT_EQ(countPrefix(reused, "filtered image "), 96);
    EXPECT_EQ(countPrefix(reused, "Gabor Convolute ="), 96);

    // A wider kernel rebuilds all 32 kernels; only the first kernel after set-up lists taps.
    const std::vector<std::string> wider = runProduction(filter, edited, mask, params(2, 1, 2, 1)).lines;
    EXPECT_EQ(countPrefix(wider, "--Kernel "), 32);
    EXPECT_EQ(countPrefix(wider, "0 1 2 "), 0);
    // 8 lines before the pass, 32 x (kernel, convolution, filtered), 3 closing the pass, 2 at the end.
    EXPECT_EQ(wider.size(), 8u + 32 * 3 + 3 + 2);

    filter.setupFilter();
    EXPECT_EQ(filter.getState(), 0);
    EXPECT_EQ(filter.getKernelCount(), 0);
    const std::vector<std::string> afterSetup = runProduction(filter, edited, mask, params(2, 1, 2, 1)).lines;
    const std::vector<std::string> taps = {"0 1 2 3 4 ", "5 6 7 8 9 ", "10 11 12 13 14 ", "--Kernel 1 Finished", ""};
    auto at = std::search(afterSetup.begin(), afterSetup.end(), taps.begin(), taps.end());
    EXPECT_NE(at, afterSetup.end()) << "tap indices listed again after set-up";
    EXPECT_EQ(countPrefix(afterSetup, "--Kernel "), 32);
}

// The default parameters of the sliders: 15 x 15 kernels, 20 x 20 sub-samples, 3 passes.
TEST_F(HairFilterTest, DefaultRunPrintsEveryKernelOnceAndEveryFilterPerPass) {
    hairFilter filter;
    filter.setupFilter();
    const gaborOracle::parameters defaults;
    const analysis first = runProduction(filter, randomTexture(12, 10, 32), fullMask(12, 10), defaults);
    EXPECT_EQ(countPrefix(first.lines, "--Kernel "), 32);
    EXPECT_EQ(countPrefix(first.lines, "filtered image "), 96);
    EXPECT_EQ(countPrefix(first.lines, ">> iteration : "), 3);
    const analysis second = runProduction(filter, randomTexture(12, 10, 33), fullMask(12, 10), defaults);
    EXPECT_EQ(countPrefix(second.lines, "--Kernel "), 0);
    EXPECT_EQ(countPrefix(second.lines, "filtered image "), 96);
}

// Stripes running along the direction phi (image coordinates, from the x axis toward the
// bottom) are found by the kernel whose carrier is perpendicular to them.
TEST_F(HairFilterTest, StripesAreFoundByThePerpendicularKernel) {
    struct Case {
        double stripeDegrees;
        int expectedIndex;
    };
    const Case cases[] = {{135, 7}, {180, 15}, {90, 31}, {22.5, 19}, {112.5, 3}, {157.5, 11}};
    hairFilter filter;
    filter.setupFilter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stripeDegrees);
        const double carrier = (c.stripeDegrees - 90) * kPi / 180;
        const int w = 48, h = 48;
        ofImage stripes;
        stripes.allocate(w, h, OF_IMAGE_COLOR);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double phase = 2 * kPi / 4.0 * (x * std::cos(carrier) + y * std::sin(carrier));
                const unsigned char v = static_cast<unsigned char>(128 + 100 * std::cos(phase + 0.3));
                stripes.setColor(x, y, ofColor(v, v, v));
            }
        }
        const analysis a = runProduction(filter, stripes, fullMask(w, h), params(7, 7, 20, 1));
        std::map<int, int> votes;
        int inner = 0;
        for (int y = 8; y < h - 8; ++y) {
            for (int x = 8; x < w - 8; ++x) {
                const ofColor g = a.argmax.getColor(x, y);
                ASSERT_EQ(g.r, g.b) << "every pixel of the stripes has an orientation";
                ++votes[g.r];
                ++inner;
            }
        }
        EXPECT_GE(votes[c.expectedIndex], inner * 9 / 10);
    }
}

// With one sub-sample every kernel's centre tap is exactly 1, so a single bright pixel on
// black gets 32 equal responses: the lowest index wins, and equal responses give no
// confidence.
TEST_F(HairFilterTest, EqualResponsesKeepTheLowestIndex) {
    ASSERT_EQ(hairFilter::gaborSample(0, 0, 0.7, 1.8, 2.4, 0, 0.25, 1), 1.0);
    ofImage dot = solidImage(15, 15, ofColor(0, 0, 0));
    dot.setColor(7, 7, ofColor(200, 200, 200));
    ofImage mask = solidImage(15, 15, ofColor(0, 0, 0));
    mask.setColor(7, 7, ofColor(255, 255, 255));
    hairFilter filter;
    filter.setupFilter();
    const analysis a = runProduction(filter, dot, mask, params(2, 2, 1, 1));
    EXPECT_EQ(a.argmax.getColor(7, 7), ofColor(0, 0, 0, 255));
    EXPECT_EQ(a.confidence.getColor(7, 7), ofColor(0, 0, 0, 255));
    ofImage wheel;
    ASSERT_TRUE(wheel.load("orientcolor.jpg"));
    EXPECT_EQ(a.orientation.getColor(7, 7), wheelColours(wheel)[0]);
}

// A patch of a pixel in the top-left corner takes its upper and left neighbours from the
// bottom rows and right columns: the only bright pixel of the image, in the bottom-right
// corner, is the corner pixel's upper-left neighbour.
TEST_F(HairFilterTest, NeighboursWrapAroundTheImage) {
    const int w = 11, h = 9;
    ofImage image = solidImage(w, h, ofColor(0, 0, 0));
    image.setColor(w - 1, h - 1, ofColor(255, 255, 255));
    ofImage mask = solidImage(w, h, ofColor(0, 0, 0));
    mask.setColor(0, 0, ofColor(255, 255, 255));
    hairFilter filter;
    filter.setupFilter();
    const analysis a = runProduction(filter, image, mask, params(2, 2, 4, 1));

    // The winner is the kernel with the largest tap at (-1, -1).
    int want = 0;
    double best = 0;
    for (int k = 0; k < 32; ++k) {
        const double theta = float(k + 1) * 180.0f * 0.03125f * kPi / 180;
        const double response = float(double(std::fabs(float(255 * hairFilter::gaborSample(-1, -1, theta, 1.8f, 2.4f,
                                                                                           0, 1.0f / 4.0f, 4)))) /
                                      10);
        if (response > best) {
            best = response;
            want = k;
        }
    }
    ASSERT_GT(best, 0);
    EXPECT_EQ(a.argmax.getColor(0, 0), ofColor(want, want, want, 255));
    EXPECT_EQ(a.confidence.getColor(0, 0), ofColor(255, 255, 255, 255)) << "the only confident pixel";
}

// Outside the mask: no orientation, black, no confidence, in every pass. The first pass's
// confidence is normalised to reach 255.
TEST_F(HairFilterTest, PixelsOutsideTheMaskAndConfidenceScale) {
    for (int iterations : {1, 3}) {
        SCOPED_TRACE(iterations);
        const ofImage image = randomTexture(30, 26, 41);
        const ofImage mask = maskWithHolesAtBorder(30, 26);
        hairFilter filter;
        filter.setupFilter();
        const analysis a = runProduction(filter, image, mask, params(3, 3, 2, iterations));
        int outside = 0, largest = 0;
        for (int y = 0; y < 26; ++y) {
            for (int x = 0; x < 30; ++x) {
                largest = std::max<int>(largest, a.confidence.getColor(x, y).r);
                const ofColor m = mask.getColor(x, y);
                if (m.r != 0 && m.g != 0 && m.b != 0) continue;
                ++outside;
                EXPECT_EQ(a.argmax.getColor(x, y), ofColor(0, 0, 255, 255));
                EXPECT_EQ(a.orientation.getColor(x, y), ofColor(0, 0, 0, 255));
                EXPECT_EQ(a.confidence.getColor(x, y), ofColor(0, 0, 0, 255));
            }
        }
        EXPECT_GT(outside, 100);
        if (iterations == 1) {
            EXPECT_EQ(largest, 255);
        }
    }
}

// A grey photo still tells "no orientation" (pure blue) from index 0, and the plain
// analysis agrees byte for byte.
TEST_F(HairFilterTest, GreyEditedImageGivesColourResults) {
    const ofImage colour = randomTexture(24, 20, 7);
    ofImage grey;
    grey.setFromPixels(colour.getPixels().withChannels(1));
    const ofImage mask = maskWithHolesAtBorder(24, 20);
    hairFilter filter;
    filter.setupFilter();
    const gaborOracle::parameters p = params(2, 2, 2, 2);
    const analysis a = runProduction(filter, grey, mask, p);
    ASSERT_EQ(a.argmax.getPixels().getNumChannels(), 3);
    EXPECT_EQ(a.argmax.getColor(0, 0), ofColor(0, 0, 255, 255));  // outside the mask
    gaborOracle oracle;
    std::ostringstream ignored;
    const gaborOracle::result expected = oracle.run(grey, mask, p, ignored);
    EXPECT_TRUE(a.argmax.getPixels() == expected.argmax.getPixels());
    EXPECT_TRUE(a.orientation.getPixels() == expected.orientation.getPixels());
    EXPECT_TRUE(a.confidence.getPixels() == expected.confidence.getPixels());
}

// Black inside the mask: all 32 responses are 0.
TEST_F(HairFilterTest, ZeroResponseRegionHasNoOrientation) {
    ofImage image = randomTexture(40, 40, 42);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) image.setColor(x, y, ofColor(0, 0, 0));
    hairFilter filter;
    filter.setupFilter();
    const analysis a = runProduction(filter, image, fullMask(40, 40), params(3, 3, 2, 1));
    for (int y = 13; y < 27; ++y) {
        for (int x = 13; x < 27; ++x) {
            EXPECT_EQ(a.argmax.getColor(x, y), ofColor(0, 0, 255, 255));
            EXPECT_EQ(a.orientation.getColor(x, y), ofColor(0, 0, 0, 255));
            EXPECT_EQ(a.confidence.getColor(x, y), ofColor(0, 0, 0, 255));
        }
    }
    EXPECT_EQ(a.argmax.getColor(2, 2).r, a.argmax.getColor(2, 2).b) << "the texture around has orientations";
}

// The result images keep the Edited image's layout; with no pass they are its luminance.
TEST_F(HairFilterTest, NoPassPublishesTheLuminanceImage) {
    ofImage image = solidImage(4, 3, ofColor(100, 150, 200, 77), OF_IMAGE_COLOR_ALPHA);
    hairFilter filter;
    filter.setupFilter();
    const analysis a = runProduction(filter, image, fullMask(4, 3), params(3, 3, 2, 0));
    const unsigned char v = static_cast<unsigned char>(float(0.2126 * 100 + 0.7152 * 150 + 0.0722 * 200));
    for (const ofImage* img : {&a.argmax, &a.orientation, &a.confidence}) {
        ASSERT_EQ(img->getImageType(), OF_IMAGE_COLOR_ALPHA);
        EXPECT_EQ(img->getColor(3, 2), ofColor(v, v, v, 255));
    }
    EXPECT_EQ(filter.getKernelCount(), 0) << "no pass builds no kernel";
}

TEST_F(HairFilterTest, StateAndInputSetters) {
    hairFilter filter;
    EXPECT_EQ(filter.getState(), 0);
    EXPECT_EQ(filter.getViewIndex(), 0);
    filter.setupFilter();
    EXPECT_EQ(filter.getState(), 0);
    filter.setState(5);
    filter.setBinMask(fullMask(3, 3));
    filter.setSegmented(solidImage(3, 3, ofColor(1, 2, 3)));
    EXPECT_EQ(filter.getState(), 5) << "mask and segmented image leave the state";
    filter.setEdited(solidImage(3, 3, ofColor(4, 5, 6)));
    EXPECT_EQ(filter.getState(), 2);
    EXPECT_EQ(filter.getEdited().getColor(1, 1), ofColor(4, 5, 6, 255));
    EXPECT_EQ(filter.getBinMask().getColor(1, 1), ofColor(255, 255, 255, 255));
    filter.setViewIndex(6);
    EXPECT_EQ(filter.getViewIndex(), 6);
    filter.setOrientConf(solidImage(2, 2, ofColor(200, 100, 50)), solidImage(2, 2, ofColor(128, 128, 128)));
    EXPECT_EQ(filter.getState(), 3);
}

// Hand-off, run on the worker thread, publication, collection.
TEST_F(HairFilterTest, ThreadRunsOneAnalysisAndStops) {
    hairFilter filter;
    filter.setupFilter();
    filter.setState(5);
    const ofImage image = randomTexture(24, 20, 51);
    const ofImage mask = maskWithHolesAtBorder(24, 20);
    queueInputs(filter, image, mask, params(3, 3, 2, 2));
    filter.setSegmented(image);
    filter.setViewIndex(4);
    const threadLines lines = splitByThread(runOnWorker(filter));
    EXPECT_EQ(filter.getState(), 3);
    EXPECT_EQ(filter.getViewIndex(), 4);
    EXPECT_EQ(lines.test, std::vector<std::string>{"Start Thread"});
    const std::vector<std::string>& worker = lines.worker;
    ASSERT_FALSE(worker.empty());
    EXPECT_EQ(worker.front(), "Start Gabor");
    EXPECT_EQ(worker.back().rfind("Time Process = ", 0), 0u);
    EXPECT_EQ(countPrefix(worker, "Start Gabor"), 1) << "one start runs one analysis";
    EXPECT_EQ(countPrefix(worker, "Time Process = "), 1);

    gaborOracle oracle;
    oracle.setup();
    std::ostringstream sink;
    const gaborOracle::result want = oracle.run(image, mask, params(3, 3, 2, 2), sink);
    expectSamePixels(filter.getArgmax(), want.argmax, "Argmax");
    expectSamePixels(filter.getOrientation(), want.orientation, "Orientation");
    expectSamePixels(filter.getConfidence(), want.confidence, "Confidence");

    // Collected and made ready: the next start runs again.
    filter.setState(5);
    filter.setEdited(image);
    EXPECT_EQ(countPrefix(splitLines(runOnWorker(filter)), "Start Gabor"), 1);
    EXPECT_EQ(filter.getState(), 3);
}

// A start while the thread runs is refused by the toolkit; "Start Thread" is printed anyway
// and the state stays as it was.
TEST_F(HairFilterTest, StartWhileRunningIsRefused) {
    hairFilter filter;
    filter.setupFilter();
    queueInputs(filter, randomTexture(10, 10, 52), fullMask(10, 10), params(2, 2, 1, 1));
    std::string text;
    {
        consoleCapture capture;
        // Holding the worker's mutex keeps the thread waiting in its lock probe.
        ASSERT_TRUE(filter.lock());
        filter.startWorker();
        ASSERT_TRUE(filter.isThreadRunning());
        filter.startWorker();
        EXPECT_EQ(filter.getState(), 2);
        filter.unlock();
        waitForStop(filter);
        text = capture.text();
    }
    const threadLines lines = splitByThread(text);
    const std::vector<std::string> expected = {
        "Start Thread", "[warning] ofThread: startThread(): cannot start, thread already running", "Start Thread"};
    EXPECT_EQ(lines.test, expected);
    const std::vector<std::string>& worker = lines.worker;
    ASSERT_FALSE(worker.empty());
    EXPECT_EQ(worker.front(), "Start Gabor");
    EXPECT_EQ(countPrefix(worker, "Start Gabor"), 1);
    EXPECT_EQ(filter.getState(), 3);
}

// A view queued without images: empty results, state 3, and every line still printed.
TEST_F(HairFilterTest, EmptyInputsPublishEmptyResults) {
    hairFilter filter;
    filter.setupFilter();
    // Leaves results to be replaced.
    ASSERT_TRUE(runProduction(filter, randomTexture(4, 4, 53), fullMask(4, 4), params(1, 1, 1, 1)).argmax.isAllocated());

    filter.setState(5);
    queueInputs(filter, ofImage(), ofImage(), params(1, 1, 1, 3));
    const threadLines lines = splitByThread(runOnWorker(filter));
    EXPECT_EQ(filter.getState(), 3);
    EXPECT_FALSE(filter.getArgmax().isAllocated());
    EXPECT_FALSE(filter.getOrientation().isAllocated());
    EXPECT_FALSE(filter.getConfidence().isAllocated());
    EXPECT_EQ(lines.test, std::vector<std::string>{"Start Thread"});
    const std::vector<std::string>& worker = lines.worker;
    ASSERT_GE(worker.size(), 2u);
    EXPECT_EQ(worker[0], "Start Gabor");
    EXPECT_EQ(worker[1], "color at 0, 0 = 0, 0, 0, 0") << "no \"edited image is allocated\" line";
    EXPECT_EQ(countPrefix(worker, "filtered image "), 96);
    EXPECT_EQ(worker.back().rfind("Time Process = ", 0), 0u);
}

// The wheel as the analysis reads it: the hue turns once around over the 32 indices in
// small, even steps, so the colours change smoothly and the last index meets the first.
TEST_F(HairFilterTest, ColourWheelChangesSmoothlyAndClosesUp) {
    auto hue = [](const ofColor& c) {
        const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
        return std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / kPi;
    };
    ofImage wheel;
    ASSERT_TRUE(wheel.load("orientcolor.jpg"));
    ASSERT_TRUE(orientationWheelUsable(wheel));
    const std::vector<ofColor> colours = wheelColours(wheel);
    const std::vector<ofColor> generated = wheelColours(makeOrientationWheel());
    double turned = 0;
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        double step = hue(colours[i]) - hue(colours[(i + 1) % 32]);
        step = std::fmod(step + 540, 360) - 180;
        EXPECT_GT(std::fabs(step), 4.0);
        EXPECT_LT(std::fabs(step), 20.0);
        turned += step;
        EXPECT_LE(colourDistance(colours[i], generated[i]), 30) << "the file holds the generator's wheel";
        EXPECT_GE(std::max({colours[i].r, colours[i].g, colours[i].b}), 240) << "full colours";
    }
    EXPECT_NEAR(std::fabs(turned), 360, 1e-6) << "one turn of hue over the 32 indices";
}

// A wheel that cannot be loaded or is too small is never read: the generated wheel's
// colours are used instead.
TEST_F(HairFilterTest, UnusableWheelFallsBackToTheGeneratedColours) {
    const std::filesystem::path dir = std::filesystem::path(TEST_OUTPUT_DIR) / "hairFilter-wheel";
    std::filesystem::create_directories(dir);
    const ofImage image = randomTexture(20, 20, 61);
    const std::vector<ofColor> generated = wheelColours(makeOrientationWheel());
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "a 60 x 90 wheel" : "no wheel");
        std::filesystem::remove(dir / "orientcolor.jpg");
        if (present) {
            ASSERT_TRUE(solidImage(60, 90, ofColor(9, 9, 9)).save((dir / "orientcolor.jpg").string()));
        }
        ofSetDataPathRoot(dir.string() + "/");
        hairFilter filter;
        filter.setupFilter();
        analysis a;
        {
            // The toolkit's load failure goes to the error stream.
            testing::internal::CaptureStderr();
            a = runProduction(filter, image, fullMask(20, 20), params(3, 3, 2, 1));
            testing::internal::GetCapturedStderr();
        }
        int checked = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const ofColor g = a.argmax.getColor(x, y);
                if (g.r != g.b) continue;
                EXPECT_EQ(a.orientation.getColor(x, y), generated[g.r]);
                ++checked;
            }
        }
        EXPECT_GT(checked, 300);
    }
}

// The debug entry reads a view through its getters and keeps the worker's view index.
TEST_F(HairFilterTest, LoadFromViewCopiesTheViewsInputs) {
    hairView view;
    view.setupView(0, 0, 30, 40);
    view.setBinMask(fullMask(8, 6));
    view.setSegmented(solidImage(8, 6, ofColor(1, 2, 3)));
    view.setEdited(solidImage(8, 6, ofColor(7, 8, 9)));
    hairFilter filter;
    filter.setupFilter();
    filter.setViewIndex(3);
    filter.loadFromView(view);
    EXPECT_EQ(filter.getState(), 2);
    EXPECT_EQ(filter.getViewIndex(), 3);
    EXPECT_EQ(filter.getEdited().getColor(2, 2), ofColor(7, 8, 9, 255));
    EXPECT_EQ(filter.getBinMask().getColor(2, 2), ofColor(255, 255, 255, 255));
}
