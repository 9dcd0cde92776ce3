// The strand adapters of the head-model object: growth from the placed head model's roots
// with its console lines, the tracking report, smoothing, the meshes and their colours, the
// cuts and their sliders, and the "Strand Selector" set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "headModelFolder.h"
#include "strandGrowth.h"

using testsupport::consoleCapture;

namespace {

// The head model loaded, views of 480 x 480 pixels (60 x 60 x 60 cells) and a field.
class HairModelStrands : public headModelFolder {
protected:
    // 480 / 8 gives 60 cells per axis, matching the 60 x 60 x 60 fields the tests assign. Set-up
    // output is silenced.
    void SetUp() override {
        headModelFolder::SetUp();
        load();
        consoleCapture quiet;
        model.setImageSize(480, 480);
    }
    // Every cell gets the same direction d.
    void fillField(const ofVec3f& d) { model.tensorField.assign(60, 60, 60, d); }
    // Returns everything generateStrands printed, for order and count checks.
    std::string grow() {
        consoleCapture out;
        model.generateStrands();
        return out.text();
    }
    // Strand i's expected root: the q0 turn (none in the fixture) of vertex i about the growth
    // mesh's centroid, scaled by "Model Scale" and moved to "Model Position".
    ofVec3f expectedRoot(std::size_t i) const {
        // Uses vertex i against the growth mesh centroid, so objVertices and the strands must
        // share one index order.
        return (model.objVertices[i] - model.growthMesh.getCentroid()) * model.modelScale + model.modelPosition.get();
    }
};

// Finds every piece in order; returns false and names the first one missing.
::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& pieces) {
    // Each search starts just after the previous match. Pieces must therefore appear in the listed
    // order without overlapping, and a repeated piece needs two separate occurrences.
    std::size_t at = 0;
    for (const std::string& p : pieces) {
        const std::size_t found = text.find(p, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "missing or out of order: " << p;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

// Divides in double and accepts a quotient within 1e-3 of a whole number. For example, 0.2 divided
// by 1/2550 gives 510.
bool multipleOf(float c, float step) {
    const double q = double(c) / double(step);
    return std::fabs(q - std::round(q)) < 1e-3;
}

// Installs strands directly, skipping growth, then rebuilds the smoothed copies and meshes from
// them with the console silenced.
void setStrands(hairModel& m, const std::vector<std::vector<ofVec3f>>& s) {
    m.strands = s;
    consoleCapture quiet;
    m.rebuildSmoothStrands();
    m.rebuildStrandMeshes();
}

// Point i is (i, ys[i], 0). For example, {3, 2, 1, 0} runs from (0,3,0) to (3,0,0).
std::vector<ofVec3f> yPath(const std::vector<float>& ys) {
    std::vector<ofVec3f> p;
    for (std::size_t i = 0; i < ys.size(); ++i) p.emplace_back(float(i), ys[i], 0.0f);
    return p;
}

}  // namespace

// In a field pointing straight down, every segment must be 6 long and lie entirely along y.
TEST_F(HairModelStrands, UniformFieldGrowsOneStraightStrandPerVertexFromItsPlacedRoot) {
    fillField(ofVec3f(0, -1, 0));
    grow();
    ASSERT_FALSE(model.objVertices.empty());
    ASSERT_EQ(model.strands.size(), model.objVertices.size());
    for (std::size_t i = 0; i < model.strands.size(); ++i) {
        const std::vector<ofVec3f>& s = model.strands[i];
        ASSERT_GE(s.size(), 2u) << i;
        const ofVec3f root = expectedRoot(i);
        EXPECT_NEAR(s[0].x, root.x, 1e-3f) << i;
        EXPECT_NEAR(s[0].y, root.y, 1e-3f) << i;
        EXPECT_NEAR(s[0].z, root.z, 1e-3f) << i;
        for (std::size_t k = 1; k < s.size(); ++k) {
            const ofVec3f d = s[k] - s[k - 1];
            EXPECT_NEAR(d.length(), 6.0f, 1e-3f) << i << " " << k;
            EXPECT_NEAR(std::fabs(d.y), 6.0f, 1e-3f) << i << " " << k;
        }
    }
    // The adapter hands the engine exactly its roots and normals: the same strands.
    std::vector<strandRoot> roots;
    // The roots are taken back from the grown strands' first points with the vertex normals.
    // Growing them directly on one thread with the 480 x 480 frame and 8 per cell must reproduce
    // the stored strands.
    for (std::size_t i = 0; i < model.objVertices.size(); ++i) roots.push_back({model.strands[i][0], model.vertexNormals[i]});
    strandGrowthSettings one;
    one.threads = 1;
    const strandGrowthResult r = growStrands(model.tensorField, fieldFrame{480, 480, 8}, roots, one);
    EXPECT_EQ(r.strands, model.strands);
    EXPECT_EQ(model.smoothStrands.size(), model.strands.size());
    ASSERT_EQ(model.strandMeshes.size(), model.strands.size());
    // Smoothed strands, meshes and cuts are each sized to the strand count.
    EXPECT_EQ(model.strandCutIndex.size(), model.strands.size());
}

// The step on every core and in the sequential order: the same strands, smoothed strands, mesh
// vertices and colours (from the same generator state), cuts and console text.
TEST_F(HairModelStrands, EveryCoreAndTheSequentialOrderGiveTheSameStep) {
    // Directions that turn from cell to cell, so that the strands bend and differ.
    model.tensorField.assign(60, 60, 60, ofVec3f(0, 0, 0));
    // Direction x varies with i + j and z varies with k, with y always -1, so strands bend
    // unevenly.
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j)
            for (int k = 0; k < 60; ++k)
                model.tensorField.at(i, j, k) =
                    ofVec3f(std::sin(0.3f * float(i + j)), -1.0f, std::cos(0.2f * float(k))).getNormalized();
    struct stepResult {
        std::vector<std::vector<ofVec3f>> strands, smooth;
        std::vector<std::vector<ofVec3f>> vertices;
        std::vector<std::vector<ofFloatColor>> colours;
        std::vector<int> cuts;
        std::string console;
    };
    // srand(11) before each run makes the random mesh colours comparable. Clearing the tracking
    // report keeps one run's lines from adding to the next.
    auto run = [&](int threads) {
        model.strandThreads = threads;
        std::srand(11);  // the generator behind the mesh colours
        stepResult r;
        r.console = grow();
        r.strands = model.strands;
        r.smooth = model.smoothStrands;
        for (const ofMesh& m : model.strandMeshes) {
            r.vertices.push_back(m.getVertices());
            r.colours.push_back(m.getColors());
        }
        r.cuts = model.strandCutIndex;
        model.trackingReport.clear();
        return r;
    };
    // The same field is grown with 1, 0 and 4 threads, and each result is compared with the
    // one-thread run.
    const stepResult one = run(1), every = run(0), four = run(4);
    ASSERT_GT(one.strands.size(), 8u);
    std::size_t bent = 0;
    // Counts strands whose x step changes between the first two segments. Requiring one keeps the
    // comparison from passing on straight, identical strands.
    for (const auto& s : one.strands) bent += s.size() > 2 && std::fabs((s[2] - s[1]).x - (s[1] - s[0]).x) > 1e-3f;
    ASSERT_GT(bent, 0u);
    for (const stepResult* r : {&every, &four}) {
        EXPECT_EQ(r->strands, one.strands);
        EXPECT_EQ(r->smooth, one.smooth);
        EXPECT_EQ(r->vertices, one.vertices);
        EXPECT_EQ(r->colours, one.colours);
        EXPECT_EQ(r->cuts, one.cuts);
        // The run time line at the end differs.
        EXPECT_EQ(r->console.substr(0, r->console.rfind("Tracking Strands Process time")),
                  one.console.substr(0, one.console.rfind("Tracking Strands Process time")));
    }
}

TEST_F(HairModelStrands, ConsoleLinesComeInOrderWithOneMarkPerStepInStrandOrder) {
    fillField(ofVec3f(0, -1, 0));
    const std::string out = grow();
    const std::size_t n = model.strands.size();
    const ofVec3f v = model.objVertices[0];
    std::ostringstream first;
    // The first vertex line prints the vertex with the stream's default float format, up to
    // "normal : ".
    first << "vertex index : 0 pos : " << v.x << ", " << v.y << ", " << v.z << "\nnormal : ";
    EXPECT_TRUE(inOrder(out, {"Process Seed Image ...\n", "Seed Image Finish\n",
                              "Process Tracking from Sphere... 5th Edition\n", first.str(), "Strand Missing Finished\n",
                              "Rearranging Finished\n", "Finished\n", "Strand size = " + std::to_string(n) + "\n",
                              "Sphere Num Vertices = ", "report tracing at 0\n", "step: 1\n", "end report\n",
                              "Strand size = " + std::to_string(n) + "\n", "Tracking Strands Process time: "}))
        << out;
    // Every strand ran into the image border: its steps are its points before the cut, less one.
    std::size_t steps = 0;
    // Traces the expected mark count: a 10-point strand counts 10 + 4 - 1 = 13 marks, and a
    // 3-point strand counts 2.
    for (const auto& s : model.strands) steps += (s.size() > 4 ? s.size() + 4 : s.size()) - 1;
    const std::size_t from = out.find("normal : "), to = out.find("Strand Missing Finished");
    // The marks are the text from the line after the first "normal : " up to "Strand Missing
    // Finished".
    const std::string marks = out.substr(out.find('\n', from) + 1, to - out.find('\n', from) - 1);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), '-'), long(steps));
    EXPECT_EQ(marks.find("error"), std::string::npos);
}

// With no direction anywhere, each strand is its root repeated five times. The console gives one
// error line per strand index followed by marks.
TEST_F(HairModelStrands, EmptyFieldGivesFiveCopiesOfEachRootAndTheErrorLines) {
    fillField(ofVec3f(0, 0, 0));
    const std::string out = grow();
    ASSERT_EQ(model.strands.size(), model.objVertices.size());
    for (std::size_t i = 0; i < model.strands.size(); ++i) {
        ASSERT_EQ(model.strands[i].size(), 5u);
        for (const ofVec3f& p : model.strands[i]) EXPECT_EQ(p, model.strands[i][0]);
    }
    EXPECT_TRUE(inOrder(out, {"error : empty grid no pVec at : 0\n----", "error : empty grid no pVec at : 1\n----",
                              "error : empty grid no pVec at : " + std::to_string(model.strands.size() - 1) + "\n"}));
}

TEST_F(HairModelStrands, WithoutAModelNoStrandGrowsAndTheRunStillReports) {
    // A bare object with only its GUI set up has no head loaded. setupGui is still needed so the
    // selector exists to be rebuilt.
    hairModel bare;
    {
        consoleCapture quiet;
        bare.setupGui(1430, 100);
    }
    consoleCapture out;
    bare.generateStrands();
    EXPECT_TRUE(bare.strands.empty());
    EXPECT_TRUE(bare.strandMeshes.empty());
    EXPECT_TRUE(bare.strandCutIndex.empty());
    EXPECT_EQ(bare.strandSelector.getMax(), 0);
    EXPECT_TRUE(inOrder(out.text(), {"Strand size = 0\n", "Sphere Num Vertices = 0\n", "report tracing at 0\n",
                                     "end report\n", "Strand size = 0\n", "Tracking Strands Process time: "}));
    // No vertex line is printed, since there are no roots.
    EXPECT_EQ(out.text().find("vertex index"), std::string::npos);
}

// Each run adds the same number of report lines. A selector value equal to the strand count, one
// past the last index, adds none, though the "report tracing at" line still appears.
TEST_F(HairModelStrands, TrackingReportGrowsWithEveryRunAndTheTopSelectorValueTracesNothing) {
    fillField(ofVec3f(0, -1, 0));
    grow();
    const std::size_t once = model.trackingReport.size();
    ASSERT_GT(once, 0u);
    EXPECT_EQ(model.trackingReport[0], "step: 1");
    EXPECT_EQ(model.trackingReport[1], "pVec = ");
    // The set-up after growth put the selector back at 0: the next run traces strand 0 again.
    grow();
    EXPECT_EQ(model.trackingReport.size(), 2 * once);
    // After growth the selector is back at 0 with its maximum at the strand count, so this is the
    // top value allowed.
    model.strandSelector = int(model.strands.size());
    const std::string out = grow();
    EXPECT_EQ(model.trackingReport.size(), 2 * once);
    EXPECT_NE(out.find("report tracing at " + std::to_string(model.strands.size()) + "\n"), std::string::npos);
}

// A selector left at 7 is reset to 0 after growth. Its shape follows the current window size.
TEST_F(HairModelStrands, SelectorIsSetUpForTheNewStrandCount) {
    fillField(ofVec3f(0, -1, 0));
    model.strandSelector = 7;
    grow();
    EXPECT_EQ(model.strandSelector.getName(), "Strand Selector");
    EXPECT_EQ(int(model.strandSelector), 0);
    EXPECT_EQ(model.strandSelector.getMin(), 0);
    EXPECT_EQ(model.strandSelector.getMax(), int(model.strands.size()));
    const ofRectangle r = model.strandSelector.getShape();
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, ofGetHeight() - 40);
    EXPECT_EQ(r.width, ofGetWidth() - 240);
    EXPECT_EQ(r.height, 18);
}

TEST_F(HairModelStrands, MeshColoursAreDrawnFreshThenKeptAsBytesThroughRefreshes) {
    setStrands(model, {yPath({0, 1, 2}), yPath({5}), {}, yPath({3, 2, 1, 0})});
    ASSERT_EQ(model.strandMeshes.size(), 4u);
    std::vector<ofFloatColor> fresh;
    for (const ofMesh& m : model.strandMeshes) {
        EXPECT_EQ(m.getMode(), OF_PRIMITIVE_LINE_STRIP);
        EXPECT_TRUE(m.usingColors());
        // Empty strands get a placeholder so fresh stays indexed like strandMeshes.
        if (m.getNumVertices() == 0) {
            fresh.push_back(ofFloatColor(0, 0, 0, 0));
            continue;
        }
        const ofFloatColor c = m.getColors()[0];
        for (const ofFloatColor& e : m.getColors()) EXPECT_EQ(e, c);
        for (float ch : {c.r, c.g, c.b}) {
            // Each channel is a multiple of 1/2550 and below 1, with alpha exactly 1.
            EXPECT_TRUE(multipleOf(ch, 1.0f / 2550)) << ch;
            EXPECT_LT(ch, 1.0f);
        }
        EXPECT_EQ(c.a, 1.0f);
        fresh.push_back(c);
    }
    EXPECT_EQ(model.strandMeshes[1].getNumVertices(), 1u);
    EXPECT_EQ(model.strandMeshes[2].getNumVertices(), 0u);

    // Refreshing truncates each channel to whole bytes. A channel of 0.5 becomes floor(127.5) /
    // 255 = 127 / 255.
    model.refreshSmoothStrandMeshes();
    std::vector<ofFloatColor> kept;
    for (std::size_t i = 0; i < 4; ++i) {
        const ofMesh& m = model.strandMeshes[i];
        if (m.getNumVertices() == 0) {
            kept.push_back(ofFloatColor(0, 0, 0, 0));
            continue;
        }
        const ofFloatColor c = m.getColors()[0];
        EXPECT_FLOAT_EQ(c.r, std::floor(fresh[i].r * 255) / 255);
        EXPECT_FLOAT_EQ(c.g, std::floor(fresh[i].g * 255) / 255);
        EXPECT_FLOAT_EQ(c.b, std::floor(fresh[i].b * 255) / 255);
        kept.push_back(c);
    }
    // Further refreshes of either kind keep those byte colours unchanged.
    model.refreshStrandMeshes();
    model.refreshSmoothStrandMeshes();
    for (std::size_t i = 0; i < 4; ++i) {
        if (model.strandMeshes[i].getNumVertices() > 0) {
            EXPECT_EQ(model.strandMeshes[i].getColors()[0], kept[i]);
        }
    }
    // A new set of meshes draws new colours.
    setStrands(model, {yPath({0, 1, 2})});
    // Rebuilding through setStrands draws new colours instead of reusing the previous ones.
    EXPECT_NE(model.strandMeshes[0].getColors()[0], fresh[0]);
}

TEST_F(HairModelStrands, ShowSmoothNameChoosesThePointsAndKeepsTheColours) {
    // One smoothing pass moves the corner of the L to (h, h) with h = sqrt(0.5) ≈ 0.7071, and
    // keeps three points.
    const std::vector<ofVec3f> bent = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    model.smoothIterateSlider = 1;
    model.showSmoothName = true;
    setStrands(model, {bent});
    const float h = std::sqrt(0.5f);
    ASSERT_EQ(model.smoothStrands[0].size(), 3u);
    EXPECT_NEAR(model.smoothStrands[0][1].x, h, 1e-6f);
    EXPECT_NEAR(model.smoothStrands[0][1].y, h, 1e-6f);
    // With the toggle on, the mesh shows the smoothed points.
    EXPECT_EQ(model.strandMeshes[0].getVertices(), model.smoothStrands[0]);
    model.refreshSmoothStrandMeshes();
    const ofFloatColor c = model.strandMeshes[0].getColors()[0];
    model.showSmoothName = false;
    model.refreshStrandMeshes();
    EXPECT_EQ(model.strandMeshes[0].getVertices(), bent);
    // Switching to the raw points keeps the colour the smooth refresh left.
    EXPECT_EQ(model.strandMeshes[0].getColors()[0], c);
    model.showSmoothName = true;
    model.refreshStrandMeshes();  // follows the toggle as well
    EXPECT_EQ(model.strandMeshes[0].getVertices(), model.smoothStrands[0]);

    // Zero iterations leave the smoothed strands equal to the raw ones.
    model.smoothIterateSlider = 0;
    consoleCapture quiet;
    model.rebuildSmoothStrands();
    EXPECT_EQ(model.smoothStrands, model.strands);
}

TEST_F(HairModelStrands, CutsFollowTheScoreFilterAndEitherSliderRecomputesThem) {
    model.showSmoothName = false;
    // The fourth strand is empty and always gets -1, except with the filter at 0, where it gets 0.
    setStrands(model, {yPath({10, 9, 8, 9, 10}), yPath({0, 1, 2, 1, 1}), yPath({5, 4, 3}), {}});
    struct row {
        float filter;
        std::vector<int> cuts;
    };
    const row rows[] = {
        {0.3f, {3, 4, 2, -1}},
        {0.5f, {3, 4, 2, -1}},  // a score equal to the filter cuts
        {0.6f, {4, 4, 2, -1}},
        {1.1f, {4, 4, 2, -1}},
        {0.0f, {3, 0, 0, 0}},  // at 0 every strand gets its end of first climb, 0 without one
    };
    for (const row& r : rows) {
        // Assigning the slider fires its listener, which recomputes strandCutIndex at once.
        model.scoreFilterSlider = r.filter;  // its listener recomputes the cuts
        EXPECT_EQ(model.strandCutIndex, r.cuts) << r.filter;
    }
    model.strandCutIndex.clear();
    // With the filter still at 0, a gravity-root change alone must restore the filter-0 cuts.
    model.gravityRootSlider = 1.7f;
    EXPECT_EQ(model.strandCutIndex, rows[4].cuts);
    model.strands.clear();
    setStrands(model, {});
    // No strands give an empty cut list.
    model.computeStrandCuts();
    EXPECT_TRUE(model.strandCutIndex.empty());
}

TEST_F(HairModelStrands, MemberSamplingReadsTheFieldOfTheStage) {
    fillField(ofVec3f(0, 0, 0));
    model.tensorField.at(30, 30, 30) = ofVec3f(0, 0, 1);
    // The centre of cell 30 in world units: x = 30.5 * 8 - 240 = 4, y = 240 - 30.5 * 8 = -4, z =
    // 4. Y runs opposite to the cell index.
    const ofVec3f c(30.5f * 8 - 240, 240 - 30.5f * 8, 30.5f * 8 - 240);
    const ofVec3f d = model.sampleTensorDirection(c.x, c.y, c.z);
    EXPECT_NEAR(std::fabs(d.z), 1.0f, 1e-6f);
    // A point far outside the 480-unit span reads as the zero vector.
    EXPECT_EQ(model.sampleTensorDirection(-1000, 0, 0), ofVec3f(0, 0, 0));
}
