/*
 * Checks that hairFilter's orientation analysis reproduces gaborOracle's plain analysis exactly:
 * its three byte images, its console lines with the timings masked, and, through gaborSweep, its
 * raw per-pixel floats. Helpers build the inputs: random textures, solid images, masks with holes
 * at the border, and a portrait crop with a hair mask. runProduction captures std::cout around
 * processOrientation so the filter's printed lines can be compared with the oracle's stream. The
 * first test runs one filter and one oracle over a table in order, so state such as kernel banks
 * carries between rows. The second test gives each row a fresh oracle and feeds its stored input,
 * mask and kernels to a three-thread sweep.
 */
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

#include "gaborOracle.h"
#include "gaborSweep.h"
#include "gaborWheel.h"
#include "hairFilter.h"
#include "ofFileUtils.h"
#include "orientConf.h"

namespace {

// Used only for the sine-shaped lower edge of the portrait's hair mask.
constexpr double kPi = 3.141592653589793;

// Collects everything written to std::cout while it lives.
class coutCapture {
public:
    // buffer is declared before old, so it is already constructed when this initializer calls
    // buffer.rdbuf(). The previous buffer is kept so the destructor can put it back.
    coutCapture() : old(std::cout.rdbuf(buffer.rdbuf())) {}
    ~coutCapture() { std::cout.rdbuf(old); }
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* old;
};

// A trailing newline yields no empty last line, and empty text yields an empty vector.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Timing figures differ from run to run: each must be a number, and is then replaced by "#".
std::vector<std::string> withoutTimes(const std::vector<std::string>& lines) {
    // For example, "Time Process = 0.42" becomes "Time Process = #". For "Gabor Convolute = 0.42"
    // the number part starts with a blank, which stod skips and still counts in used.
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string kept = line;
        for (const std::string prefix : {"Gabor Convolute =", "Time Process = "}) {
            if (line.rfind(prefix, 0) == 0) {
                const std::string number = line.substr(prefix.size());
                std::size_t used = 0;
                double value = -1;
                try {
                    // If stod throws, used stays 0 and value stays -1, so the expectations below
                    // fail instead of the test aborting. Empty text passes the length check but
                    // fails the sign check.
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

// rfind(prefix, 0) == 0 is a starts-with test.
int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Every byte, alpha included, takes the low 8 bits of an mt19937 draw, so a given seed yields the
// same image on every run.
ofImage randomTexture(int w, int h, unsigned seed, ofImageType type = OF_IMAGE_COLOR) {
    std::mt19937 rng(seed);
    ofImage img;
    img.allocate(w, h, type);
    for (std::size_t i = 0; i < img.getPixels().size(); ++i) img.getPixels()[i] = static_cast<unsigned char>(rng());
    return img;
}

ofImage solid(int w, int h, const ofColor& c, ofImageType type = OF_IMAGE_COLOR) {
    ofImage img;
    img.allocate(w, h, type);
    img.setColor(c);
    return img;
}

ofImage fullMask(int w, int h) { return solid(w, h, ofColor(255, 255, 255)); }

// White along the left and top borders and in a band through the middle, with round holes.
ofImage maskWithHolesAtBorder(int w, int h) {
    ofImage m = solid(w, h, ofColor(0, 0, 0));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With w = 37 and h = 53, the band is x < 12, y < 13, or 26 < y < 35.
            const bool band = x < w / 3 || y < h / 4 || (y > h / 2 && y < h / 2 + 9);
            // hx² + hy² < 8 keeps a disc of radius under √8 around each point where x % 12 == 6
            // and y % 12 == 6, for example (6, 6) and (18, 6).
            const int hx = x % 12 - 6, hy = y % 12 - 6;
            const bool hole = hx * hx + hy * hy < 8;
            if (band && !hole) m.setColor(x, y, ofColor(255, 255, 255));
        }
    }
    // A pixel with only two non-zero channels is outside the mask.
    m.setColor(0, 0, ofColor(255, 255, 0));
    return m;
}

// The three byte images and the console lines of one run.
struct analysis {
    ofImage argmax, orientation, confidence;
    std::vector<std::string> lines;
};

analysis runProduction(hairFilter& filter, const ofImage& edited, const ofImage& mask,
                       const gaborOracle::parameters& p) {
    // The segmented image is reset to an empty ofImage, so nothing from an earlier row stays set.
    filter.setBinMask(mask);
    filter.setSegmented(ofImage());
    filter.setEdited(edited);
    filter.setGaborParameters(p.halfSizeX, p.halfSizeY, p.sigmaX, p.sigmaY, p.lambda, p.subSamples, p.iterations);
    analysis a;
    {
        coutCapture capture;
        filter.processOrientation();
        a.lines = splitLines(capture.text());
    }
    a.argmax = filter.getArgmax();
    a.orientation = filter.getOrientation();
    a.confidence = filter.getConfidence();
    return a;
}

// Sigma, lambda and the other fields keep the defaults of gaborOracle::parameters.
gaborOracle::parameters params(int hx, int hy, int sub, int iterations) {
    gaborOracle::parameters p;
    p.halfSizeX = hx;
    p.halfSizeY = hy;
    p.subSamples = sub;
    p.iterations = iterations;
    return p;
}

// Size and type are asserted before the loop, so both buffers have the same length and the loop
// reads within both. The message gives how many bytes differ and the first one that does.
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

// Copies a 200 x 160 block starting at column 150 of the photo's top rows. If the photo fails to
// load, it returns an unallocated image and the caller asserts on that.
ofImage portraitCrop() {
    ofImage photo;
    photo.load(std::string(SHARED_DIR) + "/photos/portrait.png");
    ofImage crop;
    if (!photo.isAllocated()) return crop;
    crop.allocate(200, 160, photo.getImageType());
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) crop.setColor(x, y, photo.getColor(150 + x, y));
    return crop;
}

// The hair of the crop: its upper part, touching the top and side borders.
ofImage portraitHairMask() {
    ofImage m = solid(200, 160, ofColor(0, 0, 0));
    // The edge is at row 70 at both side borders and rises to row 95 at x = 100, where sin(π/2) =
    // 1. int() truncates toward zero.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x)
            if (y < 70 + int(25 * std::sin(x * kPi / 200))) m.setColor(x, y, ofColor(255, 255, 255));
    return m;
}

}  // namespace

// The data path root is set to DATA_DIR before and after each test, so a change made during one
// test does not carry into the next.
class HairFilterTest : public ::testing::Test {
protected:
    void SetUp() override { ofSetDataPathRoot(DATA_DIR); }
    void TearDown() override { ofSetDataPathRoot(DATA_DIR); }
};

// The inputs are factories, so each row builds fresh images when it runs.
struct fixture {
    std::string name;
    std::function<ofImage()> edited, mask;
    gaborOracle::parameters p;
};

// The fast analysis gives the plain analysis' bytes and console lines. One worker and one
// reference run the whole table in order, so their kernel banks carry over between runs and
// are rebuilt where the kernel parameters change.
TEST_F(HairFilterTest, MatchesThePlainAnalysisBitForBit) {
    // Row order matters: the "9x7" row changes halfSizeX to 4, and the next row changes it back.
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
             // A black rectangle has all-zero pixels, so every kernel gives a zero response there.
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
             // Row 0 is copied into every other row, so each column has a single grey value.
             ofImage e = randomTexture(37, 29, 11);
             for (int y = 1; y < 29; ++y)
                 for (int x = 0; x < 37; ++x) e.setColor(x, y, e.getColor(x, 0));
             return e;
         },
         [] { return maskWithHolesAtBorder(37, 29); }, params(3, 3, 3, 3)},
        {"empty inputs", [] { return ofImage(); }, [] { return ofImage(); }, params(3, 3, 3, 3)},
        {"portrait hair, default parameters", portraitCrop, portraitHairMask, gaborOracle::parameters()},
    };

    // One filter and one oracle serve the whole table, so each row starts from the state the
    // previous row left.
    hairFilter filter;
    filter.setupFilter();
    gaborOracle oracle;
    oracle.setup();
    for (const fixture& f : table) {
        SCOPED_TRACE(f.name);
        const ofImage edited = f.edited(), mask = f.mask();
        // Only portrait rows depend on the photo file on disk.
        if (f.name.rfind("portrait", 0) == 0) {
            ASSERT_TRUE(edited.isAllocated()) << "portrait.png not found";
        }
        const analysis got = runProduction(filter, edited, mask, f.p);
        std::ostringstream oracleOut;
        // The oracle writes its lines to a given stream, so they are compared with the filter's
        // captured std::cout.
        const gaborOracle::result want = oracle.run(edited, mask, f.p, oracleOut);

        expectSamePixels(got.argmax, want.argmax, "Argmax");
        expectSamePixels(got.orientation, want.orientation, "Orientation");
        expectSamePixels(got.confidence, want.confidence, "Confidence");
        // State 3 is expected after every row, including empty inputs and zero passes.
        EXPECT_EQ(filter.getState(), 3);
        EXPECT_EQ(withoutTimes(got.lines), withoutTimes(splitLines(oracleOut.str())));
        // A blue value of 255 in argmax is counted here as a pixel without an orientation. The
        // check is skipped for empty input and zero passes.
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
    // Each row gets a fresh oracle, so its stored last* buffers come only from this row's run.
    for (const fixture& f : table) {
        SCOPED_TRACE(f.name);
        const ofImage edited = f.edited(), mask = f.mask();
        ASSERT_TRUE(edited.isAllocated());
        gaborOracle oracle;
        oracle.setup();
        std::ostringstream sink;
        oracle.run(edited, mask, f.p, sink);

        // The sweep keeps only a pointer to the kernels, so this local copy must outlive the
        // gaborSweep call.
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
        // The sweep adds the centre term only after the first pass, so the first-pass row runs
        // without it.
        in.addCentre = f.p.iterations > 1;
        // Three workers split the image, and the results must still match the serial oracle bit
        // for bit.
        in.threads = 3;
        gaborSweepOutput out;
        gaborSweep(in, out);

        const std::size_t n = std::size_t(in.width) * in.height;
        ASSERT_EQ(out.confidence.size(), n);
        std::size_t floatDiffs = 0, indexDiffs = 0;
        for (std::size_t p = 0; p < n; ++p) {
            // memcmp compares bit patterns, so 0 and -0, or two different NaNs, count as
            // differences, where == would hide them.
            floatDiffs += std::memcmp(&out.confidence[p], &oracle.lastRawConfidence[p], sizeof(float)) != 0;
            // The oracle's index only counts where its best response is positive; otherwise the
            // sweep must report kGaborNoOrientation.
            const int want = oracle.lastBest[p] > 0 ? oracle.lastBestIndex[p] : kGaborNoOrientation;
            indexDiffs += out.bestIndex[p] != want;
        }
        EXPECT_EQ(floatDiffs, 0u);
        EXPECT_EQ(indexDiffs, 0u);
        EXPECT_EQ(std::memcmp(&out.largest, &oracle.lastLargest, sizeof(float)), 0);
    }
}
