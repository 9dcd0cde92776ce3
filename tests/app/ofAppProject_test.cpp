// Project files (New, Save, Load), photo input and the pixel inspector of the application,
// driven without a window through scripted dialogs in scratch folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "appHarness.h"
#include "faultChild.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

// Opaque black and white. White is what the inspector reports before any analysis and for a
// look-up outside an analysis image. Black is the full image of a view whose OrientConf was never
// built.
const ofColor black(0, 0, 0, 255);
const ofColor white(255, 255, 255, 255);

// Collects the bare names, not paths, of the entries directly inside `folder`, without recursing.
// Because the error_code overload is used, a missing folder gives an empty set instead of
// throwing, so "nothing was written" can be checked even where no folder was ever made.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// On failure, the error_code overload of file_size returns the all-ones value rather than
// throwing. A missing marker therefore fails the checks against 0 instead of passing them.
std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ec;
    return fs::file_size(path, ec);
}

// The result of load is not checked. An image that fails to load only shows up later, when its
// pixels are compared.
ofImage loadedImage(const std::string& path) {
    ofImage image;
    image.load(path);
    return image;
}

// A failed ASSERT inside a void helper returns only from the helper. The failure is still
// recorded, but the calling test carries on.
void savePng(const ofImage& image, const std::string& path) { ASSERT_TRUE(image.save(path)) << path; }

// Members are built in declaration order: the scratch folder, then the harness, then the reference
// to the harness's app. The harness is torn down before the scratch folder is removed.
class ProjectTest : public ::testing::Test {
protected:
    // Answers the next dialog with `path` and runs `action`; returns what it printed.
    template <class F> std::string withDialog(const std::string& path, F action) {
        // The answer is queued before the action runs, because the action opens the dialog and
        // takes the next queued answer. The capture starts after the push, so it holds only what
        // the action printed.
        h.dialogs->push(path);
        consoleCapture capture;
        action();
        return capture.text();
    }
    // Each of these three queues one dialog answer and presses one button; the buttons are New,
    // Save and Load.
    std::string newProject(const std::string& path) { return withDialog(path, [&] { app.newProjectPressed(); }); }
    std::string saveProject(const std::string& path) { return withDialog(path, [&] { app.saveProjectPressed(); }); }
    std::string loadProject(const std::string& path) { return withDialog(path, [&] { app.loadProjectPressed(); }); }

    scratchFolder dir;
    AppHarness h;
    ofApp& app = h.app;
};

// --- marker names and New Project --------------------------------------------------------

struct MarkerCase {
    // Any suffix is passed to the save dialog exactly as written.
    const char* chosen;  // file name chosen in the save dialog
    const char* marker;  // file that must appear
};

// The marker rule, read from these pairs: a name that already ends in lowercase ".txt" is kept as
// it is. Any other name gets ".txt" appended, so "proj.TXT" becomes "proj.TXT.txt" and "my
// project.v2" becomes "my project.v2.txt". Loading, by contrast, accepts any case.
const std::vector<MarkerCase> markerCases = {
    {"a", "a.txt"},
    {"ab", "ab.txt"},
    {"proj.txt", "proj.txt"},
    {"proj.TXT", "proj.TXT.txt"},
    {"proj.Txt", "proj.Txt.txt"},
    {"head", "head.txt"},
    {"my project.v2", "my project.v2.txt"},
};

// Each case uses a fresh folder and first puts a non-empty file at the marker's name. The size
// check of 0 then shows that New Project empties an existing marker instead of leaving it alone.
TEST_F(ProjectTest, NewProjectCreatesAnEmptyMarkerAndOpensTheMainScreen) {
    for (const MarkerCase& c : markerCases) {
        SCOPED_TRACE(c.chosen);
        app.imageState = ofApp::startScreen;
        scratchFolder folder;
        writeTextFile(folder.file(c.marker), "left over");  // an existing marker is truncated
        std::string out = newProject(folder.file(c.chosen));
        EXPECT_EQ(out, "Save Project Successful\n");
        // Comparing the whole set shows that only the marker is created: no file under the bare
        // chosen name, and no image folders.
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{c.marker});
        EXPECT_EQ(sizeOf(folder.file(c.marker)), 0u);
        // The project folder is the chosen file's folder, with a trailing slash.
        EXPECT_EQ(app.projectFolder, folder.path() + "/");
        EXPECT_EQ(app.imageState, ofApp::mainScreen);
        // back() is the request made by this case's press, because the fixture's dialog log keeps
        // growing across cases.
        ASSERT_FALSE(h.dialogs->requests.empty());
        EXPECT_TRUE(h.dialogs->requests.back().save);
        EXPECT_EQ(h.dialogs->requests.back().title, "Save Project");
        EXPECT_EQ(h.dialogs->requests.back().message, "message Name Test");
    }
}

// A cancelled dialog prints nothing, stays on the start screen, leaves the project folder empty
// and creates nothing on disk.
TEST_F(ProjectTest, CancellingNewProjectStaysOnTheStartScreen) {
    h.dialogs->pushCancel();
    consoleCapture capture;
    app.newProjectPressed();
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(app.imageState, ofApp::startScreen);
    EXPECT_EQ(app.projectFolder, "");
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// The console shows both the failure to open the marker and the success line, and the screen still
// moves on. The project folder is set to the unusable folder all the same.
TEST_F(ProjectTest, NewProjectInAnUnwritableFolderStillOpensTheMainScreen) {
    // A folder below a regular file cannot hold a file, even for root.
    writeTextFile(dir.file("plain"), "x");
    std::string out = newProject(dir.file("plain/proj"));
    EXPECT_EQ(out, "Unable to open file\nSave Project Successful\n");
    EXPECT_EQ(app.projectFolder, dir.file("plain/"));
    EXPECT_EQ(app.imageState, ofApp::mainScreen);
}

// Save As writes the marker and images to the new place, but the project folder stays the one that
// New Project set.
TEST_F(ProjectTest, SaveProjectUsesTheMarkerRuleAndKeepsTheProjectFolder) {
    newProject(dir.file("head"));
    const std::string folder = app.projectFolder;
    for (const MarkerCase& c : markerCases) {
        SCOPED_TRACE(c.chosen);
        scratchFolder other;
        std::string out = saveProject(other.file(c.chosen));
        EXPECT_EQ(out, "Save Project Successful\n");
        EXPECT_EQ(namesIn(other.path()), std::set<std::string>{c.marker});
        EXPECT_EQ(sizeOf(other.file(c.marker)), 0u);
        EXPECT_EQ(app.projectFolder, folder);
        EXPECT_EQ(app.imageState, ofApp::mainScreen);
    }
}

// A view holds an Original here, so the empty folder shows that a cancelled save writes no image
// either.
TEST_F(ProjectTest, CancellingSaveProjectWritesNothing) {
    app.views[0]->setOriginal(patternImage(6, 8));
    h.dialogs->pushCancel();
    consoleCapture capture;
    app.saveProjectPressed();
    EXPECT_EQ(capture.text(), "");
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// With every view empty, no image folder is created; only the marker exists.
TEST_F(ProjectTest, SaveWithNothingOpenedWritesOnlyTheMarker) {
    std::string out = saveProject(dir.file("empty"));
    EXPECT_EQ(out, "Save Project Successful\n");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"empty.txt"});
}

// The single line names view 0's Original file and there is no success line. The screen stays
// where it was, because only a successful save leads on.
TEST_F(ProjectTest, SaveIntoAnUnwritableFolderIsReportedAndEndsNormally) {
    app.views[0]->setOriginal(patternImage(6, 8));
    writeTextFile(dir.file("plain"), "x");
    std::string out = saveProject(dir.file("plain/proj"));
    EXPECT_EQ(out, "Save Project failed: could not write " + dir.file("plain/Original/00_Front.png") + "\n");
    EXPECT_EQ(app.imageState, ofApp::startScreen);
}

// --- save and reload -----------------------------------------------------------------------

TEST_F(ProjectTest, ASaveOfViewsZeroAndTwoReloadsIntoViewsZeroAndOne) {
    // The two images use different seeds, so a mix-up between the front and side files would show
    // in the pixel checks.
    const ofImage front = patternImage(6, 8, 1);
    const ofImage side = patternImage(6, 8, 77);
    app.views[0]->setOriginal(front);
    app.views[2]->setOriginal(side);
    saveProject(dir.file("saved"));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"saved.txt", "Original"}));
    // Files are named by view number and view name, so view 2 is saved as "02_Side Left.png".
    EXPECT_EQ(namesIn(dir.file("Original")), (std::set<std::string>{"00_Front.png", "02_Side Left.png"}));
    EXPECT_TRUE(samePixels(loadedImage(dir.file("Original/00_Front.png")), front));
    EXPECT_TRUE(samePixels(loadedImage(dir.file("Original/02_Side Left.png")), side));

    // A second harness stands for a fresh run of the application, with nothing carried over from
    // the first.
    AppHarness second;
    const ofImage kept = patternImage(9, 3, 5);
    second.app.views[2]->setOriginal(kept);
    second.dialogs->push(dir.file("saved.txt"));
    second.app.loadProjectPressed();
    EXPECT_EQ(second.app.imageState, ofApp::mainScreen);
    EXPECT_EQ(second.app.projectFolder, dir.path() + "/");
    EXPECT_TRUE(samePixels(second.app.views[0]->getOriginal(), front));
    // Files are loaded in sorted order into views 0, 1 and so on. The file numbered 02 therefore
    // lands in view 1, and view 2 keeps the image it had, because no file was left for it.
    EXPECT_TRUE(samePixels(second.app.views[1]->getOriginal(), side));
    EXPECT_TRUE(samePixels(second.app.views[2]->getOriginal(), kept));
    EXPECT_EQ(second.app.views[0]->getState(), 1);
    EXPECT_EQ(second.app.views[1]->getState(), 1);
    EXPECT_EQ(second.app.views[3]->getState(), 0);
    // The recorded size is the saved image's own 6 x 8. A project load keeps stored sizes, unlike
    // a photo load, which scales to a height of 720.
    EXPECT_EQ(second.app.lastImageWidth, 6);
    EXPECT_EQ(second.app.lastImageHeight, 8);
    // State 5 is the worker's armed state. A load arms an idle worker, as the arming table further
    // down shows.
    EXPECT_EQ(second.app.filter->getState(), 5);
    ASSERT_EQ(second.dialogs->requests.size(), 1u);
    EXPECT_FALSE(second.dialogs->requests[0].save);
    EXPECT_EQ(second.dialogs->requests[0].title, "Select a jpg or png");
}

// Only view 7 is filled, in all seven slots. Each folder gets one file named after view 7, and no
// OrientConf folder is written, because that image is rebuilt on load.
TEST_F(ProjectTest, EverySlotRoundTripsAndTheOrientConfIsRebuilt) {
    hairView& v = *app.views[7];
    v.setOriginal(patternImage(5, 4, 1));
    v.setBinMask(solidImage(5, 4, white));
    v.setSegmented(patternImage(5, 4, 2));
    v.setEdited(patternImage(5, 4, 3));
    v.setArgmax(solidImage(5, 4, ofColor(16)));
    v.setOrientation(solidImage(5, 4, ofColor(200, 100, 40)));
    v.setConfidence(solidImage(5, 4, ofColor(128), OF_IMAGE_GRAYSCALE));
    saveProject(dir.file("full.txt"));
    const char* folders[] = {"Original", "BinMask", "Segmented", "Edited", "Argmax", "Orientation", "Confidence"};
    for (const char* f : folders) EXPECT_EQ(namesIn(dir.file(f)), std::set<std::string>{"07_Front Right.png"}) << f;
    EXPECT_FALSE(pathExists(dir.file("OrientConf")));

    AppHarness second;
    second.dialogs->push(dir.file("full.txt"));
    second.app.loadProjectPressed();
    // The files come in view order: the only file of each folder goes to view 0.
    hairView& r = *second.app.views[0];
    // State 3 follows from loading the Confidence slot, the last of the seven.
    EXPECT_EQ(r.getState(), 3);
    EXPECT_TRUE(samePixels(r.getOriginal(), v.getOriginal()));
    EXPECT_TRUE(samePixels(r.getBinMask(), v.getBinMask()));
    EXPECT_TRUE(samePixels(r.getSegmented(), v.getSegmented()));
    EXPECT_TRUE(samePixels(r.getEdited(), v.getEdited()));
    EXPECT_TRUE(samePixels(r.getOrientation(), v.getOrientation()));
    // Argmax levels map to degrees as 84.375 − 5.625 × level, so level 16 gives 84.375 − 90 =
    // −5.625.
    EXPECT_EQ(r.getOrientationAt(2, 2), -5.625f);
    EXPECT_EQ(r.getConfidenceAt(2, 2), 128.0f);
    ofImage product = r.getFullImage(8);
    ASSERT_EQ(product.getWidth(), 5);
    // The rebuilt image is the Orientation colour (200, 100, 40) with each channel halved to (100,
    // 50, 20), in line with the confidence of 128.
    EXPECT_TRUE(allPixels(product, ofColor(100, 50, 20))) << product.getColor(0, 0);
    EXPECT_EQ(second.app.views[7]->getState(), 0);
}

// Saving again to the same marker replaces the Original and rewrites the unchanged Edited image
// with the same pixels.
TEST_F(ProjectTest, SavingTwiceOverwritesWhatIsWrittenAgain) {
    app.views[0]->setOriginal(solidImage(4, 4, ofColor(10)));
    app.views[0]->setEdited(solidImage(4, 4, ofColor(20)));
    saveProject(dir.file("p"));
    app.views[0]->setOriginal(solidImage(4, 4, ofColor(30)));
    saveProject(dir.file("p"));
    EXPECT_TRUE(allPixels(loadedImage(dir.file("Original/00_Front.png")), ofColor(30)));
    EXPECT_TRUE(allPixels(loadedImage(dir.file("Edited/00_Front.png")), ofColor(20)));

    // A later run without an Edited image leaves the file on disk as it was.
    AppHarness second;
    // This harness has no Edited image. Its save writes only the filled slots and deletes nothing,
    // so the earlier Edited file survives with grey 20.
    second.app.views[0]->setOriginal(solidImage(4, 4, ofColor(40)));
    second.dialogs->push(dir.file("p.txt"));
    second.app.saveProjectPressed();
    EXPECT_TRUE(allPixels(loadedImage(dir.file("Original/00_Front.png")), ofColor(40)));
    EXPECT_TRUE(allPixels(loadedImage(dir.file("Edited/00_Front.png")), ofColor(20)));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"p.txt", "Original", "Edited"}));
}

// Heights 2 + j and greys j × 20 identify each file. Sorted by name, img_0 to img_7 fill views 0
// to 7; img_8 and img_9 are never read.
TEST_F(ProjectTest, TenFilesLoadTheFirstEightInSortedOrder) {
    // Written in reverse so that the listing order of the file system does not help.
    for (int j = 9; j >= 0; --j)
        savePng(solidImage(3, 2 + j, ofColor(j * 20)), dir.file("Original/img_" + std::to_string(j) + ".png"));
    writeTextFile(dir.file("ten.txt"), "");
    loadProject(dir.file("ten.txt"));
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(allPixels(app.views[k]->getOriginal(), ofColor(k * 20))) << k;
        EXPECT_EQ(app.views[k]->getState(), 1) << k;
    }
    // 3 x 2 is img_0's size, not that of img_7 (3 x 9), the last one loaded, and it is not scaled
    // to a height of 720.
    EXPECT_EQ(app.lastImageWidth, 3);
    EXPECT_EQ(app.lastImageHeight, 2);
}

// The inputs are three Originals, two Edited images, one Argmax, one Orientation and no
// Confidence. Views with an Edited image reach state 2, a view with only an Original reaches state
// 1, and view 3 stays 0.
TEST_F(ProjectTest, WithoutAConfidenceFolderEditedViewsStayQueued) {
    for (int k = 0; k < 3; ++k) savePng(patternImage(4, 4, k), dir.file("Original/0" + std::to_string(k) + "_v.png"));
    for (int k = 0; k < 2; ++k) savePng(patternImage(4, 4, k + 9), dir.file("Edited/0" + std::to_string(k) + "_v.png"));
    savePng(solidImage(4, 4, ofColor(3)), dir.file("Argmax/00_v.png"));
    savePng(solidImage(4, 4, ofColor(90)), dir.file("Orientation/00_v.png"));
    writeTextFile(dir.file("q.txt"), "");
    loadProject(dir.file("q.txt"));
    EXPECT_EQ(app.views[0]->getState(), 2);
    EXPECT_EQ(app.views[1]->getState(), 2);
    EXPECT_EQ(app.views[2]->getState(), 1);
    EXPECT_EQ(app.views[3]->getState(), 0);
    // View 0 holds Argmax and Orientation but no Confidence, so its OrientConf slot stays black.
    EXPECT_TRUE(allPixels(app.views[0]->getFullImage(8), black));  // no OrientConf built
    EXPECT_EQ(app.filter->getState(), 5);
}

TEST_F(ProjectTest, LoadAcceptsAnyCaseOfTheTxtExtension) {
    // The width grows by one in each case (4, 5, 6), so each check proves that this case's folder
    // was the one read.
    int width = 3;
    for (const char* name : {"proj.TXT", "proj.Txt", "proj.txt"}) {
        SCOPED_TRACE(name);
        app.imageState = ofApp::startScreen;
        scratchFolder folder;
        savePng(patternImage(++width, 3), folder.file("Original/00_Front.png"));
        writeTextFile(folder.file(name), "");
        loadProject(folder.file(name));
        EXPECT_EQ(app.projectFolder, folder.path() + "/");
        EXPECT_EQ(app.lastImageWidth, width);
        EXPECT_EQ(app.views[0]->getImageWidth(), width);
        EXPECT_EQ(app.imageState, ofApp::mainScreen);
    }
}

// The four choices are a photo, a non-.txt file, a name with no dot, and a .txt that does not
// exist. An Original sits in the folder, so an untouched view 0 proves that nothing was read. The
// screen still moves on.
TEST_F(ProjectTest, ARejectedFileStillShowsTheMainScreen) {
    savePng(patternImage(4, 3), dir.file("Original/00_Front.png"));
    savePng(patternImage(4, 3), dir.file("photo.png"));
    writeTextFile(dir.file("notes.md"), "");
    writeTextFile(dir.file("txt"), "");
    for (const std::string& chosen : {dir.file("photo.png"), dir.file("notes.md"), dir.file("txt"), dir.file("missing.txt")}) {
        SCOPED_TRACE(chosen);
        app.imageState = ofApp::startScreen;
        std::string out = loadProject(chosen);
        EXPECT_EQ(out, "");
        EXPECT_EQ(app.imageState, ofApp::mainScreen);
        EXPECT_EQ(app.projectFolder, "");
        EXPECT_EQ(app.views[0]->getState(), 0);
        EXPECT_EQ(app.filter->getState(), 0);
    }
}

// Unlike a rejected file, a cancelled load stays on the start screen and does not arm the worker.
TEST_F(ProjectTest, CancellingLoadProjectStaysOnTheStartScreen) {
    h.dialogs->pushCancel();
    app.loadProjectPressed();
    EXPECT_EQ(app.imageState, ofApp::startScreen);
    EXPECT_EQ(app.filter->getState(), 0);
}

// Landmark files live under det_face. Only the files for views 0 and 7 print a success line, while
// out_of_02 is read by no view. Flag 1 is set beforehand, to show that a load only ever sets
// flags.
TEST_F(ProjectTest, LandmarkFilesSetTheFlagsAndAreRead) {
    savePng(solidImage(540, 720, ofColor(60)), dir.file("Original/00_Front.png"));
    writeLandmarkFile(dir.file("det_face/out_of_00"), {landmarkLine(960, 540)});
    writeLandmarkFile(dir.file("det_face/out_of_07"), {landmarkLine(960, 540)});
    writeLandmarkFile(dir.file("det_face/out_of_02"), {landmarkLine(960, 540)});  // no view reads it
    writeTextFile(dir.file("lm.txt"), "");
    app.landmarkReady[1] = true;  // a load sets flags, it never clears one
    std::string out = loadProject(dir.file("lm.txt"));
    EXPECT_EQ(countOf(out, "Open file Successful\n"), 2);
    EXPECT_TRUE(app.landmarkReady[0]);
    EXPECT_TRUE(app.landmarkReady[1]);
    EXPECT_TRUE(app.landmarkReady[2]);
    ASSERT_TRUE(app.views[0]->getHasLandmarks());
    EXPECT_EQ(app.views[0]->getLandmarks()[0], ofVec2f(151.0f, 201.50002f));
    EXPECT_FALSE(app.views[1]->getHasLandmarks());
    EXPECT_FALSE(app.views[2]->getHasLandmarks());
    // View 7 holds no Original: read all the same.
    EXPECT_TRUE(app.views[7]->getHasLandmarks());
    // Each landmark file fills 68 points for its view.
    EXPECT_EQ(app.views[7]->getLandmarks().size(), 68u);
}

// With only out_of_01 present, only flag 1 and view 1's landmarks are set; the others stay clear.
TEST_F(ProjectTest, AMissingLandmarkFileLeavesItsFlagClear) {
    writeLandmarkFile(dir.file("det_face/out_of_01"), {landmarkLine(960, 540)});
    writeTextFile(dir.file("lm.txt"), "");
    loadProject(dir.file("lm.txt"));
    EXPECT_FALSE(app.landmarkReady[0]);
    EXPECT_TRUE(app.landmarkReady[1]);
    EXPECT_FALSE(app.landmarkReady[2]);
    EXPECT_FALSE(app.views[0]->getHasLandmarks());
    EXPECT_TRUE(app.views[1]->getHasLandmarks());
}

// Every image folder gets six entries that sort into views 0 to 5: garbage, half a PNG, the 8-byte
// header, an empty file, a subfolder and a .txt file. Names inside the folders are not filtered by
// extension, so the .txt entry takes view 5 like the others.
TEST_F(ProjectTest, UndecodableFilesInImageFoldersArriveEmpty) {
    const char* folders[] = {"Original", "BinMask", "Segmented", "Edited", "Argmax", "Orientation", "Confidence"};
    const ofImage good = patternImage(40, 30);
    savePng(good, dir.file("good.png"));
    std::string png;
    {
        // The valid PNG's bytes are read in order to cut the truncated and header-only copies from
        // them.
        std::ifstream in(dir.file("good.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const char* f : folders) {
        const std::string base = dir.file(std::string(f) + "/");
        writeTextFile(base + "00_garbage.png", "this is not an image");
        writeTextFile(base + "01_truncated.png", png.substr(0, png.size() / 2));
        writeTextFile(base + "02_header.png", png.substr(0, 8));
        writeTextFile(base + "03_empty.png", "");
        fs::create_directories(base + "04_folder");
        writeTextFile(base + "05_notes.txt", "1 2 3");
    }
    writeTextFile(dir.file("bad.txt"), "");
    const std::string said = loadProject(dir.file("bad.txt"));
    EXPECT_EQ(app.imageState, ofApp::mainScreen);
    // Undecodable files arrive as unallocated images. The recorded size is therefore 0 x 0.
    EXPECT_FALSE(app.views[0]->getOriginal().isAllocated());
    EXPECT_EQ(app.lastImageWidth, 0);
    EXPECT_EQ(app.lastImageHeight, 0);
    // The Confidence pass ran for every file; the folder is no file and is not read, and its
    // view stays as it was, one line each time.
    for (int k : {0, 1, 2, 3, 5}) EXPECT_EQ(app.views[k]->getState(), 3) << k;
    // View 4's entry is the subfolder. It is never read, so view 4 stays at state 0; view 6 has no
    // entry at all.
    EXPECT_EQ(app.views[4]->getState(), 0);
    EXPECT_EQ(app.views[6]->getState(), 0);
    EXPECT_FALSE(app.views[2]->getEdited().isAllocated());
    // There are seven lines, one per image folder, each about its 04_folder entry. The broken
    // files themselves print nothing.
    EXPECT_EQ(countOf(said, "\n"), 7) << said;
    EXPECT_EQ(countOf(said, "(it is a folder, not a regular file)\n"), 7) << said;
    EXPECT_NE(said.find("Image not loaded: " + dir.file("Argmax/04_folder") + " (it is a folder"), std::string::npos);
}

// --- a save killed part way, and things that are no files ---------------------------------

// The views filled as fillEveryView(app, seed, 12, 9) fills them.
void fillEveryView(ofApp& app, int seed) { apptest::fillEveryView(app, seed, 12, 9); }

// Whether every view of `app` holds the images fillEveryView(app, seed) gave, in view order.
bool holdsEveryView(ofApp& app, int seed) {
    // Slot s + 1 of view i must hold pattern seed + 10 × i + s + 1; for example, seed 500, view 2,
    // Edited (s = 3) gives pattern 524. Every mismatch is reported without stopping, so all wrong
    // slots are listed.
    bool all = true;
    for (int i = 0; i < 8; ++i) {
        hairView& v = *app.views[i];
        const ofImage got[] = {v.getOriginal(), v.getBinMask(),     v.getSegmented(), v.getEdited(),
                               v.getArgmax(),   v.getOrientation(), v.getConfidence()};
        for (int s = 0; s < 7; ++s) {
            if (samePixels(got[s], patternImage(12, 9, seed + 10 * i + s + 1))) continue;
            ADD_FAILURE() << "view " << i << ", slot " << s + 1 << " is not the one saved";
            all = false;
        }
    }
    return all;
}

// Folder names in slot order, so slot s + 1 is written under slotFolders[s].
const char* const slotFolders[] = {"Original", "BinMask", "Segmented", "Edited", "Argmax", "Orientation", "Confidence"};

// The leading "0" gives two digits only for views 0 to 7; for example, view 2 becomes "02_Side
// Left.png".
std::string viewFile(int i) { return "0" + std::to_string(i) + "_" + ofApp::viewName(i) + ".png"; }

// The names under `dir` of a save's temporary files.
std::vector<std::string> temporariesUnder(const std::string& dir) {
    // Searches the whole tree, since temporaries sit in any slot folder beside their final file.
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".png.tmp") != std::string::npos) found.push_back(e.path().string());
    return found;
}

// The first save is complete and uses seed 0. The child then writes seed 500 images for slots 1 to
// 3 of all eight views and slot 4 of four views, which is 28 files. It is killed before anything
// is renamed, so the disk holds both the complete save and the stray temporaries.
TEST_F(ProjectTest, AfterASaveKilledPartWayALoadShowsTheLastCompleteSaveInOrder) {
    fillEveryView(app, 0);
    ASSERT_EQ(saveProject(dir.file("proj.txt")), "Save Project Successful\n");
    // A second save killed part way: the images of its first three slots and of half the
    // views of the fourth were written beside their files, none renamed into place.
    const pid_t killed = ::fork();
    // The writes run in a forked child, so only their traces on disk reach the parent.
    if (killed == 0) {
        fillEveryView(app, 500);
        ofFileWriteSet files;
        for (int s = 0; s < 4; ++s)
            for (int i = 0; i < (s < 3 ? 8 : 4); ++i)
                app.views[i]->getImage(std::uint8_t(s + 1)).save(dir.file(std::string(slotFolders[s]) + "/" + viewFile(i)), files);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    // 3 × 8 + 4 = 28 temporaries, one for each write the child made.
    ASSERT_EQ(temporariesUnder(dir.path()).size(), 28u);
    // And what another system leaves in every folder.
    for (const char* f : slotFolders) writeTextFile(dir.file(std::string(f) + "/.DS_Store"), "Bud1");

    {
        // ".DS_Store" sorts before "00_", so a load that took it as an image would shift every
        // view by one. Seed 0 in every slot shows that both it and the temporaries were skipped.
        AppHarness second;
        second.dialogs->push(dir.file("proj.txt"));
        second.app.loadProjectPressed();
        EXPECT_TRUE(holdsEveryView(second.app, 0));
        EXPECT_EQ(second.app.lastImageWidth, 12);
    }

    // The next save takes the leftovers away and is the one a load then shows.
    fillEveryView(app, 900);
    // This save clears the temporaries but keeps files it did not make, such as .DS_Store.
    ASSERT_EQ(saveProject(dir.file("proj.txt")), "Save Project Successful\n");
    EXPECT_EQ(temporariesUnder(dir.path()), std::vector<std::string>{});
    for (const char* f : slotFolders) EXPECT_TRUE(pathExists(dir.file(std::string(f) + "/.DS_Store"))) << f;
    AppHarness third;
    third.dialogs->push(dir.file("proj.txt"));
    third.app.loadProjectPressed();
    EXPECT_TRUE(holdsEveryView(third.app, 900));
}

using testsupport::plantKind;

// `why` is the reason text expected inside the one-line refusal.
struct NotAFile {
    const char* name;
    plantKind kind;
    const char* why;
};

// A FIFO could block an open, a folder cannot be read as an image, and a link to /dev/zero never
// ends.
const NotAFile notFiles[] = {
    {"a FIFO", plantKind::fifo, "it is a FIFO, not a regular file"},
    {"a folder", plantKind::folder, "it is a folder, not a regular file"},
    {"a link to /dev/zero", plantKind::linkToZero, "it is a device, not a regular file"},
};

// Each in a child that the watchdog ends should it hang; the child's checks travel back in
// its exit code.
TEST_F(ProjectTest, ImagesThatAreNoFilesAreRefusedWithOneLineAndTheViewsKept) {
    // The project has a good Original for view 0, the planted entry for view 1 and a good one for
    // view 2. The planted entry takes view 1's place in the sorted list, so view 2 is still filled
    // from its own file and view 1 keeps `kept`.
    const ofImage kept = patternImage(10, 10, 3);
    for (const NotAFile& c : notFiles) {
        SCOPED_TRACE(c.name);
        scratchFolder project;
        savePng(patternImage(20, 30, 1), project.file("Original/00_Front.png"));
        ASSERT_TRUE(plant(project.file("Original/01_Front Left.png"), c.kind));
        savePng(patternImage(20, 30, 2), project.file("Original/02_Side Left.png"));
        writeTextFile(project.file("p.txt"), "");
        ASSERT_TRUE(plant(project.file("photo.png"), c.kind));
        // `failures` is the count returned as the child's result; zero means every check passed.
        const int result = inWatchedChild([&] {
            int failures = 0;
            app.views[1]->setOriginal(kept);
            app.currentView = 1;
            // Opening the planted photo prints one line and leaves view 1, the recorded size and
            // the opened flag unchanged.
            std::string said = withDialog(project.file("photo.png"), [&] { app.openImagePressed(); });
            CHILD_CHECK(said == "Image not loaded: " + project.file("photo.png") + " (" + c.why + ")\n");
            CHILD_CHECK(samePixels(app.views[1]->getOriginal(), kept));
            CHILD_CHECK(app.lastImageWidth == 0);
            CHILD_CHECK(!app.imageOpened);

            said = loadProject(project.file("p.txt"));
            CHILD_CHECK(said == "Image not loaded: " + project.file("Original/01_Front Left.png") + " (" + c.why + ")\n");
            CHILD_CHECK(samePixels(app.views[0]->getOriginal(), patternImage(20, 30, 1)));
            CHILD_CHECK(samePixels(app.views[1]->getOriginal(), kept));
            CHILD_CHECK(samePixels(app.views[2]->getOriginal(), patternImage(20, 30, 2)));
            if (failures) std::fprintf(stderr, "%s", said.c_str());
            return failures;
        });
        EXPECT_EQ(result, 0);
    }
}

// The planted entry replaces Confidence for view 7, which is the last file a save would write.
// Refusal before any change therefore means every target is checked before the first write.
TEST_F(ProjectTest, ASaveOntoAThingThatIsNoFileIsRefusedBeforeAnythingIsWritten) {
    for (const NotAFile& c : notFiles) {
        SCOPED_TRACE(c.name);
        scratchFolder project;
        fillEveryView(app, 0);
        ASSERT_EQ(saveProject(project.file("proj.txt")), "Save Project Successful\n");
        // The thing in the place of the last file the save would write.
        const std::string last = project.file("Confidence/" + viewFile(7));
        fs::remove(last);
        ASSERT_TRUE(plant(last, c.kind));
        fs::remove(project.file("proj.txt"));
        // The snapshot reads only regular files and records other entries as "(other)", so taking
        // it never opens the planted FIFO or device.
        std::map<std::string, std::string> before;
        for (const auto& e : fs::recursive_directory_iterator(project.path()))
            before[e.path().string()] = e.is_regular_file() ? readWholeFile(e.path().string()) : "(other)";
        // Seed 500 differs from the saved seed 0, so any image that was written would change the
        // snapshot.
        fillEveryView(app, 500);
        const int result = inWatchedChild([&] {
            int failures = 0;
            const std::string said = saveProject(project.file("proj.txt"));
            CHILD_CHECK(said == "Save Project failed: could not write " + last + " (" + c.why + ")\n");
            if (failures) std::fprintf(stderr, "%s", said.c_str());
            return failures;
        });
        EXPECT_EQ(result, 0);
        std::map<std::string, std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(project.path()))
            after[e.path().string()] = e.is_regular_file() ? readWholeFile(e.path().string()) : "(other)";
        EXPECT_EQ(after, before);  // no image replaced, no temporary file, no marker
        // symlink_status looks at the planted entry itself, not at /dev/zero, so the link must
        // still be a link.
        EXPECT_EQ(fs::symlink_status(last).type(), c.kind == plantKind::folder ? fs::file_type::directory
                                                   : c.kind == plantKind::fifo ? fs::file_type::fifo
                                                                               : fs::file_type::symlink);
    }
}

// The marker is written too: a thing in its place refuses Save Project before any image is
// written, and New Project goes on as for a marker it cannot create. Neither waits on a FIFO.
TEST_F(ProjectTest, AMarkerThatIsNoFileNeitherWaitsNorIsWritten) {
    // The marker itself is the planted entry.
    for (const NotAFile& c : notFiles) {
        SCOPED_TRACE(c.name);
        scratchFolder project;
        const std::string marker = project.file("proj.txt");
        ASSERT_TRUE(plant(marker, c.kind));
        fillEveryView(app, 0);
        const int result = inWatchedChild([&] {
            int failures = 0;
            std::string said = saveProject(marker);
            CHILD_CHECK(said == "Save Project failed: could not write " + marker + " (" + c.why + ")\n");
            // Only the marker is present, so no image folder was created before the refusal.
            CHILD_CHECK(namesIn(project.path()) == std::set<std::string>{"proj.txt"});

            said += newProject(marker);
            // The text after the save's refusal line must be exactly New Project's two lines, as
            // for a marker it cannot open.
            CHILD_CHECK(said.substr(said.find(")\n") + 2) == "Unable to open file\nSave Project Successful\n");
            CHILD_CHECK(app.projectFolder == project.path() + "/");
            CHILD_CHECK(app.imageState == ofApp::mainScreen);
            if (failures) std::fprintf(stderr, "%s", said.c_str());
            return failures;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(fs::symlink_status(marker).type(), c.kind == plantKind::folder ? fs::file_type::directory
                                                     : c.kind == plantKind::fifo ? fs::file_type::fifo
                                                                                 : fs::file_type::symlink);
    }
}

// --- photo input -----------------------------------------------------------------------------

struct SizeCase {
    // The first two are the photo's size; the last two are the size expected after loading.
    int w, h, expectedW, expectedH;
};

// The expected widths are 720 × w / h computed in single precision and cut to an integer. For
// example, 700 / 1000 is 0.69999999, and 503.99999 becomes 503, where exact arithmetic would give
// 504. 1 x 1 grows to 720 x 720.
TEST_F(ProjectTest, PhotosAreScaledToAHeightOf720) {
    const std::vector<SizeCase> cases = {
        {4000, 3000, 960, 720}, {3000, 4000, 540, 720}, {1920, 1080, 1280, 720},
        {700, 1000, 503, 720},  {720, 720, 720, 720},   {1, 1, 720, 720},
        {105, 100, 755, 720},  // the single-precision ratio 1.05 lies below 1.05: not 756
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const std::string path = dir.file("photo_" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
        savePng(solidImage(c.w, c.h, ofColor(90), OF_IMAGE_GRAYSCALE), path);
        // The current view is still 0, so every case goes into view 0.
        app.loadViewImage(dialogResult(path));
        ofImage original = app.views[0]->getOriginal();
        EXPECT_EQ(original.getWidth(), c.expectedW);
        EXPECT_EQ(original.getHeight(), c.expectedH);
        EXPECT_EQ(app.views[0]->getImageWidth(), c.expectedW);
        EXPECT_EQ(app.views[0]->getImageHeight(), c.expectedH);
        EXPECT_EQ(app.lastImageWidth, c.expectedW);
        EXPECT_EQ(app.lastImageHeight, c.expectedH);
        // The centre pixel stays within one grey level of 90 after scaling.
        EXPECT_NEAR(original.getColor(c.expectedW / 2, 360).r, 90, 1);
        fs::remove(path);
    }
}

// 300 x 400 scales to 540 x 720. Only the current view, view 3, is filled, and the current view
// does not change.
TEST_F(ProjectTest, NewImageOpensTheDialogAndFillsTheCurrentView) {
    const std::string path = dir.file("face.png");
    savePng(patternImage(300, 400), path);
    app.currentView = 3;
    h.dialogs->push(path);
    app.openImagePressed();
    ASSERT_EQ(h.dialogs->requests.size(), 1u);
    EXPECT_EQ(h.dialogs->requests[0].title, "Select a jpg or png");
    EXPECT_FALSE(h.dialogs->requests[0].save);
    EXPECT_EQ(app.views[3]->getState(), 1);
    EXPECT_EQ(app.views[3]->getOriginal().getWidth(), 540);
    for (int k : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(app.views[k]->getState(), 0) << k;
    EXPECT_TRUE(app.imageOpened);
    EXPECT_EQ(app.currentView, 3);

    // A cancelled dialog leaves view 4 empty.
    h.dialogs->pushCancel();
    app.currentView = 4;
    app.openImagePressed();
    EXPECT_EQ(app.views[4]->getState(), 0);
}

// 480 x 360 becomes 960 x 720, replacing the first photo's 540 x 720 in both the view and the
// recorded size.
TEST_F(ProjectTest, TheSecondPhotoReplacesTheFirst) {
    savePng(solidImage(300, 400, ofColor(10)), dir.file("one.png"));
    savePng(solidImage(480, 360, ofColor(200)), dir.file("two.png"));
    app.loadViewImage(dialogResult(dir.file("one.png")));
    app.loadViewImage(dialogResult(dir.file("two.png")));
    EXPECT_EQ(app.lastImageWidth, 960);
    EXPECT_TRUE(allPixels(app.views[0]->getOriginal(), ofColor(200)));
    // Switching views does not change the recorded size.
    app.currentView = 5;
    EXPECT_EQ(app.lastImageWidth, 960);
}

// Each file has real image content, so refusal is by name only: .jpeg, .bmp, no extension,
// .png.gif, or a missing file. Nothing is printed and nothing changes.
TEST_F(ProjectTest, RefusedNamesChangeNothing) {
    const ofImage photo = patternImage(30, 40);
    savePng(photo, dir.file("source.png"));
    savePng(photo, dir.file("source.jpg"));
    fs::copy_file(dir.file("source.jpg"), dir.file("photo.jpeg"));
    fs::copy_file(dir.file("source.png"), dir.file("photo.bmp"));
    fs::copy_file(dir.file("source.png"), dir.file("photo"));
    fs::copy_file(dir.file("source.png"), dir.file("photo.png.gif"));
    for (const char* name : {"photo.jpeg", "photo.bmp", "photo", "photo.png.gif", "absent.png"}) {
        SCOPED_TRACE(name);
        consoleCapture capture;
        app.loadViewImage(dialogResult(dir.file(name)));
        EXPECT_EQ(capture.text(), "");
        EXPECT_EQ(app.views[0]->getState(), 0);
        EXPECT_FALSE(app.views[0]->getOriginal().isAllocated());
        EXPECT_EQ(app.lastImageWidth, 0);
        EXPECT_FALSE(app.imageOpened);
        EXPECT_EQ(app.filter->getState(), 0);
    }
}

// The state is reset and the view advanced before each case, so each accepted name shows its own
// effects.
TEST_F(ProjectTest, UpperAndMixedCaseExtensionsAreAccepted) {
    const ofImage photo = patternImage(30, 40);
    savePng(photo, dir.file("photo.Png"));
    savePng(photo, dir.file("source.jpg"));
    fs::copy_file(dir.file("source.jpg"), dir.file("photo.JPG"));
    std::uint8_t view = 0;
    for (const char* name : {"photo.JPG", "photo.Png"}) {
        SCOPED_TRACE(name);
        app.currentView = view;
        app.imageOpened = false;
        app.lastImageWidth = app.lastImageHeight = 0;
        app.filter->setState(0);
        app.loadViewImage(dialogResult(dir.file(name)));
        EXPECT_EQ(app.views[view]->getState(), 1);
        EXPECT_EQ(app.views[view]->getOriginal().getWidth(), 540);
        EXPECT_EQ(app.lastImageWidth, 540);
        EXPECT_EQ(app.lastImageHeight, 720);
        EXPECT_TRUE(app.imageOpened);
        EXPECT_EQ(app.filter->getState(), 5);
        ++view;
    }
}

// The worker is reset to 0 first, so the state 5 afterwards shows that this load armed it. The
// view counts as filled (state 1) even though its Original is empty.
TEST_F(ProjectTest, AnUndecodablePhotoIsStoredEmpty) {
    savePng(patternImage(300, 400), dir.file("good.png"));
    app.loadViewImage(dialogResult(dir.file("good.png")));
    ASSERT_EQ(app.lastImageWidth, 540);
    app.filter->setState(0);
    writeTextFile(dir.file("broken.png"), "not a png at all");
    app.loadViewImage(dialogResult(dir.file("broken.png")));
    EXPECT_EQ(app.views[0]->getState(), 1);
    EXPECT_FALSE(app.views[0]->getOriginal().isAllocated());
    EXPECT_EQ(app.views[0]->getImageWidth(), 0);
    EXPECT_EQ(app.lastImageWidth, 0);
    EXPECT_EQ(app.lastImageHeight, 0);
    EXPECT_TRUE(app.imageOpened);
    EXPECT_EQ(app.filter->getState(), 5);
}

// An orientation worker whose thread runs until it is released.
class heldFilter : public hairFilter {
public:
    std::atomic<bool> release{false};

protected:
    void threadedFunction() override {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// `before` is the worker's state when the case starts, `running` says whether its thread is
// started, and `after` is the state expected after a photo load.
struct ArmCase {
    const char* name;
    std::uint8_t before;
    bool running;
    std::uint8_t after;
    std::uint8_t afterLoad;  // a load also drops results waiting to be collected
};

// An idle worker in state 0, 2 or 5 ends up at 5. State 3 survives a photo but not a project load.
// A running worker keeps its state under both.
TEST_F(ProjectTest, OpeningAPhotoOrAProjectArmsOnlyAnIdleWorker) {
    savePng(patternImage(30, 40), dir.file("photo.png"));
    savePng(patternImage(30, 40), dir.file("Original/00_Front.png"));
    writeTextFile(dir.file("p.txt"), "");
    const std::vector<ArmCase> cases = {
        {"not ready", 0, false, 5, 5},
        {"inputs stored", 2, false, 5, 5},
        {"results waiting", 3, false, 3, 5},
        {"ready", 5, false, 5, 5},
        {"running, not ready", 0, true, 0, 0},
        {"running, inputs stored", 2, true, 2, 2},
    };
    for (bool photo : {true, false}) {
        for (const ArmCase& c : cases) {
            SCOPED_TRACE(std::string(photo ? "photo: " : "project: ") + c.name);
            // Each case gets a fresh worker in place of the app's, so no state carries over.
            auto* worker = new heldFilter();
            delete app.filter;
            app.filter = worker;
            worker->setState(c.before);
            if (c.running) worker->startThread();
            app.views[0]->setupView(100, 120, 302, 403);
            if (photo) app.loadViewImage(dialogResult(dir.file("photo.png")));
            else app.loadProject(dialogResult(dir.file("p.txt")));
            EXPECT_EQ(app.views[0]->getState(), 1);
            EXPECT_EQ(worker->getState(), photo ? c.after : c.afterLoad);
            // waitForThread(false) joins without asking the thread to stop. Setting `release` is
            // what ends its loop, before the next case deletes this worker.
            worker->release = true;
            worker->waitForThread(false);
        }
    }
}

// --- pixel inspector ---------------------------------------------------------------------------

class InspectorTest : public ProjectTest {
protected:
    // The enlarged main screen holds a 540 x 720 Original and no analysis images.
    void SetUp() override {
        app.imageState = ofApp::mainScreen;
        app.largerSize = true;
        app.views[0]->setOriginal(solidImage(540, 720, ofColor(40)));
    }
    // These values lie outside anything the checked look-ups produce. If they are unchanged after
    // a pointer move, the move wrote nothing.
    void setSentinels() {
        app.inspectPixel[0] = app.inspectPixel[1] = -7;
        app.inspectOrientation = 1234.5f;
        app.inspectConfidence = -3.0f;
        app.inspectColor = ofColor(1, 2, 3, 4);
        app.inspectDirection[0] = app.inspectDirection[1] = 9.0f;
    }
    bool sentinelsKept() const {
        return app.inspectPixel[0] == -7 && app.inspectPixel[1] == -7 && app.inspectOrientation == 1234.5f &&
               app.inspectConfidence == -3.0f && app.inspectColor == ofColor(1, 2, 3, 4) &&
               app.inspectDirection[0] == 9.0f && app.inspectDirection[1] == 9.0f;
    }
    // Argmax, Confidence and Orientation images of the Original's size with pixels (i, 0)
    // set from the lists.
    void analyse(const std::vector<ofColor>& argmax, const std::vector<int>& confidence,
                 const std::vector<ofColor>& colour) {
        // The backgrounds are Argmax 8, Confidence 100 and black Orientation. Only row 0 takes the
        // listed values.
        ofImage a = solidImage(540, 720, ofColor(8)), c = solidImage(540, 720, ofColor(100)),
                o = solidImage(540, 720, ofColor(0, 0, 0));
        for (std::size_t i = 0; i < argmax.size(); ++i) a.setColor(int(i), 0, argmax[i]);
        for (std::size_t i = 0; i < confidence.size(); ++i) c.setColor(int(i), 0, ofColor(confidence[i]));
        for (std::size_t i = 0; i < colour.size(); ++i) o.setColor(int(i), 0, colour[i]);
        app.views[0]->setArgmax(a);
        app.views[0]->setConfidence(c);
        app.views[0]->setOrientation(o);
    }
};

struct PointerCase {
    int x, y;
    bool inside;
    int px, py;
};

// (1680 − 540) / 2 = 570, so the image spans x 570 to 1109 and starts at y 200. Each miss lies one
// pixel past an edge, and a hit maps as the pointer minus the origin: (840, 560) gives (270, 360).
TEST_F(InspectorTest, ThePointerMapsOntoTheCentredImage) {
    // 1680 wide: a 540 x 720 image covers x 570..1109 and y 200..919.
    const std::vector<PointerCase> cases = {
        {570, 200, true, 0, 0},     {1109, 919, true, 539, 719}, {840, 560, true, 270, 360},
        {1110, 500, false, 0, 0},   {569, 500, false, 0, 0},     {700, 199, false, 0, 0},
        {700, 920, false, 0, 0},    {0, 0, false, 0, 0},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        setSentinels();
        app.mouseMoved(c.x, c.y);
        if (!c.inside) {
            EXPECT_TRUE(sentinelsKept());
            continue;
        }
        EXPECT_EQ(app.inspectPixel[0], c.px);
        EXPECT_EQ(app.inspectPixel[1], c.py);
    }
}

TEST_F(InspectorTest, ValuesComeFromTheAnalysisImages) {
    // Argmax is read from the red channel. Levels 16, 31 and 0 give −5.625, −90 and 84.375. The
    // pure blue pixel has red 0, so it also gives 84.375 here.
    analyse({ofColor(16), ofColor(31), ofColor(0), ofColor(0, 0, 255)}, {200, 0, 255, 17},
            {ofColor(10, 20, 30), ofColor(250, 0, 5), ofColor(0, 0, 0), ofColor(1, 2, 3)});
    const float degToRad = float(PI / 180);
    struct Expect {
        float orientation, confidence;
        ofColor colour;
    };
    const std::vector<Expect> expected = {
        {-5.625f, 200, ofColor(10, 20, 30)},
        {-90.0f, 0, ofColor(250, 0, 5)},
        {84.375f, 255, ofColor(0, 0, 0)},
        {84.375f, 17, ofColor(1, 2, 3)},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i));
        app.mouseMoved(570 + int(i), 200);
        EXPECT_EQ(app.inspectPixel[0], int(i));
        EXPECT_EQ(app.inspectPixel[1], 0);
        EXPECT_EQ(app.inspectOrientation, expected[i].orientation);
        EXPECT_EQ(app.inspectConfidence, expected[i].confidence);
        EXPECT_EQ(app.inspectColor, expected[i].colour);
        // A unit vector at the angle, y flipped for the screen.
        const float dx = app.inspectDirection[0], dy = app.inspectDirection[1];
        // The direction is (cos a, −sin a), so atan2(−dy, dx) gives back the angle.
        EXPECT_NEAR(std::hypot(dx, dy), 1.0f, 1e-6f);
        EXPECT_NEAR(std::atan2(-dy, dx), expected[i].orientation * degToRad, 1e-6f);
    }
    // Argmax 16: 5.625 degrees below the horizontal, falling to the right on the screen.
    app.mouseMoved(570, 200);
    // cos(−5.625°) = 0.99518 and −sin(−5.625°) = 0.0980171, which points down and to the right on
    // a screen whose y grows downward.
    EXPECT_GT(app.inspectDirection[0], 0.99f);
    EXPECT_GT(app.inspectDirection[1], 0.0f);
    EXPECT_NEAR(app.inspectDirection[1], 0.0980171f, 1e-6f);
    // Argmax 31: -90 degrees, straight down on the screen.
    app.mouseMoved(571, 200);
    // At −90 degrees, cos is 0 and −sin is 1.
    EXPECT_NEAR(app.inspectDirection[0], 0.0f, 1e-6f);
    EXPECT_NEAR(app.inspectDirection[1], 1.0f, 1e-6f);
}

TEST_F(InspectorTest, BeforeAnyAnalysisTheWhitePixelValuesAreShown) {
    // (800, 500) minus the origin (570, 200) is pixel (230, 300).
    app.mouseMoved(800, 500);
    EXPECT_EQ(app.inspectPixel[0], 230);
    EXPECT_EQ(app.inspectPixel[1], 300);
    // With no analysis images the look-ups read white. Level 255 gives 84.375 − 255 × 5.625 =
    // −1350, and the confidence is 255.
    EXPECT_EQ(app.inspectOrientation, -1350.0f);
    EXPECT_EQ(app.inspectConfidence, 255.0f);
    EXPECT_EQ(app.inspectColor, white);
    EXPECT_EQ(ofToString(app.inspectOrientation, 6), "-1350.000000");
    EXPECT_EQ(ofToString(app.inspectConfidence, 6), "255.000000");
}

// Argmax and Orientation are only 10 x 10, while Confidence is full size. Each image is bounded on
// its own, so at pixel (100, 100) only Confidence gives a real value, and at (9, 9) all three do.
TEST_F(InspectorTest, ALookUpOutsideItsOwnImageGivesTheWhitePixelValue) {
    // Analysis images smaller than the enlarged Original.
    app.views[0]->setArgmax(solidImage(10, 10, ofColor(16)));
    app.views[0]->setConfidence(solidImage(540, 720, ofColor(50)));
    app.views[0]->setOrientation(solidImage(10, 10, ofColor(5, 6, 7)));
    app.mouseMoved(570 + 100, 200 + 100);
    EXPECT_EQ(app.inspectOrientation, -1350.0f);
    EXPECT_EQ(app.inspectConfidence, 50.0f);
    EXPECT_EQ(app.inspectColor, white);
    app.mouseMoved(570 + 9, 200 + 9);
    EXPECT_EQ(app.inspectOrientation, -5.625f);
    EXPECT_EQ(app.inspectColor, ofColor(5, 6, 7));
}

TEST_F(InspectorTest, BoundsComeFromTheImageOfTheDisplayMode) {
    // In mask mode the 100 x 50 mask is centred instead: (1680 − 100) / 2 = 790, so its pixels
    // span x 790 to 889 and y 200 to 249.
    app.views[0]->setBinMask(solidImage(100, 50, white));
    app.showBinaryMaskPressed();
    setSentinels();
    app.mouseMoved(789, 220);  // inside the Original's span, left of the mask
    EXPECT_TRUE(sentinelsKept());
    app.mouseMoved(790, 249);
    EXPECT_EQ(app.inspectPixel[0], 0);
    EXPECT_EQ(app.inspectPixel[1], 49);
    setSentinels();
    // y 250 is one row below the mask's last row, 249.
    app.mouseMoved(800, 250);
    EXPECT_TRUE(sentinelsKept());
}

TEST_F(InspectorTest, ThePointerIsIgnoredUnlessTheEnlargedViewIsShown) {
    analyse({ofColor(16)}, {200}, {ofColor(10, 20, 30)});
    app.largerSize = false;
    setSentinels();
    app.mouseMoved(570, 200);
    EXPECT_TRUE(sentinelsKept());
    app.largerSize = true;
    // uint8_t is cast to int in the message so that it prints as a number, not as a character.
    for (std::uint8_t screen : {ofApp::startScreen, ofApp::segmentationScreen, ofApp::modelScreen}) {
        app.imageState = screen;
        app.mouseMoved(570, 200);
        EXPECT_TRUE(sentinelsKept()) << int(screen);
    }
    app.imageState = ofApp::mainScreen;
    app.mouseMoved(570, 200);
    EXPECT_EQ(app.inspectOrientation, -5.625f);
}

}  // namespace
