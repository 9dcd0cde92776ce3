// The model screen after "Generate Strands" through a hand-made field around the placed head:
// strands with the head, with the hull, smoothed and cut. Screenshots are kept as artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hairShellField.h"
#include "imageHelpers.h"
#include "modelScreenWindow.h"
#include "scratchFolder.h"
#include "subjectProject.h"

namespace {

using namespace appGui;

// Builds a synthetic subject of `strands` strands and writes its project into `folder`.
void writeSubject(const std::string& folder, hairStyle style, int strands, subject& s) {
    subjectOptions o;
    o.folder = folder;
    o.dataFolder = DATA_DIR;
    o.hair.style = style;
    o.hair.strands = strands;
    std::string error;
    ASSERT_TRUE(buildSubject(o, s, error)) << error;
    ASSERT_TRUE(writeSubjectProject(o, s, error)) << error;
}

// Differences are counted in the middle 900 x 900 of the window.
class AppStrandScreen : public ModelScreenWindowTest {
protected:
    AppStrandScreen() : ModelScreenWindowTest("app_strand_screen", 900, 900) {}

    // Pixels that differ between two grabs anywhere in the window.
    static int changedAnywhere(const ofImage& a, const ofImage& b) {
        const int w = int(a.getWidth()), h = int(a.getHeight());
        if (w != int(b.getWidth()) || h != int(b.getHeight())) return w * h;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.getColor(x, y) != b.getColor(x, y)) ++n;
        return n;
    }
    static ofImage frames(int n = 2) {
        ofTest::stepFrames(n);
        return grabWindow();
    }
    ofImage shot(const std::string& name) {
        ofTest::stepFrames(2);
        EXPECT_TRUE(ofTest::grabToPng(artifact(name)));
        return grabWindow();
    }
};

TEST_F(AppStrandScreen, StrandsWithHeadHullSmoothingAndCut) {
    toMainScreen();
    clickControl(app->modelModeButton);
    ASSERT_EQ(app->imageState, ofApp::modelScreen);
    ASSERT_TRUE(app->model.modelLoaded);
    fillHairShellField(app->model);
    hairModel& m = app->model;
    m.showVisualHull = false;
    m.showModel = true;
    const ofImage headOnly = shot("strands_none.png");

    clickControl(m.generateStrandsButton);
    ASSERT_EQ(m.strands.size(), m.objVertices.size());
    std::size_t longStrands = 0;
    for (const auto& s : m.strands) longStrands += s.size() > 5;
    ASSERT_GT(longStrands, m.strands.size() / 2);
    ASSERT_EQ(m.strandMeshes.size(), m.strands.size());

    m.scoreFilterSlider = 1.1f;  // every strand whole
    const ofImage withHead = shot("strands_with_head.png");
    EXPECT_GT(changedInMiddle(headOnly, withHead), 20000);

    m.showModel = false;
    m.showVisualHull = true;
    const ofImage withHull = shot("strands_with_hull.png");
    EXPECT_GT(changedInMiddle(withHead, withHull), 20000);

    m.showVisualHull = false;
    m.showModel = true;
    m.showSmoothName = false;
    const ofImage raw = shot("strands_raw.png");
    m.showSmoothName = true;
    const ofImage smooth = shot("strands_smooth.png");
    EXPECT_GT(changedInMiddle(raw, smooth), 0);

    m.scoreFilterSlider = 0.3f;  // the default: strands that climb back enough are cut
    shot("strands_cut_default.png");
    m.scoreFilterSlider = 0.0f;  // every strand cut at the end of its first climb
    const ofImage cut = shot("strands_cut.png");
    EXPECT_GT(changedInMiddle(smooth, cut), 5000);
    m.verticesSlider = 0;  // no strands and no root boxes
    const ofImage none = shot("strands_vertices_zero.png");
    EXPECT_LT(changedInMiddle(headOnly, none), changedInMiddle(headOnly, cut));

    // The field slices through the middle depth and the middle column, without the head (the
    // column slice is seen edge-on from the front camera).
    m.showModel = false;
    m.sectionGrid = m.tensorField.nj() / 2;
    m.showTensorFieldZ = true;
    const ofImage sliceZ = shot("field_slice_z.png");
    EXPECT_GT(changedInMiddle(none, sliceZ), 5000);
    m.showTensorFieldZ = false;
    m.showTensorFieldX = true;
    const ofImage sliceX = shot("field_slice_x.png");
    EXPECT_GT(changedInMiddle(none, sliceX), 5000);
}

// The hull and the marked field keep their boxes between frames only while their grid stays the
// same: a change of the grid shows in the next frame, and undoing it gives the first picture
// back exactly. The marked cells that inherit the drawing colour take the colour the layers
// before them leave in this frame, whatever they inherited when their boxes were built.
TEST_F(AppStrandScreen, GridLayersFollowTheirGridAndTheColourTheyInherit) {
    toMainScreen();
    clickControl(app->modelModeButton);
    ASSERT_EQ(app->imageState, ofApp::modelScreen);
    hairModel& m = app->model;
    fillHairShellField(m);
    m.showModel = false;
    m.showVisualHull = false;
    const ofImage empty = frames();
    m.showVisualHull = true;
    const ofImage hull = frames();
    ASSERT_GT(changedAnywhere(empty, hull), 5000);

    // Half the shell emptied: its boxes go at once.
    const fieldGrid whole = m.tensorField;
    for (int i = 0; i < m.tensorField.ni(); ++i)
        for (int j = 0; j < m.tensorField.nj(); ++j)
            for (int k = 0; k < m.tensorField.nk() / 2; ++k) m.tensorField.at(i, j, k) = ofVec3f(0, 0, 0);
    const ofImage half = frames(1);
    EXPECT_GT(changedAnywhere(hull, half), 2000);
    m.tensorField = whole;
    EXPECT_EQ(changedAnywhere(hull, frames(1)), 0);
    EXPECT_EQ(changedAnywhere(hull, frames(1)), 0);

    // The first two row bands marked as seen by one view and nothing before them: their boxes
    // take the colour in effect when the layer starts, white after the frame's end without the
    // hull, the hull's cyan with it.
    m.markedField.assign(m.tensorField.ni(), m.tensorField.nj(), m.tensorField.nk(), ofVec3f(0, 0, 0));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < m.markedField.nj(); ++j)
            for (int k = 0; k < m.markedField.nk(); ++k) m.markedField.at(i, j, k) = ofVec3f(4, 0, 0);
    m.showVisualHull = false;
    m.showMarkedField = true;
    const ofImage whiteBoxes = frames();
    ASSERT_GT(changedAnywhere(empty, whiteBoxes), 2000);
    m.showVisualHull = true;
    const ofImage cyanBoxes = frames();
    // The same picture from boxes built afresh in this state: a cell changed for one frame
    // and put back.
    const ofVec3f last = m.markedField.at(m.markedField.ni() - 1, 0, 0);
    m.markedField.at(m.markedField.ni() - 1, 0, 0) = ofVec3f(4, 0, 400);
    frames(1);
    m.markedField.at(m.markedField.ni() - 1, 0, 0) = last;
    EXPECT_EQ(changedAnywhere(cyanBoxes, frames()), 0);
    m.showVisualHull = false;
    EXPECT_EQ(changedAnywhere(whiteBoxes, frames()), 0);
}

// The true strands of a synthetic subject, loaded through "Load Strands 3D", over the head.
TEST_F(AppStrandScreen, TrueStrandsOfTheSyntheticSubjectLoadIntoTheScreen) {
    testsupport::scratchFolder project;
    subject s;
    writeSubject(project.path(), hairStyle::shoulderLengthParted, 1500, s);
    if (HasFatalFailure()) return;

    toMainScreen();
    clickControl(app->modelModeButton);
    ASSERT_EQ(app->imageState, ofApp::modelScreen);
    hairModel& m = app->model;
    m.showModel = true;
    m.showVisualHull = false;
    const ofImage headOnly = shot("true_strands_none.png");
    dialogs->push(project.file("truth/strands.txt"));
    clickControl(m.loadStrandsButton);
    ASSERT_EQ(m.strands.size(), s.hair.strands.size());
    EXPECT_EQ(m.strandMeshes.size(), m.strands.size());
    m.scoreFilterSlider = 1.1f;  // every strand whole
    const ofImage loaded = shot("true_strands_loaded.png");
    EXPECT_GT(changedInMiddle(headOnly, loaded), 20000);
}

// The triangulated face landmarks (red) and, after "Shape Matching", the fitted template
// landmarks (blue) over the head, from the synthetic subject's landmark files.
TEST_F(AppStrandScreen, TriangulatedAndFittedLandmarksOverTheHead) {
    testsupport::scratchFolder project;
    subject s;
    writeSubject(project.path(), subjectOptions().hair.style, 300, s);
    if (HasFatalFailure()) return;
    // Copy the female template into the working folder, where "Shape Matching" opens it.
    std::filesystem::copy_file(std::filesystem::path(DATA_DIR) / "landmark3d_female.txt",
                               folder / "landmark3d_female.txt", std::filesystem::copy_options::overwrite_existing);

    toMainScreen();
    app->projectFolder = project.path() + "/";
    app->lastImageWidth = 540;
    app->lastImageHeight = 720;
    clickControl(app->modelModeButton);
    ASSERT_EQ(app->imageState, ofApp::modelScreen);
    hairModel& m = app->model;
    m.showModel = true;
    m.showVisualHull = false;
    m.showAllImages = false;
    const ofImage headOnly = shot("landmarks_none.png");
    clickControl(m.faceLandmarkButton);
    ASSERT_TRUE(m.landmarksReady);
    const ofImage triangulated = shot("landmarks_triangulated.png");
    EXPECT_GT(changedInMiddle(headOnly, triangulated), 500);
    clickControl(m.shapeMatchingButton);
    ASSERT_TRUE(m.shapeMatched);
    const ofImage fitted = shot("landmarks_fitted.png");
    EXPECT_GT(changedInMiddle(triangulated, fitted), 100);
}

}  // namespace
