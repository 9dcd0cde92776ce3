// The first "Model Mode" hands the views to the 3D stage once, in a fixed order: the image
// size, the head model, the project folder, the eight Originals, the per-view buffers and the
// visual hull. Later presses only switch the screen. The checks read what the stage holds
// afterwards and the order of its console lines, so they keep holding while the head-model
// and hull steps gain their real work.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "argmaxCode.h"
#include "ofApp.h"
#include "appHarness.h"

namespace {

constexpr int kW = 24, kH = 32;

// Grey Argmax levels 0..31 with some pure-blue "no orientation" pixels, per view.
ofImage argmaxOf(int v) {
    ofImage a;
    a.allocate(kW, kH, OF_IMAGE_COLOR);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned char g = (unsigned char)((x + 2 * y + v) % 32);
            a.setColor(x, y, (x + y + v) % 7 == 0 ? ofColor(0, 0, 255) : ofColor(g, g, g));
        }
    return a;
}

ofImage confidenceOf(int v) {
    ofImage c;
    c.allocate(kW, kH, OF_IMAGE_COLOR);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned char g = (unsigned char)((x * y + 11 * v) % 256);
            c.setColor(x, y, ofColor(g, g, g));
        }
    return c;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int firstLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
}

int lastLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (std::size_t i = lines.size(); i-- > 0;)
        if (lines[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
}

class modelModeTest : public ::testing::Test {
protected:
    apptest::consoleCapture out;
    testsupport::scratchFolder dir;
    apptest::AppHarness harness;
    ofApp& app = harness.app;
};

}  // namespace

TEST_F(modelModeTest, FirstPressBuildsTheStageFromTheViewsInOrder) {
    app.imageState = ofApp::mainScreen;
    app.projectFolder = dir.path() + "/";
    app.lastImageWidth = kW;
    app.lastImageHeight = kH;
    // Views 0, 3 and 6 hold a photo and orientation results; the others are empty.
    for (int v : {0, 3, 6}) {
        app.views[v]->setOriginal(testsupport::discImage(kW, kH, kW / 2, kH / 2, 9, unsigned(v + 1)));
        app.views[v]->setArgmax(argmaxOf(v));
        app.views[v]->setConfidence(confidenceOf(v));
    }
    out.clear();
    app.modelModePressed();

    EXPECT_EQ(app.imageState, ofApp::modelScreen);
    EXPECT_TRUE(app.modelBuilt);
    // 1: the size of the last opened photo.
    EXPECT_EQ(app.model.getImageWidth(), kW);
    EXPECT_EQ(app.model.getImageHeight(), kH);
    // 3: the project folder.
    EXPECT_EQ(app.model.getProjectPath(), app.projectFolder);
    // 4, after 1 (which allocates blank images): each view's own Original, empty ones empty.
    for (int v = 0; v < 8; ++v) {
        SCOPED_TRACE(v);
        const ofImage original = app.views[v]->getOriginal();
        EXPECT_EQ(app.model.getViewImage(v).isAllocated(), original.isAllocated());
        if (original.isAllocated()) {
            EXPECT_TRUE(testsupport::samePixels(app.model.getViewImage(v), original));
        }
    }
    // 5, after 1: buffers of the handed size, filled from every view's Argmax and Confidence.
    const float* orientation = app.model.getViewOrientation();
    const std::uint8_t* confidence = app.model.getViewConfidence();
    ASSERT_NE(orientation, nullptr);
    ASSERT_NE(confidence, nullptr);
    for (int v = 0; v < 8; ++v) {
        const bool filled = v == 0 || v == 3 || v == 6;
        const ofImage a = argmaxOf(v), c = confidenceOf(v);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t i = (std::size_t(v) * kH + y) * kW + x;
                const ofColor p = a.getColor(x, y);
                const float want = !filled ? -1000.0f : p.r == p.b ? argmaxOrientation(p.r) : -1000.0f;
                const int wantConfidence = filled ? c.getColor(x, y).r : 0;
                wrong += orientation[i] != want || confidence[i] != wantConfidence;
            }
        EXPECT_EQ(wrong, 0) << "view " << v;
    }

    // The console: the buffers' lines in order, the head model's before them, the hull's
    // after them.
    const std::vector<std::string> lines = linesOf(out.text());
    const int start = firstLine(lines, "start change to pointer");
    const int finish = firstLine(lines, "finished change to pointer");
    ASSERT_GE(start, 0);
    ASSERT_GT(finish, start);
    for (int v = 0; v < 8; ++v) {
        const int at = firstLine(lines, "change to pointer : image " + std::to_string(v));
        EXPECT_GT(at, start + v) << v;
        EXPECT_LT(at, finish) << v;
    }
    for (const char* headModel : {"get Position : ", "load model success", "Impossible to open the file !"}) {
        const int at = lastLine(lines, headModel);
        if (at >= 0) {
            EXPECT_LT(at, start) << headModel;
        }
    }
    const int hull = firstLine(lines, "Start process tensor field");
    if (hull >= 0) {
        EXPECT_GT(hull, finish);
    }
    // 6, after 1: a hull, once there is one, has the grid of the handed size.
    if (!app.model.tensorField.empty()) {
        EXPECT_EQ(app.model.tensorField.ni(), kH / 8);
        EXPECT_EQ(app.model.tensorField.nj(), kW / 8);
        EXPECT_EQ(app.model.tensorField.nk(), kW / 8);
    }
}

TEST_F(modelModeTest, LaterPressesOnlySwitchTheScreen) {
    app.imageState = ofApp::mainScreen;
    app.projectFolder = dir.path() + "/";
    app.lastImageWidth = kW;
    app.lastImageHeight = kH;
    app.views[2]->setOriginal(testsupport::discImage(kW, kH, 10, 10, 6, 3));
    app.views[2]->setArgmax(argmaxOf(2));
    app.views[2]->setConfidence(confidenceOf(2));
    app.modelModePressed();
    const float* orientation = app.model.getViewOrientation();
    const std::vector<float> orientationBefore(orientation, orientation + 8 * kW * kH);
    const ofImage imageBefore = app.model.getViewImage(2);
    const std::size_t fieldBefore = app.model.tensorField.size();

    // Everything the first press read changes, then "Image Mode" and "Model Mode" again.
    app.lastImageWidth = 540;
    app.lastImageHeight = 720;
    app.projectFolder = dir.path() + "/other/";
    app.views[2]->setOriginal(testsupport::discImage(kW, kH, 5, 5, 4, 9));
    app.views[2]->setArgmax(argmaxOf(5));
    app.views[5]->setOriginal(testsupport::discImage(kW, kH, 5, 5, 4, 8));
    app.imageModePressed();
    EXPECT_EQ(app.imageState, ofApp::mainScreen);
    out.clear();
    app.modelModePressed();

    EXPECT_EQ(app.imageState, ofApp::modelScreen);
    EXPECT_EQ(out.text(), "") << "a later press runs no step of the build";
    EXPECT_EQ(app.model.getImageWidth(), kW);
    EXPECT_EQ(app.model.getImageHeight(), kH);
    EXPECT_EQ(app.model.getProjectPath(), dir.path() + "/");
    EXPECT_TRUE(testsupport::samePixels(app.model.getViewImage(2), imageBefore));
    EXPECT_FALSE(app.model.getViewImage(5).isAllocated());
    ASSERT_EQ(app.model.getViewOrientation(), orientation) << "the buffers are not made again";
    EXPECT_TRUE(std::equal(orientationBefore.begin(), orientationBefore.end(), orientation));
    EXPECT_EQ(app.model.tensorField.size(), fieldBefore);
}

// Before any photo was opened the stage is handed 0 x 0, and a photo opened later does not
// change the size it keeps.
TEST_F(modelModeTest, BeforeAnyPhotoTheStageGetsZeroByZero) {
    app.imageState = ofApp::mainScreen;
    out.clear();
    app.modelModePressed();
    EXPECT_TRUE(app.modelBuilt);
    EXPECT_EQ(app.model.getImageWidth(), 0);
    EXPECT_EQ(app.model.getImageHeight(), 0);
    for (int v = 0; v < 8; ++v) EXPECT_FALSE(app.model.getViewImage(v).isAllocated()) << v;
    EXPECT_TRUE(out.contains("finished change to pointer"));
    EXPECT_TRUE(app.model.tensorField.empty());

    const std::string photo = dir.file("photo.png");
    ASSERT_TRUE(testsupport::discImage(60, 80, 30, 40, 20).save(photo));
    app.imageModePressed();
    app.loadViewImage(testsupport::dialogResult(photo));
    ASSERT_EQ(app.lastImageHeight, 720);
    app.modelModePressed();
    EXPECT_EQ(app.model.getImageWidth(), 0);
    EXPECT_EQ(app.model.getImageHeight(), 0);
}
