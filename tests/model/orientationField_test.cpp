// The stages of the field build on small hand-made grids: the closing, the inside test, the
// segment test, the fusion with its console lines and the head-surface step, and the filling,
// smoothing, assignment and extension.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "fieldFixtures.h"
#include "orientationField.h"

namespace {

const ofVec3f kOne(1, 1, 1), kZero(0, 0, 0);

fieldGrid gridOf(int n, const ofVec3f& fill = kZero) { return fieldGrid(n, n, n, fill); }

// --- closing -------------------------------------------------------------------------------------

TEST(closeVolume, HoleIsolatedCellGapAndBorder) {
    // A one-cell hole in a solid block is filled and stays filled.
    fieldGrid solid = gridOf(7);
    for (int i = 1; i < 6; ++i)
        for (int j = 1; j < 6; ++j)
            for (int k = 1; k < 6; ++k) solid.at(i, j, k) = kOne;
    solid.at(3, 3, 3) = kZero;
    fieldGrid closed = solid;
    closeVolume(closed, 1, 2);
    EXPECT_EQ(closed.at(3, 3, 3), kOne);

    // An isolated interior cell ends alone again.
    fieldGrid lone = gridOf(7);
    lone.at(3, 3, 3) = kOne;
    fieldGrid l2 = lone;
    closeVolume(l2, 1, 2);
    EXPECT_EQ(l2, lone);

    // Two cells two apart with nothing else: the cell between stays empty.
    fieldGrid gap = gridOf(7);
    gap.at(3, 3, 2) = kOne;
    gap.at(3, 3, 4) = kOne;
    fieldGrid g2 = gap;
    closeVolume(g2, 1, 2);
    EXPECT_EQ(g2.at(3, 3, 3), kZero);
    EXPECT_EQ(g2, gap);

    // Border cells never change, neither filled by the dilation nor removed by the erosion.
    fieldGrid border = gridOf(5);
    border.at(0, 2, 2) = kOne;
    border.at(1, 2, 2) = kOne;
    fieldGrid b2 = border;
    closeVolume(b2, 1, 2);
    EXPECT_EQ(b2.at(0, 2, 2), kOne);
    EXPECT_EQ(b2.at(0, 2, 3), kZero);
    EXPECT_EQ(b2.at(1, 2, 2), kOne);  // held by the border cell through the erosion
    EXPECT_EQ(b2.at(2, 2, 2), kZero);
}

TEST(closeVolume, SameResultWithAnyNumberOfThreads) {
    syntheticSubject subject(160, 160, 60.0f, 30.0f, true);
    fieldGrid g(20, 20, 20);
    for (size_t n = 0; n < g.size(); ++n) g.cells()[n] = (n * 2654435761u) % 7 < 3 ? kOne : kZero;
    fieldGrid a = g, b = g;
    closeVolume(a, 2, 1);
    closeVolume(b, 2, 8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, g);
}

// --- inside test ---------------------------------------------------------------------------------

TEST(removeCellsInsideMesh, KeepsCellsOutsideTheSphereThatSeeIt) {
    // A sphere of radius 30 about q on a grid of 80 x 80 pixels (10 cells a side).
    const fieldFrame frame(80, 80, 8.0f);
    const ofVec3f q(0, 0, 0);
    triangleSoup soup;
    sphereMesh(q, 30.0f, 16, 24, soup);
    fieldGrid g(10, 10, 10, kOne);
    g.at(5, 5, 5) = kZero;
    bvhStatistics stats;
    removeCellsInsideMesh(g, frame, soup, q, bvhBuildOptions(), &stats, 3);
    EXPECT_GT(stats.numLeafNodes, 1);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k) {
                const float r = frame.centre(i, j, k).length();
                if (i == 5 && j == 5 && k == 5) {
                    EXPECT_EQ(g.at(i, j, k), kZero);
                } else if (r < 29.0f) {
                    EXPECT_EQ(g.at(i, j, k), kZero) << i << " " << j << " " << k;
                } else if (r > 31.0f) {
                    EXPECT_EQ(g.at(i, j, k), kOne) << i << " " << j << " " << k;  // border cells too
                }
            }
}

TEST(removeCellsInsideMesh, CellsWhoseLineMissesTheMeshAndEmptyMeshes) {
    // A small sphere away from q: a cell stays only when its line through q crosses the sphere.
    const fieldFrame frame(80, 80, 8.0f);
    const ofVec3f sphere(-20, 20, -12), q(12, -4, 20);
    triangleSoup soup;
    sphereMesh(sphere, 6.0f, 10, 16, soup);
    fieldGrid g(10, 10, 10, kOne);
    removeCellsInsideMesh(g, frame, soup, q, bvhBuildOptions(), nullptr, 2);
    int kept = 0, checked = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k) {
                const ofVec3f p = frame.centre(i, j, k);
                const ofVec3f dir = (q - p).getNormalized();
                const ofVec3f off = sphere - p;
                const float miss = (off - dir * off.dot(dir)).length();  // distance of the line
                if (off.length() < 7.0f) continue;
                if (miss > 6.6f) {
                    EXPECT_EQ(g.at(i, j, k), kZero) << i << " " << j << " " << k;
                    checked++;
                } else if (miss < 5.4f) {
                    EXPECT_EQ(g.at(i, j, k), kOne) << i << " " << j << " " << k;
                    checked++;
                }
                kept += isHullCell(g.at(i, j, k));
            }
    EXPECT_GT(kept, 5);
    EXPECT_GT(checked, 900);
    // No triangles: nothing is hit and every hull cell goes.
    fieldGrid h(4, 4, 4, kOne);
    removeCellsInsideMesh(h, fieldFrame(32, 32, 8.0f), triangleSoup(), ofVec3f(0, 0, 0), bvhBuildOptions(), nullptr, 2);
    for (const ofVec3f& v : h.cells()) EXPECT_EQ(v, kZero);
}

// --- segment test ---------------------------------------------------------------------------------

TEST(intersectSegmentTriangle, WholeLineBothSignsAndMisses) {
    const ofVec3f V0(-10, 5, -10), V1(10, 5, -10), V2(-10, 5, 10);
    double t, u, v;
    ASSERT_TRUE(intersectSegmentTriangle(ofVec3f(-5, 0, -5), ofVec3f(0, 1, 0), V0, V1, V2, t, u, v));
    EXPECT_DOUBLE_EQ(t, 5);
    EXPECT_DOUBLE_EQ(u, 0.25);
    EXPECT_DOUBLE_EQ(v, 0.25);
    ASSERT_TRUE(intersectSegmentTriangle(ofVec3f(-5, 0, -5), ofVec3f(0, -1, 0), V0, V1, V2, t, u, v));
    EXPECT_DOUBLE_EQ(t, -5);
    EXPECT_FALSE(intersectSegmentTriangle(ofVec3f(5, 0, 5), ofVec3f(0, 1, 0), V0, V1, V2, t, u, v));  // u + v > 1
    EXPECT_FALSE(intersectSegmentTriangle(ofVec3f(-11, 0, 0), ofVec3f(0, 1, 0), V0, V1, V2, t, u, v));
    EXPECT_FALSE(intersectSegmentTriangle(ofVec3f(0, 0, 0), ofVec3f(1, 0, 0), V0, V1, V2, t, u, v));  // parallel
}

// --- fusion ---------------------------------------------------------------------------------------

// A 5 x 5 x 5 grid over 40 x 40 views whose centre cell (2, 2, 2) lies at the world origin and
// projects onto pixel (20, 20) of every view; the cell above it is empty so it is a surface cell.
struct fusionFixture {
    viewBuffers views{40, 40};
    fieldGrid field = fieldGrid(5, 5, 5, kZero);
    fieldGrid marks;
    fieldFrame frame{40, 40, 8.0f};
    fusionSettings set;
    headSurface head;
    std::ostringstream log;

    fusionFixture() {
        for (int i = 2; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                for (int k = 1; k <= 3; ++k) field.at(i, j, k) = kOne;
        // On the vertical through the cell and far from it: every view sees the cell beside the
        // centre (o.z = 0, o.y = -40), and the head-surface step does not reach it.
        set.centre = ofVec3f(0, 40, 0);
    }
    // Hair of one direction (degrees, y up) over the middle of view v.
    void hair(int v, float degrees) {
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x) views.set(x, y, v, degrees, 200);
    }
    ofVec3f run() {
        fuseViews(field, marks, frame, views.stack(), head, set, log, 2);
        return field.at(2, 2, 2);
    }
};

TEST(fuseViews, OneViewKeepsTheHullValueAndMarksIt) {
    fusionFixture f;
    f.hair(0, 90.0f);
    EXPECT_EQ(f.run(), kOne);
    EXPECT_EQ(f.marks.at(2, 2, 2), ofVec3f(4, 0, 0));
    EXPECT_EQ(f.marks.at(1, 1, 1), kZero);  // not a surface cell seen by any view... border
}

TEST(fuseViews, TwoNeighbouringViewsIntersectTheirPlanes) {
    fusionFixture f;
    f.hair(0, 90.0f);  // vertical hair in both: the planes meet in the vertical
    f.hair(7, 90.0f);
    const ofVec3f v = f.run();
    EXPECT_NEAR(std::fabs(v.y), 1.0f, 1e-6);
    EXPECT_NEAR(v.x, 0.0f, 1e-6);
    EXPECT_EQ(f.marks.at(2, 2, 2), ofVec3f(4, 0, 100));
}

TEST(fuseViews, TwoViewsThatAreNotNeighboursLeaveTheCell) {
    fusionFixture f;
    f.hair(0, 90.0f);
    f.hair(4, 90.0f);
    EXPECT_EQ(f.run(), kOne);
    EXPECT_EQ(f.marks.at(2, 2, 2), ofVec3f(4, 0, 100));
}

TEST(fuseViews, ParallelPlanesEmptyTheCell) {
    fusionFixture f;
    f.hair(0, 0.0f);  // level hair in the front and front-right views: one plane
    f.hair(7, 0.0f);
    EXPECT_EQ(f.run(), kZero);
}

TEST(fuseViews, ThreeViewsTakeTheSmallestEigenvectorAndPrintTheSelectedCell) {
    fusionFixture f;
    f.hair(0, 90.0f);
    f.hair(1, 90.0f);
    f.hair(7, 50.625f);  // 50.625 degrees: points up the image, so it is used turned down
    f.set.gridX = 2;
    f.set.gridY = 2;
    f.set.gridZ = 2;
    fusionResult r = fuseViews(f.field, f.marks, f.frame, f.views.stack(), f.head, f.set, f.log, 3);
    const ofVec3f v = f.field.at(2, 2, 2);
    EXPECT_NEAR(v.length(), 1.0f, 1e-5);
    EXPECT_EQ(f.marks.at(2, 2, 2), ofVec3f(4, 0, 300));
    ASSERT_EQ(r.selectedCellVectors.size(), 3u);
    const std::string text = f.log.str();
    // The column i = 2, k = 2 prints for every surface cell in it (j = 1, 2, 3), the selected
    // one among them; the vectors are collected for j = 2 only.
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    ASSERT_GE(all.size(), 15u);
    size_t at = 0;
    while (at < all.size() && all[at] != "at x = 2 y = 2 z = 2") ++at;
    ASSERT_LT(at, all.size());
    EXPECT_EQ(all[at - 1], " ----------------------------- ");
    EXPECT_EQ(all[at + 1], "at pixel x = 20 y = 20");
    EXPECT_EQ(all[at + 2].rfind(" : vec2d_f = ", 0), 0u);
    EXPECT_EQ(all[at + 3].rfind(" : vec3d_f = ", 0), 0u);
    EXPECT_EQ(all[at + 4].rfind("weight = ", 0), 0u);
    EXPECT_EQ(all[at + 6].rfind(" : vec2d_l = ", 0), 0u);
    EXPECT_EQ(all[at + 10].rfind(" : vec2d_r = ", 0), 0u);
    EXPECT_EQ(all[at + 13].rfind(" *** tensor_vec = ", 0), 0u);
    // The up-pointing direction of view r is printed turned down.
    const ofVec2f up = f.views.stack().orientationAt(20, 20, 7, nullptr);
    ASSERT_GT(up.y, 0.5f);
    std::ostringstream expect;
    expect << " : vec2d_r = " << -up.x << ", " << -up.y;
    EXPECT_EQ(all[at + 10], expect.str());
    std::ostringstream weight;
    weight << "weight = " << 1.0f / (200.0f * 200.0f);
    EXPECT_EQ(all[at + 4], weight.str());
}

TEST(fuseViews, ViewBehindTheCentreNeverCounts) {
    fusionFixture f;
    f.set.centre = ofVec3f(0, 0, -30);  // the cell is in front of it for view 0, behind for view 4
    f.hair(0, 90.0f);
    f.hair(4, 90.0f);
    f.run();
    EXPECT_EQ(f.marks.at(2, 2, 2), ofVec3f(4, 0, 0));
}

TEST(fuseViews, HeadSurfaceTakesTheNormalWithinTwoCells) {
    struct tableCase {
        float planeY;  // the triangle's height above the cell; the line runs straight up
        int rootAngle;
        bool takesNormal;
    };
    const tableCase cases[] = {{16.0f, 0, true}, {-16.0f, 0, true}, {16.01f, 0, false}, {10.0f, 30, true}};
    for (const tableCase& c : cases) {
        SCOPED_TRACE(c.planeY);
        fusionFixture f;
        f.hair(0, 90.0f);
        f.hair(7, 90.0f);
        f.set.rootAngle = c.rootAngle;
        f.head.modelLoaded = true;
        f.head.modelOrigin = ofVec3f(0, -100, 0);
        f.head.corners = {ofVec3f(-50, c.planeY, -50), ofVec3f(50, c.planeY, -50), ofVec3f(-50, c.planeY, 50)};
        f.head.cornerNormals = {ofVec3f(0, 0, 1), ofVec3f(0, 0, 1), ofVec3f(0, 0, 1)};
        const ofVec3f v = f.run();
        if (!c.takesNormal) {
            EXPECT_NEAR(std::fabs(v.y), 1.0f, 1e-6);  // the fused vertical stays
        } else if (c.rootAngle == 0) {
            EXPECT_EQ(v, ofVec3f(0, 0, 1));
        } else {
            // Tilted down the head by the root angle.
            EXPECT_NEAR(v.y, -0.5f, 1e-6);
            EXPECT_NEAR(v.z, std::sqrt(3.0f) / 2, 1e-6);
        }
    }
}

TEST(fuseViews, HeadSurfaceBlendsTheCornerNormalsByTheHitsBarycentricWeights) {
    // The line straight up from the cell meets the triangle (-10, 10, -10), (40, 10, -10),
    // (-10, 10, 90) at (0, 10, 0): u = 10 / 50 = 0.2, v = 10 / 100 = 0.1, so the corners weigh
    // 0.7, 0.2 and 0.1. With the three axes as corner normals the cell takes (0.7, 0.2, 0.1)
    // normalised.
    fusionFixture f;
    f.hair(0, 90.0f);
    f.hair(7, 90.0f);
    f.head.modelLoaded = true;
    f.head.modelOrigin = ofVec3f(0, -100, 0);
    f.head.corners = {ofVec3f(-10, 10, -10), ofVec3f(40, 10, -10), ofVec3f(-10, 10, 90)};
    f.head.cornerNormals = {ofVec3f(1, 0, 0), ofVec3f(0, 1, 0), ofVec3f(0, 0, 1)};
    const ofVec3f v = f.run();
    EXPECT_NEAR(v.x, 0.952579f, 1e-6);
    EXPECT_NEAR(v.y, 0.272166f, 1e-6);
    EXPECT_NEAR(v.z, 0.136083f, 1e-6);
}

TEST(fuseViews, WithoutAHeadCellsNearTheCentreTakeTheRadialDirection) {
    for (float dist : {17.0f, 17.5f}) {
        SCOPED_TRACE(dist);
        fusionFixture f;
        f.hair(0, 90.0f);
        f.hair(7, 90.0f);
        f.set.centre = ofVec3f(0, 0, -dist);
        const ofVec3f v = f.run();
        if (dist <= 17.0f)
            EXPECT_EQ(v, ofVec3f(0, 0, 1));
        else
            EXPECT_NEAR(std::fabs(v.y), 1.0f, 1e-6);
    }
}

// --- filling, smoothing, assignment, extension ------------------------------------------------

struct spreadRun {
    int passes, iterations;
};
spreadRun spread(fieldGrid& g, int threads = 2) {
    tensorGrid t;
    initialTensors(g, t, threads);
    spreadRun r;
    r.passes = fillHoles(g, t, threads);
    r.iterations = smoothTensors(g, t, threads);
    assignFilledDirections(g, t, threads);
    extendField(g, threads);
    return r;
}

TEST(spread, OneCellAmongEqualDirections) {
    const ofVec3f v = ofVec3f(1, 2, 2) / 3.0f;
    fieldGrid g = gridOf(5);
    g.at(2, 2, 2) = kOne;
    for (auto d : {std::array<int, 3>{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}})
        g.at(2 + d[0], 2 + d[1], 2 + d[2]) = v;
    tensorGrid t;
    initialTensors(g, t, 1);
    EXPECT_EQ(fillHoles(g, t, 1), 2);
    EXPECT_EQ(g.at(2, 2, 2), ofVec3f(0.5f, 0.5f, 0.5f));
    const ofMatrix3x3 expected = directionTensor(v);
    for (int e = 0; e < 9; ++e) EXPECT_FLOAT_EQ(t.at(2, 2, 2)[e], expected[e]);
    EXPECT_EQ(smoothTensors(g, t, 1), 1);
    assignFilledDirections(g, t, 1);
    const ofVec3f r = g.at(2, 2, 2);
    EXPECT_NEAR(std::fabs(r.dot(v)), 1.0f, 1e-5);
}

TEST(spread, FillingAveragesOverTheDirectedNeighboursOnly) {
    // Six non-empty neighbours: two along x, one along y and three hull cells without a
    // direction. The mean is over the three directed ones: diag(2, 1, 0) / 3.
    fieldGrid g = gridOf(5);
    g.at(2, 2, 2) = kOne;
    g.at(1, 2, 2) = ofVec3f(1, 0, 0);
    g.at(3, 2, 2) = ofVec3f(-1, 0, 0);
    g.at(2, 1, 2) = ofVec3f(0, 1, 0);
    g.at(2, 3, 2) = kOne;
    g.at(2, 2, 1) = kOne;
    g.at(2, 2, 3) = kOne;
    tensorGrid t;
    initialTensors(g, t, 1);
    EXPECT_EQ(fillHoles(g, t, 1), 2);
    EXPECT_EQ(g.at(2, 2, 2), ofVec3f(0.5f, 0.5f, 0.5f));
    const float expected[9] = {2.0f / 3, 0, 0, 0, 1.0f / 3, 0, 0, 0, 0};
    for (int e = 0; e < 9; ++e) EXPECT_FLOAT_EQ(t.at(2, 2, 2)[e], expected[e]) << e;
}

TEST(spread, ExtensionWeighsAHullNeighbourByItsLength) {
    // An empty cell between (0, 0, 1) and a (1, 1, 1) cell: T = e_z e_zT + J / sqrt(3), J the
    // matrix of ones. Its largest eigenvector is (1, 1, z) with a z² - (1 - a) z - 2a = 0,
    // a = 1 / sqrt(3): z = 1.826836, (0.432850, 0.432850, 0.790747) normalised. Taking the
    // hull cell's tensor as J itself would give (0.5, 0.5, 0.7071).
    fieldGrid g = gridOf(5);
    g.at(2, 2, 1) = ofVec3f(0, 0, 1);
    g.at(2, 2, 3) = kOne;
    extendField(g, 1);
    const ofVec3f v = g.at(2, 2, 2);
    const float sign = v.z < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * v.x, 0.432850f, 1e-6);
    EXPECT_NEAR(sign * v.y, 0.432850f, 1e-6);
    EXPECT_NEAR(sign * v.z, 0.790747f, 1e-6);
}

TEST(spread, UnreachedRegionEndsWithTheZeroTensorsDirection) {
    fieldGrid g = gridOf(5, kOne);  // no directed cell anywhere
    const spreadRun r = spread(g);
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_EQ(g.at(2, 2, 2), ofVec3f(0, 1, 0));
    EXPECT_EQ(g.at(0, 2, 2), kOne);  // border cells keep (1, 1, 1)
}

TEST(spread, NoInteriorCellNeedsOnePassAndOneIteration) {
    fieldGrid g = gridOf(4);
    g.at(1, 1, 1) = ofVec3f(0, 0, 1);
    const spreadRun r = spread(g);
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(r.iterations, 1);
}

TEST(spread, ExtensionReachesOneCellAndNeverTheBorder) {
    fieldGrid g = gridOf(6);
    g.at(2, 2, 2) = ofVec3f(0, 0, 1);
    g.at(3, 3, 3) = kOne;
    extendField(g, 2);
    const ofVec3f e = g.at(2, 2, 1);  // its only non-empty neighbour holds (0, 0, 1)
    EXPECT_EQ(std::fabs(e.z), 1.0f);
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 0.0f);
    const ofVec3f d = g.at(3, 3, 4);  // next to the (1, 1, 1) cell: its direction
    EXPECT_NEAR(std::fabs(d.x), 1 / std::sqrt(3.0f), 1e-6);
    EXPECT_NEAR(std::fabs(d.y), 1 / std::sqrt(3.0f), 1e-6);
    EXPECT_EQ(g.at(2, 2, 0), kZero);  // border
    EXPECT_EQ(g.at(2, 2, 4), kZero);  // two cells away
}

TEST(spread, OppositeSignsReinforce) {
    const ofVec3f v(0.6f, 0, 0.8f);
    // Filling: neighbours v and -v in equal numbers.
    fieldGrid g = gridOf(5);
    g.at(2, 2, 2) = kOne;
    g.at(1, 2, 2) = v;
    g.at(3, 2, 2) = -v;
    g.at(2, 1, 2) = v;
    g.at(2, 3, 2) = -v;
    g.at(2, 2, 1) = v;
    g.at(2, 2, 3) = -v;
    spread(g);
    EXPECT_NEAR(std::fabs(g.at(2, 2, 2).dot(v)), 1.0f, 1e-5);
    // Extension: an empty cell between v and -v.
    fieldGrid e = gridOf(5);
    e.at(2, 2, 1) = v;
    e.at(2, 2, 3) = -v;
    extendField(e, 2);
    EXPECT_NEAR(std::fabs(e.at(2, 2, 2).dot(v)), 1.0f, 1e-5);
}

}  // namespace
