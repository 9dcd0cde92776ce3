// The landmark menu and the three landmark flags: for each flag setting and each press of
// "Find Landmark" or "Update Landmark" (or a segmentation commit), whether the next frame
// update starts the face-video worker, and whether the view reads its landmark file.
// The views hold no photo, so a started worker ends at once without a video.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ofApp.h"
#include "appHarness.h"

namespace {

enum class press { find, update, commit, findThenUpdate };

struct menuCase {
    const char* name;
    int view;
    std::array<bool, 3> flags;  // as a project load left them
    press action;
    bool workerStarts;
    bool landmarksRead;
    std::array<bool, 3> flagsAfter;
};

// The landmark file of view v holds the detector y coordinate 300 (v + 1) in every point,
// which a view without a photo keeps as 200 (v + 1).
float fileMark(int v) { return 200.0f * float(v + 1); }

void writeLandmarkFiles(const std::string& folder) {
    for (int v : {0, 1, 7})
        testsupport::writeLandmarkFile(folder + "det_face/out_of_0" + std::to_string(v),
                                   {testsupport::landmarkLine(960, 300.0f * float(v + 1))});
}

}  // namespace

TEST(landmarkMenu, FlagsAndPressesDecideTheFaceVideoAndTheLandmarkRead) {
    const std::array<bool, 3> none{{false, false, false}}, all{{true, true, true}};
    const std::vector<menuCase> table = {
        // New project: every flag clear.
        {"new project, commit of view 0", 0, none, press::commit, true, false, none},
        {"new project, update on view 0", 0, none, press::update, false, false, none},
        {"new project, find on view 7", 7, none, press::find, true, false, none},
        // Project loaded with the file of view 0 only.
        {"flag 0, update on view 0", 0, {{true, false, false}}, press::update, false, true, {{true, false, false}}},
        {"flag 0, update on view 1", 1, {{true, false, false}}, press::update, false, false, {{true, false, false}}},
        {"flag 0, find on view 0", 0, {{true, false, false}}, press::find, true, false, none},
        {"flag 0, find then update on view 0", 0, {{true, false, false}}, press::findThenUpdate, true, false, none},
        {"flag 0, commit of view 4", 4, {{true, false, false}}, press::commit, true, false, {{true, false, false}}},
        // Project loaded with all three files.
        {"all flags, commit of view 0", 0, all, press::commit, false, false, all},
        {"all flags, commit of view 5", 5, all, press::commit, false, false, all},
        {"all flags, update on view 1", 1, all, press::update, false, true, all},
        {"all flags, update on view 7", 7, all, press::update, false, true, all},
        {"all flags, find on view 7", 7, all, press::find, true, false, {{true, true, false}}},
        {"all flags, find on view 1", 1, all, press::find, true, false, {{true, false, true}}},
        {"all flags, find then update on view 1", 1, all, press::findThenUpdate, true, false, {{true, false, true}}},
        {"flags 0 and 2, commit of view 6", 6, {{true, false, true}}, press::commit, true, false, {{true, false, true}}},
    };
    for (const menuCase& c : table) {
        SCOPED_TRACE(c.name);
        apptest::consoleCapture out;
        testsupport::scratchFolder dir;
        apptest::AppHarness harness;
        ofApp& app = harness.app;
        app.projectFolder = dir.path() + "/";
        writeLandmarkFiles(app.projectFolder);
        app.imageState = ofApp::mainScreen;
        app.landmarkReady = c.flags;
        app.currentView = std::uint8_t(c.view);

        switch (c.action) {
            case press::find: app.findLandmarkPressed(); break;
            case press::update: app.updateLandmarkPressed(); break;
            case press::commit:
                app.imageState = ofApp::segmentationScreen;
                // A GrabCut result to commit: "OK" without one commits nothing.
                app.segmentedImage = testsupport::solidImage(4, 4, ofColor(90, 60, 30));
                app.binMaskImage = testsupport::solidImage(4, 4, ofColor(255, 255, 255));
                app.okPressed();
                break;
            case press::findThenUpdate:
                app.findLandmarkPressed();
                app.updateLandmarkPressed();
                break;
        }
        EXPECT_EQ(app.landmarkReady, c.flagsAfter);
        if (c.action != press::update) {
            EXPECT_EQ(int(app.vidFace->getState()), 2) << "a face photo is stored";
            EXPECT_EQ(app.vidFace->getViewIndex(), c.view);
            EXPECT_EQ(app.vidFace->getFolder(), app.projectFolder);
        }

        app.update();
        ASSERT_TRUE(testsupport::waitFor([&] { return !app.vidFace->isThreadRunning(); }));
        // A worker that ran its job ends in state 3; one that never started keeps its state.
        EXPECT_EQ(app.vidFace->getState() == 3, c.workerStarts) << "state " << int(app.vidFace->getState());
        EXPECT_EQ(out.contains("no face image: no video"), c.workerStarts);

        const hairView& view = *app.views[c.view];
        EXPECT_EQ(view.getHasLandmarks(), c.landmarksRead);
        EXPECT_EQ(testsupport::countOf(out.text(), "Open file Successful"), c.landmarksRead ? 1 : 0);
        if (c.landmarksRead) {
            ASSERT_EQ(view.getLandmarks().size(), 68u);
            EXPECT_FLOAT_EQ(view.getLandmarks()[0].y, fileMark(c.view)) << "the file of its own view";
            EXPECT_FLOAT_EQ(view.getLandmarks()[67].y, fileMark(c.view));
        }
        harness.exit();
    }
}

// "Find Landmark" while the face-video worker runs hands nothing over and keeps the flag.
TEST(landmarkMenu, FindWhileTheWorkerRunsIsIgnored) {
    apptest::consoleCapture out;
    testsupport::scratchFolder dir;
    apptest::AppHarness harness;
    ofApp& app = harness.app;
    app.projectFolder = dir.path() + "/";
    app.landmarkReady = {true, true, true};
    app.currentView = 0;
    app.vidFace->setFaceImage(ofImage());
    app.vidFace->setFolder("elsewhere/");
    app.vidFace->setViewIndex(5);
    // Holding the worker's mutex keeps its thread in the lock probe.
    ASSERT_TRUE(app.vidFace->lock());
    app.vidFace->startWorker();
    ASSERT_TRUE(app.vidFace->isThreadRunning());
    app.findLandmarkPressed();
    EXPECT_EQ(app.landmarkReady, (std::array<bool, 3>{{true, true, true}}));
    EXPECT_EQ(app.vidFace->getViewIndex(), 5);
    EXPECT_EQ(app.vidFace->getFolder(), "elsewhere/");
    app.vidFace->unlock();
    ASSERT_TRUE(testsupport::waitFor([&] { return !app.vidFace->isThreadRunning(); }));
    harness.exit();
}
