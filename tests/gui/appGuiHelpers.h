#pragma once
// Small helpers of the GUI tests that drive the real application in a real window.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ofMain.h"
#include "ofxGui.h"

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

}  // namespace appGui
