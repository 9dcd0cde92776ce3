// End to end on the synthetic subject: its project loads, "Model Mode" places the head,
// "3D Face Landmark" triangulates the landmark files of views 0, 1 and 7, and "Shape
// Matching" recovers the similarity that took the head's template to those landmarks, so
// that the placed head lies on the subject's true head.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "appHarness.h"
#include "subjectProject.h"

using namespace apptest;

namespace {

const ofVec3f kDefaultPosition(2, 70, -61);
const float kDefaultScale = 16.7f;

// A working folder with the female head, its colliders and its template, as the run folder
// holds them; the toolkit's data folder and the working directory point at it.
class subjectStage : public testing::Test {
protected:
    void SetUp() override {
        const std::string data = DATA_DIR;
        std::filesystem::create_directories(work.file("data"));
        for (const char* f : {"headModelFemale.obj", "femaleCollisions.txt"})
            std::filesystem::copy_file(data + "/" + f, work.file(std::string("data/") + f));
        std::filesystem::copy_file(data + "/landmark3d_female.txt", work.file("landmark3d_female.txt"));
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previousCwd = buffer;
        ASSERT_EQ(chdir(work.path().c_str()), 0);

        subjectOptions o;
        o.folder = project.path();
        o.dataFolder = data;
        o.hair.strands = 400;  // the hair only shows in the photos; the fit reads the landmarks
        o.hair.threads = 4;
        std::string error;
        ASSERT_TRUE(buildSubject(o, built, error)) << error;
        ASSERT_TRUE(writeSubjectProject(o, built, error)) << error;
        ASSERT_EQ(built.head.landmarks.size(), 68u);
    }
    void TearDown() override { EXPECT_EQ(chdir(previousCwd.c_str()), 0); }

    // Loads the project and enters the model screen; returns the head placed without a fit.
    std::vector<ofVec3f> openModelScreen(AppHarness& h) {
        h.dialogs->push(project.file("subject.txt"));
        consoleCapture quiet;
        h.app.loadProjectPressed();
        h.app.modelModePressed();
        return h.app.model.placedHeadMesh1.getVertices();
    }

    // Replaces the landmark files of views 0, 1 and 7 by world points as the detector reports
    // them: the projected position half a pixel toward the top left, in the detector frame.
    void writeLandmarkFiles(const std::vector<ofVec3f>& world) {
        for (int v : {0, 1, 7}) {
            std::ostringstream line;
            line << std::setprecision(10) << "1, 0, 0, 0.98, 1, 0, 0, -1, 0, 0, 0, 0, 500, 0, 0, 0";
            std::vector<float> fx(68), fy(68);
            for (int j = 0; j < 68; ++j) {
                float x, y;
                projectToView({world[j].x, world[j].y, world[j].z}, v, 540, 720, x, y);
                imageToDetectorFrame(x - 0.5f, y - 0.5f, 540, fx[j], fy[j]);
            }
            for (float f : fx) line << ", " << f;
            for (float f : fy) line << ", " << f;
            for (int k = 0; k < 3 * 68; ++k) line << ", 0";
            line << ", 0\n";
            testsupport::writeTextFile(project.file("det_face/out_of_0" + std::to_string(v)),
                                       "frame, face_id, timestamp\n" + line.str());
        }
    }

    testsupport::scratchFolder work, project;
    std::string previousCwd;
    subject built;
};

ofVec3f mean(const std::vector<ofVec3f>& p) {
    ofVec3f s(0, 0, 0);
    for (const ofVec3f& v : p) s += v;
    return s / float(p.size());
}

ofMatrix3x3 turn(double yDegrees, double xDegrees) {
    const double a = yDegrees * 0.017453292519943295, b = xDegrees * 0.017453292519943295;
    const ofMatrix3x3 ry(float(std::cos(a)), 0, float(std::sin(a)), 0, 1, 0, float(-std::sin(a)), 0, float(std::cos(a)));
    const ofMatrix3x3 rx(1, 0, 0, 0, float(std::cos(b)), float(-std::sin(b)), 0, float(std::sin(b)), float(std::cos(b)));
    return ry * rx;
}

// The largest distance between corresponding vertices.
float largestGap(const std::vector<ofVec3f>& a, const std::vector<ofVec3f>& b) {
    float worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, (a[i] - b[i]).length());
    return worst;
}

// Runs the two steps and checks the recovered similarity and the placed head.
void fitAndCompare(hairModel& m, float scale, const ofMatrix3x3& R, const ofVec3f& landmarkMean,
                   const ofVec3f& position, const std::vector<ofVec3f>& trueHead) {
    {
        consoleCapture quiet;
        m.autoAdjustModel();
        m.shapeMatching();
    }
    ASSERT_TRUE(m.landmarksReady);
    ASSERT_TRUE(m.shapeMatched);
    EXPECT_NEAR(m.matchScale, scale, 1e-3 * scale);
    for (int n = 0; n < 9; ++n) EXPECT_NEAR(m.mat_R[n], R[n], 1e-3) << n;
    const float size = landmarkMean.length();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(m.landmarkCentroid[a], landmarkMean[a], 1e-3 * size) << a;
        EXPECT_NEAR(m.modelPosition.get()[a], position[a], 1e-3 * std::max(position.length(), 1.0f)) << a;
    }
    EXPECT_TRUE(m.shapeMatchEnable.get());
    EXPECT_EQ(m.modelScale, m.matchScale);
    const std::vector<ofVec3f>& placed = m.placedHeadMesh1.getVertices();
    ASSERT_EQ(placed.size(), trueHead.size());
    const float gap = largestGap(placed, trueHead);
    std::printf("fitted scale %.5f; the placed head lies within %.4f px of the true head\n", m.matchScale, gap);
    EXPECT_LT(gap, 0.5f);
}

}  // namespace

TEST_F(subjectStage, TheFitRecoversTheDefaultPlacementOfTheSubjectsHead) {
    AppHarness h(work.path() + "/data/");
    const std::vector<ofVec3f> placedWithoutFit = openModelScreen(h);
    hairModel& m = h.app.model;
    ASSERT_TRUE(m.modelLoaded);
    ASSERT_FALSE(placedWithoutFit.empty());
    // Placed without a fit, the app's head is the subject's head, vertex for vertex: both
    // centre the head on the same point of the scalp and place it by the default controls.
    ASSERT_EQ(placedWithoutFit.size(), built.head.headPoints.size());
    float worst = 0;
    for (std::size_t i = 0; i < placedWithoutFit.size(); ++i) {
        const v3& p = built.head.headPoints[i];
        worst = std::max(worst, (placedWithoutFit[i] - ofVec3f(p.x, p.y, p.z)).length());
    }
    EXPECT_LT(worst, 1e-3f);
    // The fit recovers the default placement, so the fitted head lies on the subject's head.
    std::vector<ofVec3f> landmarks;
    for (const v3& p : built.head.landmarks) landmarks.emplace_back(p.x, p.y, p.z);
    std::vector<ofVec3f> subjectHead;
    for (const v3& p : built.head.headPoints) subjectHead.emplace_back(p.x, p.y, p.z);
    fitAndCompare(m, kDefaultScale, ofMatrix3x3::identity(), mean(landmarks), kDefaultPosition, subjectHead);
    // The triangulated landmarks are the subject's.
    for (int j = 0; j < 68; ++j) EXPECT_LT((m.faceLandmarks3d[j] - landmarks[j]).length(), 0.01f) << j;
}

TEST_F(subjectStage, TheFitRecoversAScaledTurnedAndMovedTemplate) {
    // The template in model units, as the head model's file holds it.
    std::vector<ofVec3f> templ;
    {
        std::ifstream in(work.file("landmark3d_female.txt"));
        std::string line;
        std::getline(in, line);
        float x, y, z;
        while (templ.size() < 68 && in >> x >> y >> z) templ.emplace_back(x, y, z);
        ASSERT_EQ(templ.size(), 68u);
    }
    const float s = 15.2f;
    const ofMatrix3x3 R = turn(12, -6);
    const ofVec3f t(5, 64, -48);
    std::vector<ofVec3f> landmarks;
    for (const ofVec3f& q : templ) landmarks.push_back(R * q * s + t);
    writeLandmarkFiles(landmarks);

    AppHarness h(work.path() + "/data/");
    openModelScreen(h);
    hairModel& m = h.app.model;
    ASSERT_TRUE(m.modelLoaded);
    // The true head: the same similarity applied to the subject's head in model space, which
    // the subject placed by the default controls.
    std::vector<ofVec3f> trueHead;
    for (const v3& p : built.head.headPoints)
        trueHead.push_back(R * ((ofVec3f(p.x, p.y, p.z) - kDefaultPosition) / kDefaultScale) * s + t);
    const ofVec3f cT = mean(landmarks), cM = mean(templ);
    fitAndCompare(m, s, R, cT, cT - s * cM, trueHead);
}
