// Segmentation screen: brightness/contrast, the mask tools, GrabCut and the "OK" commit.
// The application runs without a window; handlers and listeners are called directly.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ofApp.h"
#include "consoleCapture.h"
#include "imageHelpers.h"
#include "waitFor.h"

using testsupport::consoleCapture;

namespace {

// Screen position of the working image's top-left pixel.
constexpr int originX = 300, originY = 100;

// Checks the segmentation screen of ofApp by calling its handlers directly. The fixture opens an
// image into a view, enters the screen through maskImagePressed and replays mouse input in mask
// coordinates shifted by originX and originY. Assigning brightnessSlider, contrastSlider or
// fillStroke fires the app's listeners, so an assertion right after the assignment already sees
// the rebuilt image or the swapped tool. Releasing 'j' stamps the strokes and runs GrabCut, and
// grabCutTest repeats that run with cv::grabCut and a 7x7 opening under a fixed OpenCV seed to
// compare the results. okPressed commits the result to the current view and to the filter and
// vidFace workers, and printed text is checked through out.
class segmentationTest : public ::testing::Test {
protected:
    void SetUp() override { app.setup(); }
    // TearDown still runs after a failed ASSERT, so exit is reached even when a test stops early
    // with worker threads started.
    void TearDown() override { app.exit(); }

    // Opens `image` into view `v` as a photo would be and enters the segmentation screen.
    void enterSegmentation(const ofImage& image, int v = 0) {
        // The Original goes into the view first because maskImagePressed reads the current view's
        // Original; the three fields below recreate the state the main screen has after a photo is
        // opened.
        app.views[v]->setOriginal(image);
        app.imageOpened = true;
        app.currentView = std::uint8_t(v);
        app.imageState = ofApp::mainScreen;
        // When the Original loads, this fills originalImage and workingImage using the current
        // slider values, resets grabCutMask to an all-GC_BGD matrix of the image's size and clears
        // grabCutInitialised, as the tests below show.
        app.maskImagePressed();
        // ASSERT here only leaves this helper and the calling test goes on, so a failed entry also
        // shows up as later failures.
        ASSERT_EQ(app.imageState, ofApp::segmentationScreen);
    }
    // A rectangle dragged between two mask points.
    void dragRectangle(int x0, int y0, int x1, int y1) {
        // The press, the single drag and the release store both screen corners, and the release
        // rewrites the whole mask, as the rectangle tests check.
        app.rectangleToolPressed();
        app.mousePressed(originX + x0, originY + y0, 0);
        app.mouseDragged(originX + x1, originY + y1, 0);
        app.mouseReleased(originX + x1, originY + y1, 0);
    }
    // One drag event per mask point with the current tool, then the release.
    void stroke(const std::vector<cv::Point>& points) {
        // With a stroke tool, each drag inside the reachable image area appends one point to
        // fgStroke or bgStroke. With a fill tool, the release turns the gathered points into a
        // filled polygon.
        for (const cv::Point& p : points) app.mouseDragged(originX + p.x, originY + p.y, 0);
        // An empty list still sends one release, at mask point (0, 0).
        const cv::Point last = points.empty() ? cv::Point(0, 0) : points.back();
        app.mouseReleased(originX + last.x, originY + last.y, 0);
    }
    // Comparing a Mat with a label gives 255 where they are equal and 0 elsewhere, so the count is
    // the number of pixels that carry that label.
    int countLabel(int label) const { return cv::countNonZero(app.grabCutMask == label); }

    // Declared after the app so that it outlives every worker print (exit joins first).
    ofApp app;
    // Tests clear out right before the step whose printed text they compare, so text from earlier
    // steps is not included.
    consoleCapture out;
};

// A grey strip holding the given channel values, one pixel each.
ofImage greyStrip(const std::vector<int>& values, ofImageType type = OF_IMAGE_COLOR) {
    ofImage image;
    // One row with one pixel per value, so a pixel's column equals its index in values.
    image.allocate(int(values.size()), 1, type);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Each value sets all three channels alike; the alpha of 255 matters only for
        // OF_IMAGE_COLOR_ALPHA.
        const auto v = (unsigned char)values[i];
        image.setColor(int(i), 0, ofColor(v, v, v, 255));
    }
    return image;
}

// --- brightness and contrast ---------------------------------------------------------

struct toneCase {
    // Slider values; each pair maps a grey input to the value expected in every colour channel.
    int brightness, contrast;
    std::vector<std::pair<int, int>> inOut;  // channel value -> expected value
};

// The expected values follow out = F x (in + B - 128) + 128, clamped to 0..255 and truncated, with
// F = 259(C + 255) / (255(259 - C)). For C = 255, F = 129.5, so 127 gives -1.5 -> 0 and 129 gives
// 257.5 -> 255. For C = -255, F = 0 and every value becomes 128 whatever B is.
TEST_F(segmentationTest, BrightnessContrastTableIsAppliedFromTheOriginalAtEveryChange) {
    const std::vector<toneCase> cases = {
        {0, 0, {{0, 0}, {1, 1}, {127, 127}, {128, 128}, {200, 200}, {255, 255}}},
        {50, 0, {{0, 50}, {200, 250}, {205, 255}, {255, 255}}},
        {-100, 0, {{0, 0}, {100, 0}, {101, 1}, {255, 155}}},
        {255, 0, {{0, 255}, {128, 255}}},
        {-255, 0, {{255, 0}, {128, 0}}},
        {0, -255, {{0, 128}, {127, 128}, {255, 128}}},
        {77, -255, {{0, 128}, {255, 128}}},
        {0, 255, {{127, 0}, {128, 128}, {129, 255}, {0, 0}, {255, 255}}},
        // F = 355 x 259 / (159 x 255) = 2.26773: 150 -> 177.89, 100 -> 64.50, truncated
        {0, 100, {{150, 177}, {100, 64}, {128, 128}}},
        // F = 155 x 259 / (359 x 255) = 0.43853: (100 + 20 - 128) F + 128 = 124.49
        {20, -100, {{100, 124}, {200, 168}}},
        {0, 0, {{0, 0}, {129, 129}, {255, 255}}},
    };
    // The inputs of all cases share one strip, so every case finds its own inputs in the same
    // image. A value listed by several cases appears several times, and each copy is checked.
    std::vector<int> values;
    for (const toneCase& c : cases)
        for (const auto& io : c.inOut) values.push_back(io.first);
    const ofImage original = greyStrip(values);
    enterSegmentation(original);

    // The cases run one after the other on one visit: each must come from the Original,
    // never from the previous case's working image.
    for (const toneCase& c : cases) {
        SCOPED_TRACE("B = " + std::to_string(c.brightness) + ", C = " + std::to_string(c.contrast));
        // Each assignment fires the slider listener, so the working image is rebuilt before the
        // pixels below are read.
        app.brightnessSlider = c.brightness;
        app.contrastSlider = c.contrast;
        // A rebuild from the Original keeps its width; reading pixels from a narrower image would
        // go out of range.
        ASSERT_EQ(app.workingImage.getWidth(), original.getWidth());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // -1 marks pixels that belong to other cases; these are skipped.
            int expected = -1;
            for (const auto& io : c.inOut)
                if (io.first == values[i]) expected = io.second;
            if (expected < 0) continue;
            const ofColor got = app.workingImage.getColor(int(i), 0);
            EXPECT_EQ(int(got.r), expected) << "value " << values[i];
            EXPECT_EQ(int(got.g), expected) << "value " << values[i];
            EXPECT_EQ(int(got.b), expected) << "value " << values[i];
        }
    }
    // The last case is neutral (0, 0), so the working image matches the Original again only if no
    // case built on the previous result. The Original itself is unchanged.
    EXPECT_TRUE(testsupport::samePixels(app.originalImage, original));
    EXPECT_TRUE(testsupport::samePixels(app.workingImage, original));
}

TEST_F(segmentationTest, BrightnessChangeKeepsChannelsApartSetsAlphaAndLeavesTheMask) {
    ofImage original;
    original.allocate(40, 30, OF_IMAGE_COLOR_ALPHA);
    // Alpha 10 lets the test show that the working image forces alpha to 255 while originalImage
    // keeps 10.
    original.setColor(ofColor(0, 128, 250, 10));
    enterSegmentation(original);
    dragRectangle(5, 5, 20, 20);
    const cv::Mat labels = app.grabCutMask.clone();

    app.brightnessSlider = 50;
    // Each channel moves on its own: 0 + 50 = 50, 128 + 50 = 178, and 250 + 50 = 300, clamped to
    // 255.
    EXPECT_EQ(app.workingImage.getColor(7, 9), ofColor(50, 178, 255, 255));
    EXPECT_EQ(app.originalImage.getColor(7, 9), ofColor(0, 128, 250, 10));
    // A slider change touches only the image, not the labels of the rectangle drawn before it.
    EXPECT_EQ(cv::countNonZero(app.grabCutMask != labels), 0);
}

TEST_F(segmentationTest, MaskImageAppliesTheCurrentSliderValues) {
    // Set before the visit; maskImagePressed applies it, giving 100 + 30, 10 + 30 and 200 + 30.
    app.brightnessSlider = 30;
    enterSegmentation(testsupport::solidImage(20, 20, ofColor(100, 10, 200)));
    EXPECT_EQ(app.workingImage.getColor(3, 3), ofColor(130, 40, 230, 255));
}

// --- mouse reach and the rectangle ------------------------------------------------------

TEST_F(segmentationTest, OnlyInnerColumnsAndRowsOfA540x720ImageCanBeReached) {
    enterSegmentation(testsupport::solidImage(540, 720, ofColor(90, 90, 90)));
    struct reach {
        int x, y;
        bool inside;
    };
    // Screen x 301..838 and y 101..818 are reachable. With the 540 x 720 image at (300, 100), that
    // is mask columns 1..538 and rows 1..718, so the first and last column and row of the image
    // reject both presses and drags.
    const reach cases[] = {{300, 400, false}, {301, 400, true}, {838, 400, true}, {839, 400, false},
                           {500, 100, false}, {500, 101, true}, {500, 818, true}, {500, 819, false}};
    for (const reach& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        app.rectangleToolPressed();
        // rectState 0 is idle, 1 pressed and 2 released, as the checks in this file use it.
        app.rectState = 0;
        app.mousePressed(c.x, c.y, 0);
        EXPECT_EQ(int(app.rectState), c.inside ? 1 : 0);
        if (c.inside) {
            // A press stores the screen point as both corners. The corners stay in screen
            // coordinates, and only grabCutRect, set on release, is in mask coordinates.
            EXPECT_EQ(app.rectCorners[0], c.x);
            EXPECT_EQ(app.rectCorners[1], c.y);
            EXPECT_EQ(app.rectCorners[2], c.x);
            EXPECT_EQ(app.rectCorners[3], c.y);
        }
        app.rectState = 0;  // no release: the next case starts from a clean press

        app.foregroundToolPressed();
        // Cleared so that the size counts only this case's drag; Fill Stroke is off here, so the
        // foreground tool is stroke tool 2.
        app.fgStroke.clear();
        app.mouseDragged(c.x, c.y, 0);
        EXPECT_EQ(app.fgStroke.size(), c.inside ? 1u : 0u);
    }
}

TEST_F(segmentationTest, PressReactsOnlyToTheLeftButton) {
    enterSegmentation(testsupport::solidImage(100, 100, ofColor(90, 90, 90)));
    app.rectangleToolPressed();
    // Button 2 is ignored, and button 0 starts the rectangle.
    app.mousePressed(350, 150, 2);
    EXPECT_EQ(int(app.rectState), 0);
    app.mousePressed(350, 150, 0);
    EXPECT_EQ(int(app.rectState), 1);
}

TEST_F(segmentationTest, RectangleDragLeavingTheImageOnOneAxisKeepsFollowingOnTheOther) {
    enterSegmentation(testsupport::solidImage(540, 720, ofColor(90, 90, 90)));
    app.rectangleToolPressed();
    app.mousePressed(400, 300, 0);
    // The drag does not test imageOpened.
    app.imageOpened = false;
    struct step {
        int x, y, x1, y1;
    };
    // Each step gives the drag point and the corner expected after it; an axis outside the image
    // keeps its last value.
    const step steps[] = {{500, 350, 500, 350},  // inside
                          {838, 360, 838, 360},  // last inside column
                          {900, 400, 838, 400},  // right of the image: only y follows
                          {600, 2000, 600, 400}, // below the image: only x follows
                          {-50, -50, 600, 400},  // outside on both axes
                          {450, 380, 450, 380}};
    for (const step& s : steps) {
        app.mouseDragged(s.x, s.y, 0);
        EXPECT_EQ(app.rectCorners[2], s.x1) << "drag to " << s.x << ", " << s.y;
        EXPECT_EQ(app.rectCorners[3], s.y1) << "drag to " << s.x << ", " << s.y;
        EXPECT_EQ(app.rectCorners[0], 400);
        EXPECT_EQ(app.rectCorners[1], 300);
    }
    app.mouseReleased(2000, 2000, 0);  // the release position is not tested
    EXPECT_EQ(int(app.rectState), 2);
    // Corners (400, 300) and (450, 380) minus the origin (300, 100) give mask x 100..149 and y
    // 200..279, a 50 x 80 rectangle.
    EXPECT_EQ(app.grabCutRect, cv::Rect(100, 200, 50, 80));
    // The total count equals the count inside the rectangle, so no GC_PR_FGD lies outside it.
    EXPECT_EQ(countLabel(cv::GC_PR_FGD), 50 * 80);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask(cv::Rect(100, 200, 50, 80)) == cv::GC_PR_FGD), 50 * 80);
}

TEST_F(segmentationTest, ClickWithoutMovementMakesTheWholeMaskBackground) {
    enterSegmentation(testsupport::solidImage(120, 90, ofColor(90, 90, 90)));
    dragRectangle(10, 10, 60, 50);
    ASSERT_GT(countLabel(cv::GC_PR_FGD), 0);

    // A press and release at one point rewrites the mask with an empty rectangle, which erases the
    // earlier one. Every label goes back to GC_BGD, and the size stays 120 x 90.
    app.mousePressed(originX + 30, originY + 30, 0);
    app.mouseReleased(originX + 30, originY + 30, 0);
    EXPECT_EQ(int(app.rectState), 2);
    EXPECT_EQ(app.grabCutRect, cv::Rect(30, 30, 0, 0));
    EXPECT_EQ(cv::countNonZero(app.grabCutMask), 0);
    EXPECT_EQ(app.grabCutMask.rows, 90);
    EXPECT_EQ(app.grabCutMask.cols, 120);
}

TEST_F(segmentationTest, RectangleDraggedInAnyDirectionCoversTheSameColumnsAndRows) {
    enterSegmentation(testsupport::solidImage(200, 200, ofColor(90, 90, 90)));
    // The four ways of dragging between the mask corners (50, 150) and (150, 190).
    const std::pair<cv::Point, cv::Point> drags[] = {
        {{50, 150}, {150, 190}}, {{150, 190}, {50, 150}}, {{50, 190}, {150, 150}}, {{150, 150}, {50, 190}}};
    cv::Mat first;
    for (const auto& d : drags) {
        SCOPED_TRACE(std::to_string(d.first.x) + "," + std::to_string(d.first.y) + " -> " +
                     std::to_string(d.second.x) + "," + std::to_string(d.second.y));
        dragRectangle(d.first.x, d.first.y, d.second.x, d.second.y);
        // The corners are ordered before use, so any drag gives x 50, y 150, width 150 - 50 = 100
        // and height 190 - 150 = 40. The far column 150 and row 190 stay outside.
        EXPECT_EQ(app.grabCutRect, cv::Rect(50, 150, 100, 40));
        EXPECT_EQ(countLabel(cv::GC_PR_FGD), 100 * 40);
        EXPECT_EQ(cv::countNonZero(app.grabCutMask(cv::Rect(50, 150, 100, 40)) == cv::GC_PR_FGD), 100 * 40);
        // The first drag's mask is kept, and every later drag must rebuild exactly the same
        // labels.
        if (first.empty()) first = app.grabCutMask.clone();
        EXPECT_EQ(cv::countNonZero(app.grabCutMask != first), 0);
    }
}

TEST_F(segmentationTest, RectangleOnAnEmptyMaskReportsTheFailedCheckAndGoesOn) {
    // The screen is shown without a visit having reset the mask.
    app.imageState = ofApp::segmentationScreen;
    // Only the fields the mouse handlers test are set, so grabCutMask stays empty.
    app.workingImage = testsupport::solidImage(100, 100, ofColor(90, 90, 90));
    app.imageOpened = true;
    app.rectangleToolPressed();
    out.clear();
    // Screen (350, 150) is mask (50, 50) inside the 100 x 100 image, so the press starts a
    // rectangle.
    app.mousePressed(350, 150, 0);
    app.mouseDragged(370, 170, 0);
    app.mouseReleased(370, 170, 0);
    // The release's failed OpenCV check is printed and the handler returns; the mask and
    // grabCutRect stay as they were, and the tool still ends released.
    EXPECT_NE(out.text().find("!mask.empty()"), std::string::npos) << out.text();
    EXPECT_TRUE(app.grabCutMask.empty());
    EXPECT_EQ(app.grabCutRect, cv::Rect(0, 0, 0, 0));
    EXPECT_EQ(int(app.rectState), 2);

    // The program goes on: the next visit works normally.
    enterSegmentation(testsupport::solidImage(100, 100, ofColor(90, 90, 90)));
    dragRectangle(10, 10, 30, 30);
    // The corners (10, 10) and (30, 30) give 20 x 20 = 400 pixels.
    EXPECT_EQ(countLabel(cv::GC_PR_FGD), 400);
}

// --- fills, strokes and tools -----------------------------------------------------------

TEST_F(segmentationTest, FillIsErasedByALaterRectangleButStillHeldForDrawing) {
    enterSegmentation(testsupport::solidImage(200, 200, ofColor(90, 90, 90)));
    // Turning Fill Stroke on first makes the foreground button choose tool 4, the filling tool.
    app.fillStroke = true;
    app.foregroundToolPressed();
    ASSERT_EQ(app.segmentTool, 4);
    const std::vector<cv::Point> square = {{50, 50}, {100, 50}, {100, 100}, {50, 100}};
    // The release fills the square at once as hard GC_FGD, unlike strokes, which wait for a run.
    stroke(square);
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(75, 75), cv::GC_FGD);
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(20, 20), cv::GC_BGD);
    ASSERT_EQ(app.fgPolygons.size(), 1u);
    // The polygon is kept in screen coordinates for drawing, and the gathered points are cleared
    // for the next fill.
    EXPECT_EQ(app.fgPolygons[0].size(), 4u);
    EXPECT_TRUE(app.fgFill.empty());

    // A release without gathered points fills and keeps nothing.
    app.mouseReleased(originX + 10, originY + 10, 0);
    EXPECT_EQ(app.fgPolygons.size(), 1u);

    // A background fill inside a rectangle writes hard background.
    dragRectangle(1, 1, 190, 190);
    app.backgroundToolPressed();
    ASSERT_EQ(app.segmentTool, 5);
    // Filled as hard GC_BGD over the rectangle's GC_PR_FGD; the pixel at (110, 110) lies outside
    // this polygon and keeps GC_PR_FGD.
    stroke({{120, 120}, {160, 120}, {160, 160}, {120, 160}});
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(140, 140), cv::GC_BGD);
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(110, 110), cv::GC_PR_FGD);
    EXPECT_EQ(app.bgPolygons.size(), 1u);

    // A later rectangle rewrites the whole mask; both polygons stay listed.
    app.fillStroke = false;
    dragRectangle(10, 10, 180, 180);
    // The new rectangle rewrites every label, so neither fill survives in the mask, although both
    // polygons stay listed.
    EXPECT_EQ(countLabel(cv::GC_FGD), 0);
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(75, 75), cv::GC_PR_FGD);
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(140, 140), cv::GC_PR_FGD);
    ASSERT_EQ(app.fgPolygons.size(), 1u);
    // In screen coordinates: mask (100, 100) plus the origin.
    EXPECT_EQ(app.fgPolygons[0][2], ofVec2f(originX + 100, originY + 100));
    EXPECT_EQ(app.bgPolygons.size(), 1u);
}

TEST_F(segmentationTest, FillStrokeToggleSwapsStrokeAndFillTools) {
    enterSegmentation(testsupport::solidImage(50, 50, ofColor(90, 90, 90)));
    struct toggleCase {
        int before, afterOn, afterOff;
    };
    // The fields are the tool before, the tool after Fill Stroke is turned on, and the tool after
    // it is turned off again. Tools 0 and 1 never change, while 2 and 3 swap with 4 and 5.
    const toggleCase cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 4, 2}, {3, 5, 3}, {4, 4, 2}, {5, 5, 3}};
    for (const toggleCase& c : cases) {
        app.segmentTool = c.before;
        app.fillStroke = true;
        EXPECT_EQ(app.segmentTool, c.afterOn) << "tool " << c.before << ", Fill Stroke on";
        app.fillStroke = false;
        EXPECT_EQ(app.segmentTool, c.afterOff) << "tool " << c.before << ", Fill Stroke off";
    }
}

TEST_F(segmentationTest, ToolButtonsPickTheToolByFillStrokeAndHighlightThemselves) {
    const ofColor blue(0, 100, 255, 255), black(0, 0, 0, 255);
    struct buttonCase {
        // Pointer to the button handler, called through app.*press.
        void (ofApp::*press)();
        bool fill;
        int tool;
        int lit;  // 0 rectangle, 1 foreground, 2 background
    };
    // The rectangle tool is 1 whatever Fill Stroke says. The other two buttons give 2 or 3 with
    // Fill Stroke off, and 4 or 5 with it on.
    const buttonCase cases[] = {{&ofApp::rectangleToolPressed, false, 1, 0},
                                {&ofApp::rectangleToolPressed, true, 1, 0},
                                {&ofApp::foregroundToolPressed, false, 2, 1},
                                {&ofApp::foregroundToolPressed, true, 4, 1},
                                {&ofApp::backgroundToolPressed, false, 3, 2},
                                {&ofApp::backgroundToolPressed, true, 5, 2}};
    for (const buttonCase& c : cases) {
        app.fillStroke = c.fill;
        (app.*c.press)();
        EXPECT_EQ(app.segmentTool, c.tool);
        // Only the pressed button turns blue (0, 100, 255); the other two turn black.
        EXPECT_EQ(app.rectangleToolButton.getBackgroundColor(), c.lit == 0 ? blue : black);
        EXPECT_EQ(app.foregroundToolButton.getBackgroundColor(), c.lit == 1 ? blue : black);
        EXPECT_EQ(app.backgroundToolButton.getBackgroundColor(), c.lit == 2 ? blue : black);
    }
}

TEST_F(segmentationTest, ToolsMarkNothingWhileNoImageIsOpenedOrOffTheScreen) {
    enterSegmentation(testsupport::solidImage(200, 200, ofColor(90, 90, 90)));
    struct inactive {
        int tool;
        bool opened;
        std::uint8_t screen;
    };
    // Tool 0 is the state right after entering the screen, before any tool button is pressed. The
    // other cases have a tool but either no opened image or another screen.
    const inactive cases[] = {{0, true, ofApp::segmentationScreen},  // first visit: no tool yet
                              {1, false, ofApp::segmentationScreen}, {2, false, ofApp::segmentationScreen},
                              {3, false, ofApp::segmentationScreen}, {4, false, ofApp::segmentationScreen},
                              {5, false, ofApp::segmentationScreen}, {1, true, ofApp::mainScreen},
                              {2, true, ofApp::mainScreen},          {4, true, ofApp::modelScreen}};
    for (const inactive& c : cases) {
        SCOPED_TRACE("tool " + std::to_string(c.tool) + " screen " + std::to_string(int(c.screen)));
        app.segmentTool = c.tool;
        app.imageOpened = c.opened;
        app.imageState = c.screen;
        // A whole press, drag and release sequence. Any handler that acted would leave behind a
        // rectangle state, a stroke point, a polygon or a nonzero label.
        app.mousePressed(350, 150, 0);
        app.mouseDragged(360, 160, 0);
        app.mouseDragged(380, 160, 0);
        app.mouseDragged(380, 190, 0);
        app.mouseReleased(380, 190, 0);
        EXPECT_EQ(int(app.rectState), 0);
        EXPECT_TRUE(app.fgStroke.empty() && app.bgStroke.empty() && app.fgFill.empty() && app.bgFill.empty());
        EXPECT_TRUE(app.fgPolygons.empty() && app.bgPolygons.empty());
        // The mask is still the all-GC_BGD one from the visit.
        EXPECT_EQ(cv::countNonZero(app.grabCutMask), 0);
    }
}

TEST_F(segmentationTest, StrokesAreStampedAsFilledCirclesBackgroundFirst) {
    enterSegmentation(testsupport::solidImage(60, 60, ofColor(90, 90, 90)));
    // The rectangle (1, 1, 57, 57) leaves 60 x 60 - 57 x 57 = 351 pixels of GC_BGD.
    dragRectangle(1, 1, 58, 58);
    app.backgroundToolPressed();
    stroke({{20, 20}, {30, 30}});
    app.foregroundToolPressed();
    stroke({{33, 30}, {45, 10}});
    // Strokes wait for the GrabCut run.
    EXPECT_EQ(countLabel(cv::GC_FGD), 0);
    EXPECT_EQ(countLabel(cv::GC_BGD), 60 * 60 - 57 * 57);

    // Each stroke point is stamped as a filled circle of radius 2 over the current labels: all
    // background points first, then all foreground points.
    app.strokesIntoMask();
    cv::Mat expected(60, 60, CV_8UC1, cv::Scalar(cv::GC_BGD));
    expected(cv::Rect(1, 1, 57, 57)).setTo(cv::GC_PR_FGD);
    for (cv::Point p : {cv::Point(20, 20), cv::Point(30, 30)})
        cv::circle(expected, p, 2, cv::Scalar(cv::GC_BGD), cv::FILLED, cv::LINE_8, 0);
    for (cv::Point p : {cv::Point(33, 30), cv::Point(45, 10)})
        cv::circle(expected, p, 2, cv::Scalar(cv::GC_FGD), cv::FILLED, cv::LINE_8, 0);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask != expected), 0);
    // Where they overlap the foreground stroke wins.
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(30, 30), cv::GC_BGD);
    // The background circle at (30, 30) spans x 28..32 and the foreground one at (33, 30) spans x
    // 31..35, so x 31 ends up GC_FGD while x 30 stays GC_BGD. at<> takes the row first, then the
    // column.
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(30, 31), cv::GC_FGD);
    // Stamping leaves the stroke lists in place, so a later run stamps them again.
    EXPECT_EQ(app.fgStroke.size(), 2u);
    EXPECT_EQ(app.bgStroke.size(), 2u);
}

// --- GrabCut --------------------------------------------------------------------------

constexpr int discW = 120, discH = 120, discCx = 60, discCy = 60, discR = 28;

// Adds a disc photo and helpers that redo the app's GrabCut step independently, for exact
// comparison.
class grabCutTest : public segmentationTest {
protected:
    void SetUp() override {
        segmentationTest::SetUp();
        // A 120 x 120 disc of radius 28 centred at (60, 60). The two recoloured background pixels
        // give known inputs for the overlay's green scaling.
        photo = testsupport::discImage(discW, discH, discCx, discCy, discR);
        photo.setColor(3, 3, ofColor(200, 255, 100));
        photo.setColor(110, 5, ofColor(10, 128, 10));
    }
    // The working image as GrabCut's three-channel matrix.
    cv::Mat workingMatrix() const {
        // withChannels(3) drops alpha. The matrix only wraps the local pixels, so it is cloned
        // before they are freed.
        const ofPixels rgb = app.workingImage.getPixels().withChannels(3);
        return cv::Mat(rgb.getHeight(), rgb.getWidth(), CV_8UC3, const_cast<unsigned char*>(rgb.getData())).clone();
    }
    // Erosion spreads the minimum label in each 7 x 7 window, then dilation spreads the maximum. A
    // band of higher labels narrower than 7 pixels is replaced by its lower neighbours, and since
    // an opening never raises a label, lower gaps stay.
    static void opening(cv::Mat& mask) {
        const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7), cv::Point(3, 3));
        cv::erode(mask, mask, element);
        cv::dilate(mask, mask, element);
    }
    ofImage photo;
};

TEST_F(grabCutTest, RectangleAroundADiscYieldsTheDiscAndTheThreeResultImages) {
    enterSegmentation(photo);
    dragRectangle(20, 20, 100, 100);
    out.clear();
    app.keyReleased('j');
    // The exact sequence printed by a complete run.
    EXPECT_EQ(out.text(), "set ok\ngrabcut ok\nok\n");
    EXPECT_TRUE(app.grabCutInitialised);

    ASSERT_EQ(app.binMaskImage.getWidth(), discW);
    ASSERT_EQ(app.binMaskImage.getHeight(), discH);
    ASSERT_EQ(app.segmentedImage.getWidth(), discW);
    ASSERT_EQ(app.overlayImage.getWidth(), discW);
    // Pixels labelled GC_FGD or GC_PR_FGD count as hair, and every result image is checked against
    // that mask.
    const cv::Mat C = ofApp::makeBinaryMask(app.grabCutMask);
    int wrong = 0, wrongAwayFromEdge = 0;
    for (int y = 0; y < discH; ++y) {
        for (int x = 0; x < discW; ++x) {
            const bool hair = C.at<unsigned char>(y, x) == 1;
            const ofColor b = app.binMaskImage.getColor(x, y);
            ASSERT_EQ(b, hair ? ofColor(255, 255, 255, 255) : ofColor(0, 0, 0, 255)) << x << ", " << y;
            const ofColor p = photo.getColor(x, y);
            EXPECT_EQ(app.segmentedImage.getColor(x, y), hair ? p : ofColor(0, 0, 0, 255));
            // Outside the hair, the overlay keeps red and blue and scales green by 102 / 255,
            // truncated. For (200, 255, 100) green becomes 102; for (10, 128, 10) it becomes 51.2
            // -> 51.
            const ofColor o = hair ? p : ofColor(p.r, (unsigned char)(double(p.g) / 255.0 * 102.0), p.b, 255);
            EXPECT_EQ(app.overlayImage.getColor(x, y), o) << x << ", " << y;
            // GrabCut may differ from the true disc only within 2.5 pixels of its rim.
            if (hair != testsupport::insideDisc(x, y, discCx, discCy, discR)) {
                ++wrong;
                const double d = std::hypot(x - discCx, y - discCy);
                if (std::abs(d - discR) > 2.5) ++wrongAwayFromEdge;
            }
        }
    }
    EXPECT_EQ(wrongAwayFromEdge, 0) << wrong << " pixels differ from the disc";
    EXPECT_EQ(app.overlayImage.getColor(3, 3), ofColor(200, 102, 100, 255));
    EXPECT_EQ(app.overlayImage.getColor(110, 5), ofColor(10, 51, 10, 255));
    // The working image is rebuilt from the Original at the end of the run.
    EXPECT_TRUE(testsupport::samePixels(app.workingImage, photo));
}

TEST_F(grabCutTest, ResultsCarryTheBrightnessOfTheScreen) {
    app.brightnessSlider = 30;
    enterSegmentation(photo);
    dragRectangle(20, 20, 100, 100);
    app.keyReleased('j');
    ASSERT_TRUE(app.grabCutInitialised);
    const ofColor p = photo.getColor(discCx, discCy);
    // Adds 30 per channel and clamps to 255, as the slider does.
    const auto up = [](int v) { return (unsigned char)std::min(255, v + 30); };
    // The segmented image comes from the brightened working image, not from the Original.
    EXPECT_EQ(app.segmentedImage.getColor(discCx, discCy), ofColor(up(p.r), up(p.g), up(p.b), 255));
    EXPECT_EQ(app.binMaskImage.getColor(discCx, discCy), ofColor(255, 255, 255, 255));
}

TEST_F(grabCutTest, JRightAfterMaskImageStopsBeforeGrabCut) {
    enterSegmentation(photo);
    out.clear();
    // With only the visit's GC_BGD labels, the run stops after its first message. The mask keeps
    // its size and labels, nothing is initialised and no result image is allocated.
    app.keyReleased('j');
    EXPECT_NE(out.text().find("set ok"), std::string::npos);
    EXPECT_EQ(out.text().find("grabcut ok"), std::string::npos) << out.text();
    EXPECT_EQ(cv::countNonZero(app.grabCutMask), 0);
    EXPECT_EQ(app.grabCutMask.size(), cv::Size(discW, discH));
    EXPECT_FALSE(app.grabCutInitialised);
    EXPECT_FALSE(app.segmentedImage.isAllocated());
    EXPECT_FALSE(app.binMaskImage.isAllocated());
}

TEST_F(grabCutTest, FirstRunInitialisesFromTheMaskAndLaterRunsEvaluate) {
    enterSegmentation(photo);
    dragRectangle(20, 20, 100, 100);
    EXPECT_FALSE(app.grabCutInitialised);
    // Captured before the run so the reference uses the same pixels as the app's run.
    const cv::Mat image = workingMatrix();
    const cv::Rect rect = app.grabCutRect;

    // GrabCut's k-means draws from OpenCV's generator; the same seed makes both sides agree.
    const std::uint64_t seed = 0x5eedULL;
    cv::Mat labels = app.grabCutMask.clone(), bgd, fgd;
    cv::theRNG().state = seed;
    app.keyReleased('j');
    ASSERT_TRUE(app.grabCutInitialised);
    cv::theRNG().state = seed;
    // The reference runs one iteration initialised from the mask, then the same opening; the
    // labels and both models must match exactly.
    cv::grabCut(image, labels, rect, bgd, fgd, 1, cv::GC_INIT_WITH_MASK);
    opening(labels);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask != labels), 0);
    EXPECT_EQ(cv::norm(app.backgroundModel, bgd, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(app.foregroundModel, fgd, cv::NORM_INF), 0.0);

    // Second run: evaluation with the models of the first one.
    cv::Mat again = labels.clone(), reinit = labels.clone(), bgd2 = bgd.clone(), fgd2 = fgd.clone();
    cv::Mat bgdInit, fgdInit;
    cv::theRNG().state = seed;
    app.keyReleased('j');
    // The app's second run must equal one GC_EVAL iteration that starts from the stored models.
    cv::grabCut(image, again, rect, bgd2, fgd2, 1, cv::GC_EVAL);
    opening(again);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask != again), 0);
    EXPECT_EQ(cv::norm(app.backgroundModel, bgd2, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(app.foregroundModel, fgd2, cv::NORM_INF), 0.0);
    // A second initialisation would have learnt other models, so the check above tells
    // the two modes apart.
    cv::theRNG().state = seed;
    cv::grabCut(image, reinit, rect, bgdInit, fgdInit, 1, cv::GC_INIT_WITH_MASK);
    EXPECT_GT(cv::norm(bgdInit, bgd2, cv::NORM_INF) + cv::norm(fgdInit, fgd2, cv::NORM_INF), 0.0);

    // A new visit starts uninitialised again.
    app.imageState = ofApp::mainScreen;
    // maskImagePressed from the main screen clears grabCutInitialised, so the next run initialises
    // again.
    app.maskImagePressed();
    EXPECT_FALSE(app.grabCutInitialised);
}

TEST_F(grabCutTest, OpeningRemovesBandsNarrowerThanSevenAndKeepsWiderOnesAndGaps) {
    // Hard labels only, so GrabCut itself changes nothing and the opening shows alone.
    enterSegmentation(photo);
    cv::Mat labels(discH, discW, CV_8UC1, cv::Scalar(cv::GC_BGD));
    labels(cv::Rect(20, 10, 5, 100)).setTo(cv::GC_FGD);   // 5 wide: removed
    labels(cv::Rect(40, 10, 9, 100)).setTo(cv::GC_FGD);   // 9 wide: kept
    labels(cv::Rect(60, 10, 7, 100)).setTo(cv::GC_FGD);   // 7 wide: kept
    labels(cv::Rect(75, 10, 6, 100)).setTo(cv::GC_FGD);   // 6 wide: removed
    labels(cv::Rect(85, 10, 30, 100)).setTo(cv::GC_FGD);  // block with a 3-wide gap
    // A 3-wide, 40-high GC_BGD hole at x 98..100 inside the block. Erosion widens it and dilation
    // narrows it back, so the hole stays.
    labels(cv::Rect(98, 40, 3, 40)).setTo(cv::GC_BGD);
    // Erosion treats pixels beyond the image as the band's own value, so columns 0..1 survive
    // erosion and dilation then restores columns 0..4.
    labels(cv::Rect(0, 10, 5, 100)).setTo(cv::GC_FGD);    // on the image edge: the border does not erode
    app.grabCutMask = labels.clone();
    app.keyReleased('j');
    ASSERT_TRUE(app.grabCutInitialised);

    cv::Mat expected = labels.clone();
    // Only the 5- and 6-wide bands differ from the input.
    expected(cv::Rect(20, 10, 5, 100)).setTo(cv::GC_BGD);
    expected(cv::Rect(75, 10, 6, 100)).setTo(cv::GC_BGD);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask != expected), 0);
    // (22, 50) lies in a removed band, (44, 50) in a kept one, and (99, 60) in the gap.
    EXPECT_EQ(app.binMaskImage.getColor(22, 50), ofColor(0, 0, 0, 255));
    EXPECT_EQ(app.binMaskImage.getColor(44, 50), ofColor(255, 255, 255, 255));
    EXPECT_EQ(app.binMaskImage.getColor(99, 60), ofColor(0, 0, 0, 255));
}

TEST_F(grabCutTest, OpeningTurnsANarrowPossibleForegroundBandIntoTheSurroundingLabel) {
    // Possible labels go through GrabCut first; the same call without the opening shows
    // that the 5-pixel band survives GrabCut and is removed by the opening.
    ofImage image = testsupport::solidImage(discW, discH, ofColor(40, 150, 200));
    // A fixed seed keeps the noise, and so GrabCut's input, the same on every run.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-15, 15);
    for (int y = 0; y < discH; ++y) {
        for (int x = 0; x < discW; ++x) {
            // Hair columns 30..34, 60..68 and 100..119 get one colour, and every other column gets
            // the other.
            const bool hair = (x >= 30 && x < 35) || (x >= 60 && x < 69) || x >= 100;
            const ofColor c = hair ? ofColor(220, 60, 30) : ofColor(40, 150, 200);
            image.setColor(x, y, ofColor(c.r + noise(rng), c.g + noise(rng), c.b + noise(rng)));
        }
    }
    enterSegmentation(image);
    // Columns 0..9 are hard background and 100..119 hard foreground. Both bands are GC_PR_FGD on
    // GC_PR_BGD, so GrabCut decides them and the opening then acts on its output.
    cv::Mat labels(discH, discW, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    labels(cv::Rect(0, 0, 10, discH)).setTo(cv::GC_BGD);
    labels(cv::Rect(100, 0, 20, discH)).setTo(cv::GC_FGD);
    labels(cv::Rect(30, 0, 5, discH)).setTo(cv::GC_PR_FGD);
    labels(cv::Rect(60, 0, 9, discH)).setTo(cv::GC_PR_FGD);
    app.grabCutMask = labels.clone();
    const cv::Mat matrix = workingMatrix();
    cv::Mat plain = labels.clone(), bgd, fgd;
    cv::theRNG().state = 99;
    // The reference run skips the opening and is seeded like the app's run below.
    cv::grabCut(matrix, plain, app.grabCutRect, bgd, fgd, 1, cv::GC_INIT_WITH_MASK);
    // Both bands keep GC_PR_FGD after GrabCut alone, so any change after the app's run comes from
    // the opening.
    ASSERT_EQ(cv::countNonZero(plain(cv::Rect(30, 0, 5, discH)) == cv::GC_PR_FGD), 5 * discH);
    ASSERT_EQ(cv::countNonZero(plain(cv::Rect(60, 0, 9, discH)) == cv::GC_PR_FGD), 9 * discH);

    cv::theRNG().state = 99;
    app.keyReleased('j');
    ASSERT_TRUE(app.grabCutInitialised);
    // The 5-wide band takes its neighbours' lower label, GC_PR_BGD. The 9-wide band stays, and
    // columns 10..99 hold no other GC_PR_FGD.
    EXPECT_EQ(cv::countNonZero(app.grabCutMask(cv::Rect(30, 0, 5, discH)) == cv::GC_PR_BGD), 5 * discH);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask(cv::Rect(60, 0, 9, discH)) == cv::GC_PR_FGD), 9 * discH);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask(cv::Rect(10, 0, 90, discH)) == cv::GC_PR_FGD), 9 * discH);
}

TEST_F(grabCutTest, StrokeOpenedAwayIsAHardLabelAgainAtTheNextRun) {
    enterSegmentation(photo, 0);
    dragRectangle(20, 20, 100, 100);
    app.foregroundToolPressed();
    stroke({{8, 60}});  // in the hard background, narrower than the opening
    app.backgroundToolPressed();
    stroke({{60, 60}});  // inside the disc: a hole the opening keeps
    app.keyReleased('j');
    ASSERT_TRUE(app.grabCutInitialised);
    // The foreground circle covers x 6..10, only 5 pixels wide, so the opening returns it to the
    // surrounding GC_BGD. The background circle at the disc centre stays a GC_BGD hole.
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(60, 8), cv::GC_BGD);
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(60, 60), cv::GC_BGD);
    EXPECT_EQ(app.binMaskImage.getColor(60, 60), ofColor(0, 0, 0, 255));
    // Strokes survive the run and are stamped again by the next one.
    ASSERT_EQ(app.fgStroke.size(), 1u);
    const cv::Mat afterFirst = app.grabCutMask.clone();
    const ofImage segmented = app.segmentedImage;

    // A visit of a view whose Original is empty keeps the mask and the strokes; the next
    // run stamps the strokes and then stops, since the mask no longer fits the image.
    app.views[4]->setOriginal(ofImage());
    app.currentView = 4;
    app.imageState = ofApp::mainScreen;
    out.clear();
    app.maskImagePressed();
    // The failed visit prints the view index and an error and leaves a working image one pixel
    // wide.
    EXPECT_EQ(out.text(), "4\nerror! cannot load image\n");
    EXPECT_EQ(app.workingImage.getWidth(), 1);
    out.clear();
    app.keyReleased('j');
    // The run still prints its first message, then a further message, and never reaches GrabCut.
    EXPECT_EQ(out.text().rfind("set ok\n", 0), 0u) << out.text();
    EXPECT_GT(out.text().size(), std::string("set ok\n").size()) << "no message for the mask of another size";
    EXPECT_EQ(out.text().find("grabcut ok"), std::string::npos);

    // The expected mask is the first run's labels with both strokes stamped again, background
    // first, so the circle at (8, 60) is hard GC_FGD once more.
    cv::Mat stamped = afterFirst.clone();
    cv::circle(stamped, cv::Point(60, 60), 2, cv::Scalar(cv::GC_BGD), cv::FILLED, cv::LINE_8, 0);
    cv::circle(stamped, cv::Point(8, 60), 2, cv::Scalar(cv::GC_FGD), cv::FILLED, cv::LINE_8, 0);
    EXPECT_EQ(app.grabCutMask.at<unsigned char>(60, 8), cv::GC_FGD);
    EXPECT_EQ(cv::countNonZero(app.grabCutMask != stamped), 0);
    // The stopped run leaves grabCutInitialised and the previous result images as they were.
    EXPECT_TRUE(app.grabCutInitialised);
    EXPECT_TRUE(testsupport::samePixels(app.segmentedImage, segmented));
}

TEST_F(grabCutTest, EmptyWorkingImageIsReportedAndChangesNothing) {
    // No visit has loaded an image, so the working image is empty.
    out.clear();
    app.keyReleased('j');
    EXPECT_EQ(out.text(), "\n Durn, couldn't read image\n");
    EXPECT_TRUE(app.grabCutMask.empty());
    EXPECT_FALSE(app.grabCutInitialised);
}

TEST(makeBinaryMask, KeepsForegroundAndPossibleForeground) {
    const unsigned char labels[4] = {cv::GC_BGD, cv::GC_FGD, cv::GC_PR_BGD, cv::GC_PR_FGD};
    // The Mat wraps the local array without copying; the array outlives every use of it here.
    const cv::Mat in(1, 4, CV_8UC1, const_cast<unsigned char*>(labels));
    const cv::Mat b = ofApp::makeBinaryMask(in);
    // One value per input label, with the input's size: GC_FGD and GC_PR_FGD give 1, and the other
    // two labels give 0.
    ASSERT_EQ(b.type(), CV_8UC1);
    ASSERT_EQ(b.size(), in.size());
    EXPECT_EQ(b.at<unsigned char>(0, 0), 0);
    EXPECT_EQ(b.at<unsigned char>(0, 1), 1);
    EXPECT_EQ(b.at<unsigned char>(0, 2), 0);
    EXPECT_EQ(b.at<unsigned char>(0, 3), 1);
}

// --- "OK" -----------------------------------------------------------------------------

cv::Mat rgbMatrix(const ofImage& image) {
    // The same conversion as workingMatrix, for any image: alpha is dropped and the pixels are
    // cloned out of the local buffer.
    const ofPixels rgb = image.getPixels().withChannels(3);
    return cv::Mat(rgb.getHeight(), rgb.getWidth(), CV_8UC3, const_cast<unsigned char*>(rgb.getData())).clone();
}

TEST_F(grabCutTest, OkCommitsTheResultToTheCurrentViewAndHandsItToBothWorkers) {
    // View 3 lets the test tell the committed view apart from view 0, which must stay untouched.
    enterSegmentation(photo, 3);
    dragRectangle(20, 20, 100, 100);
    app.keyReleased('j');
    ASSERT_TRUE(app.grabCutInitialised);
    // A folder name with a space, handed on unchanged to the face-video worker.
    app.projectFolder = "/tmp/some project/";
    app.okPressed();

    EXPECT_EQ(app.imageState, ofApp::mainScreen);
    hairView& view = *app.views[3];
    // The view ends in state 2, and its edited image starts as a copy of the segmented one.
    EXPECT_EQ(int(view.getState()), 2);
    EXPECT_TRUE(testsupport::samePixels(view.getSegmented(), app.segmentedImage));
    EXPECT_TRUE(testsupport::samePixels(view.getBinMask(), app.binMaskImage));
    EXPECT_TRUE(testsupport::samePixels(view.getEdited(), app.segmentedImage));
    EXPECT_EQ(int(app.views[0]->getState()), 0);

    // The filter worker gets the mask and the segmented image as inputs, plus state 5, but no
    // filter thread is running after the call.
    EXPECT_EQ(int(app.filter->getState()), 5);
    EXPECT_TRUE(testsupport::samePixels(app.filter->getBinMask(), app.binMaskImage));
    EXPECT_TRUE(testsupport::samePixels(app.filter->getEdited(), app.segmentedImage));
    EXPECT_FALSE(app.filter->isThreadRunning());

    EXPECT_EQ(int(app.vidFace->getState()), 2);
    EXPECT_EQ(app.vidFace->getViewIndex(), 3);
    EXPECT_EQ(app.vidFace->getFolder(), "/tmp/some project/");
    const cv::Mat face = app.vidFace->getFaceImage();
    ASSERT_EQ(face.size(), cv::Size(discW, discH));
    // The face image is the photo itself as an RGB matrix, not the segmented result.
    EXPECT_EQ(cv::norm(face, rgbMatrix(photo), cv::NORM_INF), 0.0);
    EXPECT_FALSE(app.vidFace->isThreadRunning());
}

TEST_F(grabCutTest, OkTwiceWithoutARunCommitsTheSameResultToBothViews) {
    enterSegmentation(photo, 3);
    dragRectangle(20, 20, 100, 100);
    app.keyReleased('j');
    app.okPressed();
    // A new visit does not clear the previous run's result images, so OK without a run commits
    // them to view 5.
    enterSegmentation(testsupport::solidImage(30, 30, ofColor(1, 2, 3)), 5);
    app.okPressed();
    EXPECT_EQ(int(app.views[5]->getState()), 2);
    EXPECT_TRUE(testsupport::samePixels(app.views[5]->getSegmented(), app.views[3]->getSegmented()));
    EXPECT_TRUE(testsupport::samePixels(app.views[5]->getBinMask(), app.views[3]->getBinMask()));
    // The face-video worker follows the latest committed view.
    EXPECT_EQ(app.vidFace->getViewIndex(), 5);
}

TEST_F(grabCutTest, OkDoesNotOverwriteUncollectedResults) {
    enterSegmentation(photo, 2);
    dragRectangle(20, 20, 100, 100);
    app.keyReleased('j');
    // With the filter put in state 3, OK leaves its state and inputs alone, while the view and the
    // face-video worker are still served.
    app.filter->setState(3);
    app.okPressed();
    EXPECT_EQ(int(app.views[2]->getState()), 2);
    EXPECT_EQ(int(app.filter->getState()), 3);
    EXPECT_FALSE(app.filter->getBinMask().isAllocated());
    EXPECT_FALSE(app.filter->getEdited().isAllocated());
    EXPECT_EQ(int(app.vidFace->getState()), 2);  // the face-video worker is idle
    EXPECT_EQ(app.vidFace->getViewIndex(), 2);
}

TEST_F(grabCutTest, OkWritesNothingIntoRunningWorkers) {
    enterSegmentation(photo, 3);
    dragRectangle(20, 20, 100, 100);
    app.keyReleased('j');
    // Both workers wait at their first lock while the test holds their mutexes, so their
    // threads are running when "OK" is pressed. They hold no inputs, so each job is empty.
    app.filter->getMutex().lock();
    app.vidFace->getMutex().lock();
    // Each thread starts and then blocks on the mutex this test holds.
    app.filter->startWorker();
    app.vidFace->startWorker();
    EXPECT_TRUE(app.filter->isThreadRunning());
    EXPECT_TRUE(app.vidFace->isThreadRunning());
    // With both threads running, OK commits only to the view and writes no state, mask, index or
    // face image into either worker.
    app.okPressed();
    EXPECT_EQ(int(app.views[3]->getState()), 2);
    EXPECT_EQ(int(app.filter->getState()), 0);
    EXPECT_FALSE(app.filter->getBinMask().isAllocated());
    EXPECT_EQ(int(app.vidFace->getState()), 0);
    EXPECT_EQ(app.vidFace->getViewIndex(), 0);
    EXPECT_TRUE(app.vidFace->getFaceImage().empty());
    // Unlocked before TearDown, whose exit joins the workers; joining threads still waiting on
    // these locks would never return.
    app.vidFace->getMutex().unlock();
    app.filter->getMutex().unlock();
    EXPECT_TRUE(testsupport::waitFor([&] { return !app.filter->isThreadRunning() && !app.vidFace->isThreadRunning(); }));
    // The filter's empty job finishes in state 3.
    EXPECT_EQ(int(app.filter->getState()), 3);
}

}  // namespace
