// The real application in a real window: the start screen, every screen transition through
// its button, the display-mode highlight, the Landmark Menu's visibility, and screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "appGuiHelpers.h"
#include "ofApp.h"
#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

using namespace appGui;

bool grabToPngOk(const std::string& path) { return ofTest::grabToPng(path); }

class AppScreens : public AppWindowTest {
protected:
    AppScreens() : AppWindowTest("app_screens") {}
};

TEST_F(AppScreens, startScreenShowsItsThreeButtonsAndExitDoesNothing) {
    EXPECT_EQ(app->imageState, ofApp::startScreen);
    EXPECT_EQ(app->newProjectButton.getPosition(), ofVec2f(740, 787.5f));
    EXPECT_EQ(app->loadProjectButton.getPosition(), ofVec2f(740, 815.5f));
    EXPECT_EQ(app->exitButton.getPosition(), ofVec2f(740, 843.5f));
    EXPECT_TRUE(grabToPngOk(artifact("app_start_screen.png")));
    clickControl(app->exitButton);
    EXPECT_EQ(app->imageState, ofApp::startScreen);
    // A cancelled New Project dialog keeps the start screen.
    dialogs->pushCancel();
    clickControl(app->newProjectButton);
    EXPECT_EQ(app->imageState, ofApp::startScreen);
}

TEST_F(AppScreens, everyTransitionRunsThroughItsButton) {
    toMainScreen();
    EXPECT_EQ(app->projectFolder, folder.string() + "/");

    // "Mask Image" needs an Original in the current view.
    clickControl(app->maskImageButton);
    EXPECT_EQ(app->imageState, ofApp::mainScreen);
    ofImage photo;
    photo.allocate(540, 720, OF_IMAGE_COLOR);
    photo.setColor(ofColor(90, 60, 30));
    app->views[0]->setOriginal(photo);
    clickControl(app->maskImageButton);
    EXPECT_EQ(app->imageState, ofApp::segmentationScreen);
    ofTest::stepFrames(2);
    clickControl(app->backButton);
    EXPECT_EQ(app->imageState, ofApp::mainScreen);
    EXPECT_EQ(app->views[0]->getState(), 1);  // Back commits nothing

    ofTest::stepFrames(2);
    clickControl(app->modelModeButton);
    EXPECT_EQ(app->imageState, ofApp::modelScreen);
    EXPECT_TRUE(app->modelBuilt);
    ofTest::stepFrames(2);
    EXPECT_TRUE(grabToPngOk(artifact("app_model_screen.png")));
    clickControl(app->imageModeButton);
    EXPECT_EQ(app->imageState, ofApp::mainScreen);
    ofTest::stepFrames(2);
    clickControl(app->imageModeButton);
    EXPECT_EQ(app->imageState, ofApp::mainScreen);
}

TEST_F(AppScreens, mainScreenShowsEightBlackCellsWithCaptionsAndRedStateBoxes) {
    toMainScreen();
    ofTest::stepFrames(2);
    ASSERT_TRUE(grabToPngOk(artifact("app_main_screen.png")));
    ofImage grab = grabWindow();
    ASSERT_TRUE(grab.isAllocated());
    for (int i = 0; i < 8; ++i) {
        const int x = 100 + 322 * (i % 4), y = 120 + 443 * (i / 4);
        SCOPED_TRACE(i);
        EXPECT_EQ(grab.getColor(x + 200, y + 250), ofColor(0, 0, 0, 255));  // the black picture
        for (int j = 0; j < 4; ++j)                                           // four pending boxes
            EXPECT_EQ(grab.getColor(x + 302 + 2, y + j * 100 + 50), ofColor(255, 0, 50, 255));
        // Caption box: selection colour for view 0, black for the others; its text is white.
        ofColor box = grab.getColor(x + 110, y - 18);
        EXPECT_EQ(box, i == 0 ? ofColor(228, 62, 34, 255) : ofColor(0, 0, 0, 255));
        bool whiteText = false;
        for (int tx = x + 5; tx < x + 60 && !whiteText; ++tx)
            for (int ty = y - 18; ty < y - 2; ++ty)
                if (grab.getColor(tx, ty).r > 200 && grab.getColor(tx, ty).g > 200) whiteText = true;
        EXPECT_TRUE(whiteText);
    }
    // The selection bar of view 0 down its left side.
    EXPECT_EQ(grab.getColor(97, 300), ofColor(228, 62, 34, 255));
}

TEST_F(AppScreens, displayModeButtonMovesTheHighlight) {
    toMainScreen();
    EXPECT_EQ(app->displayMode, 1);
    EXPECT_EQ(app->displayModeButtons[0].getBackgroundColor(), ofColor(0, 100, 255, 255));
    clickControl(app->displayModeButtons[6]);  // "Show Confidence"
    EXPECT_EQ(app->displayMode, 7);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(app->displayModeButtons[i].getBackgroundColor(),
                  i == 6 ? ofColor(0, 100, 255, 255) : ofColor(0, 0, 0, 255));
}

TEST_F(AppScreens, landmarkMenuIsLiveOnlyForViewsZeroOneAndSeven) {
    toMainScreen();
    struct Case {
        int view;
        bool live;
    };
    for (Case c : {Case{3, false}, Case{0, true}, Case{6, false}, Case{1, true}, Case{7, true}}) {
        SCOPED_TRACE(c.view);
        // Select the view by a release inside its cell.
        ofTest::click(100 + 322 * (c.view % 4) + 150, 120 + 443 * (c.view / 4) + 200);
        ASSERT_EQ(app->currentView, c.view);
        ofTest::stepFrames(3);
        waitIdle(*app->vidFace);
        ASSERT_FALSE(app->vidFace->isThreadRunning());
        app->vidFace->setFaceImage(ofImage());  // a known state byte: 2
        app->vidFace->setViewIndex(-1);
        clickControl(app->findLandmarkButton);
        EXPECT_EQ(app->vidFace->getViewIndex(), c.live ? c.view : -1);
        // Keep the face-video worker from starting on the next updates.
        app->landmarkReady = {true, true, true};
    }
}

}  // namespace
