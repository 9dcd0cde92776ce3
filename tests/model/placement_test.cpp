// Model space and the three placements of the head model.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "placement.h"

namespace {

// Turns a point into a vector, so EXPECT_EQ compares all three floats exactly and prints them on
// failure.
std::vector<float> flat(const point3& p) { return {p.x, p.y, p.z}; }

// The tests rely on the defaults of placementParams leaving no fit made and the match off; only
// position and scale are set here.
placementParams defaults() {
    placementParams p;
    p.position = {2, 70, -61};
    p.scale = 16.7f;
    return p;
}

// A fit: R turns 90 degrees about z, s = 3, cT = (1, 1, 1), t = (10, 20, 30).
placementParams withFit(bool enabled) {
    // Starts from the defaults, so position and scale are still there for the fitNotApplied case.
    placementParams p = defaults();
    p.fitMade = true;
    p.matchEnabled = enabled;
    // Stored row by row: R times (1, 0, 0) is the first column, (0, 1, 0).
    const float R[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.rotation[r][c] = R[r][c];
    p.matchScale = 3;
    p.templateCentroid = {1, 1, 1};
    p.landmarkCentroid = {10, 20, 30};
    return p;
}

}  // namespace

TEST(Placement, NoFitScalesAndShifts) {
    placementParams p = defaults();
    point3 x{1, 0, 0};
    // With no fit a point is scaled and then shifted: (1 * 16.7 + 2, 0 * 16.7 + 70, 0 * 16.7 -
    // 61).
    EXPECT_EQ(flat(placePoint(p, placementCase::noFit, x)), (std::vector<float>{18.7f, 70, -61}));
    // Switching the match on before any fit keeps the third case.
    p.matchEnabled = true;
    EXPECT_EQ(choosePlacement(p.matchEnabled, p.fitMade), placementCase::noFit);
    point3 out;
    // The array form with a count of one must agree with placePoint on the case chosen from the
    // flags.
    placePoints(p, &x, 1, &out);
    EXPECT_EQ(flat(out), (std::vector<float>{2 + 16.7f, 70, -61}));
}

// A fit is applied only when both flags are set; a fit made but switched off gives the second
// case.
TEST(Placement, CaseTable) {
    EXPECT_EQ(choosePlacement(false, false), placementCase::noFit);
    EXPECT_EQ(choosePlacement(true, false), placementCase::noFit);
    EXPECT_EQ(choosePlacement(false, true), placementCase::fitNotApplied);
    EXPECT_EQ(choosePlacement(true, true), placementCase::fitApplied);
}

TEST(Placement, FitAppliedIgnoresPositionAndScale) {
    placementParams p = withFit(true);
    // s R (x - cT) + t = 3 (0, 1, 0) + (10, 20, 30) = (10, 23, 30).
    point3 x{2, 1, 1};  // x - cT = (1, 0, 0), turned to (0, 1, 0)
    std::vector<float> expected{10, 23, 30};
    point3 out;
    placePoints(p, &x, 1, &out);
    EXPECT_EQ(flat(out), expected);
    // Moving position and scale far away shows the applied fit reads neither.
    p.position = {-400, 1, 1};
    p.scale = 0.5f;
    placePoints(p, &x, 1, &out);
    EXPECT_EQ(flat(out), expected);
}

TEST(Placement, FitMadeNotAppliedUsesScaleAndPosition) {
    placementParams p = withFit(false);
    point3 x{2, 1, 1};
    // (R (x - cT)) k + P + s cT = (0, 16.7, 0) + (2, 70, -61) + (3, 3, 3)
    EXPECT_EQ(flat(placePoint(p, placementCase::fitNotApplied, x)),
              (std::vector<float>{0.0f * 16.7f + 2 + 3, 16.7f + 70 + 3, 0.0f * 16.7f - 61 + 3}));
    // Right after a fit, "Model Position" = t - s cT and "Model Scale" = s: both cases agree.
    p.position = {10 - 3, 20 - 3, 30 - 3};
    // For q = (2, 1, 1): 3 (0, 1, 0) + (7, 17, 27) + (3, 3, 3) = (10, 23, 30), the same as the
    // applied fit.
    p.scale = 3;
    for (point3 q : {point3{2, 1, 1}, point3{-4, 0.5f, 9}, point3{0.1f, -7, 3.3f}}) {
        point3 a = placePoint(p, placementCase::fitNotApplied, q);
        point3 b = placePoint(p, placementCase::fitApplied, q);
        // The two cases add their terms in different orders, so they may differ in the last bits.
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
}

TEST(ModelSpace, NoRotationIsAPlainShift) {
    quat4 identity;  // (0, 0, 0, 1)
    point3 c{1.5f, -2, 10};
    std::vector<point3> pts{{1.5f, -2, 10}, {0, 0, 0}, {3, 4, 5}};
    std::vector<point3> out(pts.size());
    // Subtracts the centre and then turns; with no turn, (3, 4, 5) - (1.5, -2, 10) = (1.5, 6, -5).
    toModelSpace(pts.data(), pts.size(), c, identity, out.data());
    EXPECT_EQ(flat(out[0]), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(flat(out[1]), (std::vector<float>{-1.5f, 2, -10}));
    EXPECT_EQ(flat(out[2]), (std::vector<float>{1.5f, 6, -5}));
    // In place gives the same.
    toModelSpace(pts.data(), pts.size(), c, identity, pts.data());
    EXPECT_EQ(flat(pts[2]), flat(out[2]));
}

TEST(ModelSpace, QuaternionTurn) {
    // h is both cos 45 and sin 45 degrees, so (0, 0, h, h) with w last is a half-angle quaternion
    // for 90 degrees about z.
    const float h = float(std::sqrt(0.5));
    struct Case {
        const char* name;
        quat4 q;
        point3 v;
        point3 expected;
    } cases[] = {
        {"90 degrees about z", {0, 0, h, h}, {1, 0, 0}, {0, 1, 0}},
        {"90 degrees about x", {h, 0, 0, h}, {0, 1, 0}, {0, 0, 1}},
        {"180 degrees about y", {0, 1, 0, 0}, {1, 2, 3}, {-1, 2, -3}},
        {"-90 degrees about y", {0, -h, 0, h}, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tolerance is needed because h is not exact in float.
        point3 r = turnByQuaternion(c.q, c.v);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(r.z, c.expected.z, 1e-6f);
    }
    // With a shift: the turn applies to p - centre.
    point3 m = toModelSpace({3, 1, 0}, {2, 1, 0}, {0, 0, h, h});
    EXPECT_NEAR(m.x, 0, 1e-6f);
    EXPECT_NEAR(m.y, 1, 1e-6f);
}
