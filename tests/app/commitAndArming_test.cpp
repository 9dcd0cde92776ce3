// Committing a segmentation, and arming the orientation worker, right after a project load.
#include <gtest/gtest.h>

#include <string>

#include "appHarness.h"
#include "ofApp.h"

using namespace apptest;

namespace {

// A project folder whose view 0 holds every stored slot, so a load leaves it in state 3.
class LoadedProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* folders[7] = {"Original", "BinMask", "Segmented", "Edited", "Argmax", "Orientation", "Confidence"};
        for (int s = 0; s < 7; ++s) {
            slots[s] = patternImage(24, 18, s + 1);
            ASSERT_TRUE(slots[s].save(dir.file(std::string(folders[s]) + "/00_Front.png")));
        }
        writeTextFile(dir.file("p.txt"), "");
    }
    void load() {
        consoleCapture quiet;
        app.loadProject(dialogResult(dir.file("p.txt")));
    }
    void expectViewZeroAsLoaded() {
        hairView* v = app.views[0];
        EXPECT_EQ(v->getState(), 3);
        EXPECT_TRUE(samePixels(v->getOriginal(), slots[0]));
        EXPECT_TRUE(samePixels(v->getBinMask(), slots[1]));
        EXPECT_TRUE(samePixels(v->getSegmented(), slots[2]));
        EXPECT_TRUE(samePixels(v->getEdited(), slots[3]));
        EXPECT_TRUE(samePixels(v->getArgmax(), slots[4]));
        EXPECT_TRUE(samePixels(v->getOrientation(), slots[5]));
        EXPECT_TRUE(samePixels(v->getConfidence(), slots[6]));
    }
    scratchFolder dir;
    AppHarness h;
    ofApp& app = h.app;
    ofImage slots[7];
};

TEST_F(LoadedProjectTest, OkWithoutAGrabCutResultCommitsNothing) {
    load();
    app.imageState = ofApp::mainScreen;
    app.maskImagePressed();
    ASSERT_EQ(app.imageState, ofApp::segmentationScreen);
    std::string said;
    {
        consoleCapture capture;
        app.okPressed();
        said = capture.text();
    }
    EXPECT_EQ(said, "Nothing committed: no GrabCut result yet (press j to run GrabCut)\n");
    EXPECT_EQ(app.imageState, ofApp::mainScreen);
    expectViewZeroAsLoaded();
    EXPECT_EQ(app.filter->getState(), 5) << "the worker keeps what the load set";
    EXPECT_FALSE(app.filter->getEdited().isAllocated());
    EXPECT_EQ(app.vidFace->getState(), 0) << "no face photo is handed over";
    // The frame updates find nothing queued, so the loaded results stay.
    for (int i = 0; i < 3; ++i) app.update();
    expectViewZeroAsLoaded();
}

TEST_F(LoadedProjectTest, GThenLoadDropsTheKeysResultsInsteadOfStoringThemInViewZero) {
    // "g" on the start screen analyses the still empty view 2 and leaves results waiting.
    {
        consoleCapture quiet;
        app.keyReleased('g');
    }
    ASSERT_EQ(app.filter->getState(), 3);
    load();
    EXPECT_EQ(app.filter->getState(), 5);
    app.imageState = ofApp::mainScreen;
    {
        consoleCapture quiet;
        for (int i = 0; i < 3; ++i) app.update();
    }
    expectViewZeroAsLoaded();
}

}  // namespace
