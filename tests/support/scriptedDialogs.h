#pragma once
// Dialog answers for tests: results as an accepting dialog returns them, and a scoped
// install of the toolkit's scripted provider.
#include <memory>
#include <string>

#include "ofFileUtils.h"
#include "ofSystemUtils.h"
#include "ofTestSeams.h"

namespace testsupport {

// A dialog result as an accepting dialog returns it for `path`.
inline ofFileDialogResult dialogResult(const std::string& path) {
    ofFileDialogResult r;
    r.filePath = path;
    r.fileName = ofFilePath::getFileName(path);
    r.bSuccess = true;
    return r;
}

// Installs a scripted dialog provider for its lifetime and puts the previous one back.
class scriptedDialogs {
public:
    scriptedDialogs() : provider(std::make_shared<ofScriptedDialogProvider>()), previous(ofSetDialogProvider(provider)) {}
    ~scriptedDialogs() { ofSetDialogProvider(previous); }
    scriptedDialogs(const scriptedDialogs&) = delete;
    scriptedDialogs& operator=(const scriptedDialogs&) = delete;

    std::shared_ptr<ofScriptedDialogProvider> provider;

private:
    std::shared_ptr<ofDialogProvider> previous;
};

}  // namespace testsupport
