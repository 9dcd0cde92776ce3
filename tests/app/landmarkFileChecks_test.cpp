// Landmark files that are not what they seem: a folder in the file's place, fields that
// convert to NaN or infinity, and lines of other detectors through both readers (the views'
// 2D landmarks and "3D Face Landmark").
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "appHarness.h"
#include "hairModel.h"
#include "landmarkFileLayout.h"
#include "ofApp.h"

using namespace apptest;

namespace {

TEST(LandmarkFile, AFolderInThePlaceOfALandmarkFileIsNoLandmarkFile) {
    scratchFolder dir;
    std::filesystem::create_directories(dir.file("det_face/out_of_00"));
    // Both the folder standing in for view 0's file and its parent det_face are directories, so
    // fileExists is false for each.
    EXPECT_FALSE(ofApp::fileExists(dir.file("det_face/out_of_00")));
    EXPECT_FALSE(ofApp::fileExists(dir.file("det_face")));
    // A landmark file with no lines still counts as existing: the check looks at the kind of
    // entry, not its content.
    writeLandmarkFile(dir.file("det_face/out_of_01"), {});
    EXPECT_TRUE(ofApp::fileExists(dir.file("det_face/out_of_01")));

    hairView view;
    view.setupView(100, 120, 302, 403);
    {
        consoleCapture capture;
        view.loadLandmarks(dir.file("det_face/out_of_00"));
        // The refusal has its own message, printed instead of any "Open file Successful".
        EXPECT_EQ(capture.text(),
                  "The landmark file " + dir.file("det_face/out_of_00") + " is not a regular file; it is not read\n");
    }
    // A refused read leaves the flag clear and adds no points.
    EXPECT_FALSE(view.getHasLandmarks());
    EXPECT_TRUE(view.getLandmarks().empty());

    // Through a project load: the flag stays clear and no points at (0, 0) appear.
    AppHarness h;
    // An empty project file in dir, so the load looks at the det_face entries made above.
    writeTextFile(dir.file("p.txt"), "");
    {
        consoleCapture quiet;
        h.app.loadProject(dialogResult(dir.file("p.txt")));
    }
    EXPECT_FALSE(h.app.landmarkReady[0]);
    EXPECT_FALSE(h.app.views[0]->getHasLandmarks());
    // View 1's flag is set although its file holds no line: the load tests only that a regular
    // file is there.
    EXPECT_TRUE(h.app.landmarkReady[1]);
}

// A text to put into one field of a line, and the message the reader is expected to print for it.
struct FieldCase {
    const char* text;
    const char* message;
};

// Each text is tried in fields 10, 16 and 100 of a line that follows a good file, so the check
// covers whether a refused line leaves the earlier landmarks in place.
TEST(LandmarkFile, NaNAndInfiniteFieldsEndTheReadingLikeAnyUnreadableField) {
    const std::vector<FieldCase> cases = {
        {"nan", "invalid stof argument"},      {"NaN", "invalid stof argument"},
        {"-nan", "invalid stof argument"},     {"inf", "stof argument out of range"},
        {"-Infinity", "stof argument out of range"}, {"1e39", "stof argument out of range"},
        {"x", "invalid stof argument"},
    };
    scratchFolder dir;
    for (const FieldCase& c : cases) {
        // Field 10 is the first after the ten leading columns; 16 and 100 lie further along the
        // line.
        for (int field : {10, 16, 100}) {
            SCOPED_TRACE(std::string(c.text) + " in field " + std::to_string(field));
            hairView view;
            view.setupView(100, 120, 302, 403);
            view.setOriginal(solidImage(540, 720, ofColor(1, 2, 3)));
            const std::string path = dir.file("out_of_00");
            writeLandmarkFile(path, {landmarkLine(960, 540)});
            {
                consoleCapture quiet;
                view.loadLandmarks(path);
            }
            // The first file, with one good line, must set the landmarks that the second file then
            // has to leave alone.
            ASSERT_TRUE(view.getHasLandmarks());
            const std::vector<ofVec2f> before = view.getLandmarks();
            // A second file whose chosen field holds the text.
            std::string line = landmarkLine(1000, 600);
            std::size_t pos = 0;
            // Each ", " found moves pos to the start of the next field, so after `field` steps pos
            // is at that field; with field 10 it is just after the tenth separator.
            for (int f = 0; f < field; ++f) pos = line.find(", ", pos) + 2;
            // Only the chosen field is replaced: the line resumes at the next comma, so the number
            // of fields stays the same.
            line = line.substr(0, pos) + c.text + line.substr(line.find(',', pos));
            writeLandmarkFile(path, {line});
            std::string said;
            {
                consoleCapture capture;
                view.loadLandmarks(path);
                said = capture.text();
            }
            EXPECT_EQ(said, std::string("Open file Successful\n") + c.message + "\n" + "The landmark file " + path +
                                " holds no complete line of a frame with a face; the landmarks stay as they were\n");
            // Whatever points remain must hold no NaN or infinity.
            for (const ofVec2f& p : view.getLandmarks()) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            }
            EXPECT_TRUE(view.getHasLandmarks());
        }
    }
}

// A full detector line: the first ten columns as `first` has them (one text for all ten), the
// pose, the 68 image points at detector pixels (x, y), the detector's 3D points and a closing
// field, all joined by ", ".
std::string detectorLine(float x, float y, const std::string& first = "0") {
    std::ostringstream line;
    for (int f = 0; f < landmarkFile::firstNumericField; ++f) line << first << ", ";
    // Fields before firstXField hold their own index, the x range holds x, the y range holds y,
    // and the rest hold f % 7, so the line is well-formed yet every image point is (x, y).
    for (int f = landmarkFile::firstNumericField; f < landmarkFile::fieldCount3d; ++f)
        line << (f < landmarkFile::firstXField   ? float(f)
                 : f <= landmarkFile::lastXField ? x
                 : f <= landmarkFile::lastYField ? y
                                                 : float(f % 7))
             << ", ";
    // The closing field ends the line without a trailing separator.
    return line.str() + "0.25";
}

// Both readers on one file (the same one for views 0, 1 and 7), over what an earlier file left.
class BothReaders : public testing::Test {
protected:
    void SetUp() override {
        view.setupView(0, 0, 540, 720);  // a cell of the photo's size: cell and image pixels agree
        view.setOriginal(solidImage(540, 720, ofColor(1, 2, 3)));
        consoleCapture quiet;
        // setupGui runs inside the quiet capture so its output does not reach the reads' captures.
        model.setupGui(1430, 100);
        // The model's project path is the folder that read() writes the landmark files into, with
        // the trailing slash the path helper expects.
        model.setProjectPath(dir.path() + "/");
        // The model's image size matches the view's 540 by 720 photo, so both readers convert
        // detector pixels the same way.
        model.imageWidth = 540;
        model.imageHeight = 720;
    }
    struct said {
        std::string view, model;
    };
    said read(const std::vector<std::string>& lines) {
        // The same lines go into the file of every listed view, so the model's reading of all of
        // them agrees with the view's reading of view 0.
        for (int v : landmarkFile::views) writeLandmarkFile(landmarkFile::path(dir.path() + "/", v), lines);
        said out;
        {
            consoleCapture capture;
            view.loadLandmarks(landmarkFile::path(dir.path() + "/", 0));
            out.view = capture.text();
        }
        // A second capture keeps the model's output apart from the view's.
        consoleCapture capture;
        // The model reads the files of all three views, which is why the cases expect three "Open
        // file Successful" lines from it.
        model.autoAdjustModel();
        out.model = capture.text();
        return out;
    }
    scratchFolder dir;
    hairView view;
    hairModel model;
};

TEST_F(BothReaders, TheLastLineThatCarriesAFaceFromTheListedFieldsAlone) {
    const std::string A = detectorLine(960, 540), B = detectorLine(1200, 600);
    // The frame without a face as our detector writes it: success 0 and zeros in every field.
    std::string ours = detectorLine(0, 0);
    // Every numeric field is set to "0", and then the success field as well, to give the faceless
    // frame.
    for (int f = landmarkFile::firstNumericField; f < landmarkFile::fieldCount3d; ++f) ours = withField(ours, f, "0");
    ours = withField(ours, landmarkFile::successField, "0");
    std::string commaOnly = B;
    // Each ", " loses its space, so the line has no ", " separator left and does not split into
    // fields.
    for (std::size_t at; (at = commaOnly.find(", ")) != std::string::npos;) commaOnly.erase(at + 1, 1);
    // B with NaN in field 40, one of the fields the readers convert.
    const std::string nanLine = withField(B, 40, "nan");
    const std::string noFace = " holds no complete line of a frame with a face; the landmarks stay as they were\n";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        float x, y;           // detector pixels of the line taken; x < 0: none taken
        const char* message;  // the conversion's message printed, or ""
    };
    const std::vector<Case> cases = {
        {"a replacement detector's line with 0 in columns 0..9", {detectorLine(1200, 600, "0")}, 1200, 600, ""},
        {"text in columns 0..9", {detectorLine(1200, 600, "n/a")}, 1200, 600, ""},
        {"a faceless line (all points 0) after a good one", {A, detectorLine(0, 0, "1")}, 960, 540, ""},
        {"our detector's faceless frame after a good one", {A, ours}, 960, 540, ""},
        {"a good line after faceless ones", {ours, detectorLine(0, 0), B}, 1200, 600, ""},
        {"a comma-only line after a good one", {A, commaOnly}, 960, 540, ""},
        {"a comma-only line alone", {commaOnly}, -1, -1, ""},
        {"a line with NaN after a good one", {A, nanLine}, 960, 540, "invalid stof argument"},
        {"a good line after one with NaN", {nanLine, A}, 960, 540, "invalid stof argument"},
        {"a refused run: faceless, comma-only and NaN lines", {ours, commaOnly, nanLine}, -1, -1, "invalid stof argument"},
    };
    for (const Case& c : cases) {
        // Each case runs from an empty state and again after a good file with points at (700,
        // 300), so a refused read can be seen to keep earlier results.
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", after a good file" : ", first file"));
            // View and model are reset for every run, so nothing carries over from the previous
            // case.
            view.setupView(0, 0, 540, 720);
            view.setOriginal(solidImage(540, 720, ofColor(1, 2, 3)));
            model.landmarksReady = false;
            model.faceLandmarks3d.clear();
            model.viewLandmarks.clear();
            if (earlier) {
                read({detectorLine(700, 300)});
                ASSERT_TRUE(view.getHasLandmarks());
                ASSERT_TRUE(model.landmarksReady);
            }
            const std::vector<ofVec2f> viewBefore = view.getLandmarks();
            const std::vector<ofVec3f> faceBefore = model.faceLandmarks3d;
            const said out = read(c.lines);
            // An empty message in the table means nothing is printed between the success line and
            // what follows.
            const std::string message = *c.message ? std::string(c.message) + "\n" : "";
            const std::string path0 = landmarkFile::path(dir.path() + "/", 0);
            if (c.x >= 0) {
                // All 68 points of the taken line share one (x, y), so checking the first and last
                // point against the converted coordinates covers the line that was chosen.
                const ofVec2f expected(landmarkFile::photoX(c.x, 540), landmarkFile::photoY(c.y));
                EXPECT_EQ(out.view, "Open file Successful\n" + message);
                ASSERT_TRUE(view.getHasLandmarks());
                ASSERT_EQ(view.getLandmarks().size(), 68u);
                EXPECT_EQ(view.getLandmarks()[0], expected);
                EXPECT_EQ(view.getLandmarks()[67], expected);
                // The 3D step takes the same line.
                EXPECT_TRUE(model.landmarksReady) << out.model;
                EXPECT_EQ(countOf(out.model, "Auto Adjust Model Finished\n"), 1);
                // Each of the three files prints its success line, followed by the conversion
                // message when there is one.
                EXPECT_EQ(countOf(out.model, "Open file Successful\n" + message), 3);
                // One entry per view file, each holding the 68 points taken from the same line.
                ASSERT_EQ(model.viewLandmarks.size(), 3u);
                for (const auto& views : model.viewLandmarks) {
                    ASSERT_EQ(views.first.size(), 68u);
                    EXPECT_EQ(views.first[0], expected);
                    EXPECT_EQ(views.first[67], expected);
                }
                ASSERT_EQ(model.faceLandmarks3d.size(), 68u);
            } else {
                // Nothing taken: each reader keeps what it had and says why.
                EXPECT_EQ(out.view, "Open file Successful\n" + message + "The landmark file " + path0 + noFace);
                // The flag is set only if the earlier good file set it.
                EXPECT_EQ(view.getHasLandmarks(), earlier);
                EXPECT_EQ(view.getLandmarks(), viewBefore);
                EXPECT_EQ(out.model, "Open file Successful\n" + message + "The landmark file " + path0 + noFace);
                EXPECT_EQ(model.landmarksReady, earlier);  // a refused run leaves it as it was
                EXPECT_EQ(model.faceLandmarks3d, faceBefore);
            }
        }
    }
}

}  // namespace
