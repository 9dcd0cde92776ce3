// The model screen with "Show Model" on, for the female and the male head: screenshots kept
// as test artifacts, and the head drawn where the default placement puts it.
#include <gtest/gtest.h>

#include "modelScreenWindow.h"

namespace {

using namespace appGui;

// Differences are counted in the middle 700 x 800 of the window.
class AppModelScreen : public ModelScreenWindowTest {
protected:
    AppModelScreen() : ModelScreenWindowTest("app_model_screen", 700, 800) {}
};

TEST_F(AppModelScreen, ShowModelDrawsEachSexsHead) {
    toMainScreen();
    clickControl(app->modelModeButton);
    ASSERT_EQ(app->imageState, ofApp::modelScreen);
    ASSERT_TRUE(app->model.modelLoaded);
    ASSERT_GT(app->model.placedHeadMesh1.getNumVertices(), 0u);
    ofTest::stepFrames(2);
    const ofImage without = grabWindow();

    app->model.showModel = true;
    ofTest::stepFrames(2);
    ASSERT_TRUE(ofTest::grabToPng(artifact("model_screen_female.png")));
    const ofImage female = grabWindow();
    // A head about 300 pixels wide covers far more than 20,000 pixels of the middle.
    EXPECT_GT(changedInMiddle(without, female), 20000);

    clickControl(app->model.maleModelButton);
    EXPECT_EQ(app->model.modelSex, 0);
    EXPECT_EQ(int(app->model.targetVerticesSlider), 8);
    ofTest::stepFrames(2);
    ASSERT_TRUE(ofTest::grabToPng(artifact("model_screen_male.png")));
    const ofImage male = grabWindow();
    EXPECT_GT(changedInMiddle(without, male), 20000);
    // The two heads differ.
    EXPECT_GT(changedInMiddle(female, male), 500);
}

}  // namespace
