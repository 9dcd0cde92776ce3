#pragma once
// A test fixture for the head model: a scratch working folder holding data/ with stand-in
// heads and colliders of both sexes, the toolkit's data folder pointing at it, and a
// hairModel after its set-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "consoleCapture.h"
#include "imageHelpers.h"
#include "scratchFolder.h"
#include "fixtureHead.h"
#include "hairModel.h"

// A working folder holding data/ with the stand-in heads and colliders; the toolkit's data
// folder and the working directory point at it while the fixture lives.
class headModelFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previousCwd = buffer;
        previousRoot = ofGetDataPathRoot();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ofSetDataPathRoot(dir.path() + "/data/");
        female.rx = 8;  // a narrower head than the male one, to tell them apart
        testsupport::writeTextFile(dir.file("data/headModelMale.obj"), fixturehead::objText(male));
        testsupport::writeTextFile(dir.file("data/headModelFemale.obj"), fixturehead::objText(female));
        testsupport::writeTextFile(dir.file("data/maleCollisions.txt"), fixturehead::colliderText());
        testsupport::writeTextFile(dir.file("data/femaleCollisions.txt"), "pos\n7\n0 1 0\nlist\n0 0\nend\n");
        testsupport::consoleCapture quiet;
        model.setupGui(1430, 100);
    }
    void TearDown() override {
        ofSetDataPathRoot(previousRoot);
        EXPECT_EQ(chdir(previousCwd.c_str()), 0);
    }
    std::string load() {
        testsupport::consoleCapture out;
        model.loadHeadModel();
        return out.text();
    }
    void setPosition(const ofVec3f& p) {
        testsupport::consoleCapture quiet;
        model.modelPosition = p;
    }

    testsupport::scratchFolder dir;
    std::string previousCwd, previousRoot;
    fixturehead::shape male, female;
    hairModel model;
};

