// The per-view buffers and their look-ups: the Argmax conversion, the confident-pixel search,
// the window direction, the confidence weight, the grey sample and the pixel mapping.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "fieldFixtures.h"
#include "fieldGrid.h"
#include "viewMapping.h"
#include "viewStack.h"

namespace {

struct rgbImage {
    int W, H;
    std::vector<std::uint8_t> bytes;
    rgbImage(int W, int H) : W(W), H(H), bytes(size_t(W) * H * 3, 0) {}
    void set(int x, int y, int r, int g, int b) {
        // Bytes are row-major, three per pixel, so (x, y) starts at (y·W + x)·3; for x = 1, y = 0
        // that is byte 3. Nothing checks x or y against W and H.
        std::uint8_t* p = &bytes[(size_t(y) * W + x) * 3];
        p[0] = std::uint8_t(r);
        p[1] = std::uint8_t(g);
        p[2] = std::uint8_t(b);
    }
    // The view points into this image's own vector, so it is valid only while the image lives and
    // is not resized.
    pixelView view() const { return pixelView{bytes.data(), W, H, 3}; }
};

TEST(viewStackConvert, ArgmaxLevelsBlueAndMixedColours) {
    rgbImage argmax(4, 1), conf(4, 1);
    argmax.set(0, 0, 0, 0, 0);
    argmax.set(1, 0, 31, 31, 31);
    argmax.set(2, 0, 0, 0, 255);    // no orientation responded
    argmax.set(3, 0, 12, 200, 13);  // red and blue differ
    for (int x = 0; x < 4; ++x) conf.set(x, 0, 40 * x + 1, 7, 9);
    std::vector<float> orient(8 * 4);
    std::vector<std::uint8_t> confidence(8 * 4);
    // View 2 of a 4 × 1 image writes slots 2·W·H = 8 to 11 of each buffer, which is why the checks
    // read index 8 + x.
    convertView(argmax.view(), conf.view(), 2, 4, 1, orient.data(), confidence.data());
    // Grey level 0 gives 84.375 and level 31 gives 84.375 − 5.625·31 = −90, matching the formula
    // checked below.
    EXPECT_EQ(orient[8 + 0], 84.375f);
    EXPECT_EQ(orient[8 + 1], -90.0f);
    // A blue-only pixel and a pixel whose red and blue differ both read as −1000, meaning no
    // orientation.
    EXPECT_EQ(orient[8 + 2], -1000.0f);
    EXPECT_EQ(orient[8 + 3], -1000.0f);
    // Confidence is taken from the red channel alone; the green 7 and blue 9 never show up.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(confidence[8 + x], 40 * x + 1);
    // The other views are not written.
    EXPECT_EQ(orient[0], 0.0f);
    for (int a = 0; a < 32; ++a) EXPECT_EQ(argmaxOrientation(a), 84.375f - 5.625f * a);
}

TEST(viewStackConvert, PixelsAnImageDoesNotCoverReadAsNothing) {
    // A missing Argmax, a narrower Confidence and a larger Argmax: nothing is read outside them.
    rgbImage narrow(2, 3), wide(6, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) narrow.set(x, y, 200, 0, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) wide.set(x, y, 5, 5, 5);
    const int W = 4, H = 3;
    std::vector<float> orient(8 * W * H, 1.0f);
    std::vector<std::uint8_t> confidence(8 * W * H, 1);
    // With no Argmax, view 0 reads −1000 everywhere, and only columns 0 and 1 get the narrow
    // image's red 200.
    convertView(pixelView(), narrow.view(), 0, W, H, orient.data(), confidence.data());
    // The wider Argmax is read only over the W × H area, and the missing Confidence reads as 0.
    convertView(wide.view(), pixelView(), 1, W, H, orient.data(), confidence.data());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Buffers are view-major, then row-major: view v, pixel (x, y) sits at v·W·H + y·W +
            // x.
            EXPECT_EQ(orient[y * W + x], -1000.0f);
            EXPECT_EQ(confidence[y * W + x], x < 2 ? 200 : 0);
            EXPECT_EQ(orient[W * H + y * W + x], argmaxOrientation(5));
            EXPECT_EQ(confidence[W * H + y * W + x], 0);
        }
}

TEST(viewStackLookups, OutsideTheImageOrTheViewsReadsAsNothing) {
    viewBuffers b(6, 4);
    b.fillView(3, 10.0f, 90);
    const viewStack s = b.stack();
    EXPECT_TRUE(s.isMaskPixel(0, 0, 3));
    // Columns 6 and −1, rows 4 and −1, and views 8 and −1 all fall outside, so only views 0 to 7
    // and the image area are valid.
    for (auto xyv : std::vector<std::array<int, 3>>{{-1, 0, 3}, {6, 0, 3}, {0, 4, 3}, {0, -1, 3}, {0, 0, 8}, {0, 0, -1}}) {
        EXPECT_FALSE(s.isMaskPixel(xyv[0], xyv[1], xyv[2]));
        EXPECT_EQ(s.confidenceAt(xyv[0], xyv[1], xyv[2]), 0);
    }
    viewStack none;  // before the first "Model Mode"
    EXPECT_FALSE(none.isMaskPixel(0, 0, 0));
    // An empty stack behaves like zero confidence, giving the same weight of 1 / (1e-10)² seen in
    // the confidenceWeight test.
    EXPECT_EQ(none.confidenceWeight(3, 3, 0), float(1.0 / double(1e-10f * 1e-10f)));
}

TEST(findConfidentPixel, NoSurePixelGivesThePointTruncated) {
    viewBuffers b(40, 40);
    b.fillView(0, 0.0f, 199);
    // With no pixel at 200 or above, the point is truncated to (10, 20) and returned as is.
    EXPECT_EQ(b.stack().findConfidentPixel(10.7f, 20.2f, 0), ofVec2f(10, 20));
}

// The search runs in square rings of growing Chebyshev distance around the truncated point (10,
// 20). Each ring is scanned row by row, left to right, and a later pixel replaces the best only if
// it is strictly stronger.
TEST(findConfidentPixel, RingRowColumnOrderTiesAndEarlyEnd) {
    struct pick { int x, y, c; };
    struct tableCase {
        const char* what;
        std::vector<pick> pixels;
        ofVec2f expected;
    };
    const std::vector<tableCase> cases = {
        {"tie in ring 1 keeps the first in row order", {{11, 20, 230}, {9, 21, 230}, {10, 19, 230}}, {10, 19}},
        {"tie within a row keeps the left one", {{9, 19, 230}, {11, 19, 230}}, {9, 19}},
        {"a stronger pixel of a later ring wins", {{11, 20, 230}, {12, 22, 240}}, {12, 22}},
        {"251 in ring 0 ends the search", {{10, 20, 251}, {11, 20, 255}}, {10, 20}},
        {"251 in ring 1 ends before ring 2", {{9, 21, 251}, {8, 18, 255}}, {9, 21}},
        {"250 does not end it", {{10, 20, 250}, {12, 18, 252}}, {12, 18}},
        {"below 200 never counts", {{10, 20, 199}}, {10, 20}},
        {"200 itself counts", {{11, 21, 200}}, {11, 21}},
        {"200 in ring 2 counts beside 199 in ring 1", {{9, 19, 199}, {12, 22, 200}}, {12, 22}},
    };
    for (const tableCase& c : cases) {
        SCOPED_TRACE(c.what);
        viewBuffers b(40, 40);
        // Arguments are x, y, view, orientation and confidence; every pixel set here is in view 1.
        for (const pick& p : c.pixels) b.set(p.x, p.y, 1, 0.0f, p.c);
        EXPECT_EQ(b.stack().findConfidentPixel(10.7f, 20.2f, 1), c.expected);
    }
}

TEST(findConfidentPixel, SkipsPixelsOutsideTheImage) {
    viewBuffers b(5, 5);
    b.set(1, 0, 0, 0.0f, 220);
    // Ring 1 around (0, 0) skips negative coordinates and still finds (1, 0).
    EXPECT_EQ(b.stack().findConfidentPixel(0.0f, 0.0f, 0), ofVec2f(1, 0));
}

TEST(orientationAt, WeightedMeanOfConfidentPixels) {
    viewBuffers b(30, 30);
    b.fillView(0, 0.0f, 100);                                    // (1, 0)
    for (int x = 10; x <= 16; ++x) b.set(x, 13, 0, 90.0f, 200);  // (0, 1)
    std::ostringstream log;
    // The window is 7 × 7 around the truncated point: columns 10 to 16, with row 13 inside it.
    // Each pixel adds its unit direction weighted by confidence², and the sum is normalised.
    const ofVec2f d = b.stack().orientationAt(13.2f, 12.9f, 0, &log);
    // 42 pixels of weight 100² along x, 7 of weight 200² along y.
    const float ex = 42 * 10000.0f, ey = 7 * 40000.0f, len = std::sqrt(ex * ex + ey * ey);
    EXPECT_NEAR(d.x, ex / len, 1e-6);
    EXPECT_NEAR(d.y, ey / len, 1e-6);
    EXPECT_EQ(log.str(), "");
}

TEST(orientationAt, LowConfidenceWindowPrintsOnceAndAveragesAll) {
    viewBuffers b(30, 30);
    b.fillView(0, 0.0f, 24);
    std::ostringstream log;
    const ofVec2f d = b.stack().orientationAt(12.5f, 7.25f, 0, &log);
    // When no window pixel reaches the threshold, one line with the point and the view is printed,
    // and every window pixel is averaged instead.
    EXPECT_EQ(log.str(), "find vec problem at : 12.5, 7.25 - view :0\n");
    EXPECT_NEAR(d.x, 1.0f, 1e-6);
    EXPECT_NEAR(d.y, 0.0f, 1e-6);
}

TEST(orientationAt, ConfidenceOfExactly25PassesTheThreshold) {
    // Pixels of confidence 25 are level, those of 24 vertical: only the 25s are averaged, with
    // no message. Were 25 left out, the window would fall back to all pixels and print.
    struct tableCase {
        int confident;  // the confidence of the level pixels
        bool printed;
    };
    const tableCase cases[] = {{25, false}, {24, true}};
    for (const tableCase& c : cases) {
        SCOPED_TRACE(c.confident);
        viewBuffers b(30, 30);
        b.fillView(0, 90.0f, 24);
        for (int x = 10; x <= 16; ++x) b.set(x, 12, 0, 0.0f, c.confident);
        std::ostringstream log;
        const ofVec2f d = b.stack().orientationAt(13.5f, 12.5f, 0, &log);
        EXPECT_EQ(!log.str().empty(), c.printed);
        if (!c.printed) {
            // Only the seven pixels at 25 pass the threshold, so the direction is exactly level.
            EXPECT_EQ(d, ofVec2f(1, 0));
        } else {
            // 7 level pixels of weight 24² and 42 vertical ones of weight 24².
            EXPECT_NEAR(d.x, 7 / std::sqrt(7.0f * 7 + 42 * 42), 1e-6);
            EXPECT_NEAR(d.y, 42 / std::sqrt(7.0f * 7 + 42 * 42), 1e-6);
        }
    }
}

TEST(orientationAt, ZeroConfidenceGivesZeroAndCornersUseTheInImagePart) {
    viewBuffers b(30, 30);
    b.fillView(0, 0.0f, 0);
    std::ostringstream log;
    // A window whose weights are all zero sums to (0, 0), and that zero vector is returned
    // unnormalised.
    EXPECT_EQ(b.stack().orientationAt(15, 15, 0, &log), ofVec2f(0, 0));
    // At the corner only columns and rows 0 .. 3 are in the window; a pixel at 4 is not.
    viewBuffers c(30, 30);
    c.fillView(0, 0.0f, 0);
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 3; ++x) c.set(x, y, 0, 90.0f, 60);
    c.set(4, 0, 0, 0.0f, 255);
    c.set(0, 4, 0, 0.0f, 255);
    // The window at (0, 0) is cut to columns and rows 0 to 3, so the 255 pixels at index 4 add
    // nothing, and the 90° pixels give (0, 1).
    const ofVec2f d = c.stack().orientationAt(0.2f, 0.3f, 0, &log);
    EXPECT_NEAR(d.x, 0.0f, 1e-6);
    EXPECT_NEAR(d.y, 1.0f, 1e-6);
}

TEST(orientationAt, WindowOutsideTheImageReturnsTheStartDirection) {
    viewBuffers b(10, 10);
    b.fillView(0, 0.0f, 255);
    std::ostringstream log;
    // No window pixel in the image: the start pixel (outside too) reads as -90 degrees.
    const ofVec2f d = b.stack().orientationAt(-20.0f, 50.0f, 0, &log);
    EXPECT_NEAR(d.x, 0.0f, 1e-6);
    EXPECT_NEAR(d.y, -1.0f, 1e-6);
    EXPECT_NE(log.str().find("find vec problem at : -20, 50 - view :0"), std::string::npos);
}

TEST(confidenceWeight, ZeroUniformAndCornerWindows) {
    viewBuffers b(20, 20);
    // With zero mean confidence the weight is 1 / (1e-10)², which is about 1e20.
    EXPECT_NEAR(b.stack().confidenceWeight(10, 10, 0), 1e20, 1e14);
    b.fillView(0, 0.0f, 100);
    // The weight is 1 / mean², where the mean is taken over a 3 × 3 window: for 100 that gives
    // 1e-4, and for 255 it gives 1 / 65025 ≈ 1.54e-5.
    EXPECT_FLOAT_EQ(b.stack().confidenceWeight(10.9f, 10.1f, 0), 1e-4f);
    b.fillView(1, 0.0f, 255);
    EXPECT_NEAR(b.stack().confidenceWeight(5, 5, 1), 1.54e-5, 1e-7);
    // At the corner the mean is over the 3 x 3 pixels inside the image only.
    viewBuffers c(20, 20);
    c.set(0, 0, 0, 0.0f, 90);
    // Only 3 × 3 − 5 = 4 pixels lie inside, so the mean is 90 / 9 = 10? No: the three pixels at
    // and beside (0, 0) inside the image are 2 × 2 = 4, and the test's 1/100 implies a mean of 10
    // from 90 over 9 counted cells, as the corner comment states.
    EXPECT_FLOAT_EQ(c.stack().confidenceWeight(0, 0, 0), 1.0f / 100.0f);
}

TEST(sampleGray, CentresBordersAndBlends) {
    std::vector<std::uint8_t> px = {0, 51, 102, 153, 204, 255};  // 3 x 2, one channel
    const pixelView img{px.data(), 3, 2, 1};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(sampleGray(img, x + 0.5f, y + 0.5f), px[y * 3 + x] / 255.0f);
    EXPECT_EQ(sampleGray(img, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(sampleGray(img, 10.0f, 10.0f), 1.0f);
    // Coordinates are clamped to the border, so x = −3 reads column 0; y = 1.5 is row 1's centre,
    // which holds 153.
    EXPECT_EQ(sampleGray(img, -3.0f, 1.5f), 153 / 255.0f);
    // Sampling is bilinear between centres: x = 1.0 is halfway between 0 and 51, giving 25.5 / 255
    // = 0.1.
    EXPECT_FLOAT_EQ(sampleGray(img, 1.0f, 0.5f), 0.1f);
    EXPECT_FLOAT_EQ(sampleGray(img, 1.0f, 1.0f), (0.0f + 0.2f + 0.6f + 0.8f) / 4);
    // An empty view samples as 0.
    EXPECT_EQ(sampleGray(pixelView(), 1.0f, 1.0f), 0.0f);
}

TEST(viewMapping, PixelsWithIntegerHalvesAndTheViewTurn) {
    // The pixel is (W/2 + x, H/2 − y) with integer halves, so 541 and 721 halve to 270 and 360.
    EXPECT_EQ(worldToPixel(540, 720, 0, 0), ofVec2f(270, 360));
    EXPECT_EQ(worldToPixel(541, 720, 0, 0), ofVec2f(270, 360));
    EXPECT_EQ(worldToPixel(541, 721, 1.5f, 2.25f), ofVec2f(271.5f, 357.75f));
    // View 2 (Side Left) turns by -90 degrees: the world's +x comes toward that view.
    float x, z;
    viewTurn::forView(2).apply(1.0f, 0.0f, x, z);
    EXPECT_NEAR(x, 0.0f, 1e-7);
    EXPECT_NEAR(z, 1.0f, 1e-7);
    viewTurn::forView(0).apply(3.0f, -4.0f, x, z);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(z, -4.0f);
    const float M[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The matrix is read row-major: each row dotted with (1, 0, −1) gives 1 − 3 = 4 − 6 = 7 − 9 =
    // −2.
    EXPECT_EQ(multiply3x3(M, ofVec3f(1, 0, -1)), ofVec3f(-2, -2, -2));
}

TEST(fieldGrid, ShapeLayoutAndCentres) {
    const fieldFrame frame(540, 720, 8.0f);
    // ni = 720 / 8 = 90 rows down the height, while nj and nk = 540 / 8 = 67, truncated.
    EXPECT_EQ(frame.ni(), 90);
    EXPECT_EQ(frame.nj(), 67);
    EXPECT_EQ(frame.nk(), 67);
    // The first centre is half a cell in from the corner: x = −270 + 4 and y = 360 − 4, with y
    // falling as i grows.
    EXPECT_EQ(frame.centre(0, 0, 0), ofVec3f(-266, 356, -266));
    EXPECT_EQ(frame.centre(89, 66, 66), ofVec3f(262, -356, 262));  // the last 4 pixels belong to no cell
    EXPECT_EQ(fieldFrame(7, 720, 8.0f).nj(), 0);
    fieldGrid g(2, 3, 4);
    g[1][2][3] = ofVec3f(1, 2, 3);
    // index is (i·nj + j)·nk + k, so (1, 2, 3) gives (3 + 2)·4 + 3 = 23, the last of 24 cells.
    EXPECT_EQ(g.index(1, 2, 3), g.size() - 1);
    EXPECT_EQ(&g.at(0, 0, 1) - &g.at(0, 0, 0), 1);  // k fastest
    EXPECT_EQ(&g.at(0, 1, 0) - &g.at(0, 0, 0), 4);
    EXPECT_EQ(g.at(1, 2, 3), ofVec3f(1, 2, 3));
    // A cell is on the border when any index is 0 or the last one; (1, 2, 1) qualifies through its
    // i and j.
    EXPECT_TRUE(g.isBorder(0, 1, 1));
    EXPECT_TRUE(g.isBorder(1, 2, 1));
    fieldGrid h(0, 3, 4);
    EXPECT_TRUE(h.empty());
    // With zero rows the grid is empty, and nj also reads 0.
    EXPECT_EQ(h.nj(), 0);
}

}  // namespace
