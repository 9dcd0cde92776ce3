// A user's road through the real application: a project, photos opened into two views,
// display modes and the enlarged view with the pixel inspector; then GrabCut on the real
// portrait, the commit, and the orientation analysis arriving in the view.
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

const std::string portrait = std::string(PHOTOS_DIR) + "/portrait.png";

class AppWorkflow : public AppWindowTest {
protected:
    AppWorkflow() : AppWindowTest("app_workflow", DATA_DIR) {}
    void SetUp() override {
        AppWindowTest::SetUp();
        toMainScreen();
        // No face videos in these tests: every landmark flag set.
        app->landmarkReady = {true, true, true};
        ofTest::stepFrames(2);
    }
    void openPhoto(const std::string& path) {
        dialogs->push(path);
        clickControl(app->newImageButton);
        ofTest::stepFrames(2);
    }
    void selectCell(int view) {
        ofTest::click(100 + 322 * (view % 4) + 150, 120 + 443 * (view / 4) + 200);
        ofTest::stepFrames(2);
    }
};

TEST_F(AppWorkflow, photosDisplayModesAndTheEnlargedViewWithItsInspector) {
    // A 700 x 1000 photo with a colour ramp, and the real portrait.
    ofImage ramp;
    ramp.allocate(700, 1000, OF_IMAGE_COLOR);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 700; ++x) ramp.setColor(x, y, ofColor(x * 255 / 699, y * 255 / 999, 128));
    const std::string rampPath = (folder / "ramp.png").string();
    ASSERT_TRUE(ramp.save(rampPath));

    openPhoto(portrait);
    EXPECT_EQ(app->views[0]->getState(), 1);
    EXPECT_EQ(app->lastImageWidth, 720);
    selectCell(1);
    ASSERT_EQ(app->currentView, 1);
    openPhoto(rampPath);
    EXPECT_EQ(app->views[1]->getImageWidth(), 503);
    EXPECT_EQ(app->views[1]->getImageHeight(), 720);
    ofTest::stepFrames(2);
    ASSERT_TRUE(ofTest::grabToPng(artifact("app_main_two_photos.png")));

    // The cell of view 1 now shows its photo, scaled to the cell.
    ofImage grab = grabWindow();
    ofColor inCell = grab.getColor(422 + 290, 120 + 390);  // bottom right: red and green high
    EXPECT_GT(inCell.r, 200);
    EXPECT_GT(inCell.g, 200);

    // Display mode "Show Binary Mask": no mask yet, so the black placeholder shows.
    clickControl(app->displayModeButtons[1]);
    ofTest::stepFrames(2);
    EXPECT_EQ(grabWindow().getColor(422 + 150, 120 + 200), ofColor(0, 0, 0, 255));
    clickControl(app->displayModeButtons[0]);

    // "Larger Size": the current view (1) drawn at its own size, centred, top at 200.
    ofxBaseGui* larger = app->imagePanel.getControl("Larger Size");
    ASSERT_NE(larger, nullptr);
    clickControl(*larger);
    ASSERT_TRUE(app->largerSize.get());
    ofTest::stepFrames(2);
    ofTest::mouseMoved(840, 500);  // pixel (840 - (840 - 251), 300) = (251, 300)
    ofTest::stepFrames(2);
    EXPECT_EQ(app->inspectPixel[0], 251);
    EXPECT_EQ(app->inspectPixel[1], 300);
    // No analysis yet: the white-pixel values.
    EXPECT_FLOAT_EQ(app->inspectOrientation, -1350.0f);
    EXPECT_FLOAT_EQ(app->inspectConfidence, 255.0f);
    ASSERT_TRUE(ofTest::grabToPng(artifact("app_enlarged_view.png")));
    grab = grabWindow();
    ofColor photo = grab.getColor(840 + 200, 200 + 700);
    EXPECT_GT(photo.r, 200);                                               // right side of the ramp
    EXPECT_EQ(grab.getColor(840 + 252 + 25 + 5, 255), ofColor(255, 255, 255, 255));  // colour square
}

TEST_F(AppWorkflow, grabCutOnThePortraitThenCommitAndAnalysis) {
    openPhoto(portrait);
    ASSERT_EQ(app->views[0]->getState(), 1);
    // Faster analysis for the test; the shape of the run is the same.
    app->kernelSub = 4;
    app->gaborIterations = 1;

    clickControl(app->maskImageButton);
    ASSERT_EQ(app->imageState, ofApp::segmentationScreen);
    ofTest::stepFrames(2);
    clickControl(app->rectangleToolButton);
    EXPECT_EQ(app->segmentTool, 1);
    // A rectangle around the head: screen (300,100) is image (0,0) of the 720 x 720 photo.
    ofTest::mousePressed(300 + 180, 100 + 20);
    for (int step = 1; step <= 10; ++step) ofTest::mouseDragged(300 + 180 + step * 36, 100 + 20 + step * 50);
    ofTest::mouseReleased(300 + 540, 100 + 520);
    ofTest::stepFrames(2);
    EXPECT_EQ(app->rectState, 2);
    EXPECT_EQ(app->grabCutRect, cv::Rect(180, 20, 360, 500));
    ASSERT_TRUE(ofTest::grabToPng(artifact("app_segmentation_before_grabcut.png")));

    pressKey('j');
    pressKey('j');
    ASSERT_TRUE(app->grabCutInitialised);
    ofTest::stepFrames(2);
    ASSERT_TRUE(ofTest::grabToPng(artifact("app_segmentation_after_grabcut.png")));
    // The mask keeps something inside the rectangle and nothing outside it.
    const ofImage& mask = app->binMaskImage;
    ASSERT_EQ(mask.getWidth(), 720);
    int inside = 0;
    for (int y = 0; y < 720; y += 4)
        for (int x = 0; x < 720; x += 4) {
            bool kept = mask.getColor(x, y).r == 255;
            bool inRect = x >= 180 && x < 540 && y >= 20 && y < 520;
            if (!inRect) {
                ASSERT_FALSE(kept) << x << ", " << y;
            }
            inside += kept;
        }
    EXPECT_GT(inside, 500);
    EXPECT_LT(inside, 90 * 125);

    clickControl(app->okButton);
    EXPECT_EQ(app->imageState, ofApp::mainScreen);
    // Queued, handed to the worker, analysed and collected: four green boxes once drawn.
    for (int i = 0; i < 3000 && app->views[0]->getState() != 4; ++i) {
        ofTest::stepFrames(1);
        usleep(5000);
    }
    ASSERT_EQ(app->views[0]->getState(), 4);
    clickControl(app->displayModeButtons[5]);  // "Show Orientatio"
    ofTest::stepFrames(3);
    ASSERT_TRUE(ofTest::grabToPng(artifact("app_main_after_commit.png")));
    ofImage grab = grabWindow();
    for (int j = 0; j < 4; ++j) EXPECT_EQ(grab.getColor(402 + 2, 120 + j * 100 + 50), ofColor(0, 255, 50, 255));
}

}  // namespace
