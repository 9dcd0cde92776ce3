// "3D Face Landmark", "Shape Matching", the key "p" and "All Process" on a hairModel in a
// scratch working folder: files in, members, controls, placement and console lines out.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>

#include "faultChild.h"
#include "headModelFolder.h"
#include "landmarkFileLayout.h"
#include "landmarkFiles.h"

using testsupport::consoleCapture;
using testsupport::countOf;
using testsupport::inFaultChild;
using testsupport::kNoPrivateMount;
using testsupport::writeTextFile;

namespace {

// The image size the tests give the model in SetUp; landmarkText also uses it, so the pixel it
// writes for a world point sits around the centre (270, 360).
const int W = 540, H = 720;

// 68 world points in a face-sized box in front of the turning axis.
std::vector<ofVec3f> facePoints(unsigned seed = 3) {
    // A fixed seed gives the same 68 points on every call, so triangulated results can be compared
    // exactly between runs. The default 3 is the main face; seed 8 gives a different face whose
    // points would show if a bad file were read.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<ofVec3f> p(68);
    // Each point has x in [-60, 60], y in [-40, 120] and z in [45, 95].
    for (ofVec3f& v : p) v = ofVec3f(60 * u(rng), 40 + 80 * u(rng), 70 + 25 * u(rng));
    return p;
}

// The landmark file of `view` showing the world points the way the detector reports them:
// the pixel half a pixel toward the top left, so the reader's half-pixel terms give the point.
std::string landmarkText(const std::vector<ofVec3f>& world, int view) {
    // The view number times -45 degrees, in radians. View 1 gives -45 degrees; view 7 gives -315
    // degrees, the same turn as +45.
    const double t = -45.0 * view * 0.017453292519943295;
    std::ostringstream line;
    line << std::setprecision(10);
    // Ten leading fields 0..9, then six pose fields. The first test reads them back as
    // headTranslation (1, 2, 3) and a headRotation whose z is 0.3, so the reader takes them by
    // position.
    for (int f = 0; f < 10; ++f) line << f << ", ";
    line << "1, 2, 3, 0.1, 0.2, 0.3";
    std::vector<double> fx, fy;
    for (const ofVec3f& p : world) {
        const double x = p.x * std::cos(t) + p.z * std::sin(t);
        // The point is turned about the vertical axis. Its x is then placed from the image centre,
        // and its y is flipped so that up in the world is up in the image. Example: x = 10 in view
        // 0 gives px = 270 + 10 - 0.5 = 279.5.
        const double px = W / 2 + x - 0.5, py = H / 2 - p.y - 0.5;
        // The 540-pixel-wide image is written as if centred in a 1280 frame and scaled by 1.5, so
        // the reader must undo both. Example: px 279.5 becomes (279.5 + 370) * 1.5 = 974.25.
        fx.push_back((px + (1280.0 - W) * 0.5) * 1.5);
        fy.push_back(py * 1.5);
    }
    // All 68 x values come first, then all 68 y values. With the 16 leading fields this puts x at
    // fields 16..83 and y at 84..151.
    for (double v : fx) line << ", " << v;
    for (double v : fy) line << ", " << v;
    for (int axis = 0; axis < 3; ++axis)
        for (const ofVec3f& p : world) line << ", " << p[axis] + view;
    line << ", 0\n";
    // The header names only three fields; the reader goes by field position, not by name.
    return "frame, face_id, timestamp\n" + line.str();
}

// 68 model-unit template points with an origin line.
std::vector<ofVec3f> templatePoints() {
    // Seed 17 gives template points with x in [-7, 7], y in [-9, 9] and z in [3, 9], so they span
    // a volume.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<ofVec3f> t(68);
    for (ofVec3f& v : t) v = ofVec3f(7 * u(rng), 9 * u(rng), 3 * u(rng) + 6);
    return t;
}

// The first line is the template origin, which the fit is expected to keep as templateOrigin (0.5,
// 1, -2). `after` is appended as raw text, so tests can add extra or broken lines.
std::string templateText(const std::vector<ofVec3f>& points, const std::string& after = "") {
    std::ostringstream out;
    out << std::setprecision(9) << "0.5 1 -2\n";
    for (const ofVec3f& p : points) out << p.x << " " << p.y << " " << p.z << "\n";
    return out.str() + after;
}

// Degrees are turned into radians, and the result is the product ry * rx of a turn about y and a
// turn about x. The shape matching should give it back as mat_R.
ofMatrix3x3 turn(double yDegrees, double xDegrees) {
    const double a = yDegrees * 0.017453292519943295, b = xDegrees * 0.017453292519943295;
    const ofMatrix3x3 ry(float(std::cos(a)), 0, float(std::sin(a)), 0, 1, 0, float(-std::sin(a)), 0, float(std::cos(a)));
    const ofMatrix3x3 rx(1, 0, 0, 0, float(std::cos(b)), float(-std::sin(b)), 0, float(std::sin(b)), float(std::cos(b)));
    return ry * rx;
}

// The landmarks a perfect fit should explain: each template point turned by R, scaled by s and
// moved by t.
std::vector<ofVec3f> similar(const std::vector<ofVec3f>& q, float s, const ofMatrix3x3& R, const ofVec3f& t) {
    std::vector<ofVec3f> out;
    for (const ofVec3f& p : q) out.push_back(R * p * s + t);
    return out;
}

// Each coordinate is checked on its own, so a failure names the axis, and `what` names the point.
void expectNear(const ofVec3f& a, const ofVec3f& b, float tol, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Compares the nine entries by their flat index, and prints the index on failure.
void expectNear(const ofMatrix3x3& a, const ofMatrix3x3& b, float tol) {
    for (int n = 0; n < 9; ++n) EXPECT_NEAR(a[n], b[n], tol) << n;
}

// Checks that the phrases appear in this order.
void expectInOrder(const std::string& text, const std::vector<std::string>& phrases) {
    // Each search starts after the previous match, so a phrase listed three times needs three
    // separate occurrences. The ASSERT only leaves this helper; the calling test goes on.
    std::size_t at = 0;
    for (const std::string& p : phrases) {
        const std::size_t found = text.find(p, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << p << "\n" << text.substr(0, 3000);
        at = found + p.size();
    }
}

// The fixture points the model at a project folder inside the scratch directory. The landmark
// files go there, while the template is written directly into the scratch directory.
class LandmarkSteps : public headModelFolder {
protected:
    void SetUp() override {
        headModelFolder::SetUp();
        project = dir.path() + "/project/";
        model.setProjectPath(project);
        model.imageWidth = W;
        model.imageHeight = H;
    }
    void writeViews(const std::vector<ofVec3f>& world) {
        // One landmark file per view in landmarkFile::views, all showing the same world points
        // from their own angles.
        for (int v : landmarkFile::views) writeTextFile(landmarkFile::path(project, v), landmarkText(world, v));
    }
    // Runs one member step of the model and returns everything it printed while it ran.
    std::string run(void (hairModel::*step)()) {
        consoleCapture out;
        (model.*step)();
        return out.text();
    }
    void writeTemplate(const std::string& text) { writeTextFile(dir.file("landmark3d_female.txt"), text); }
    std::string project;
};

}  // namespace

// The three views are written from known world points, so the triangulated landmarks can be
// checked against them within 2e-3.
TEST_F(LandmarkSteps, TriangulatesTheThreeFrontViewsAndPrintsItsLines) {
    const std::vector<ofVec3f> world = facePoints();
    writeViews(world);
    const std::string out = run(&hairModel::autoAdjustModel);
    ASSERT_TRUE(model.landmarksReady) << out;
    ASSERT_EQ(model.faceLandmarks3d.size(), 68u);
    for (int j = 0; j < 68; ++j) expectNear(model.faceLandmarks3d[j], world[j], 2e-3f, std::to_string(j));
    EXPECT_EQ(countOf(out, "Open file Successful\n"), 3);
    // The 0.707107 entries in the printed projection come from the 45-degree turns between views.
    expectInOrder(out, {"Open file Successful\n", "Open file Successful\n", "Open file Successful\n",
                        "camera projection : \n", "\n1 0 0 0.707107 0 0 0.707107 0 0 0 1 0 0 1 0 0 1 0 0 0 0 -0.707107 0 0 0.707107 0 0 ", "Auto Adjust Model Finished\n"});
    // The pose and the detector's points are kept per landmark view.
    ASSERT_EQ(model.viewLandmarks.size(), 3u);
    // Fields 10..12 of every file are 1, 2, 3, so each view's translation is that vector.
    EXPECT_EQ(model.headTranslation[2], ofVec3f(1, 2, 3));
    EXPECT_FLOAT_EQ(model.headRotation[1].z, 0.3f);
    EXPECT_FLOAT_EQ(model.viewLandmarks[2].second[4].y, world[4].y + 7);
    // The 2D point kept for the first view is the pixel before the 1280-frame offset and the 1.5
    // scaling were applied.
    EXPECT_NEAR(model.viewLandmarks[0].first[0].x, W / 2 + world[0].x - 0.5f, 1e-3);

    // A second run with the same files gives the same landmarks and the same lines.
    const std::vector<ofVec3f> first = model.faceLandmarks3d;
    // Repeating the step on unchanged files must be deterministic and must not pile up lines.
    const std::string again = run(&hairModel::autoAdjustModel);
    // Exact vector equality, not a tolerance: the second triangulation must match the first bit
    // for bit.
    EXPECT_EQ(model.faceLandmarks3d, first);
    EXPECT_EQ(countOf(again, "Open file Successful\n"), 3);
    EXPECT_EQ(countOf(again, "Auto Adjust Model Finished\n"), 1);
}

TEST_F(LandmarkSteps, MissingAndBadFilesLeaveThePreviousLandmarks) {
    // No files at all: nothing read, nothing triangulated, one line says why.
    std::string out = run(&hairModel::autoAdjustModel);
    EXPECT_FALSE(model.landmarksReady);
    EXPECT_TRUE(model.faceLandmarks3d.empty());
    EXPECT_EQ(countOf(out, "Open file Successful"), 0);
    // Exactly one line of output, and no "Open file Successful".
    EXPECT_EQ(countOf(out, "\n"), 1) << out;

    // A good run first, so the later failures have landmarks to keep.
    const std::vector<ofVec3f> world = facePoints();
    writeViews(world);
    run(&hairModel::autoAdjustModel);
    ASSERT_TRUE(model.landmarksReady);
    const std::vector<ofVec3f> good = model.faceLandmarks3d;

    // A garbled field in the only line ends the step: the landmarks stay, and so does
    // landmarksReady, so they are still drawn and fitted.
    std::string text = landmarkText(facePoints(8), 1);
    // Finds the first ", " at least 200 characters into the data line and puts an 'x' in place of
    // the next field's first character. That makes the float conversion of that field fail.
    text.replace(text.find(", ", text.find('\n') + 200) + 2, 1, "x");
    writeTextFile(landmarkFile::path(project, 1), text);
    out = run(&hairModel::autoAdjustModel);
    EXPECT_NE(out.find("invalid stof argument\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Auto Adjust Model Finished"), std::string::npos);
    EXPECT_TRUE(model.landmarksReady);
    EXPECT_EQ(model.faceLandmarks3d, good);

    // A file that is gone later leaves that view's earlier points in use.
    writeTextFile(landmarkFile::path(project, 1), landmarkText(world, 1));
    // With view 7's file gone, only two files are opened, yet the landmarks equal the good ones.
    // The earlier points of view 7 are therefore still used.
    std::filesystem::remove(landmarkFile::path(project, 7));
    out = run(&hairModel::autoAdjustModel);
    EXPECT_EQ(countOf(out, "Open file Successful"), 2);
    EXPECT_TRUE(model.landmarksReady);
    EXPECT_EQ(model.faceLandmarks3d, good);

    // A folder in place of a file is refused with one line and ends the step.
    std::filesystem::create_directories(landmarkFile::path(project, 7));
    out = run(&hairModel::autoAdjustModel);
    EXPECT_EQ(countOf(out, "Open file Successful"), 2);
    EXPECT_NE(out.find(landmarkFile::path(project, 7) + " is not a regular file"), std::string::npos) << out;
    EXPECT_TRUE(model.landmarksReady);
    EXPECT_EQ(model.faceLandmarks3d, good);
}

// Everything "3D Face Landmark" keeps, to compare to the byte.
struct landmarkState {
    std::vector<ofVec3f> face;
    std::vector<std::vector<float>> views;  // per landmark view: pose, 2D points, 3D points
    explicit landmarkState(const hairModel& m) : face(m.faceLandmarks3d) {
        for (std::size_t k = 0; k < m.viewLandmarks.size(); ++k) {
            std::vector<float> v;
            // Per view: the translation and the rotation (six floats), then the 2D points as x, y
            // pairs, then the 3D points.
            for (const ofVec3f* p : {&m.headTranslation[k], &m.headRotation[k]}) v.insert(v.end(), {p->x, p->y, p->z});
            for (const ofVec2f& p : m.viewLandmarks[k].first) v.insert(v.end(), {p.x, p.y});
            for (const ofVec3f& p : m.viewLandmarks[k].second) v.insert(v.end(), {p.x, p.y, p.z});
            views.push_back(v);
        }
    }
    bool operator==(const landmarkState& o) const {
        // A zero length is treated as equal without calling memcmp, because data() of an empty
        // vector may be null.
        auto same = [](const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; };
        if (face.size() != o.face.size() || !same(face.data(), o.face.data(), face.size() * sizeof(ofVec3f)) ||
            views.size() != o.views.size())
            return false;
        for (std::size_t k = 0; k < views.size(); ++k)
            if (views[k].size() != o.views[k].size() ||
                !same(views[k].data(), o.views[k].data(), views[k].size() * sizeof(float)))
                return false;
        return true;
    }
};

// `text` (a landmark file) with its data line cut just before field `index`.
std::string cutBefore(const std::string& text, int index) {
    // Starts after the header line; each step moves past one ", " separator. The result ends with
    // ", " right before field `index`. Example: index 151 keeps every field up to the last y
    // value, but not that value.
    std::size_t at = text.find('\n') + 1;
    for (int f = 0; f < index; ++f) at = text.find(", ", at) + 2;
    return text.substr(0, at);
}

// `text` (a landmark file) with field `index` of its data line replaced by `value`.
std::string withDataField(const std::string& text, int index, const std::string& value) {
    const std::size_t eol = text.find('\n');
    std::string line = text.substr(eol + 1);
    // The line end is dropped so the last field can be replaced too; it is added back after the
    // edit.
    line.pop_back();  // its line end
    return text.substr(0, eol + 1) + testsupport::withField(line, index, value) + "\n";
}

// The 3D face landmarks after a good run, then a bad file for view 1: every landmark the
// model holds stays as it was, to the byte, landmarksReady too; the step ends and says why.
TEST_F(LandmarkSteps, BadLandmarkFilesKeepEveryLandmarkAndSayWhy) {
    const std::vector<ofVec3f> world = facePoints();
    const std::string good = landmarkText(world, 1), header = good.substr(0, good.find('\n') + 1);
    // A frame the reader should count as faceless: the success field and every pose and point
    // field set to 0.
    std::string faceless = withDataField(good, landmarkFile::successField, "0");
    for (int f = landmarkFile::firstTranslationField; f <= landmarkFile::last3dField; ++f)
        faceless = withDataField(faceless, f, "0");
    using kind = testsupport::plantKind;
    constexpr kind text = kind::text, folder = kind::folder, fifo = kind::fifo, zeroLink = kind::linkToZero;
    struct Case {
        const char* name;
        kind what;
        std::string content;
        // nullptr marks a path that is not a regular file; such a path gets the refusal line
        // instead of the "Open file Successful" and no-face lines.
        const char* said;  // the conversion's message before the no-face line, or ""
    };
    // Fields by position: 12 is a translation field, 20 an x, 90 and 100 a y, 151 the last y, and
    // 200 and 300 lie in the 3D block. "a line cut in its last y" ends in 540 with no line end, so
    // the line stays incomplete.
    const std::vector<Case> cases = {
        {"an empty file", text, "", ""},
        {"a header only", text, header, ""},
        {"a cut line", text, cutBefore(good, 100) + "\n", ""},
        {"a line cut in its last y", text, cutBefore(good, 151) + "540", ""},
        {"garbage", text, header + "\x7f garbage\x01, and, more\n", ""},
        {"garbage in a field", text, withDataField(good, 200, "garbage"), "invalid stof argument"},
        {"faceless frames only", text, faceless + faceless.substr(faceless.find('\n') + 1), ""},
        {"NaN", text, withDataField(good, 12, "NaN"), "invalid stof argument"},
        {"infinity", text, withDataField(good, 300, "inf"), "stof argument out of range"},
        {"out of range", text, withDataField(good, 20, "-1e39"), "stof argument out of range"},
        {"below the float range", text, withDataField(good, 90, "1e-45"), "stof argument out of range"},
        {"a folder", folder, "", nullptr},
        {"a FIFO", fifo, "", nullptr},
        {"a link to /dev/zero", zeroLink, "", nullptr},
    };
    const std::string path = landmarkFile::path(project, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh good run, so `before` holds a complete set of landmarks
        // for the bad file to spoil.
        writeViews(world);
        run(&hairModel::autoAdjustModel);
        ASSERT_TRUE(model.landmarksReady);
        const landmarkState before(model);
        std::filesystem::remove(path);
        // plant creates the text file, folder, FIFO or link named by the case at view 1's path.
        ASSERT_TRUE(testsupport::plant(path, c.what, c.content));
        const std::string out = run(&hairModel::autoAdjustModel);
        const std::string noFace =
            "The landmark file " + path + " holds no complete line of a frame with a face; the landmarks stay as they were\n";
        // Expected output: the refusal line for a non-regular path. Otherwise: the open line, the
        // conversion's message on its own line if there is one, and then the no-face line.
        const std::string why = c.said == nullptr
                                    ? "The landmark file " + path + " is not a regular file; it is not read\n"
                                    : "Open file Successful\n" + std::string(c.said) + (*c.said ? "\n" : "") + noFace;
        // View 0 read, then view 1 refused: the step ends there.
        EXPECT_EQ(out, "Open file Successful\n" + why);
        EXPECT_TRUE(model.landmarksReady);
        EXPECT_TRUE(landmarkState(model) == before);
        // remove_all, because some cases leave a directory there.
        std::filesystem::remove_all(path);
    }
}

// A faceless frame or a cut line after a good one leaves the good one in use.
TEST_F(LandmarkSteps, TheLastFrameWithAFaceIsUsed) {
    const std::vector<ofVec3f> world = facePoints();
    writeViews(world);
    run(&hairModel::autoAdjustModel);
    ASSERT_TRUE(model.landmarksReady);
    const std::vector<ofVec3f> good = model.faceLandmarks3d;
    // The good file for view 7 and its data line on its own, used after the faceless frame in the
    // last check.
    const std::string text = landmarkText(world, 7), line = text.substr(text.find('\n') + 1);
    std::string faceless = withDataField(text, landmarkFile::successField, "0");
    for (int f = landmarkFile::firstXField; f <= landmarkFile::last3dField; ++f) faceless = withDataField(faceless, f, "0");
    // Three tails after the good line: a faceless frame, a line cut before field 120 with no line
    // end, and a line cut before its last y with a line end. Each tail drops the header.
    const std::string after[] = {faceless.substr(faceless.find('\n') + 1), cutBefore(text, 120).substr(text.find('\n') + 1),
                                 cutBefore(text, 151).substr(text.find('\n') + 1) + "\n"};
    for (const std::string& more : after) {
        writeTextFile(landmarkFile::path(project, 7), text + more);
        // Clearing the landmarks first means the equality below can only hold if this run
        // triangulated again.
        model.faceLandmarks3d.clear();
        const std::string out = run(&hairModel::autoAdjustModel);
        EXPECT_TRUE(model.landmarksReady) << out;
        EXPECT_EQ(model.faceLandmarks3d, good);
        EXPECT_EQ(countOf(out, "Open file Successful\n"), 3);
        // No "landmark file" message, so none of these tails counts as a problem.
        EXPECT_EQ(out.find("landmark file"), std::string::npos) << out;
    }
    // And the faceless frame first, the face after it.
    writeTextFile(landmarkFile::path(project, 7), faceless + line);
    run(&hairModel::autoAdjustModel);
    EXPECT_TRUE(model.landmarksReady);
    EXPECT_EQ(model.faceLandmarks3d, good);
}

TEST_F(LandmarkSteps, ShapeMatchingFitsTheTemplateAndPlacesTheHeadOnIt) {
    load();
    const std::vector<ofVec3f> q = templatePoints();
    writeTemplate(templateText(q));
    const float s = 14.5f;
    const ofMatrix3x3 R = turn(20, -8);
    const ofVec3f t(3, 66, -40);
    // The landmarks are an exact similarity of the template, so the fit should return s, R and the
    // centroids almost exactly.
    model.faceLandmarks3d = similar(q, s, R, t);
    // Kept to check that the fit changes the slider's value but not where the slider is drawn.
    const ofVec2f sliderAt = model.modelScaleSlider.getPosition();

    const std::string out = run(&hairModel::shapeMatching);
    expectInOrder(out, {"Open file Successful\n", "faceLandMark3d_f 0 : ", "faceLandMark3d_f 67 : ", "mat_A : \n",
                        "mat_S : \n", "scale : \n", "mat_R : \n"});
    EXPECT_EQ(out.find("no inverse for S"), std::string::npos);
    ASSERT_TRUE(model.shapeMatched);
    // The tolerance is relative to the scale: 1e-3 * 14.5.
    EXPECT_NEAR(model.matchScale, s, 1e-3 * s);
    expectNear(model.mat_R, R, 1e-4f);
    ofVec3f cq(0, 0, 0), cT(0, 0, 0);
    for (int j = 0; j < 68; ++j) cq += q[j], cT += model.faceLandmarks3d[j];
    cq /= 68, cT /= 68;
    expectNear(model.templateCentroid, cq, 1e-5f);
    expectNear(model.landmarkCentroid, cT, 1e-4f);
    EXPECT_EQ(model.templateOrigin, ofVec3f(0.5f, 1, -2));
    // The three controls: the match switched on, the position and the scale that make the
    // placement without the match the same.
    EXPECT_TRUE(model.shapeMatchEnable.get());
    // Position = landmark centroid minus scale times template centroid. With that, the plain scale
    // and position place the template centroid on the landmark centroid, as the match does.
    expectNear(model.modelPosition.get(), cT - model.matchScale * model.templateCentroid, 1e-4f);
    EXPECT_EQ(float(model.modelScaleSlider), model.matchScale);
    EXPECT_EQ(model.modelScale, model.matchScale);
    // The slider range stays 0..20 and its width stays 200; the fit only sets its value.
    EXPECT_EQ(model.modelScaleSlider.getMin(), 0);
    EXPECT_EQ(model.modelScaleSlider.getMax(), 20);
    EXPECT_EQ(model.modelScaleSlider.getPosition(), sliderAt);
    EXPECT_EQ(model.modelScaleSlider.getWidth(), 200);

    // The placed head: s R (v - cT_template) + landmark centroid, for every vertex.
    const std::vector<ofVec3f>& base = model.headMesh1Base.getVertices();
    const std::vector<ofVec3f> placed = model.placedHeadMesh1.getVertices();
    ASSERT_EQ(placed.size(), base.size());
    // Every seventh vertex is sampled. The tolerance grows with s because the error in R is
    // multiplied by the scale.
    for (std::size_t i = 0; i < base.size(); i += 7)
        expectNear(placed[i], R * (base[i] - cq) * s + cT, 2e-3f * s, std::to_string(i));
    // Switching the match off after the fit leaves the head where it is.
    {
        consoleCapture quiet;
        // Setting the parameter may print; the capture keeps that out of the test's output.
        model.shapeMatchEnable = false;
    }
    // Works because the fit set the position and scale controls to reproduce its own placement.
    for (std::size_t i = 0; i < base.size(); i += 7) expectNear(model.placedHeadMesh1.getVertex(i), placed[i], 1e-3f);
}

TEST_F(LandmarkSteps, AScaleBeyondTheSliderRangeIsStillSet) {
    const std::vector<ofVec3f> q = templatePoints();
    writeTemplate(templateText(q));
    // A scale of 25 lies above the slider's maximum of 20.
    model.faceLandmarks3d = similar(q, 25, ofMatrix3x3::identity(), ofVec3f(1, 2, 3));
    run(&hairModel::shapeMatching);
    EXPECT_NEAR(model.matchScale, 25, 1e-3);
    // The slider holds 25 even so: the value is not clamped to the range.
    EXPECT_EQ(float(model.modelScaleSlider), model.matchScale);
    EXPECT_EQ(model.modelScaleSlider.getMax(), 20);
}

TEST_F(LandmarkSteps, TemplateProblemsReportAndKeepThePreviousFit) {
    const std::vector<ofVec3f> q = templatePoints();
    std::vector<ofVec3f> flat = q;
    // Every template point set to z = 1 gives a flat template with no spread in z.
    for (ofVec3f& p : flat) p.z = 1;
    std::vector<ofVec3f> seventy = q;
    // Two extra far-off points: if they were used, the fit would not give scale 12.
    seventy.push_back(ofVec3f(1000, 1000, 1000));
    seventy.push_back(ofVec3f(-1000, 0, 0));
    struct Case {
        const char* name;
        bool writeFile;
        std::string text;
        bool fits;            // a new fit is made
        std::size_t points;   // faceLandMark3d_f afterwards
        const char* line;     // a line the step prints
    };
    const Case cases[] = {
        {"no template file", false, "", false, 0, "Unable to open file\n"},
        {"67 points", true, templateText(std::vector<ofVec3f>(q.begin(), q.begin() + 67)), false, 67,
         "\nThe landmark template landmark3d_female.txt holds 67 points, 68 are needed\n"},
        {"70 point lines: the first 68 are used", true, templateText(seventy), true, 70, "faceLandMark3d_f 69 : "},
        {"a blank line after 68", true, templateText(q, "\n1 2 3\n"), true, 68, "invalid stof argument\n"},
        {"a bad number in line 10", true, "0 0 0\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 a 3\n", false,
         8, "invalid stof argument\n"},
        {"a flat template", true, templateText(flat), false, 68, "span no volume"},
        {"an empty file", true, "", false, 0, "The landmark template landmark3d_female.txt holds 0 points, 68 are needed\n"},
        {"the origin only", true, "1 2 3\n", false, 0, "holds 0 points, 68 are needed\n"},
        {"NaN in the first point", true, "0.5 1 -2\nnan 1 2\n" + templateText(q).substr(templateText(q).find('\n') + 1),
         false, 0, "invalid stof argument\n"},
        {"infinity after 68 points", true, templateText(q, "-inf 0 0\n"), true, 68, "stof argument out of range\n"},
        {"out of range in line 5", true, "0 0 0\n1 1 1\n2 2 2\n3 3 3\n4 4e39 4\n", false, 3, "stof argument out of range\n"},
        {"a decimal comma", true, "0 0 0\n1,5 2 3\n", false, 0, "invalid stof argument\n"},
    };
    // The landmarks for every case: the template scaled by 12, turned by -15 degrees about y and
    // moved. A new fit must find exactly that.
    const std::vector<ofVec3f> landmarks = similar(q, 12, turn(-15, 0), ofVec3f(0, 70, -50));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("landmark3d_female.txt"));
        if (c.writeFile) writeTemplate(c.text);
        // A previous fit to tell apart from a new one.
        model.shapeMatched = true;
        model.mat_R = ofMatrix3x3(0, 0, 1, 0, 1, 0, -1, 0, 0);
        model.matchScale = 3;
        model.landmarkCentroid = ofVec3f(9, 9, 9);
        {
            consoleCapture quiet;
            model.modelPosition = ofVec3f(1, 2, 3);
        }
        model.faceLandmarks3d = landmarks;
        const std::string out = run(&hairModel::shapeMatching);
        EXPECT_NE(out.find(c.line), std::string::npos) << out.substr(0, 2000);
        EXPECT_EQ(model.faceLandMark3d_f.size(), c.points);
        if (c.fits) {
            EXPECT_NEAR(model.matchScale, 12, 1e-3);
            expectNear(model.mat_R, turn(-15, 0), 1e-4f);
        } else {
            EXPECT_EQ(model.matchScale, 3);
            EXPECT_EQ(model.landmarkCentroid, ofVec3f(9, 9, 9));
            EXPECT_EQ(model.mat_R, ofMatrix3x3(0, 0, 1, 0, 1, 0, -1, 0, 0));
            EXPECT_EQ(model.modelPosition.get(), ofVec3f(1, 2, 3));
        }
    }
}

// A template that is no regular file is not read, so nothing waits on it.
TEST_F(LandmarkSteps, ATemplateThatIsNoRegularFileIsRefusedWithOneLine) {
    const std::vector<ofVec3f> q = templatePoints();
    const std::string name = dir.file("landmark3d_female.txt");
    for (const char* what : {"folder", "FIFO", "link to /dev/zero"}) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(name);
        // The first letter tells the cases apart: 'f' folder, 'F' FIFO, and anything else the
        // link.
        if (what[0] == 'f') std::filesystem::create_directories(name);
        else if (what[0] == 'F') ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        else std::filesystem::create_symlink("/dev/zero", name);
        // Reset every round, so a refusal shows as shapeMatched staying false and not as a
        // leftover from an earlier round.
        model.shapeMatched = false;
        model.faceLandmarks3d = similar(q, 12, turn(-15, 0), ofVec3f(0, 70, -50));
        const std::string out = run(&hairModel::shapeMatching);
        EXPECT_EQ(out, "The landmark template landmark3d_female.txt is not a regular file; it is not read\n");
        EXPECT_TRUE(model.faceLandMark3d_f.empty());
        EXPECT_FALSE(model.shapeMatched);
    }
    std::filesystem::remove_all(name);
}

TEST_F(LandmarkSteps, ASingularStretchFallsBackToTheLinearMap) {
    writeTemplate(templateText(templatePoints()));
    // All 68 landmarks are one point, so their spread is zero and the stretch matrix S has no
    // inverse.
    model.faceLandmarks3d.assign(68, ofVec3f(4, 50, 6));
    const std::string out = run(&hairModel::shapeMatching);
    expectInOrder(out, {"mat_A : \n", "no inverse for S\n", "mat_S : \n", "scale : \n0\n", "mat_R : \n"});
    EXPECT_TRUE(model.shapeMatched);
    // The fallback map of a landmark set with no spread gives scale 0 and an all-zero R, yet the
    // fit still counts as made.
    EXPECT_EQ(model.matchScale, 0);
    for (int n = 0; n < 9; ++n) EXPECT_EQ(model.mat_R[n], 0);
    expectNear(model.landmarkCentroid, ofVec3f(4, 50, 6), 1e-5f);
}

TEST_F(LandmarkSteps, WithoutLandmarksTheFitAndTheKeyPDoNothing) {
    writeTemplate(templateText(templatePoints()));
    // With no landmarks set, the step prints no matrices and switches nothing on.
    const std::string out = run(&hairModel::shapeMatching);
    EXPECT_EQ(out.find("mat_A"), std::string::npos);
    EXPECT_FALSE(model.shapeMatched);
    EXPECT_FALSE(model.shapeMatchEnable.get());
    model.handleKey('p');
    std::ifstream in(dir.file("landmark3d_female.txt"));
    std::stringstream text;
    text << in.rdbuf();
    // The template reads back byte for byte as written, so the key did not rewrite it.
    EXPECT_EQ(text.str(), templateText(templatePoints()));
}

TEST_F(LandmarkSteps, KeyPRewritesTheTemplateInModelUnits) {
    const std::vector<ofVec3f> world = facePoints();
    model.faceLandmarks3d = world;
    struct Case {
        const char* name;
        int sex;
        float scale;
        ofVec3f position;
        const char* file;
    };
    const Case cases[] = {
        {"female, scale 2", 1, 2, ofVec3f(2, 70, -61), "landmark3d_female.txt"},
        {"male, scale 0: undivided", 0, 0, ofVec3f(10, 20, 30), "landmark3d_male.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // modelSex picks the file: 1 writes the female template, 0 the male one.
        model.modelSex = c.sex;
        {
            consoleCapture quiet;
            model.modelScaleSlider = c.scale;
            model.modelPosition = c.position;
        }
        model.handleKey('p');
        std::ostringstream expected;
        // The origin is the position divided by the scale, or the position itself when the scale
        // is 0. Example: scale 2 and position (2, 70, -61) give (1, 35, -30.5).
        const ofVec3f origin = c.scale == 0 ? c.position : c.position / c.scale;
        expected << origin.x << " " << origin.y << " " << origin.z << "\n";
        ASSERT_EQ(model.faceLandMark3d_f.size(), 68u);
        for (int j = 0; j < 68; ++j) {
            // Each template point is (landmark - position) / scale, left undivided at scale 0.
            // EXPECT_EQ works because the test repeats the same float operations.
            const ofVec3f p = c.scale == 0 ? world[j] - c.position : (world[j] - c.position) / c.scale;
            EXPECT_EQ(model.faceLandMark3d_f[j], p);
            expected << p.x << " " << p.y << " " << p.z << "\n";
        }
        EXPECT_EQ(model.templateOrigin, origin);
        std::ifstream in(dir.file(c.file));
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), expected.str());
    }
    // The next fit reads the rewritten template: the head lands where it was.
    model.modelSex = 1;
    {
        consoleCapture quiet;
        model.modelScaleSlider = 2.0f;
        model.modelPosition = ofVec3f(2, 70, -61);
    }
    // Since the landmarks equal 2 * template + (2, 70, -61) by construction, the fit must give
    // scale 2, the identity turn and that same position.
    model.handleKey('p');
    run(&hairModel::shapeMatching);
    EXPECT_NEAR(model.matchScale, 2, 1e-4);
    expectNear(model.mat_R, ofMatrix3x3::identity(), 1e-4f);
    expectNear(model.modelPosition.get(), ofVec3f(2, 70, -61), 1e-3f);

    // A template that cannot be written: one line, the points rebuilt, the origin kept.
    std::filesystem::remove(dir.file("landmark3d_female.txt"));
    // A directory at the template's path makes the write fail.
    std::filesystem::create_directories(dir.file("landmark3d_female.txt"));
    const ofVec3f origin = model.templateOrigin;
    {
        consoleCapture quiet;
        model.modelPosition = ofVec3f(0, 0, 0);
        // Reset to 2 so the rebuilt points below are world / 2.
        model.modelScaleSlider = 2.0f;  // the fit left its own scale there
    }
    consoleCapture out;
    model.handleKey('p');
    EXPECT_TRUE(out.contains("Unable to open file\n"));
    // Position 0 and scale 2 make each rebuilt point half the landmark.
    EXPECT_EQ(model.faceLandMark3d_f[0], world[0] / 2.0f);
    EXPECT_EQ(model.templateOrigin, origin);
}

// Files left beside the template (the writer's temporary files start with a dot).
int leftovers(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') ++n;
    return n;
}

// The key "p" on a disk that fills up and under a file-size limit: the old template stays
// whole, no temporary file is left, and one line says the write failed.
TEST_F(LandmarkSteps, KeyPThatCannotWriteTheTemplateKeepsTheOldOne) {
    const std::string old = templateText(templatePoints());
    const std::string folder = dir.file("templates");
    std::filesystem::create_directories(folder);
    model.faceLandmarks3d = facePoints();
    // The press, in `folder`, with the old template there; the number of failed checks.
    auto press = [&](const std::function<void()>& squeeze) {
        int failures = 0;
        // The checks run inside the lambda handed to inFaultChild, and each press works in
        // `folder`.
        CHILD_CHECK(::chdir(folder.c_str()) == 0);
        writeTextFile(folder + "/landmark3d_female.txt", old);
        const ofVec3f origin = model.templateOrigin;
        squeeze();
        std::string said;
        {
            consoleCapture out;
            model.handleKey('p');
            said = out.text();
        }
        // The line is printed to stderr, so a failing run shows what was said.
        std::fprintf(stderr, "the key p said: %s", said.c_str());
        CHILD_CHECK(countOf(said, "\n") == 1);
        // The line must start with this text; the reason after "cannot write " is free.
        CHILD_CHECK(said.rfind("Unable to write file landmark3d_female.txt, the old template stays: cannot write ", 0) == 0);
        CHILD_CHECK(testsupport::readWholeFile(folder + "/landmark3d_female.txt") == old);
        CHILD_CHECK(leftovers(folder) == 0);
        CHILD_CHECK(model.templateOrigin == origin);
        return failures;
    };
    // A file-size limit below the template's size: the write fails part way.
    EXPECT_EQ(inFaultChild([&] {
                  return press([] {
                      ::signal(SIGXFSZ, SIG_IGN);
                      rlimit small{};
                      ::getrlimit(RLIMIT_FSIZE, &small);
                      // A 1000-byte limit on file size; the existing comment above takes it to be
                      // below the template's size.
                      small.rlim_cur = 1000;
                      ::setrlimit(RLIMIT_FSIZE, &small);
                  });
              }),
              0);
    // A full disk: a small tmpfs filled up to its last block.
    const int full = inFaultChild([&] {
        return press([&] {
            // The filler is written in 4096-byte blocks until a write or a flush falls short,
            // which leaves no room for the new template.
            std::FILE* filler = std::fopen((folder + "/.filler").c_str(), "wb");
            if (!filler) return;
            const std::string block(4096, 'x');
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
            }
            std::fclose(filler);
            // The rename takes the filler out of the dot-file count that leftovers makes.
            std::filesystem::rename(folder + "/.filler", folder + "/filler");
        });
    }, folder, "64k");
    // kNoPrivateMount means the tmpfs could not be set up, so the full-disk case is skipped rather
    // than failed.
    if (full == kNoPrivateMount) GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare -m)";
    EXPECT_EQ(full, 0);
}

// A FIFO in the template's place is not opened (nothing would read it), a folder cannot be.
TEST_F(LandmarkSteps, KeyPDoesNotWriteIntoAFifo) {
    model.faceLandmarks3d = facePoints();
    const std::string name = dir.file("landmark3d_female.txt");
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    const ofVec3f origin = model.templateOrigin;
    std::string said;
    {
        consoleCapture out;
        model.handleKey('p');
        said = out.text();
    }
    // One line, saying the template is not written.
    EXPECT_EQ(said, "The landmark template landmark3d_female.txt is not a regular file; it is not written\n");
    // The FIFO is still there, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(name));
    EXPECT_EQ(model.templateOrigin, origin);
    // The write left no dot-file beside the FIFO.
    EXPECT_EQ(leftovers(dir.path()), 0);
}

TEST_F(LandmarkSteps, AllProcessRunsTheLandmarksThenTheFit) {
    load();
    const std::vector<ofVec3f> q = templatePoints();
    writeTemplate(templateText(q));
    // The world points are the template scaled by 15, turned and moved. Triangulating them and
    // then fitting should give back that scale and turn.
    const std::vector<ofVec3f> world = similar(q, 15, turn(10, 5), ofVec3f(2, 60, -30));
    writeViews(world);
    const std::string out = run(&hairModel::allProcessPressed);
    // The fit's lines must follow the landmark step's finish line.
    expectInOrder(out, {"Auto Adjust Model Finished\n", "faceLandMark3d_f 0 : ", "mat_R : \n"});
    EXPECT_TRUE(model.landmarksReady);
    EXPECT_TRUE(model.shapeMatched);
    EXPECT_NEAR(model.matchScale, 15, 15e-3);
    expectNear(model.mat_R, turn(10, 5), 1e-3f);
    // Without landmark files the fit has nothing to match and the steps still all run.
    hairModel fresh;
    {
        consoleCapture quiet;
        // The GUI is set up with its console output swallowed.
        fresh.setupGui(1430, 100);
    }
    consoleCapture capture;
    // All steps run with their output captured and left unchecked; only the two flags are checked.
    fresh.allProcessPressed();
    EXPECT_FALSE(fresh.landmarksReady);
    EXPECT_FALSE(fresh.shapeMatched);
}
