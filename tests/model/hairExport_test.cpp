// The hair-asset export through the runtime in the run folder: the strands cut, resampled
// and carried back into the head model's own frame, faces, tables and template bones in the
// descriptor, the file as hair tools read it, and every way the export ends early.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "apxAsset.h"
#include "hairAssetArrays.h"
#include "hairAssetExport.h"
#include "hairAssetReader.h"
#include "hairTemplates.h"
#include "headModelFolder.h"
#include "ofDebugOutput.h"
#include "placement.h"
#include "scratchFolder.h"
#include "scriptedDialogs.h"

namespace fs = std::filesystem;
using testsupport::consoleCapture;

namespace {

// Compares axis by axis, so two points count as near when each coordinate differs by at most
// `tolerance`, even if their distance is up to about 1.73 times it; a tolerance of 0 asks for
// exact equality.
bool near3(const ofVec3f& a, const ofVec3f& b, float tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

// ---- resampling and cutting ------------------------------------------------------------

TEST(HairExportSampling, SpreadsPointsOverThePointIndices) {
    const std::vector<ofVec3f> two{{0, 0, 0}, {2, 4, -6}};
    const std::vector<ofVec3f> three{{0, 0, 0}, {10, 0, 0}, {10, 20, 0}};
    struct sampling {
        const std::vector<ofVec3f>* line;
        int n;
        std::vector<ofVec3f> want;
    };
    // Point j sits at parameter j (L - 1) / (n - 1) over the point indices. For example, with
    // `three` and n = 5, j = 3 gives 1.5, halfway between (10, 0, 0) and (10, 20, 0), which is
    // (10, 10, 0).
    const sampling cases[] = {
        // Root, midpoint, end.
        {&two, 3, {{0, 0, 0}, {1, 2, -3}, {2, 4, -6}}},
        // Parameters 0, 0.5, 1, 1.5, 2.
        {&three, 5, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 20, 0}}},
        // Over the indices, not the length: the short first leg gets as many points as the long one.
        {&three, 3, {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}},
        // One point is the root (the parameter would be 0 / 0).
        {&three, 1, {{0, 0, 0}}},
        {&two, 2, {{0, 0, 0}, {2, 4, -6}}},
    };
    // Each case asks for exact equality. The expected points are halves and whole steps of small
    // integers, so no rounding can move them.
    for (const sampling& c : cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n << ", L = " << c.line->size());
        for (int j = 0; j < c.n; ++j) {
            const ofVec3f p = samplePolylinePoint(*c.line, c.n, j);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_EQ(p, c.want[j]) << "j = " << j;
        }
    }
    // A one-point polyline gives that point for every j.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(samplePolylinePoint({{3, 4, 5}}, 4, j), ofVec3f(3, 4, 5));
}

TEST(HairExportSampling, CutsEachStrandAtItsIndex) {
    const std::vector<ofVec3f> s{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const strandList strands{s, s, s, s, {}, s, s};
    // A cut index names the last point kept, inclusive. Index 1 keeps points 0 and 1, and index 0
    // keeps the root alone. Only six entries are given for seven strands.
    const std::vector<int> cuts{1, 3, 9, -1, 2, 0};  // the last strand has no entry
    const strandList cut = cutStrandsAt(strands, cuts);
    // The result has one entry per strand, not per cut index, so a strand without an entry still
    // gets a slot.
    ASSERT_EQ(cut.size(), 7u);
    EXPECT_EQ(cut[0], (std::vector<ofVec3f>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(cut[1], s);
    EXPECT_EQ(cut[2], s) << "an index past the last point keeps the whole strand";
    EXPECT_TRUE(cut[3].empty()) << "a negative index keeps nothing";
    EXPECT_TRUE(cut[4].empty()) << "an empty strand stays empty";
    EXPECT_EQ(cut[5], (std::vector<ofVec3f>{{0, 0, 0}}));
    EXPECT_EQ(cut[6], s) << "a strand without a cut entry is taken whole";
}

// ---- carrying world points into the export frame ---------------------------------------

TEST(HairExportFrame, FollowsTheStepsWithTheMeshTranslation) {
    // Only the fields set here leave their defaults. Each later block changes a few and keeps the
    // rest from the block before.
    exportFrameParams p;
    p.position = {10, 20, 30};
    p.sliderScale = 2;
    p.meshTransform = ofMatrix4x4::newTranslationMatrix({1, 2, 3});
    // No fit: (p - P) / k + T, no turn (M has none), plus the growth mesh's centroid.
    p.growthCentroid = {0.5f, 0, 0};
    // Worked: (12, 24, 36) - (10, 20, 30) = (2, 4, 6); divided by 2 this is (1, 2, 3); adding T =
    // (1, 2, 3) gives (2, 4, 6); adding the centroid (0.5, 0, 0) gives (2.5, 4, 6).
    EXPECT_EQ(exportFrame(p).carry({12, 24, 36}), ofVec3f(2.5f, 4, 6));
    // A zero k divides nothing.
    p.sliderScale = 0;
    // With k = 0 the division is skipped: (2, 4, 6) + T + centroid = (3.5, 6, 9).
    EXPECT_EQ(exportFrame(p).carry({12, 24, 36}), ofVec3f(3.5f, 6, 9));
    // Fit made, not applied: (p - s c - P) / k + T, then R^-1 q + c.
    p.fitMade = true;
    p.sliderScale = 2;
    p.matchScale = 3;
    p.templateCentroid = {1, 1, 1};
    p.rotation = ofMatrix3x3(2, 0, 0, 0, 2, 0, 0, 0, 2);
    p.growthCentroid = {};
    // Worked: (13, 23, 33) - 3 (1, 1, 1) - (10, 20, 30) = 0; dividing by 2 and adding T gives (1,
    // 2, 3); R = 2I undoes to (0.5, 1, 1.5); adding c gives (1.5, 2, 2.5). The growth centroid was
    // cleared so it adds nothing.
    EXPECT_EQ(exportFrame(p).carry({13, 23, 33}), ofVec3f(1.5f, 2, 2.5f));
    // Fit applied: (p - t) / s + T, then R^-1 q + c.
    p.matchEnabled = true;
    p.landmarkCentroid = {3, 3, 3};
    // Worked: ((9, 9, 9) - (3, 3, 3)) / 3 = (2, 2, 2); adding T gives (3, 4, 5); R^-1 gives (1.5,
    // 2, 2.5); adding c gives (2.5, 3, 3.5). Position and slider scale take no part in this case.
    EXPECT_EQ(exportFrame(p).carry({9, 9, 9}), ofVec3f(2.5f, 3, 3.5f));
}

// One placement case: the two flags that `choosePlacement` maps to a formula, and a name for the
// test instance.
struct frameCase {
    const char* name;
    bool matchEnabled, fitMade;
};

class HairExportFrameCase : public testing::TestWithParam<frameCase> {};

TEST_P(HairExportFrameCase, UndoesThePlacementOfGrowthPoints) {
    // A turned mesh transform, a rotation fit and every placement term away from its default.
    const ofQuaternion q0(30, ofVec3f(0.2f, 1, 0.1f).getNormalized());
    const ofVec3f cg(0.4f, -1.5f, 2);
    placementParams pp;
    pp.position = {2, 70, -61};
    pp.scale = 16.7f;
    pp.matchEnabled = GetParam().matchEnabled;
    pp.fitMade = GetParam().fitMade;
    const ofQuaternion fitTurn(-20, ofVec3f(1, 0.3f, 0).getNormalized());
    ofMatrix3x3 R;
    // R is written through its first element as nine consecutive floats, row-major, the same
    // layout `placed` reads from `mat_R`.
    float* r = &R.a;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            // Row-major R with (R v)_i = sum_k R[i][k] v_k, as the fit keeps it.
            const ofVec3f column = fitTurn * ofVec3f(k == 0, k == 1, k == 2);
            pp.rotation[i][k] = i == 0 ? column.x : i == 1 ? column.y : column.z;
            r[i * 3 + k] = pp.rotation[i][k];
        }
    pp.matchScale = 18.5f;
    pp.templateCentroid = {0.5f, 1, -2};
    pp.landmarkCentroid = {1, 60, -40};

    exportFrameParams ep;
    ep.matchEnabled = pp.matchEnabled;
    ep.fitMade = pp.fitMade;
    ep.position = {pp.position.x, pp.position.y, pp.position.z};
    ep.sliderScale = pp.scale;
    ep.matchScale = pp.matchScale;
    ep.rotation = R;
    ep.templateCentroid = {pp.templateCentroid.x, pp.templateCentroid.y, pp.templateCentroid.z};
    ep.landmarkCentroid = {pp.landmarkCentroid.x, pp.landmarkCentroid.y, pp.landmarkCentroid.z};
    // The mesh transform is a pure turn by q0, with no translation. The same q0 reaches
    // `toModelSpace` below through `q`.
    ep.meshTransform = ofMatrix4x4::newRotationMatrix(q0);
    ep.growthCentroid = cg;
    const exportFrame frame(ep);

    const quat4 q{q0.x, q0.y, q0.z, q0.w};
    const placementCase c = choosePlacement(pp.matchEnabled, pp.fitMade);
    // Each point goes forward through `toModelSpace` and `placePoint`, then back through `carry`.
    // All four placement cases must return it to within 2e-4 on each axis. The origin checks that
    // centroids and offsets cancel.
    for (const ofVec3f& v : {ofVec3f(0, 0, 0), ofVec3f(8, 3, -2), ofVec3f(-5, 9, 7)}) {
        const point3 world = placePoint(pp, c, toModelSpace({v.x, v.y, v.z}, {cg.x, cg.y, cg.z}, q));
        const ofVec3f back = frame.carry({world.x, world.y, world.z});
        EXPECT_TRUE(near3(back, v, 2e-4f)) << back << " for " << v;
    }
}

// Each instance is named after its frameCase, so a failure names the placement case.
INSTANTIATE_TEST_SUITE_P(Placements, HairExportFrameCase,
                         testing::Values(frameCase{"noFit", false, false}, frameCase{"noFitMatchOn", true, false},
                                         frameCase{"fitNotApplied", false, true}, frameCase{"fitApplied", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the export through the hair model -------------------------------------------------

// The stand-in heads with 100 growth-mesh vertices (a top vertex and three rings of 33), the
// templates in data/ and the runtime opened from the run folder; the export's state fresh.
class HairExport : public headModelFolder {
protected:
    // The head shapes are set before the base SetUp. `loadWithStrands` later requires 100 growth
    // vertices: one top vertex and three rings of 33.
    void SetUp() override {
        for (fixturehead::shape* s : {&male, &female}) {
            s->segments = 33;
            s->capDegrees = 25;
        }
        headModelFolder::SetUp();
        // Both templates go to data/ inside the folder. The export's messages name them by that
        // relative path: korvi for the male head, nelu for the female.
        for (const char* name : {"gm_main_korvi.apx", "gm_main_nelu.apx"})
            fs::copy_file(std::string(DATA_DIR) + "/" + name, dir.file(std::string("data/") + name));
        // The global export state is reset on both sides of each test, so a runtime, a descriptor
        // or a library folder left by one test cannot reach the next.
        hairWorks = hairWorksState{};
        hairWorks.libraryFolder = RUN_DIR;
    }
    void TearDown() override {
        hairWorks = hairWorksState{};
        headModelFolder::TearDown();
    }

    // Loads the head of one sex and gives it strands (giveStrands).
    void loadWithStrands(bool maleHead) {
        {
            // The scope ends the capture right after loading, so the load's console lines do not
            // mix with the export's.
            consoleCapture quiet;
            if (maleHead)
                model.maleModelPressed();
            else
                model.femaleModelPressed();
        }
        ASSERT_TRUE(model.modelLoaded);
        ASSERT_EQ(model.objVertices.size(), 100u);
        giveStrands();
    }
    // Every growth-mesh vertex v gets a smoothed strand whose points are placed, as the
    // placement stands now, from v + j (0, -0.5, 0.25), j = 0 .. points - 1, kept whole.
    void giveStrands(int points = 5) {
        // Both lists are cleared and refilled together, one strand and one cut index per growth
        // vertex, in vertex order. The export checks the strand count against the vertex count
        // (see FewerStrandsThanGrowthVerticesExportNothing).
        model.smoothStrands.clear();
        model.strandCutIndex.clear();
        for (const ofVec3f& v : model.objVertices) {
            std::vector<ofVec3f> strand;
            for (int j = 0; j < points; ++j) strand.push_back(placed(v + ofVec3f(0, -0.5f, 0.25f) * float(j)));
            model.smoothStrands.push_back(strand);
            // A cut at the last index, points - 1, keeps the whole strand.
            model.strandCutIndex.push_back(points - 1);
        }
        model.strands = model.smoothStrands;
    }

    // A point of the head model's file placed in world space as the model places growth points.
    ofVec3f placed(const ofVec3f& v) const {
        placementParams p;
        p.position = {model.modelPosition.get().x, model.modelPosition.get().y, model.modelPosition.get().z};
        p.scale = model.modelScale;
        p.matchEnabled = model.shapeMatchEnable;
        p.fitMade = model.shapeMatched;
        // `mat_R` is read as nine consecutive row-major floats, the layout the frame test writes
        // into R.
        const float* r = &model.mat_R.a;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) p.rotation[i][k] = r[i * 3 + k];
        p.matchScale = model.matchScale;
        p.templateCentroid = {model.templateCentroid.x, model.templateCentroid.y, model.templateCentroid.z};
        p.landmarkCentroid = {model.landmarkCentroid.x, model.landmarkCentroid.y, model.landmarkCentroid.z};
        const ofQuaternion q0 = model.headModel.getMeshTransform(0).getRotate();
        const ofVec3f cg = model.growthMesh.getCentroid();
        const point3 w = placePoint(p, choosePlacement(p.matchEnabled, p.fitMade),
                                    toModelSpace({v.x, v.y, v.z}, {cg.x, cg.y, cg.z}, {q0.x, q0.y, q0.z, q0.w}));
        return {w.x, w.y, w.z};
    }

    // An empty answer queues a cancel for the save dialog; any other answer is the path it
    // returns. The returned text is everything the export printed to the console.
    std::string exportTo(const std::string& answer) {
        if (answer.empty())
            dialogs.provider->pushCancel();
        else
            dialogs.provider->push(answer);
        consoleCapture out;
        model.exportToHairWorks();
        return out.text();
    }
    // The runtime's log lines land in this file in the folder, not on the console.
    std::string debugOutput() const { return testsupport::readWholeFile(dir.file(ofDebugOutputFileName)); }

    testsupport::scriptedDialogs dialogs;
};

// A head sex, the console line its export prints first, and the bone count of its template.
struct sexCase {
    bool male;
    const char* line;
    std::uint32_t bones;
};

class HairExportSex : public HairExport, public testing::WithParamInterface<sexCase> {};

TEST_P(HairExportSex, WritesOneGuideOfTargetVerticesPerGrowthVertex) {
    loadWithStrands(GetParam().male);
    // Each guide is resampled to 8 points, so 100 guides give 800 vertices and guide g ends at
    // index 8 g + 7.
    model.targetVerticesSlider = 8;
    const std::string path = dir.file("out/hair.apx");
    fs::create_directories(dir.file("out"));
    const std::string console = exportTo(path);

    // The console lines, in order.
    std::size_t at = 0;
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. The spellings are matched exactly as the export prints them.
    for (const char* line : {GetParam().line, "re arrange the length", "Rearranging Finished", "Save Strands Successful",
                             "Save Fece Indices Successful", "Exporting to APEX file is Successful"}) {
        const std::size_t next = console.find(std::string(line) + "\n", at);
        ASSERT_NE(next, std::string::npos) << line << " in\n" << console;
        at = next;
    }
    ASSERT_EQ(dialogs.provider->requests.size(), 1u);
    EXPECT_EQ(dialogs.provider->requests[0].title, "Save Tensor Field");
    EXPECT_EQ(dialogs.provider->requests[0].message, "message Name Test");

    const GFSDK_HairAssetDescriptor& d = hairWorks.hairAssetDescriptor;
    ASSERT_EQ(d.numGuideHairs, 100u);
    ASSERT_EQ(d.numVertices, 800u);
    ASSERT_EQ(model.exportStrands.size(), 100u);
    for (std::uint32_t g = 0; g < 100; ++g) ASSERT_EQ(d.endIndices[g], 8 * g + 7);
    // Each point is the file's point v + u (0, -0.5, 0.25), u = j / 7 x 4, written (x, -z, y).
    for (std::size_t g = 0; g < 100; ++g)
        for (int j = 0; j < 8; ++j) {
            // The strand had 5 points, indices 0 to 4. Resampling to 8 puts point j at index j / 7
            // x 4; for example, j = 7 gives the tip v + 4 (0, -0.5, 0.25) = v + (0, -2, 1).
            // Writing (x, -z, y) makes z the up axis, which matches upAxis 2 below.
            const ofVec3f want = model.objVertices[g] + ofVec3f(0, -0.5f, 0.25f) * (float(j) / 7 * 4);
            const float* v = d.vertices + (g * 8 + j) * 3;
            ASSERT_TRUE(near3({v[0], v[1], v[2]}, {want.x, -want.z, want.y}, 2e-3f))
                << "guide " << g << " point " << j << ": " << ofVec3f(v[0], v[1], v[2]);
        }
    ASSERT_EQ(d.numFaces * 3, model.objFaceIndices.size());
    // The model's face indices are 1-based and the descriptor's are 0-based, so each one drops by
    // one.
    for (std::size_t i = 0; i < model.objFaceIndices.size(); ++i) ASSERT_EQ(d.faceIndices[i], model.objFaceIndices[i] - 1);
    EXPECT_EQ(d.numBones, GetParam().bones);
    const std::vector<std::int32_t> parents =
        GetParam().male ? std::vector<std::int32_t>{3, 3, 3, 5, 6, 4, 7, -1} : std::vector<std::int32_t>{2, -1, 1, 2, 2};
    EXPECT_EQ(std::vector<std::int32_t>(d.boneParents, d.boneParents + parents.size()), parents);
    EXPECT_EQ(d.numBoneSpheres, GetParam().male ? 7u : 6u);
    EXPECT_EQ(d.numBoneCapsules, GetParam().male ? 7u : 5u);
    if (GetParam().male) {
        EXPECT_EQ(d.boneSpheres[4].boneIndex, 3);
        EXPECT_EQ(d.boneSpheres[4].radius, 7.0378785f);
        EXPECT_EQ(d.boneSpheres[4].localPos[1], 0.45100003f);
        EXPECT_EQ(std::vector<std::int32_t>(d.boneCapsuleIndices, d.boneCapsuleIndices + 14),
                  (std::vector<std::int32_t>{2, 3, 1, 4, 0, 3, 6, 0, 6, 5, 2, 5, 1, 5}));
    } else {
        EXPECT_EQ(d.boneSpheres[5].radius, 8.389009f);
        EXPECT_EQ(d.boneSpheres[5].localPos[1], -1.5928237f);
        EXPECT_EQ(std::vector<std::int32_t>(d.boneCapsuleIndices, d.boneCapsuleIndices + 10),
                  (std::vector<std::int32_t>{1, 3, 0, 2, 4, 2, 4, 0, 0, 5}));
    }
    EXPECT_EQ(d.numPinConstraints, 0u);
    EXPECT_EQ(d.sceneUnit, 1.0f);
    EXPECT_EQ(d.handedness, 1u);
    EXPECT_EQ(d.upAxis, 2u);
    // The template is loaded again here to compare bone names and element 14 of each 16-float bind
    // pose with what the descriptor carries.
    const apxAsset made = hairTemplate(GetParam().male);
    for (std::uint32_t b = 0; b < d.numBones; ++b) {
        EXPECT_EQ(std::string(d.boneNames + b * GFSDK_HAIR_BONE_NAME_BYTES), made.boneNames[b]);
        EXPECT_EQ(d.bindPoses[b * 16 + 14], made.bindPoses[b * 16 + 14]);
    }

    // The file, as a hair tool reads it, holds what the descriptor held.
    EXPECT_TRUE(testsupport::xmllintAccepts(path));
    testsupport::hairAssetFile f;
    std::string why;
    ASSERT_TRUE(testsupport::readHairAssetFile(path, f, why)) << why;
    EXPECT_EQ(testsupport::consistencyFaults(f), std::vector<std::string>{});
    EXPECT_EQ(f.number("numGuideHairs"), 100);
    const std::vector<double>& vertices = f.numbers("vertices");
    // 800 vertices of three coordinates each.
    ASSERT_EQ(vertices.size(), 2400u);
    // Each coordinate read back from the file must round to exactly the float held in the
    // descriptor.
    for (std::size_t i = 0; i < vertices.size(); ++i) ASSERT_EQ(float(vertices[i]), d.vertices[i]) << i;
    EXPECT_EQ(f.numbers("faceIndices"), std::vector<double>(d.faceIndices, d.faceIndices + d.numFaces * 3));
    EXPECT_EQ(f.numbers("boneParents"), std::vector<double>(parents.begin(), parents.end()));
    EXPECT_EQ(f.asset.at("boneNameList").strings, made.boneNames);
    const std::vector<double>& spheres = f.numbers("boneSpheres");
    // Each sphere takes five numbers in the file: bone index, radius, and three coordinates of its
    // local position.
    for (std::uint32_t s = 0; s < d.numBoneSpheres; ++s) {
        EXPECT_EQ(spheres[s * 5], d.boneSpheres[s].boneIndex);
        EXPECT_EQ(float(spheres[s * 5 + 1]), d.boneSpheres[s].radius);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(float(spheres[s * 5 + 2 + k]), d.boneSpheres[s].localPos[k]);
    }
    // Bound to the head bone with weight 1; the template's material.
    for (std::size_t g = 0; g < 100; ++g) {
        // Four bone slots per guide; the first holds bone 0 with weight 1.
        EXPECT_EQ(f.numbers("boneIndices")[g * 4], 0);
        EXPECT_EQ(f.numbers("boneWeights")[g * 4], 1);
    }
    EXPECT_EQ(float(f.material.at("width").numbers[0]), made.material.width);
    // Nothing of the runtime reached the console; its lines are in the debugger output.
    EXPECT_EQ(console.find("GFSDK_HAIR"), std::string::npos);
    EXPECT_NE(debugOutput().find("GFSDK_HAIR: INFO: saved asset"), std::string::npos) << debugOutput();
    EXPECT_EQ(debugOutput().find("GFSDK_HAIR: ERROR: "), std::string::npos) << debugOutput();
}

// The instances are named male and female.
INSTANTIATE_TEST_SUITE_P(BothSexes, HairExportSex,
                         testing::Values(sexCase{true, "export male hair", 8}, sexCase{false, "export female hair", 5}),
                         [](const auto& info) { return info.param.male ? "male" : "female"; });

TEST_F(HairExport, CarriesFittedStrandsBackIntoTheFileFrame) {
    loadWithStrands(false);
    {
        // The fit fields are set under a capture so any console output they cause is dropped. R
        // turns about z with cos 0.8 and sin 0.6.
        consoleCapture quiet;
        model.shapeMatched = true;
        model.mat_R = ofMatrix3x3(0.8f, -0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 1);
        model.matchScale = 15;
        model.templateCentroid = {0.5f, 1, -1};
        model.landmarkCentroid = {3, 65, -50};
        model.shapeMatchEnable = true;
    }
    // Strands are placed again under the applied fit. The export must undo it and put roots and
    // tips back at the file's own points.
    giveStrands();
    // With two points per guide, each guide is root and tip: 200 vertices, 6 floats per guide.
    model.targetVerticesSlider = 2;
    fs::create_directories(dir.file("out"));
    ASSERT_NE(exportTo(dir.file("out/fit.apx")).find("Exporting to APEX file is Successful"), std::string::npos);
    const GFSDK_HairAssetDescriptor& d = hairWorks.hairAssetDescriptor;
    ASSERT_EQ(d.numVertices, 200u);
    for (std::size_t g = 0; g < 100; ++g) {
        const ofVec3f root = model.objVertices[g], tip = root + ofVec3f(0, -0.5f, 0.25f) * 4;
        EXPECT_TRUE(near3({d.vertices[g * 6], d.vertices[g * 6 + 1], d.vertices[g * 6 + 2]}, {root.x, -root.z, root.y}, 2e-3f));
        EXPECT_TRUE(near3({d.vertices[g * 6 + 3], d.vertices[g * 6 + 4], d.vertices[g * 6 + 5]}, {tip.x, -tip.z, tip.y}, 2e-3f));
    }
}

struct suffixCase {
    const char* chosen;
    const char* written;
};

class HairExportSuffix : public HairExport, public testing::WithParamInterface<suffixCase> {};

TEST_P(HairExportSuffix, AppendsTheSuffixUnlessTheNameEndsInItExactly) {
    loadWithStrands(false);
    ASSERT_NE(exportTo(dir.file(GetParam().chosen)).find("Exporting to APEX file is Successful"), std::string::npos);
    EXPECT_TRUE(testsupport::pathExists(dir.file(GetParam().written)));
    // When the suffix is appended, no file is written under the chosen name itself.
    if (std::string(GetParam().chosen) != GetParam().written) {
        EXPECT_FALSE(testsupport::pathExists(dir.file(GetParam().chosen)));
    }
}

// The suffix test is case-sensitive and looks only at the end. So hair.APX and hair.apx.txt both
// gain .apx, and the two-letter ab, shorter than the suffix, gains it too.
INSTANTIATE_TEST_SUITE_P(Names, HairExportSuffix,
                         testing::Values(suffixCase{"hair.apx", "hair.apx"}, suffixCase{"hair.APX", "hair.APX.apx"},
                                         suffixCase{"hair", "hair.apx"}, suffixCase{"ab", "ab.apx"},
                                         suffixCase{"hair.apx.txt", "hair.apx.txt.apx"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(HairExport, CancelLeavesTheAssetBuiltAndPrintsNoSuccess) {
    loadWithStrands(false);
    const std::string console = exportTo("");
    // A cancel still leaves a built asset and instance and a filled descriptor. Only the file step
    // is skipped, so the last console line is the face one.
    EXPECT_NE(hairWorks.hairAssetId, GFSDK_HAIR_INVALID_ID);
    EXPECT_NE(hairWorks.hairInstanceId, GFSDK_HAIR_INVALID_ID);
    EXPECT_EQ(hairWorks.hairAssetDescriptor.numGuideHairs, 100u);
    EXPECT_NE(console.find("Save Fece Indices Successful"), std::string::npos);
    EXPECT_EQ(console.find("Exporting to APEX file"), std::string::npos);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.path().parent_path() != fs::path(dir.file("data"))) {  // the templates lie there
            EXPECT_NE(e.path().extension(), ".apx") << e.path();
        }
}

// What the export leaves when it ends early: the descriptor as it was, no dialog, no file.
class HairExportEndsEarly : public HairExport {
protected:
    void expectNothingDone(const std::string& console) {
        // The byte comparison catches any field the export changed, including a reset to zero.
        EXPECT_EQ(std::memcmp(&hairWorks.hairAssetDescriptor, &marked, sizeof marked), 0) << "the descriptor was touched";
        EXPECT_TRUE(dialogs.provider->requests.empty()) << "no save dialog";
        EXPECT_EQ(console.find("Exporting to APEX file is Successful"), std::string::npos);
        EXPECT_EQ(hairWorks.hairAssetId, GFSDK_HAIR_INVALID_ID);
        EXPECT_FALSE(testsupport::pathExists(dir.file("hair.apx")));
    }
    void markDescriptor() {
        marked = GFSDK_HairAssetDescriptor{};
        // Values away from the defaults make a descriptor that was cleared or rebuilt differ from
        // `marked`.
        marked.numGuideHairs = 4242;
        marked.sceneUnit = 7;
        hairWorks.hairAssetDescriptor = marked;
    }
    GFSDK_HairAssetDescriptor marked{};
};

TEST_F(HairExportEndsEarly, MissingRuntimeLibraryLogsAndTouchesNothing) {
    loadWithStrands(false);
    fs::create_directories(dir.file("fake"));
    // The text file goes inside a folder named not-a-library, so that folder holds a file by the
    // library's name that cannot be loaded.
    testsupport::writeTextFile(dir.file("fake/not-a-library/") + GFSDK_HAIRWORKS_LIBRARY_NAME, "not a library");
    // A real shared library copied under the runtime's name loads but lacks the factory entry
    // point.
    fs::copy_file("/lib/x86_64-linux-gnu/libm.so.6", dir.file("fake/") + GFSDK_HAIRWORKS_LIBRARY_NAME);
    // No file; a file that is no library; a library without the factory.
    for (const std::string& folder : {dir.file("nowhere"), dir.file("fake/not-a-library"), dir.file("fake")}) {
        SCOPED_TRACE(folder);
        // The debugger output is removed each round, so the prefix check below sees only this
        // round's first line.
        fs::remove(dir.file(ofDebugOutputFileName));
        markDescriptor();
        hairWorks.libraryFolder = folder;
        const std::string console = exportTo("hair.apx");
        // No dialog takes the queued answer when the export ends early, so it is dropped before
        // the next round.
        dialogs.provider->answers.clear();
        expectNothingDone(console);
        EXPECT_EQ(console.find("export female hair"), std::string::npos) << "the build ends before the template";
        const std::string debug = debugOutput();
        // rfind from position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(debug.rfind("GFSDK_HAIR: ERROR: HairWorks dll file not found\n", 0), 0u) << debug;
        EXPECT_EQ(console.find("HairWorks dll"), std::string::npos) << "the debugger output, not the console";
        EXPECT_NE(console.find("Export to HairWorks ended: no hair runtime at " + folder + "/GFSDK_HairWorks.so"),
                  std::string::npos)
            << console;
    }
}

TEST_F(HairExportEndsEarly, FewerStrandsThanGrowthVerticesExportNothing) {
    loadWithStrands(false);
    // Strands and cut indices are shortened together to 60, against 100 growth vertices.
    model.smoothStrands.resize(60);
    model.strandCutIndex.resize(60);
    markDescriptor();
    const std::string console = exportTo(dir.file("hair.apx"));
    expectNothingDone(console);
    EXPECT_NE(console.find("Export to HairWorks ended: 60 strands for 100 growth-mesh vertices"), std::string::npos) << console;
}

TEST_F(HairExportEndsEarly, TemplateWithMoreThanEightBonesIsRefused) {
    loadWithStrands(false);
    // The male template with a ninth bone, parented to bone 0 and given a copy of the first bind
    // pose, is written over the female template the female head loads.
    apxAsset nine = hairTemplate(true);
    nine.boneNames.push_back("jaw");
    nine.boneParents.push_back(0);
    nine.bindPoses.insert(nine.bindPoses.end(), nine.bindPoses.begin(), nine.bindPoses.begin() + 16);
    testsupport::writeTextFile(dir.file("data/gm_main_nelu.apx"), apxWrite(nine));
    markDescriptor();
    const std::string console = exportTo(dir.file("hair.apx"));
    expectNothingDone(console);
    EXPECT_NE(console.find("has 9 bones, at most 8 fit"), std::string::npos) << console;
    EXPECT_NE(debugOutput().find("GFSDK_HAIR: ERROR: the hair template data/gm_main_nelu.apx has 9 bones, at most 8 fit\n"),
              std::string::npos)
        << debugOutput();
}

TEST_F(HairExportEndsEarly, MissingTemplateIsLoggedAndEndsTheExport) {
    loadWithStrands(true);
    fs::remove(dir.file("data/gm_main_korvi.apx"));
    markDescriptor();
    const std::string console = exportTo(dir.file("hair.apx"));
    expectNothingDone(console);
    // Unlike a missing runtime, a missing template ends the export after the sex line has been
    // printed.
    EXPECT_NE(console.find("export male hair"), std::string::npos);
    EXPECT_NE(console.find("the hair template data/gm_main_korvi.apx did not load"), std::string::npos) << console;
    EXPECT_NE(debugOutput().find("GFSDK_HAIR: ERROR: LoadHairAssetFromFile: cannot open data/gm_main_korvi.apx\n"),
              std::string::npos)
        << debugOutput();
}

TEST_F(HairExportEndsEarly, ATemplateThatIsNoRegularFileIsRefusedWithoutReadingIt) {
    // A FIFO would wait for a writer forever, a link to /dev/zero would never end.
    for (const testsupport::plantKind kind : {testsupport::plantKind::fifo, testsupport::plantKind::linkToZero,
                                              testsupport::plantKind::folder}) {
        loadWithStrands(true);
        fs::remove(dir.file("data/gm_main_korvi.apx"));
        ASSERT_TRUE(testsupport::plant(dir.file("data/gm_main_korvi.apx"), kind));
        markDescriptor();
        const std::string console = exportTo(dir.file("hair.apx"));
        expectNothingDone(console);
        EXPECT_NE(console.find("the hair template data/gm_main_korvi.apx did not load"), std::string::npos) << console;
        EXPECT_NE(debugOutput().find("GFSDK_HAIR: ERROR: LoadHairAssetFromFile: data/gm_main_korvi.apx: it is a"),
                  std::string::npos)
            << debugOutput();
        fs::remove_all(dir.file("data/gm_main_korvi.apx"));
    }
}

TEST_F(HairExport, FacesNamingMissingGuidesAreRefusedByTheRuntime) {
    loadWithStrands(false);
    // Index 4 lies in face 1 (indices 3 to 5). 101 is 100 when 0-based, one past the last of 100
    // guides, which the runtime's message states.
    model.objFaceIndices[4] = 101;  // one past the last vertex, 1-based
    const std::string console = exportTo(dir.file("hair.apx"));
    EXPECT_NE(console.find("Export to HairWorks ended: the hair runtime refused the asset"), std::string::npos) << console;
    // The runtime refuses the asset before the save dialog, so no dialog is opened and no file is
    // written.
    EXPECT_TRUE(dialogs.provider->requests.empty());
    EXPECT_FALSE(testsupport::pathExists(dir.file("hair.apx")));
    EXPECT_NE(debugOutput().find("GFSDK_HAIR: ERROR: CreateHairAsset: the descriptor is refused: face 1 names guide 100, "
                                 "the asset has 100 guides\n"),
              std::string::npos)
        << debugOutput();
}

TEST_F(HairExport, OnePointGuidesAndEmptyStrandsGiveRootsWithoutGarbage) {
    loadWithStrands(false);
    // Strand 3 is cut to nothing and strand 7 has no points; the console counts both as
    // zero-length guides.
    model.strandCutIndex[3] = -1;   // cut to nothing
    model.smoothStrands[7].clear();  // no points at all
    for (int n : {1, 4}) {
        SCOPED_TRACE(n);
        model.targetVerticesSlider = n;
        // Requests are cleared each round so dialogs opened in the earlier round are not counted
        // again.
        dialogs.provider->requests.clear();
        const std::string console = exportTo(dir.file("hair" + std::to_string(n) + ".apx"));
        ASSERT_NE(console.find("Exporting to APEX file is Successful"), std::string::npos) << console;
        EXPECT_NE(console.find("2 empty strands exported as guides of zero length at their roots"), std::string::npos);
        const GFSDK_HairAssetDescriptor& d = hairWorks.hairAssetDescriptor;
        ASSERT_EQ(d.numGuideHairs, 100u);
        ASSERT_EQ(d.numVertices, 100u * n);
        for (std::uint32_t g = 0; g < 100; ++g) {
            ASSERT_EQ(d.endIndices[g], n * g + n - 1);
            const ofVec3f root = model.objVertices[g];
            for (int j = 0; j < n; ++j) {
                const float* v = d.vertices + (g * n + j) * 3;
                ASSERT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
                // With one point every guide is its root. With four points only the two empty
                // strands are required to sit wholly at their roots; the rest carry their
                // resampled points.
                if (n == 1 || g == 3 || g == 7) {
                    EXPECT_TRUE(near3({v[0], v[1], v[2]}, {root.x, -root.z, root.y}, 2e-3f)) << g << " " << j;
                }
            }
        }
        testsupport::hairAssetFile f;
        std::string why;
        ASSERT_TRUE(testsupport::readHairAssetFile(dir.file("hair" + std::to_string(n) + ".apx"), f, why)) << why;
        EXPECT_EQ(testsupport::consistencyFaults(f), std::vector<std::string>{});
    }
}

TEST_F(HairExport, WithoutAHeadModelTheAssetHasNoGuides) {
    // No head is loaded, so there are no growth vertices. The one strand yields no guide and no
    // face, yet a file is still written with a five-bone template.
    model.smoothStrands = {{{0, 0, 0}, {1, 1, 1}}};
    model.strandCutIndex = {1};
    const std::string console = exportTo(dir.file("empty.apx"));
    ASSERT_NE(console.find("Exporting to APEX file is Successful"), std::string::npos) << console;
    EXPECT_EQ(hairWorks.hairAssetDescriptor.numGuideHairs, 0u);
    EXPECT_EQ(hairWorks.hairAssetDescriptor.numFaces, 0u);
    EXPECT_TRUE(model.exportStrands.empty());
    testsupport::hairAssetFile f;
    std::string why;
    ASSERT_TRUE(testsupport::readHairAssetFile(dir.file("empty.apx"), f, why)) << why;
    EXPECT_EQ(testsupport::consistencyFaults(f), std::vector<std::string>{});
    EXPECT_EQ(f.number("numBones"), 5);
}

// Whether the runtime library of `folder` is still loaded in this process (none of these tests
// opens it but the export).
bool runtimeLibraryLoaded(const std::string& folder = RUN_DIR) {
    // RTLD_NOLOAD gives a handle only when the library is already loaded. The dlclose balances the
    // reference that this dlopen took.
    void* handle = dlopen((folder + "/" + GFSDK_HAIRWORKS_LIBRARY_NAME).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Nothing of the runtime outlives an export, however it ends: both interfaces with their
// template, asset and instance are released and the library is closed.
TEST_F(HairExport, EveryExportReleasesTheRuntimeWhenItEnds) {
    loadWithStrands(false);
    struct ending {
        const char* name;
        std::function<void()> spoil;
        std::string answer;
        const char* line;
    };
    // The changes made by each ending stay for the ones after it. The template removal comes last
    // because no export can load that template once it is gone.
    const std::vector<ending> endings = {
        {"written", [] {}, "a.apx", "Exporting to APEX file is Successful"},
        {"cancelled", [] {}, "", "Save Fece Indices Successful"},
        {"refused by the runtime", [this] { model.objFaceIndices[4] = 101; }, "b.apx", "the hair runtime refused the asset"},
        {"template refused", [this] { fs::remove(dir.file("data/gm_main_nelu.apx")); }, "c.apx", "did not load"},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        e.spoil();
        // An empty answer is passed on as it is, which makes a cancel; any other answer becomes a
        // path in the folder.
        const std::string console = exportTo(e.answer.empty() ? e.answer : dir.file(e.answer));
        dialogs.provider->answers.clear();
        EXPECT_NE(console.find(e.line), std::string::npos) << console;
        EXPECT_FALSE(hairWorks.hairSDK[0]) << "the build's interface is released";
        EXPECT_FALSE(hairWorks.hairSDK[1]) << "the export step's interface is released";
        EXPECT_FALSE(runtimeLibraryLoaded());
    }
}

// A runtime of the factory and the twelve operations only, without the entry point that frees
// what it made: every way an export ends leaves the program running with its strands, and the
// library stays open for the rest of the run, for its interfaces are never released.
TEST_F(HairExport, ARuntimeOfOnlyTheTwelveOperationsSeesEveryEndingThrough) {
    loadWithStrands(false);
    hairWorks.libraryFolder = MINIMAL_RUNTIME_DIR;
    struct ending {
        const char* name;
        // The operation named here is passed to the runtime through MINIMAL_HAIR_RUNTIME_REFUSES.
        const char* refused;  // the operation the runtime refuses, or null
        std::function<void()> spoil;
        std::string answer;
        const char* line;
        bool written;
    };
    const std::vector<ending> endings = {
        {"written", nullptr, [] {}, "a.apx", "Exporting to APEX file is Successful", true},
        {"cancelled", nullptr, [] {}, "", "Save Fece Indices Successful", false},
        {"asset refused", "CreateHairAsset", [] {}, "b.apx", "Export to HairWorks ended: the hair runtime refused the asset", false},
        {"save refused", "SaveHairAssetToFile", [] {}, "c.apx", "Exporting to APEX file failed, nothing written", false},
        {"written again", nullptr, [] {}, "d.apx", "Exporting to APEX file is Successful", true},
        {"template refused", nullptr, [this] { fs::remove(dir.file("data/gm_main_nelu.apx")); }, "e.apx", "did not load", false},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        e.spoil();
        if (e.refused) setenv("MINIMAL_HAIR_RUNTIME_REFUSES", e.refused, 1);
        const std::string console = exportTo(e.answer.empty() ? e.answer : dir.file(e.answer));
        // The variable is cleared right after each export, so a refusal reaches only its own
        // ending.
        unsetenv("MINIMAL_HAIR_RUNTIME_REFUSES");
        dialogs.provider->answers.clear();
        EXPECT_NE(console.find(e.line), std::string::npos) << console;
        if (!e.written) {
            EXPECT_EQ(console.find("Exporting to APEX file is Successful"), std::string::npos) << console;
        }
        if (!e.answer.empty()) {
            EXPECT_EQ(testsupport::pathExists(dir.file(e.answer)), e.written);
            if (e.written) {
                // A file written by this runtime starts with its own marker line, so this shows
                // which runtime saved it.
                EXPECT_EQ(testsupport::readWholeFile(dir.file(e.answer)).rfind("minimal hair runtime", 0), 0u);
            }
        }
        // The library stays loaded after every ending, and the strands stay intact.
        EXPECT_TRUE(runtimeLibraryLoaded(MINIMAL_RUNTIME_DIR)) << "its interfaces may still be in use";
        EXPECT_EQ(model.smoothStrands.size(), 100u);
    }
    EXPECT_FALSE(runtimeLibraryLoaded()) << "only the minimal runtime was opened";
}

TEST(HairExportLibrary, IsOpenedFromTheExecutablesFolderByItsFileName) {
    hairWorks = hairWorksState{};
    // With the default state, the path is the executable's folder joined directly to the file
    // name.
    EXPECT_EQ(hairWorksLibraryPath(), ofGetExecutableDirectory() + "GFSDK_HairWorks.so");
    // With or without a trailing slash, the folder joins the name with exactly one slash.
    for (const std::string& folder : {std::string("/some/where"), std::string("/some/where/")}) {
        hairWorks.libraryFolder = folder;
        EXPECT_EQ(hairWorksLibraryPath(), "/some/where/GFSDK_HairWorks.so");
    }
    // The global state is reset again so the folder set here does not reach later tests.
    hairWorks = hairWorksState{};
}

TEST_F(HairExport, LogHandlerWritesTheDebuggerOutputOnly) {
    struct line {
        int type;
        const char* text;
        const char* written;
    };
    std::string want;
    // Stderr is captured alongside the console to show the handler writes to neither.
    testing::internal::CaptureStderr();
    {
        consoleCapture out;
        CustomLogHandler handler;
        for (const line& l : {line{0, "broken", "GFSDK_HAIR: ERROR: broken\n"}, line{1, "fine", "GFSDK_HAIR: INFO: fine\n"},
                              line{2, "odd", "GFSDK_HAIR: WARN: odd\n"}, line{7, "plain", "plain\n"}}) {
            handler.logMessage(GFSDK_HAIR_LOG_TYPES(l.type), l.text, "file.cpp", 12);
            want += l.written;
        }
        EXPECT_EQ(out.text(), "");
    }
    // The handler writes this line once it leaves the scope. The debugger output must hold exactly
    // these five lines, in order.
    want += "GFSDK_HAIR_SAMPLE: log handler destroyed\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(debugOutput(), want);
}

}  // namespace
