#pragma once
// The application object for the application tests: set up without a window, answering
// dialogs from a script. The shared helpers come with it.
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

}  // namespace apptest
