// The field engines against the plain reference on a synthetic head, bit for bit, with one and
// with several threads: the hull, the closing, the inside test, the fusion with its console
// lines, the filling, smoothing and extension.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "fieldFixtures.h"
#include "fieldReference.h"
#include "orientationField.h"
#include "visualHull.h"

namespace {

// Compares shape, then the raw bytes of every cell with memcmp, so it is stricter than ==: a -0
// against a 0, or two NaNs with different bits, count as different.
bool sameBits(const fieldGrid& a, const fieldGrid& b) {
    return a.sameShape(b) && std::memcmp(a.data(), b.data(), a.size() * sizeof(ofVec3f)) == 0;
}

// One grid per stage, so a failing comparison names the first stage where the engines and the
// reference part. passes and iterations are the counts returned by the filling and the smoothing.
struct buildOutput {
    fieldGrid hull, closed, outside, fused, marks, field;
    std::vector<ofVec3f> selected;
    std::string fusionLog;
    int passes = 0, iterations = 0;
};

// Each stage works on a copy of the previous stage's grid, so every snapshot in out stays as that
// stage left it. The fusion's console text goes to a string stream so it can be compared line for
// line with the reference's.
buildOutput runEngines(const syntheticSubject& subject, const viewStack& views, const headSurface& head,
                       const fusionSettings& set, int threads) {
    buildOutput out;
    // The 8.0f must match the one runReference passes to ref::insideTest, or the two inside tests
    // would run on different frames.
    const fieldFrame frame(subject.W, subject.H, 8.0f);
    voteVisualHull(views, frame, set.centre, out.hull, threads);
    out.closed = out.hull;
    closeVolume(out.closed, 1, threads);
    out.outside = out.closed;
    // Without a loaded head model this stage is skipped, and outside stays equal to closed.
    if (head.modelLoaded)
        removeCellsInsideMesh(out.outside, frame, subject.insideMesh, head.modelOrigin, bvhBuildOptions(), nullptr,
                              threads);
    out.fused = out.outside;
    std::ostringstream log;
    out.selected = fuseViews(out.fused, out.marks, frame, views, head, set, log, threads).selectedCellVectors;
    out.fusionLog = log.str();
    out.field = out.fused;
    // The tensor grid is shared by the next four calls and only makes sense in this order:
    // initialTensors sets it up, fillHoles and smoothTensors change it, and assignFilledDirections
    // writes it back into the field.
    tensorGrid tensors;
    initialTensors(out.field, tensors, threads);
    out.passes = fillHoles(out.field, tensors, threads);
    out.iterations = smoothTensors(out.field, tensors, threads);
    assignFilledDirections(out.field, tensors, threads);
    extendField(out.field, threads);
    return out;
}

// The reference changes one nested grid in place and flattens it after each stage. Its single
// ref::spread call is checked against the engines' four calls after fusion: filling, smoothing,
// assigning and extension. The spread log is not compared.
buildOutput runReference(const syntheticSubject& subject, const viewStack& views, const headSurface& head,
                         const fusionSettings& set) {
    buildOutput out;
    ref::grid g = ref::hull(views, set.centre);
    out.hull = ref::toFlat(g);
    ref::closeVolume(g, 1);
    out.closed = ref::toFlat(g);
    if (head.modelLoaded) ref::insideTest(g, 8.0f, subject.W, subject.H, subject.insideMesh, head.modelOrigin);
    out.outside = ref::toFlat(g);
    ref::grid marks;
    std::ostringstream log;
    out.selected = ref::fusion(g, marks, views, head, set, log);
    out.fusionLog = log.str();
    out.fused = ref::toFlat(g);
    out.marks = ref::toFlat(marks);
    std::ostringstream spreadLog;
    const ref::spreadCounts counts = ref::spread(g, spreadLog);
    out.passes = counts.passes;
    out.iterations = counts.iterations;
    out.field = ref::toFlat(g);
    return out;
}

// Counts the cells for which pred is true, for example isHullCell or isEmptyCell.
int countCells(const fieldGrid& g, bool (*pred)(const ofVec3f&)) {
    int n = 0;
    for (const ofVec3f& v : g.cells()) n += pred(v) ? 1 : 0;
    return n;
}

struct buildCase {
    const char* name;
    bool withHead;
    bool zeroConfidence;  // every 2D direction vanishes: two-view cells empty and the order matters
};

class fieldBuildTest : public ::testing::TestWithParam<buildCase> {};

TEST_P(fieldBuildTest, EnginesMatchTheReferenceBitForBitWithAnyNumberOfThreads) {
    const buildCase& c = GetParam();
    syntheticSubject subject(200, 240, 84.0f, 52.0f, c.zeroConfidence);
    // With confidence all zero, every 2D direction vanishes, which gives the fusion the two-view
    // cases that the buildCase comment describes.
    if (c.zeroConfidence) std::fill(subject.views.confidence.begin(), subject.views.confidence.end(), 0);
    headSurface head = subject.head;
    // The noHead case swaps in a default-constructed headSurface in place of the subject's head.
    if (!c.withHead) head = headSurface();
    const viewStack views = subject.views.stack();
    fusionSettings set;
    set.centre = subject.centre;
    set.rootAngle = 20;

    // Pick a column of surface cells for the printed lines: the reference hull's first hull
    // cell with an empty neighbour, in the middle row band.
    {
        ref::grid g = ref::hull(views, set.centre);
        ref::closeVolume(g, 1);
        // i is the middle index of the first dimension. The loops skip the first and last index on
        // the other two axes, so all six neighbours of a candidate exist.
        const int i = int(g.size()) / 2;
        // The outer condition set.gridX < 0 ends the search once the inner break has stored a
        // cell. The axes map as gridX = k, gridY = i, gridZ = j.
        for (int k = 1; k + 1 < int(g[i][0].size()) && set.gridX < 0; ++k)
            for (int j = 1; j + 1 < int(g[i].size()); ++j)
                if (ref::isOne(g[i][j][k]) && ref::countNonEmpty(g, i, j, k) < 6) {
                    set.gridX = k;
                    set.gridY = i;
                    set.gridZ = j;
                    break;
                }
        // Stops the test if that band holds no such surface cell.
        ASSERT_GE(set.gridX, 0);
    }

    const buildOutput expected = runReference(subject, views, head, set);
    // The subject must exercise what the build does.
    ASSERT_GT(countCells(expected.hull, isHullCell), 500);
    EXPECT_NE(expected.fusionLog.find(" ----------------------------- "), std::string::npos);
    EXPECT_NE(expected.fusionLog.find("find vec problem at : "), std::string::npos);
    EXPECT_GT(expected.passes, 2);
    EXPECT_GT(expected.iterations, 1);
    if (c.withHead) {
        EXPECT_LT(countCells(expected.outside, isHullCell), countCells(expected.closed, isHullCell));
    }
    int twoViews = 0;
    // Counts the cells that the fusion marked (4, 0, 100). In the zeroConfidence case there must
    // be some of them, and the fusion must leave more empty cells than it was given.
    for (const ofVec3f& m : expected.marks.cells()) twoViews += m == ofVec3f(4, 0, 100);
    if (c.zeroConfidence) {
        EXPECT_GT(twoViews, 0);
        EXPECT_GT(countCells(expected.fused, isEmptyCell), countCells(expected.outside, isEmptyCell));
    } else {
        EXPECT_FALSE(expected.selected.empty());
    }

    // Every thread count is compared against the same single reference, so no result may depend on
    // how the work is split.
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        const buildOutput got = runEngines(subject, views, head, set, threads);
        EXPECT_TRUE(sameBits(got.hull, expected.hull));
        EXPECT_TRUE(sameBits(got.closed, expected.closed));
        EXPECT_TRUE(sameBits(got.outside, expected.outside));
        EXPECT_TRUE(sameBits(got.fused, expected.fused));
        EXPECT_TRUE(sameBits(got.marks, expected.marks));
        EXPECT_EQ(got.fusionLog, expected.fusionLog);
        ASSERT_EQ(got.selected.size(), expected.selected.size());
        // The selected vectors are compared byte for byte as well, not with ==.
        for (size_t n = 0; n < got.selected.size(); ++n) EXPECT_EQ(0, std::memcmp(&got.selected[n], &expected.selected[n], sizeof(ofVec3f)));
        EXPECT_EQ(got.passes, expected.passes);
        EXPECT_EQ(got.iterations, expected.iterations);
        EXPECT_TRUE(sameBits(got.field, expected.field));
    }
}

// A hand-made grid that the subject alone does not give in every variety: hull blobs reaching
// the border, directed cells scattered through them, enclosed regions that no directed cell
// reaches, one-cell holes and isolated cells. The list-based closing, filling, smoothing and
// extension must give the plain full sweeps' cells, values and counts bit for bit.
fieldGrid scatteredField(int ni, int nj, int nk, unsigned seed) {
    // Every cell draws once from pick, and a directed candidate also draws three times from unit,
    // so the same seed always rebuilds the same grid.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    fieldGrid g(ni, nj, nk, ofVec3f(0, 0, 0));
    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nj; ++j)
            for (int k = 0; k < nk; ++k) {
                const float di = float(i) - ni * 0.45f, dj = float(j) - nj * 0.5f, dk = float(k) - nk * 0.55f;
                // A ball around (0.45 ni, 0.5 nj, 0.55 nk) with squared radius 0.2 ni nj. For 17 x
                // 15 that is 51, a radius of about 7.1 cells.
                const bool blob = di * di + dj * dj + dk * dk < 0.2f * float(ni * nj);
                const bool slab = i >= ni - 3 && k < nk / 2;  // a hull region on the border
                const int r = pick(rng);
                // Outside the ball and the slab, r of 0 or 1 (2 in 100) leaves an isolated hull
                // cell; every other cell stays empty.
                if (!(blob || slab)) {
                    if (r < 2) g.at(i, j, k) = ofVec3f(1, 1, 1);  // isolated cells
                    continue;
                }
                // Inside, r of 0 to 3 leaves a hole. r of 4 to 21 draws a random vector and keeps
                // it normalized if its length exceeds 0.1; all other cells, and short vectors,
                // become hull (1, 1, 1).
                if (r < 4) continue;  // holes
                if (r < 22) {
                    const ofVec3f v(unit(rng), unit(rng), unit(rng));
                    if (v.length() > 0.1f) {
                        g.at(i, j, k) = v.getNormalized();
                        continue;
                    }
                }
                g.at(i, j, k) = ofVec3f(1, 1, 1);
            }
    // An enclosed region of hull cells without any directed cell: a shell of (1, 1, 1).
    for (int i = 1; i < 6; ++i)
        for (int j = 1; j < 6; ++j)
            for (int k = nk - 7; k < nk - 1; ++k) g.at(i, j, k) = ofVec3f(1, 1, 1);
    return g;
}

TEST(fieldBuild, ListBasedPassesMatchTheFullSweepsOnAScatteredGrid) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const fieldGrid start = scatteredField(17, 15, 19, seed);
        ref::grid g = ref::toNested(start);
        ref::closeVolume(g, 1);
        const fieldGrid closed = ref::toFlat(g);
        std::ostringstream log;
        const ref::spreadCounts counts = ref::spread(g, log);
        const fieldGrid expected = ref::toFlat(g);
        ASSERT_GT(counts.passes, 2);
        ASSERT_GT(counts.iterations, 1);
        // Makes sure the closing changed something, so the engine's closing is really tested.
        ASSERT_NE(closed, start);

        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(threads);
            fieldGrid got = start;
            closeVolume(got, 1, threads);
            EXPECT_TRUE(sameBits(got, closed));
            tensorGrid tensors;
            initialTensors(got, tensors, threads);
            EXPECT_EQ(fillHoles(got, tensors, threads), counts.passes);
            EXPECT_EQ(smoothTensors(got, tensors, threads), counts.iterations);
            assignFilledDirections(got, tensors, threads);
            extendField(got, threads);
            EXPECT_TRUE(sameBits(got, expected));
        }
    }
}

// The three cases run the bitwise test with the head, without it, and with zero confidence. The
// name generator uses buildCase::name as the test's suffix.
INSTANTIATE_TEST_SUITE_P(subjects, fieldBuildTest,
                         ::testing::Values(buildCase{"head", true, false}, buildCase{"noHead", false, false},
                                           buildCase{"zeroConfidence", true, true}),
                         [](const ::testing::TestParamInfo<buildCase>& info) { return std::string(info.param.name); });

}  // namespace
