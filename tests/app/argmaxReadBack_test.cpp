// Stripes through the real orientation analysis, read back by every reader of the Argmax
// image: the view's angle, the pixel inspector's value and direction, and the 3D stage's
// per-view buffers. Horizontal hair reads as 0 degrees, vertical hair as -90 or 90 (y up).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "appHarness.h"
#include "hairFilter.h"

using namespace apptest;

namespace {

const int kSize = 64;  // analysis images; the Original is larger
const double kPeriod = 4;  // the kernels' wavelength
const double kPi = 3.14159265358979323846;

// Stripes whose lines run horizontally (intensity varying down the image) or vertically.
ofImage stripes(bool horizontal) {
    ofImage image;
    image.allocate(kSize, kSize, OF_IMAGE_COLOR);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double phase = 2 * kPi / kPeriod * (horizontal ? y : x);
            const unsigned char v = static_cast<unsigned char>(128 + 100 * std::cos(phase + 0.3));
            image.setColor(x, y, ofColor(v, v, v));
        }
    return image;
}

struct stripeCase {
    const char* name;
    bool horizontal;
};

class ArgmaxReadBack : public testing::TestWithParam<stripeCase> {
protected:
    // The analysis of the stripes, handed to view 0 as the frame update hands it over.
    void analyseInto(hairView& view, bool horizontal) {
        const ofImage image = stripes(horizontal);
        ofImage mask;
        mask.allocate(kSize, kSize, OF_IMAGE_COLOR);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) mask.setColor(x, y, ofColor(255, 255, 255));
        hairFilter filter;
        filter.setupFilter();
        // One pass: later passes filter the confidence of the one before, which on even
        // stripes is flat and carries no direction.
        filter.setGaborParameters(7, 7, 1.8f, 2.4f, 4.0f, 20, 1);
        filter.setBinMask(mask);
        filter.setSegmented(image);
        filter.setEdited(image);
        {
            consoleCapture quiet;
            filter.processOrientation();
        }
        view.setArgmax(filter.getArgmax());
        view.setConfidence(filter.getConfidence());
        view.setOrientation(filter.getOrientation());
    }
    static bool expected(float degrees, bool horizontal) {
        return horizontal ? degrees == 0.0f : std::fabs(degrees) == 90.0f;
    }
    AppHarness h;
    ofApp& app = h.app;
};

TEST_P(ArgmaxReadBack, StripesReadBackInTheirOwnDirection) {
    const bool horizontal = GetParam().horizontal;
    app.views[0]->setOriginal(testsupport::solidImage(540, 720, ofColor(40)));
    analyseInto(*app.views[0], horizontal);

    // The view's angle, away from the image border where the kernels run off the image.
    const int margin = 12;
    int inner = 0, right = 0;
    for (int y = margin; y < kSize - margin; ++y)
        for (int x = margin; x < kSize - margin; ++x, ++inner)
            right += expected(app.views[0]->getOrientationAt(x, y), horizontal);
    std::printf("%s stripes: %d of %d inner pixels read back in the stripes' direction\n", GetParam().name, right,
                inner);
    EXPECT_GE(right, inner * 9 / 10);

    // The inspector over the middle of the enlarged view: value and direction line.
    app.imageState = ofApp::mainScreen;
    app.largerSize = true;
    app.mouseMoved(570 + kSize / 2, 200 + kSize / 2);
    ASSERT_EQ(app.inspectPixel[0], kSize / 2);
    ASSERT_EQ(app.inspectPixel[1], kSize / 2);
    EXPECT_TRUE(expected(app.inspectOrientation, horizontal)) << app.inspectOrientation;
    EXPECT_NEAR(std::fabs(app.inspectDirection[0]), horizontal ? 1.0f : 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(app.inspectDirection[1]), horizontal ? 0.0f : 1.0f, 1e-6f);

    // The 3D stage's buffer of view 0.
    hairModel& model = app.model;
    model.setImageSize(kSize, kSize);
    {
        consoleCapture quiet;
        model.loadViewBuffers(app.views);
    }
    ASSERT_NE(model.getViewOrientation(), nullptr);
    int bufferRight = 0;
    for (int y = margin; y < kSize - margin; ++y)
        for (int x = margin; x < kSize - margin; ++x)
            bufferRight += expected(model.getViewOrientation()[y * kSize + x], horizontal);
    EXPECT_EQ(bufferRight, right);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, ArgmaxReadBack,
                         testing::Values(stripeCase{"horizontal", true}, stripeCase{"vertical", false}),
                         [](const testing::TestParamInfo<stripeCase>& info) { return std::string(info.param.name); });

}  // namespace
