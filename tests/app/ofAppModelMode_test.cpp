// The first "Model Mode": image size, the female head, project path and the eight Original
// photos handed to the 3D stage in order; later presses only switch the screen.
#include <gtest/gtest.h>

#include "appHarness.h"
#include "headModelFolder.h"

using AppModelMode = headModelFolder;

TEST_F(AppModelMode, FirstPressBuildsTheStageOnceInOrder) {
    apptest::AppHarness harness(dir.path() + "/data/");
    ofApp& app = harness.app;
    app.lastImageWidth = 540;
    app.lastImageHeight = 720;
    app.projectFolder = dir.path() + "/project/";
    for (int i = 0; i < 8; i += 2) app.views[i]->setOriginal(apptest::patternImage(540, 720, i));

    std::string out;
    {
        testsupport::consoleCapture capture;
        app.modelModePressed();
        out = capture.text();
    }
    EXPECT_EQ(app.imageState, ofApp::modelScreen);
    EXPECT_TRUE(app.modelBuilt);
    hairModel& m = app.model;
    EXPECT_EQ(m.imageWidth, 540);
    EXPECT_EQ(m.imageHeight, 720);
    EXPECT_EQ(m.gridX.getMax(), 67);
    EXPECT_EQ(m.gridY.getMax(), 90);
    EXPECT_EQ(m.modelSex, 1);
    EXPECT_TRUE(m.modelLoaded);
    EXPECT_NEAR(m.headMesh.getVertices()[1].x, 0, 8.0f);  // some vertex of the female head
    float widest = 0;
    for (const ofVec3f& v : m.headMesh.getVertices()) widest = std::max(widest, v.x);
    EXPECT_NEAR(widest, female.rx, 0.1f);
    EXPECT_EQ(m.placedHeadMesh1.getNumVertices(), m.headMesh.getNumVertices());
    EXPECT_EQ(m.projectPath, dir.path() + "/project/");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(apptest::samePixels(m.viewImages[i], app.views[i]->getOriginal()));
    }
    // The head is loaded before the view buffers are filled.
    const std::size_t loaded = out.find("load model success"), buffers = out.find("start change to pointer");
    ASSERT_NE(loaded, std::string::npos);
    ASSERT_NE(buffers, std::string::npos);
    EXPECT_LT(loaded, buffers);
    EXPECT_NE(m.viewOrientation, nullptr);

    // Later presses only switch the screen.
    app.imageModePressed();
    app.lastImageWidth = 100;
    {
        testsupport::consoleCapture capture;
        app.modelModePressed();
        out = capture.text();
    }
    EXPECT_EQ(app.imageState, ofApp::modelScreen);
    EXPECT_EQ(apptest::countOf(out, "load model success"), 0);
    EXPECT_EQ(m.imageWidth, 540);
}

TEST_F(AppModelMode, WithoutHeadFilesTheStageIsBuiltWithoutAModel) {
    std::filesystem::remove(dir.file("data/headModelFemale.obj"));
    apptest::AppHarness harness(dir.path() + "/data/");
    std::string out;
    {
        testsupport::consoleCapture capture;
        harness.app.modelModePressed();
        out = capture.text();
    }
    EXPECT_TRUE(harness.app.modelBuilt);
    EXPECT_EQ(apptest::countOf(out, "refused"), 1) << out;
    EXPECT_FALSE(harness.app.model.modelLoaded);
    EXPECT_EQ(harness.app.model.imageWidth, 0);
}
