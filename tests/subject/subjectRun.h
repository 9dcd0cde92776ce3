#pragma once
// Running a synthetic subject through the application: the project written, loaded, every
// view analysed by the frame update, and the first "Model Mode" made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "appHarness.h"
#include "scratchFolder.h"
#include "subjectProject.h"

namespace subjectrun {

// The working directory holding data/, where the head model's own reader opens its file.
class inDataParent {
public:
    inDataParent() {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) previous = buffer;
        ok = chdir((std::string(DATA_DIR) + "/..").c_str()) == 0;
    }
    ~inDataParent() {
        if (!previous.empty()) (void)chdir(previous.c_str());
    }
    inDataParent(const inDataParent&) = delete;
    inDataParent& operator=(const inDataParent&) = delete;
    bool ok = false;

private:
    std::string previous;
};

// The subject the end-to-end tests run on: the female head with 2,000 strands of `style`,
// enough hair to fill the silhouettes while the tests stay quick, written into `folder`.
inline subjectOptions endToEndSubject(const std::string& folder, hairStyle style) {
    subjectOptions o;
    o.folder = folder;
    o.dataFolder = DATA_DIR;
    o.hair.style = style;
    o.hair.strands = 2000;
    o.hair.seed = 7;
    return o;
}

// Builds and writes the subject into `folder`, loads it as a project into `h`, waits for the
// analysis of all eight views and presses "Model Mode". The console of it all goes to
// `console`. Fails the calling test (fatally) where a step does not succeed.
inline void loadAndAnalyse(const subjectOptions& o, subject& s, apptest::AppHarness& h, std::string& console) {
    std::string error;
    ASSERT_TRUE(buildSubject(o, s, error)) << error;
    ASSERT_TRUE(writeSubjectProject(o, s, error)) << error;
    h.dialogs->push(o.folder + "/subject.txt");
    testsupport::consoleCapture out;
    h.app.loadProjectPressed();
    ASSERT_EQ(h.app.imageState, ofApp::mainScreen);
    // The frame update hands the views to the worker one at a time and collects them.
    const bool analysed = apptest::waitFor(
        [&] {
            h.app.update();
            for (int v = 0; v < 8; ++v)
                if (h.app.views[v]->getState() < hairView::hasResults) return false;
            return true;
        },
        600.0);
    ASSERT_TRUE(analysed);
    h.app.modelModePressed();
    console = out.text();
    ASSERT_EQ(h.app.imageState, ofApp::modelScreen);
}

// The end-to-end subject of `style` in a scratch folder of its own, loaded, analysed and in
// "Model Mode" with its model loaded, the working directory in data/'s parent while it lives.
// start() fails the calling test (fatally) where a step does not succeed.
struct analysedSubject {
    void start(hairStyle style) {
        options = endToEndSubject(dir.path(), style);
        ASSERT_TRUE(cwd.ok);
        loadAndAnalyse(options, s, h, console);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(h.app.model.modelLoaded) << console;
    }

    testsupport::scratchFolder dir;
    subjectOptions options;
    subject s;
    inDataParent cwd;
    apptest::AppHarness h;
    std::string console;
};

// A test over parameters naming a hair `style`: each runs on its own analysed subject (a
// step that fails in set-up fails the test before its body runs).
template <class Param> class analysedSubjectTest : public testing::TestWithParam<Param> {
protected:
    void SetUp() override { run.start(this->GetParam().style); }
    analysedSubject run;
};

}  // namespace subjectrun
