#pragma once
// The application object for the application tests: set up without a window, answering
// dialogs from a script. The shared helpers come with it.
#include <functional>
#include <memory>
#include <string>

#include "consoleCapture.h"
#include "imageHelpers.h"
#include "landmarkFiles.h"
#include "ofApp.h"
#include "ofMain.h"
#include "scratchFolder.h"
#include "scriptedDialogs.h"
#include "waitFor.h"

namespace apptest {

using namespace testsupport;

// An application object after setup(), without a window, answering dialogs from a script;
// exit() runs once, at the latest when the harness goes.
class AppHarness {
public:
    explicit AppHarness(const std::string& dataRoot = DATA_DIR)
        : dialogs(scripted.provider), object(std::make_unique<ofApp>()), app(*object) {
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dataRoot);
        app.setup();
    }
    ~AppHarness() {
        exit();
        ofSetDataPathRoot(previousRoot);
    }
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    void exit() {
        if (exited) return;
        exited = true;
        app.exit();
    }

private:
    scriptedDialogs scripted;

public:
    std::shared_ptr<ofScriptedDialogProvider> dialogs;

private:
    std::unique_ptr<ofApp> object;
    std::string previousRoot;
    bool exited = false;

public:
    ofApp& app;
};

// Stores an image in every slot of every view, the slots in save order: slot s (1..7) of view
// i is patternImage(w, h, seed + 10 i + s), but the last one (Confidence) comes from `last`
// when it is given.
inline void fillEveryView(ofApp& app, int seed, int w, int h,
                          const std::function<ofImage(int view)>& last = nullptr) {
    for (int i = 0; i < 8; ++i) {
        hairView& v = *app.views[i];
        v.setOriginal(patternImage(w, h, seed + 10 * i + 1));
        v.setBinMask(patternImage(w, h, seed + 10 * i + 2));
        v.setSegmented(patternImage(w, h, seed + 10 * i + 3));
        v.setEdited(patternImage(w, h, seed + 10 * i + 4));
        v.setArgmax(patternImage(w, h, seed + 10 * i + 5));
        v.setOrientation(patternImage(w, h, seed + 10 * i + 6));
        v.setConfidence(last ? last(i) : patternImage(w, h, seed + 10 * i + 7));
    }
}

}  // namespace apptest
