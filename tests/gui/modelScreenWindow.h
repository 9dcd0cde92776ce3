#pragma once
// The fixture of the model-screen window tests: the application in its window, a data folder
// in the scratch folder holding the head models and collider files (the real ones of data/
// where there are, else stand-in heads: the male the plain fixture head, the female a
// narrower one), and the scratch folder as the working directory, where the head model's own
// reader opens data/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "appGuiHelpers.h"
#include "fixtureHead.h"
#include "scratchFolder.h"

namespace appGui {

class ModelScreenWindowTest : public AppWindowTest {
protected:
    // Pixel comparisons look at the middle `middleWidth` x `middleHeight` of the window.
    ModelScreenWindowTest(std::string name, int middleWidth, int middleHeight)
        : AppWindowTest(std::move(name)), middleWidth(middleWidth), middleHeight(middleHeight) {}

    void SetUp() override {
        AppWindowTest::SetUp();
        const std::filesystem::path real = std::filesystem::path(DATA_DIR);
        const std::string data = (folder / "data").string();
        std::filesystem::create_directories(data);
        for (const char* name : {"headModelMale.obj", "headModelFemale.obj", "maleCollisions.txt", "femaleCollisions.txt"})
            if (std::filesystem::exists(real / name)) std::filesystem::copy_file(real / name, data + "/" + name);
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

    // Pixels that differ between two grabs inside the middle of the window.
    int changedInMiddle(const ofImage& a, const ofImage& b) const {
        int n = 0;
        const int x0 = ofGetWidth() / 2 - middleWidth / 2, y0 = ofGetHeight() / 2 - middleHeight / 2;
        for (int y = y0; y < y0 + middleHeight; ++y)
            for (int x = x0; x < x0 + middleWidth; ++x)
                if (a.getColor(x, y) != b.getColor(x, y)) ++n;
        return n;
    }

    std::string previousCwd;
    int middleWidth, middleHeight;
};

}  // namespace appGui
