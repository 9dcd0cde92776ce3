// The face-video route end to end in the real window, with the real detector program: a
// committed front photo (the real portrait) becomes a face video, the detector writes the
// view's landmark file, and after the project is loaded again "Update Landmark" puts the 68
// points on the face in view 0's cell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "appGuiHelpers.h"
#include "consoleCapture.h"
#include "landmarkFileLayout.h"
#include "landmarkFiles.h"
#include "ofApp.h"
#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

using namespace appGui;

const std::string portrait = std::string(PHOTOS_DIR) + "/portrait.png";
const ofColor dotColour(228, 62, 34, 255);

std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The detector program is found relative to the working directory, as the worker starts
// it: the test runs in the run folder, beside OpenFace/FeatureExtraction.
class AppLandmarkDetector : public AppWindowTest {
protected:
    // A command line built as one shell string would run "touch pwned" here.
    AppLandmarkDetector() : AppWindowTest("app_landmark_detector x;touch pwned;\"q\"", DATA_DIR) {}
    void SetUp() override {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previousCwd = buffer;
        ASSERT_EQ(chdir(RUN_DIR), 0);
        AppWindowTest::SetUp();
    }
    void TearDown() override {
        AppWindowTest::TearDown();
        EXPECT_EQ(chdir(previousCwd.c_str()), 0);
    }
    void openPhoto(const std::string& path) {
        dialogs->push(path);
        clickControl(app->newImageButton);
        ofTest::stepFrames(2);
    }
    // GrabCut around the head, then "OK": the commit that hands the photo to the face-video worker.
    void segmentAndCommit() {
        clickControl(app->maskImageButton);
        ASSERT_EQ(app->imageState, ofApp::segmentationScreen);
        ofTest::stepFrames(2);
        clickControl(app->rectangleToolButton);
        ofTest::mousePressed(300 + 180, 100 + 20);
        for (int step = 1; step <= 10; ++step) ofTest::mouseDragged(300 + 180 + step * 36, 100 + 20 + step * 50);
        ofTest::mouseReleased(300 + 540, 100 + 520);
        ofTest::stepFrames(2);
        pressKey('j');
        ASSERT_TRUE(app->grabCutInitialised);
        clickControl(app->okButton);
        ASSERT_EQ(app->imageState, ofApp::mainScreen);
    }
    // Saves the project as <project>head, then loads it in a fresh run of the application,
    // which is when the landmark flags are set from the files found.
    void saveAndLoadInANewRun(const std::string& project) {
        dialogs->push(project + "head");
        clickControl(app->saveProjectButton);
        ofTest::stopApp();
        app = std::make_unique<ofApp>();
        ofTest::startApp(app.get());
        ofTest::stepFrames(2);
        dialogs->push(project + "head.txt");
        clickControl(app->loadProjectButton);
    }
    // Frames until `done` holds or the seconds run out.
    template <class F>
    bool stepUntil(F done, int seconds) {
        for (int i = 0; i < seconds * 50 && !done(); ++i) {
            ofTest::stepFrames(1);
            usleep(20000);
        }
        return done();
    }

    std::string previousCwd;
};

TEST_F(AppLandmarkDetector, aCommittedFrontPhotoGivesLandmarksOnTheFaceAfterTheProjectIsLoadedAgain) {
    toMainScreen();
    const std::string project = folder.string() + "/";
    ASSERT_EQ(app->projectFolder, project);
    openPhoto(portrait);
    ASSERT_EQ(app->views[0]->getState(), 1);
    app->kernelSub = 4;  // a quicker orientation analysis; it runs beside the face video
    app->gaborIterations = 1;
    segmentAndCommit();

    // The commit started the face video (every landmark flag is clear in a new project);
    // the detector runs after it, not waited for, and renames its file into place whole.
    const std::string landmarks = landmarkFile::path(project, 0);
    ASSERT_TRUE(stepUntil([&] { return app->vidFace->getState() == 3 && !app->vidFace->isThreadRunning(); }, 180));
    EXPECT_EQ(app->vidFace->getFrameCount(), 94);
    ASSERT_TRUE(stepUntil([&] { return std::filesystem::exists(landmarks); }, 180)) << landmarks;
    ASSERT_TRUE(stepUntil([&] { return app->views[0]->getState() == 4; }, 300));

    // The flag of view 0 is clear in this run: "Update Landmark" reads nothing yet.
    ASSERT_EQ(app->currentView, 0);
    clickControl(app->updateLandmarkButton);
    EXPECT_FALSE(app->views[0]->getHasLandmarks());

    // The file: a header and one line per video frame, the face found on most of them.
    const std::vector<std::string> lines = fileLines(landmarks);
    ASSERT_EQ(lines.size(), 95u);
    EXPECT_EQ(testsupport::landmarkFields(lines[0])[landmarkFile::successField], "success");
    int found = 0;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> f = testsupport::landmarkFields(lines[k]);
        ASSERT_EQ(int(f.size()), landmarkFile::fieldCountWritten) << "line " << k;
        EXPECT_EQ(f[landmarkFile::frameField], std::to_string(k));
        found += f[landmarkFile::successField] == "1";
    }
    EXPECT_GE(found, 85) << "frames with the face, of 94";
    // One video and one detector run, whatever the folder's name holds.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(project + "det_face")) {
        EXPECT_EQ(e.path().filename(), "out_of_00");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(std::filesystem::exists(project + "vidFace0.mp4"));
    EXPECT_FALSE(std::filesystem::exists(project + "vidFace1.mp4"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "pwned"));

    // Saved, then loaded in a later run of the application: the load finds the file and
    // sets view 0's flag.
    saveAndLoadInANewRun(project);
    ASSERT_EQ(app->imageState, ofApp::mainScreen);
    ASSERT_TRUE(app->landmarkReady[0]);
    EXPECT_FALSE(app->landmarkReady[1]);
    ASSERT_TRUE(app->views[0]->getHasLandmarks());
    ofTest::stepFrames(2);
    {
        testsupport::consoleCapture console;
        clickControl(app->updateLandmarkButton);
        EXPECT_TRUE(console.contains("Open file Successful"));
    }
    ASSERT_TRUE(app->views[0]->getHasLandmarks());

    // The 68 points lie on the face of the 720 x 720 photo: eyes above the nose tip above
    // the mouth, every point inside the face's box (from the hair's top to the chin).
    hairView& view = *app->views[0];
    ASSERT_EQ(view.getImageWidth(), 720);
    const std::vector<ofVec2f>& cell = view.getLandmarks();
    ASSERT_EQ(cell.size(), 68u);
    const float fx = 720.0f / view.getCellWidth(), fy = 720.0f / view.getCellHeight();
    const ofRectangle faceBox(240, 60, 160, 215);  // the portrait's face, at 720 pixels
    float eyes = 0, mouth = 0;
    for (int i = 0; i < 68; ++i) {
        const float x = cell[i].x * fx, y = cell[i].y * fy;
        EXPECT_TRUE(faceBox.inside(x, y)) << "point " << i << " at " << x << ", " << y;
        if (i >= 36 && i < 48) eyes += y / 12;
        if (i >= 48) mouth += y / 20;
    }
    const float nose = cell[30].y * fy;
    EXPECT_LT(eyes, nose);
    EXPECT_LT(nose, mouth);
    EXPECT_LT(cell[36].x, cell[45].x);

    // The cell shows them: a red-orange ring around a black centre at each point.
    ofTest::stepFrames(2);
    ASSERT_TRUE(ofTest::grabToPng(artifact("app_landmarks_main.png")));
    ofImage grab = grabWindow();
    const int cx = view.getCellX(), cy = view.getCellY();
    int shown = 0;
    for (int i = 0; i < 68; ++i) {
        const int x = cx + int(cell[i].x), y = cy + int(cell[i].y);
        bool ring = false;
        for (int dy = -2; dy <= 2 && !ring; ++dy)
            for (int dx = -2; dx <= 2 && !ring; ++dx) ring = grab.getColor(x + dx, y + dy) == dotColour;
        shown += ring;
    }
    EXPECT_GE(shown, 60) << "of the 68 points drawn in the cell";
    // The cell with its caption and state boxes, cut from the window.
    const int w = view.getCellWidth() + 10, h = view.getCellHeight() + 20;
    ofImage cellShot;
    cellShot.allocate(w, h, OF_IMAGE_COLOR);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cellShot.setColor(x, y, grab.getColor(cx - 5 + x, cy - 20 + y));
    ASSERT_TRUE(cellShot.save(artifact("app_landmarks_cell_view0.png")));
}

}  // namespace

namespace {

using namespace appGui;

TEST_F(AppLandmarkDetector, aDetectorThatCannotWriteItsFileLeavesTheApplicationRunning) {
    toMainScreen();
    const std::string project = folder.string() + "/";
    // "det_face" is a plain file here, so the detector cannot make its folder and fails.
    testsupport::writeTextFile(project + "det_face", "not a folder\n");
    // The detector shares the application's standard error; it goes to a file for this test.
    const std::string errors =
        (std::filesystem::temp_directory_path() / ("detector_errors_" + std::to_string(getpid()))).string();
    struct errorsToFile {
        int saved;
        explicit errorsToFile(const std::string& path) : saved(dup(2)) {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            close(fd);
        }
        ~errorsToFile() {
            dup2(saved, 2);
            close(saved);
        }
    };
    {
        errorsToFile redirect(errors);
        openPhoto(portrait);
        app->kernelSub = 4;
        app->gaborIterations = 1;
        segmentAndCommit();
        ASSERT_TRUE(stepUntil([&] { return app->vidFace->getState() == 3 && !app->vidFace->isThreadRunning(); }, 180));
        ASSERT_TRUE(std::filesystem::exists(project + "vidFace0.mp4"));
        // The detector is not waited for: frames go on while it runs, and after it has failed.
        const bool failed = stepUntil(
            [&] {
                std::ifstream in(errors);
                std::stringstream text;
                text << in.rdbuf();
                return text.str().find("cannot create the folder") != std::string::npos;
            },
            180);
        EXPECT_TRUE(failed) << "the detector's message";
        ofTest::stepFrames(5);
    }
    std::filesystem::remove(errors);
    EXPECT_TRUE(std::filesystem::is_regular_file(project + "det_face"));
    EXPECT_EQ(fileLines(project + "det_face"), std::vector<std::string>{"not a folder"});
    ASSERT_TRUE(stepUntil([&] { return app->views[0]->getState() == 4; }, 300));
    // Saved and loaded again: no landmark file, so the flag stays clear and the view has none.
    saveAndLoadInANewRun(project);
    ASSERT_EQ(app->imageState, ofApp::mainScreen);
    EXPECT_FALSE(app->landmarkReady[0]);
    clickControl(app->updateLandmarkButton);
    EXPECT_FALSE(app->views[0]->getHasLandmarks());
    EXPECT_EQ(app->views[0]->getState(), 4);
}

}  // namespace
