// Landmark files that are not what they seem: a folder in the file's place, and fields that
// convert to NaN or infinity.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appHarness.h"
#include "ofApp.h"

using namespace apptest;

namespace {

TEST(LandmarkFile, AFolderInThePlaceOfALandmarkFileIsNoLandmarkFile) {
    scratchFolder dir;
    std::filesystem::create_directories(dir.file("det_face/out_of_00"));
    EXPECT_FALSE(ofApp::fileExists(dir.file("det_face/out_of_00")));
    EXPECT_FALSE(ofApp::fileExists(dir.file("det_face")));
    writeLandmarkFile(dir.file("det_face/out_of_01"), {});
    EXPECT_TRUE(ofApp::fileExists(dir.file("det_face/out_of_01")));

    hairView view;
    view.setupView(100, 120, 302, 403);
    {
        consoleCapture capture;
        view.loadLandmarks(dir.file("det_face/out_of_00"));
        EXPECT_EQ(capture.text(),
                  "The landmark file " + dir.file("det_face/out_of_00") + " is not a regular file; it is not read\n");
    }
    EXPECT_FALSE(view.getHasLandmarks());
    EXPECT_TRUE(view.getLandmarks().empty());

    // Through a project load: the flag stays clear and no points at (0, 0) appear.
    AppHarness h;
    writeTextFile(dir.file("p.txt"), "");
    {
        consoleCapture quiet;
        h.app.loadProject(dialogResult(dir.file("p.txt")));
    }
    EXPECT_FALSE(h.app.landmarkReady[0]);
    EXPECT_FALSE(h.app.views[0]->getHasLandmarks());
    EXPECT_TRUE(h.app.landmarkReady[1]);
}

struct FieldCase {
    const char* text;
    const char* message;
};

TEST(LandmarkFile, NaNAndInfiniteFieldsEndTheReadingLikeAnyUnreadableField) {
    const std::vector<FieldCase> cases = {
        {"nan", "invalid stof argument"},      {"NaN", "invalid stof argument"},
        {"-nan", "invalid stof argument"},     {"inf", "stof argument out of range"},
        {"-Infinity", "stof argument out of range"}, {"1e39", "stof argument out of range"},
        {"x", "invalid stof argument"},
    };
    scratchFolder dir;
    for (const FieldCase& c : cases) {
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
            ASSERT_TRUE(view.getHasLandmarks());
            const std::vector<ofVec2f> before = view.getLandmarks();
            // A second file whose chosen field holds the text.
            std::string line = landmarkLine(1000, 600);
            std::size_t pos = 0;
            for (int f = 0; f < field; ++f) pos = line.find(", ", pos) + 2;
            line = line.substr(0, pos) + c.text + line.substr(line.find(',', pos));
            writeLandmarkFile(path, {line});
            std::string said;
            {
                consoleCapture capture;
                view.loadLandmarks(path);
                said = capture.text();
            }
            EXPECT_EQ(said, std::string("Open file Successful\n") + c.message + "\n");
            for (const ofVec2f& p : view.getLandmarks()) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            }
            EXPECT_TRUE(view.getHasLandmarks());
        }
    }
}

}  // namespace
