// The model screen with "Show Model" on, for the female and the male head: screenshots kept
// as test artifacts, and the head drawn where the default placement puts it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "appGuiHelpers.h"
#include "consoleCapture.h"
#include "imageHelpers.h"
#include "scratchFolder.h"
#include "fixtureHead.h"

namespace {

using namespace appGui;

class AppModelScreen : public AppWindowTest {
protected:
    AppModelScreen() : AppWindowTest("app_model_screen") {}
    void SetUp() override {
        AppWindowTest::SetUp();
        // The real heads when the data folder has them, else the stand-ins.
        const std::filesystem::path real = std::filesystem::path(DATA_DIR);
        const std::string data = (folder / "data").string();
        std::filesystem::create_directories(data);
        for (const char* name : {"headModelMale.obj", "headModelFemale.obj", "maleCollisions.txt", "femaleCollisions.txt"}) {
            if (std::filesystem::exists(real / name)) std::filesystem::copy_file(real / name, data + "/" + name);
        }
        fixturehead::shape female;
        female.rx = 8;
        if (!std::filesystem::exists(data + "/headModelMale.obj"))
            testsupport::writeTextFile(data + "/headModelMale.obj", fixturehead::objText(fixturehead::shape()));
        if (!std::filesystem::exists(data + "/headModelFemale.obj"))
            testsupport::writeTextFile(data + "/headModelFemale.obj", fixturehead::objText(female));
        ofSetDataPathRoot(data + "/");
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previousCwd = buffer;
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previousCwd.c_str()), 0);
        AppWindowTest::TearDown();
    }
    // Pixels that differ between two grabs inside the middle 700 x 800 of the window.
    static int changedInMiddle(const ofImage& a, const ofImage& b) {
        int n = 0;
        const int x0 = ofGetWidth() / 2 - 350, y0 = ofGetHeight() / 2 - 400;
        for (int y = y0; y < y0 + 800; ++y)
            for (int x = x0; x < x0 + 700; ++x)
                if (a.getColor(x, y) != b.getColor(x, y)) ++n;
        return n;
    }
    std::string previousCwd;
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
