#pragma once
// Small helpers of the GUI tests that drive the real application in a real window.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ofApp.h"
#include "ofMain.h"
#include "ofTestSeams.h"
#include "ofxGui.h"
#include "scriptedDialogs.h"

namespace appGui {

inline std::string artifact(const std::string& name) {
    std::filesystem::create_directories(TEST_OUTPUT_DIR);
    return std::string(TEST_OUTPUT_DIR) + "/" + name;
}

// A press and release at the centre of the control, then one frame.
inline void clickControl(const ofxBaseGui& control) {
    ofRectangle r = control.getShape();
    ofTest::click(int(r.x + r.width / 2), int(r.y + r.height / 2));
    ofTest::stepFrames(1);
}

inline void pressKey(int key) {
    ofTest::keyPressed(key);
    ofTest::keyReleased(key);
    ofTest::stepFrames(1);
}

inline ofImage grabWindow() {
    ofImage grab;
    grab.grabScreen(0, 0, ofGetWidth(), ofGetHeight());
    return grab;
}

// Waits, boundedly, for a worker's job to end.
inline void waitIdle(ofThread& worker, int seconds = 60) {
    for (int i = 0; i < seconds * 100 && worker.isThreadRunning(); ++i) usleep(10000);
}

// The real application started in the test window, with scripted dialogs and a scratch
// folder; the data folder is the scratch folder unless `dataRoot` names another.
class AppWindowTest : public ::testing::Test {
protected:
    explicit AppWindowTest(std::string name, std::string dataRoot = "") : name(std::move(name)), dataRoot(std::move(dataRoot)) {}
    void SetUp() override {
        ASSERT_TRUE(ofTest::openWindow(1680, 1050));
        folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        ofSetDataPathRoot(dataRoot.empty() ? folder.string() : dataRoot);
        scripted = std::make_unique<testsupport::scriptedDialogs>();
        dialogs = scripted->provider;
        app = std::make_unique<ofApp>();
        ofTest::startApp(app.get());
        ofTest::stepFrames(2);
    }
    void TearDown() override {
        ofTest::stopApp();
        app.reset();
        scripted.reset();
        std::filesystem::remove_all(folder);
    }
    // "New Project" into the scratch folder, which opens the main screen.
    void toMainScreen() {
        dialogs->push((folder / "head").string());
        clickControl(app->newProjectButton);
        ASSERT_EQ(app->imageState, ofApp::mainScreen);
        ofTest::stepFrames(2);
    }

    std::string name, dataRoot;
    std::filesystem::path folder;
    std::unique_ptr<testsupport::scriptedDialogs> scripted;
    std::shared_ptr<ofScriptedDialogProvider> dialogs;
    std::unique_ptr<ofApp> app;
};

}  // namespace appGui
