#include "strandGrowth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eigenSymmetric3.h"
#include "strandGrowthReference.h"

namespace {

using strandList = std::vector<std::vector<ofVec3f>>;

constexpr float s8 = 8.0f;

fieldGrid uniformField(int W, int H, const ofVec3f& d) { return fieldGrid(H / 8, W / 8, W / 8, d); }

// World point of the centre of cell [i][j][k].
ofVec3f cellCentre(int W, int H, int i, int j, int k) {
    return ofVec3f((k + 0.5f) * s8 - W * 0.5f, H * 0.5f - (i + 0.5f) * s8, (j + 0.5f) * s8 - W * 0.5f);
}

bool sameBits(const ofVec3f& a, const ofVec3f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

float absDot(const ofVec3f& a, const ofVec3f& b) { return std::fabs(a.dot(b)); }

strandGrowthResult growOne(const fieldGrid& f, int W, int H, const ofVec3f& root, const ofVec3f& normal,
                           int rootAngle = 0, int selected = -1) {
    strandGrowthSettings settings;
    settings.rootAngle = rootAngle;
    settings.selectedStrand = selected;
    settings.threads = 1;
    return growStrands(f, {W, H, s8}, {{root, normal}}, settings);
}

// ---- sampling -----------------------------------------------------------------------------

TEST(SampleTensorDirection, UniformRegionGivesItsDirectionUpToSign) {
    const int W = 96, H = 96;
    const std::vector<ofVec3f> directions = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, ofVec3f(1, 2, -2).getNormalized()};
    const std::vector<ofVec3f> points = {{0, 0, 0}, {3.3f, -7.1f, 12.9f}, {-20.25f, 15.5f, -4}};
    for (const ofVec3f& d : directions) {
        const fieldGrid f = uniformField(W, H, d);
        for (const ofVec3f& p : points) {
            const ofVec3f r = sampleTensorDirection(f, {W, H, s8}, p);
            EXPECT_NEAR(r.length(), 1.0f, 1e-6f);
            EXPECT_NEAR(absDot(r, d), 1.0f, 1e-6f) << "d " << d << " at " << p;
        }
    }
}

TEST(SampleTensorDirection, OppositeSignsReinforceInsteadOfCancelling) {
    const int W = 96, H = 96;
    const ofVec3f d = ofVec3f(0.6f, 0.0f, 0.8f);
    fieldGrid f = uniformField(W, H, d);
    for (int i = 0; i < f.ni(); ++i)
        for (int j = 0; j < f.nj(); ++j)
            for (int k = 0; k < f.nk(); ++k)
                if ((i + j + k) % 2) f.at(i, j, k) = -d;
    for (const ofVec3f& p : {ofVec3f(0, 0, 0), ofVec3f(4.5f, -3.25f, 9.0f)}) {
        const ofVec3f r = sampleTensorDirection(f, {W, H, s8}, p);
        EXPECT_NEAR(absDot(r, d), 1.0f, 1e-6f) << p;
    }
}

TEST(SampleTensorDirection, PointBeyondTheGridInAnyDirectionGivesZero) {
    const int W = 96, H = 96;
    const fieldGrid f = uniformField(W, H, ofVec3f(0, 1, 0));
    // The grid spans x and z in [-48, 48), y in (-48, 48]; corners reach one cell further in.
    const std::vector<ofVec3f> outside = {{-70, 0, 0}, {70, 0, 0}, {0, 70, 0}, {0, -70, 0},
                                          {0, 0, -70}, {0, 0, 70}, {1e20f, 0, 0}, {0, NAN, 0}};
    for (const ofVec3f& p : outside) EXPECT_TRUE(sampleTensorDirection(f, {W, H, s8}, p) == ofVec3f()) << p;
}

TEST(SampleTensorDirection, EmptyCornersAndMissingFieldGiveZero) {
    const int W = 96, H = 96;
    fieldGrid f = uniformField(W, H, ofVec3f(0, 0, 0));
    EXPECT_TRUE(sampleTensorDirection(f, {W, H, s8}, ofVec3f(1, 2, 3)) == ofVec3f());
    EXPECT_TRUE(sampleTensorDirection(fieldGrid(), {W, H, s8}, ofVec3f(1, 2, 3)) == ofVec3f());
    EXPECT_TRUE(sampleTensorDirection(uniformField(W, H, ofVec3f(1, 0, 0)), {W, H, 0.0f}, ofVec3f(1, 2, 3)) ==
                ofVec3f());
}

TEST(SampleTensorDirection, HullCellsWithoutDirectionGiveTheDiagonal) {
    const int W = 96, H = 96;
    const fieldGrid f = uniformField(W, H, ofVec3f(1, 1, 1));
    const ofVec3f r = sampleTensorDirection(f, {W, H, s8}, ofVec3f(2, -5, 7));
    EXPECT_NEAR(absDot(r, ofVec3f(1, 1, 1).getNormalized()), 1.0f, 1e-6f);
}

TEST(SampleTensorDirection, CornersPastTheLastCellCountAsEmpty) {
    const int W = 96, H = 96;
    const ofVec3f d(1, 0, 0), e(0, 0, 1);
    // Last column, last depth slice: only the in-grid corners speak, and they hold d.
    fieldGrid f = uniformField(W, H, e);
    for (int i = 0; i < f.ni(); ++i)
        for (int j = 0; j < f.nj(); ++j) f.at(i, j, f.nk() - 1) = d;
    const ofVec3f lastColumn = cellCentre(W, H, 5, 5, f.nk() - 1) + ofVec3f(3.0f, 0, 0);
    EXPECT_NEAR(absDot(sampleTensorDirection(f, {W, H, s8}, lastColumn), d), 1.0f, 1e-6f);

    // Within half a pixel of the grid's bottom edge the row weight of the last band is
    // negative (fy > 1) and the band beyond is empty: the blend is a negative multiple of d dT,
    // whose largest eigenvalue is 0 and whose chosen axis is perpendicular to d. A look-up that
    // clamped the index or the weights would give d instead.
    const fieldGrid g = uniformField(W, H, d);
    const ofVec3f bottom(0.0f, -H * 0.5f + 0.25f, 0.0f);
    const fieldSamplePosition at = samplePosition({W, H, s8}, bottom);
    ASSERT_EQ(at.gy, g.ni() - 1);
    ASSERT_GT(at.fy, 1.0f);
    const ofVec3f r = sampleTensorDirection(g, {W, H, s8}, bottom);
    EXPECT_NEAR(r.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(r.dot(d), 0.0f, 1e-6f);
}

TEST(SampleTensorDirection, GridSmallerThanItsFrameIsNeverReadPastItsEnd) {
    const int W = 96, H = 96;
    // A loaded grid of another shape: one row band and one column short of the frame's 12.
    const fieldGrid f(H / 8 - 1, W / 8, W / 8 - 1, ofVec3f(0, 1, 0));
    // In the grid's last band, below its centre: the band beyond exists only in the frame.
    const ofVec3f lastBand = cellCentre(W, H, 10, 3, 3) + ofVec3f(0, -2.0f, 0);
    EXPECT_NEAR(absDot(sampleTensorDirection(f, {W, H, s8}, lastBand), ofVec3f(0, 1, 0)), 1.0f, 1e-6f);
    // Band 11 and column 11 lie in the frame but not in the grid: nothing there.
    for (const ofVec3f& p : {cellCentre(W, H, 11, 3, 3) + ofVec3f(0, -2, 0), cellCentre(W, H, 4, 3, 11) + ofVec3f(3, 0, 0)}) {
        EXPECT_TRUE(sampleTensorDirection(f, {W, H, s8}, p) == ofVec3f()) << p;
        EXPECT_TRUE(cellAt(f, {W, H, s8}, p) == ofVec3f()) << p;
    }
}

TEST(SampleTensorDirection, TwoEqualLargestEigenvaluesGiveColumnOne) {
    const int W = 96, H = 96;
    // Columns alternate between x and y; halfway between two columns both weigh 1/2.
    fieldGrid f = uniformField(W, H, ofVec3f(1, 0, 0));
    for (int i = 0; i < f.ni(); ++i)
        for (int j = 0; j < f.nj(); ++j)
            for (int k = 1; k < f.nk(); k += 2) f.at(i, j, k) = ofVec3f(0, 1, 0);
    // fx = 0.5 when x + W/2 - gx s = 4.5.
    const ofVec3f p(-W * 0.5f + 6 * 8 + 4.5f, 3.0f, -5.0f);
    ASSERT_EQ(samplePosition({W, H, s8}, p).fx, 0.5f);
    const ofVec3f r = sampleTensorDirection(f, {W, H, s8}, p);

    // The same blend, decomposed directly: equal top eigenvalues, and column 1 is returned.
    const fieldSamplePosition at = samplePosition({W, H, s8}, p);
    const float wy0 = 1.0f - at.fy, wz0 = 1.0f - at.fz;
    const float m = (wy0 * 0.5f + at.fy * 0.5f) * wz0 + (wy0 * 0.5f + at.fy * 0.5f) * at.fz;
    const double M[9] = {m, 0, 0, 0, m, 0, 0, 0, 0};
    double V[9], d[3];
    eigenSymmetric3(M, V, d);
    ASSERT_EQ(d[1], d[2]);
    EXPECT_TRUE(sameBits(r, ofVec3f(float(V[1]), float(V[4]), float(V[7])))) << r;
}

TEST(SampleTensorDirection, FractionsComeFromThePointMovedHalfAPixel) {
    const fieldFrame fr{96, 96, s8};
    struct row {
        ofVec3f p;
        int gx, gy, gz;
        float fx, fy, fz;
    };
    const std::vector<row> rows = {
        // On a cell boundary on every axis: x and z give -0.5/s, y gives +0.5/s.
        {{-48 + 16, 48 - 16, -48 + 24}, 2, 2, 3, -0.0625f, 0.0625f, -0.0625f},
        // Half a pixel past the boundary: zero on x and z, 1/8 on y.
        {{-48 + 16.5f, 48 - 16.5f, -48 + 24.5f}, 2, 2, 3, 0.0f, 0.125f, 0.0f},
        // Just before the next boundary: the largest fractions, below 1 - 0.5/s and 1 + 0.5/s.
        {{-48 + 23.75f, 48 - 23.75f, -48 + 31.75f}, 2, 2, 3, 0.90625f, 1.03125f, 0.90625f},
    };
    for (const row& r : rows) {
        const fieldSamplePosition at = samplePosition(fr, r.p);
        EXPECT_EQ(at.gx, r.gx);
        EXPECT_EQ(at.gy, r.gy);
        EXPECT_EQ(at.gz, r.gz);
        EXPECT_FLOAT_EQ(at.fx, r.fx) << r.p;
        EXPECT_FLOAT_EQ(at.fy, r.fy) << r.p;
        EXPECT_FLOAT_EQ(at.fz, r.fz) << r.p;
    }
}

TEST(SampleTensorDirection, WeightsAreNotClamped) {
    const int W = 96, H = 96;
    // On a column boundary fx = -1/16: the empty cell on the left weighs 17/16 and the cell on
    // the right -1/16. Only that negative weight reaches the blend, so a direction still comes
    // back (perpendicular to the right cell's); a clamped weight would give nothing.
    const ofVec3f e(0, 0, 1);
    fieldGrid f = uniformField(W, H, ofVec3f());
    for (int i = 0; i < f.ni(); ++i)
        for (int j = 0; j < f.nj(); ++j) f.at(i, j, 7) = e;
    const ofVec3f boundary(-48.0f + 6 * 8, 2.0f, 3.0f);
    const ofVec3f r = sampleTensorDirection(f, {W, H, s8}, boundary);
    EXPECT_NEAR(r.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(r.dot(e), 0.0f, 1e-6f);
    // Half a pixel further right the left cell's weight is 1 and the right cell's 0.
    EXPECT_TRUE(sampleTensorDirection(f, {W, H, s8}, boundary + ofVec3f(0.5f, 0, 0)) == ofVec3f());
}

// ---- growth helpers ------------------------------------------------------------------------

TEST(StrandGrowth, KeepsAllButTheLastFourPointsOnlyFromNinePointsOn) {
    struct row {
        int n, kept;
    };
    for (const row& r : std::vector<row>{{2, 2}, {5, 5}, {8, 8}, {9, 5}, {10, 6}, {201, 197}})
        EXPECT_EQ(keptStrandPoints(r.n), r.kept) << r.n;
}

TEST(StrandGrowth, RootDirectionTiltsTheNormalDownward) {
    const ofVec3f horizontal(1, 0, 0);
    EXPECT_TRUE(tiltedRootDirection(horizontal, 0) == horizontal);
    const ofVec3f down = tiltedRootDirection(horizontal, 90);
    EXPECT_NEAR(down.x, 0.0f, 1e-6f);
    EXPECT_NEAR(down.y, -1.0f, 1e-6f);
    const ofVec3f half = tiltedRootDirection(horizontal, 45);
    EXPECT_NEAR(half.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(half.y, -std::sqrt(0.5f), 1e-6f);
    const ofVec3f up = tiltedRootDirection(horizontal, -45);
    EXPECT_GT(up.y, 0.5f);
    // A vertical normal has no tilt axis: it is only scaled by cos(angle).
    const ofVec3f vertical = tiltedRootDirection(ofVec3f(0, 1, 0), 45);
    EXPECT_FLOAT_EQ(vertical.y, float(std::cos(45 * 0.017453292519943295)));
    EXPECT_EQ(vertical.x, 0.0f);
    EXPECT_EQ(vertical.z, 0.0f);
}

TEST(StrandGrowth, DotProductRoundingAboveOneGivesAngleZero) {
    // Find a unit vector whose float self-product rounds above 1.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    ofVec3f v;
    bool found = false;
    for (int n = 0; n < 100000 && !found; ++n) {
        v = ofVec3f(u(rng), u(rng), u(rng)).getNormalized();
        found = v.dot(v) > 1.0f;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(directionAngle(v, v), 0.0f);
    EXPECT_FLOAT_EQ(directionAngle(ofVec3f(1, 0, 0), ofVec3f(-1, 0, 0)), float(M_PI));
    EXPECT_TRUE(std::isnan(directionAngle(ofVec3f(NAN, 0, 0), ofVec3f(1, 0, 0))));
}

// ---- growth --------------------------------------------------------------------------------

// Did the strand, continued by `extra` more steps of 6 px along dir, leave the image?
bool leavesImage(const ofVec3f& p, const ofVec3f& dir, int extra, int W, int H) {
    const ofVec3f q = p + dir * (6.0f * extra);
    const float px = float(W / 2) + q.x, py = float(H / 2) - q.y;
    return px < 0 || py < 0 || px >= W || py >= H;
}

TEST(StrandGrowth, UniformFieldGivesStraightStrandsSixPixelsApart) {
    const int W = 160, H = 160;
    const std::vector<ofVec3f> directions = {{1, 0, 0}, {0, -1, 0}, ofVec3f(1, -1, 0.5f).getNormalized(),
                                             ofVec3f(-0.3f, 0.9f, 0.1f).getNormalized()};
    for (const ofVec3f& d : directions) {
        const fieldGrid f = uniformField(W, H, d);
        std::vector<strandRoot> roots;
        for (const ofVec3f& p : {ofVec3f(0, 0, 0), ofVec3f(-20, 31, 5), ofVec3f(17, -9, -12)})
            for (const ofVec3f& n : {ofVec3f(0, 0, 1), ofVec3f(1, 0, 0), ofVec3f(0, 1, 0)}) roots.push_back({p, n});
        strandGrowthSettings settings;
        settings.rootAngle = 45;
        const strandGrowthResult r = growStrands(f, {W, H, s8}, roots, settings);
        ASSERT_EQ(r.strands.size(), roots.size());
        for (size_t n = 0; n < roots.size(); ++n) {
            const std::vector<ofVec3f>& S = r.strands[n];
            ASSERT_GE(S.size(), 5u);
            EXPECT_TRUE(S[0] == roots[n].position);
            // The sign follows the tilted normal; the look-ahead cell is inside the field here.
            const ofVec3f d0 = tiltedRootDirection(roots[n].normal, 45);
            const ofVec3f dir = d.dot(d0) < 0 ? -d : d;
            for (size_t k = 1; k < S.size(); ++k) {
                const ofVec3f step = S[k] - S[k - 1];
                EXPECT_NEAR(step.length(), 6.0f, 1e-4f);
                EXPECT_NEAR(step.dot(dir), 6.0f, 1e-4f) << "direction " << d << " root " << n;
            }
            // Grown to the image border: the four cut points and the point outside follow.
            EXPECT_FALSE(leavesImage(S.back(), dir, 3, W, H)) << n;
            EXPECT_TRUE(leavesImage(S.back(), dir, 4, W, H)) << n;
            EXPECT_EQ(r.outcomes[n].steps, int(S.size()) + 3);
            EXPECT_FALSE(r.outcomes[n].emptyRoot);
        }
    }
}

TEST(StrandGrowth, NinePointsKeepFiveEightKeepEightTwoKeepTwo) {
    const int W = 160, H = 160;
    const ofVec3f d(1, 0, 0);
    const fieldGrid f = uniformField(W, H, d);
    struct row {
        float x0;
        size_t grown, kept;
    };
    // The root's pixel is 80 + x0; the strand stops at the first point with pixel >= 160.
    for (const row& r : std::vector<row>{{35, 9, 5}, {41, 8, 8}}) {
        const strandGrowthResult g = growOne(f, W, H, ofVec3f(r.x0, 0, 0), d);
        ASSERT_EQ(g.strands[0].size(), r.kept) << r.x0;
        EXPECT_EQ(size_t(g.outcomes[0].steps) + 1, r.grown) << r.x0;
    }

    // A root two pixels from the left edge whose look-ahead cell is empty turns to the edge
    // and leaves the image with its first step.
    fieldGrid edge = uniformField(W, H, ofVec3f());
    for (int i = 0; i < edge.ni(); ++i)
        for (int j = 0; j < edge.nj(); ++j) edge.at(i, j, 0) = d;
    const strandGrowthResult g = growOne(edge, W, H, ofVec3f(-78, 0, 0), d);
    ASSERT_EQ(g.strands[0].size(), 2u);
    EXPECT_NEAR(g.strands[0][1].x, -84.0f, 1e-5f);
}

TEST(StrandGrowth, TwoHundredStepsKeep197Points) {
    // Tall and narrow: the strand runs 1200 px downward without reaching the bottom.
    const int W = 64, H = 1216;
    const fieldGrid f = uniformField(W, H, ofVec3f(0, 1, 0));
    const strandGrowthResult g = growOne(f, W, H, ofVec3f(0, 600, 0), ofVec3f(0, -1, 0));
    EXPECT_EQ(g.outcomes[0].steps, 200);
    ASSERT_EQ(g.strands[0].size(), 197u);
    EXPECT_NEAR(g.strands[0].back().y, 600.0f - 196 * 6.0f, 1e-3f);
}

TEST(StrandGrowth, RootWithoutDirectionGivesFiveCopies) {
    const int W = 160, H = 160;
    fieldGrid f = uniformField(W, H, ofVec3f(0, 1, 0));
    const ofVec3f hole = cellCentre(W, H, 10, 10, 10);
    f.at(10, 10, 10) = ofVec3f();
    std::vector<strandRoot> roots = {{ofVec3f(20, 20, 20), ofVec3f(0, 1, 0)},
                                     {hole + ofVec3f(1.5f, -2.0f, 0.25f), ofVec3f(0, 1, 0)},
                                     {ofVec3f(0, 0, 500), ofVec3f(0, 1, 0)}};  // beyond the grid in depth
    strandGrowthSettings settings;
    const strandGrowthResult g = growStrands(f, {W, H, s8}, roots, settings);
    for (size_t n : {size_t(1), size_t(2)}) {
        ASSERT_EQ(g.strands[n].size(), 5u) << n;
        for (const ofVec3f& p : g.strands[n]) EXPECT_TRUE(p == roots[n].position) << n;
        EXPECT_TRUE(g.outcomes[n].emptyRoot);
        EXPECT_EQ(g.outcomes[n].steps, 4);
    }
    EXPECT_FALSE(g.outcomes[0].emptyRoot);
    const std::string console = growthConsoleMarks(g.outcomes);
    EXPECT_NE(console.find("error : empty grid no pVec at : 1\n----"), std::string::npos) << console;
    EXPECT_NE(console.find("error : empty grid no pVec at : 2\n----"), std::string::npos) << console;
    EXPECT_EQ(console.find("at : 0"), std::string::npos);
}

TEST(StrandGrowth, FieldTurningAwayMakesStrandGoStraightUntilItComesBackOrFourStepsPass) {
    const int W = 320, H = 160;
    const ofVec3f along(1, 0, 0), across(0, 1, 0);
    struct row {
        int bandColumns;
        bool passes;
    };
    // A band of columns holding a direction at right angles to the strand's: two columns (16 px)
    // cost fewer than four uncertain steps, six columns (48 px) more.
    for (const row& r : std::vector<row>{{2, true}, {6, false}}) {
        fieldGrid f = uniformField(W, H, along);
        for (int i = 0; i < f.ni(); ++i)
            for (int j = 0; j < f.nj(); ++j)
                for (int k = 20; k < 20 + r.bandColumns; ++k) f.at(i, j, k) = across;
        const float bandStart = -W * 0.5f + 20 * 8;
        const strandGrowthResult g = growOne(f, W, H, ofVec3f(-100, 0.0f, 0.0f), along);
        const std::vector<ofVec3f>& S = g.strands[0];
        for (size_t k = 1; k < S.size(); ++k) {
            EXPECT_NEAR(S[k].y, 0.0f, 1e-4f);
            EXPECT_NEAR(S[k].x - S[k - 1].x, 6.0f, 1e-4f);
        }
        if (r.passes) {
            EXPECT_TRUE(leavesImage(S.back(), along, 4, W, H)) << "reached the border";
        } else {
            // Ended in the band; the four straight guesses inside it are cut.
            EXPECT_LT(S.back().x, bandStart + 8.0f);
            EXPECT_GT(S.back().x, bandStart - 8.0f);
            EXPECT_FALSE(leavesImage(S.back(), along, 4, W, H));
        }
    }
}

TEST(StrandGrowth, StepsThroughEmptyCellsAreUncertainEvenWhereTheSampleHasADirection) {
    const int W = 320, H = 160;
    const ofVec3f d(1, 0, 0);
    struct row {
        int tunnelCells;
        bool passes;
    };
    // A tunnel of empty cells along the strand's row: the corners in the rows around it still
    // give d, but the strand's own cell is empty, so each step in it costs health.
    for (const row& r : std::vector<row>{{2, true}, {8, false}}) {
        fieldGrid f = uniformField(W, H, d);
        for (int k = 20; k < 20 + r.tunnelCells; ++k) f.at(10, 20, k) = ofVec3f();
        const ofVec3f root = cellCentre(W, H, 10, 20, 10);
        ASSERT_GT(sampleTensorDirection(f, {W, H, s8}, cellCentre(W, H, 10, 20, 21)).length(), 0.5f);
        const strandGrowthResult g = growOne(f, W, H, root, d);
        const ofVec3f tip = g.strands[0].back();
        if (r.passes) {
            EXPECT_TRUE(leavesImage(tip, d, 4, W, H)) << tip;
        } else {
            EXPECT_LT(tip.x, -W * 0.5f + 21 * 8.0f) << tip;  // ended a step or two into the tunnel
            EXPECT_GT(tip.x, -W * 0.5f + 19 * 8.0f) << tip;
        }
    }
}

TEST(StrandGrowth, LeavingTheGridInDepthEndsFourStepsLater) {
    const int W = 160, H = 160;
    const fieldGrid f = uniformField(W, H, ofVec3f(0, 0, 1));
    const float z0 = 41.0f;  // grid ends at z = 80; points at 41 + 6k, the first outside at k = 7
    const strandGrowthResult g = growOne(f, W, H, ofVec3f(0, 0, z0), ofVec3f(0, 0, 1));
    EXPECT_EQ(g.outcomes[0].steps, 7 + 4);
    ASSERT_EQ(g.strands[0].size(), 8u);
    EXPECT_NEAR(g.strands[0].back().z, z0 + 42.0f, 1e-4f);
}

TEST(StrandGrowth, RootAngleChoosesTheSignOfTheFirstDirection) {
    const int W = 160, H = 160;
    const fieldGrid f = uniformField(W, H, ofVec3f(0, 1, 0));
    struct row {
        int angle;
        float sign;
    };
    // A horizontal normal: untilted it is at right angles to the field and keeps the cell's sign
    // (up); tilted by 90 it points straight down.
    for (const row& r : std::vector<row>{{0, 1.0f}, {90, -1.0f}, {-30, 1.0f}, {30, -1.0f}}) {
        const strandGrowthResult g = growOne(f, W, H, ofVec3f(0, 0, 0), ofVec3f(1, 0, 0), r.angle);
        ASSERT_GE(g.strands[0].size(), 2u);
        EXPECT_NEAR(g.strands[0][1].y, 6.0f * r.sign, 1e-4f) << r.angle;
    }
}

TEST(StrandGrowth, LookAheadIntoEmptySpaceTurnsTheStrandRound) {
    const int W = 160, H = 160;
    fieldGrid f = uniformField(W, H, ofVec3f(1, 0, 0));
    for (int i = 0; i < f.ni(); ++i)
        for (int j = 0; j < f.nj(); ++j) f.at(i, j, 12) = ofVec3f();
    // Column 12 spans x in [16, 24); 1.7 s = 13.6 px ahead of x = 5 lies in it.
    const strandGrowthResult g = growOne(f, W, H, ofVec3f(5, 0, 0), ofVec3f(1, 0, 0));
    ASSERT_GE(g.strands[0].size(), 2u);
    EXPECT_NEAR(g.strands[0][1].x, -1.0f, 1e-4f);
}

TEST(StrandGrowth, TraceFollowsTheSelectedStrandOnly) {
    const int W = 160, H = 160;
    const fieldGrid f = uniformField(W, H, ofVec3f(1, 0, 0));
    const std::vector<strandRoot> roots = {{ofVec3f(0, 0, 0), ofVec3f(1, 0, 0)},
                                           {ofVec3f(41, 10, 0), ofVec3f(1, 0, 0)}};
    strandGrowthSettings settings;
    settings.rootAngle = 0;
    settings.selectedStrand = 1;
    const strandGrowthResult g = growStrands(f, {W, H, s8}, roots, settings);
    // Seven steps, the last one past the right edge.
    const std::vector<std::string> first = {"step: 1",  "pVec = ",   "push position", "pVec_next = ", "1.000000",
                                            "-0.000000", "position = ", "41.500000",    "-10.500000",  "------------------"};
    ASSERT_GE(g.trace.size(), first.size());
    for (size_t n = 0; n < first.size(); ++n) {
        if (n != 5) {
            EXPECT_EQ(g.trace[n], first[n]) << n;
        }
    }
    EXPECT_TRUE(g.trace[5] == "0.000000" || g.trace[5] == "-0.000000") << g.trace[5];
    EXPECT_EQ(g.trace[10], "step: 2");
    EXPECT_EQ(g.trace[17], "47.000000");  // later steps give the point itself
    EXPECT_EQ(g.trace[18], "-10.000000");
    EXPECT_EQ(g.trace.back(), "pos.x >= w ----- hp=0");
    EXPECT_EQ(g.trace.size(), 7 * 10 + 1u);

    settings.selectedStrand = int(roots.size());  // one past the last: no strand
    EXPECT_TRUE(growStrands(f, {W, H, s8}, roots, settings).trace.empty());
}

TEST(StrandGrowth, ConsoleMarksComeInStrandOrder) {
    std::vector<strandOutcome> outcomes(3);
    outcomes[0] = {false, 3, true};
    outcomes[1] = {true, 4, false};
    outcomes[2] = {false, 2, true};
    EXPECT_EQ(growthConsoleMarks(outcomes), "---|error : empty grid no pVec at : 1\n------|");
    EXPECT_EQ(growthConsoleMarks({}), "");

    // About one root in forty of the image area is marked: W H div 40 = 40 for 40 x 40, so
    // exactly the roots on pixel column 0 of any row.
    const int W = 40, H = 40;
    fieldGrid f = fieldGrid(H / 8, W / 8, W / 8, ofVec3f(0, 1, 0));
    std::vector<strandRoot> roots;
    for (float x : {-20.0f, -19.5f, -19.0f, 0.0f})
        roots.push_back({ofVec3f(x, 3.0f, 0.0f), ofVec3f(0, 1, 0)});
    const strandGrowthResult g = growStrands(f, {W, H, s8}, roots, strandGrowthSettings());
    EXPECT_TRUE(g.outcomes[0].marked);
    EXPECT_TRUE(g.outcomes[1].marked);  // pixel 0.5 truncates to column 0
    EXPECT_FALSE(g.outcomes[2].marked);
    EXPECT_FALSE(g.outcomes[3].marked);
    // Smaller than 40 pixels in all: no mark at all.
    const strandGrowthResult tiny =
        growStrands(fieldGrid(1, 6, 6, ofVec3f(0, 1, 0)), {6, 6, 1.0f}, {{ofVec3f(-3, 3, 0), ofVec3f(0, 1, 0)}},
                    strandGrowthSettings());
    EXPECT_FALSE(tiny.outcomes[0].marked);
}

TEST(StrandGrowth, NoRootsGiveNoStrands) {
    const strandGrowthResult g = growStrands(uniformField(96, 96, ofVec3f(1, 0, 0)), {96, 96, s8}, {}, {});
    EXPECT_TRUE(g.strands.empty());
    EXPECT_TRUE(g.outcomes.empty());
    EXPECT_TRUE(g.trace.empty());
}

// A smoothly turning field with holes and a hull region, and roots scattered through it.
struct swirl {
    int W = 240, H = 320;
    fieldGrid field;
    std::vector<strandRoot> roots;
    swirl() {
        field = fieldGrid(H / 8, W / 8, W / 8, ofVec3f());
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < field.ni(); ++i)
            for (int j = 0; j < field.nj(); ++j)
                for (int k = 0; k < field.nk(); ++k) {
                    const ofVec3f c = cellCentre(W, H, i, j, k);
                    if (c.length() > 150 || u(rng) > 0.97f) continue;  // outside the ball, or a hole
                    if (c.y > 100) {
                        field.at(i, j, k) = ofVec3f(1, 1, 1);
                        continue;
                    }
                    const ofVec3f d(std::cos(c.y * 0.02f) + 0.1f * u(rng), -1.0f, std::sin(c.x * 0.03f) + 0.1f * u(rng));
                    field.at(i, j, k) = d.getNormalized();
                }
        for (int n = 0; n < 600; ++n) {
            const ofVec3f p(u(rng) * 120, u(rng) * 150, u(rng) * 120);
            roots.push_back({p, ofVec3f(u(rng), u(rng), u(rng)).getNormalized()});
        }
        roots.push_back({ofVec3f(0, 0, 0), ofVec3f(0, 1, 0)});  // a vertical normal
    }
};

bool sameStrands(const strandList& a, const strandList& b, std::string& why) {
    if (a.size() != b.size()) {
        why = "strand count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        return false;
    }
    for (size_t n = 0; n < a.size(); ++n) {
        if (a[n].size() != b[n].size()) {
            why = "strand " + std::to_string(n) + " length";
            return false;
        }
        for (size_t k = 0; k < a[n].size(); ++k)
            if (!sameBits(a[n][k], b[n][k])) {
                why = "strand " + std::to_string(n) + " point " + std::to_string(k);
                return false;
            }
    }
    return true;
}

TEST(StrandGrowth, ParallelGrowthMatchesThePlainSequentialReferenceBitForBit) {
    const swirl scene;
    const reference::nestedField nested = reference::nested(scene.field);
    std::vector<ofVec3f> positions, normals;
    for (const strandRoot& r : scene.roots) {
        positions.push_back(r.position);
        normals.push_back(r.normal);
    }
    for (int angle : {45, -20}) {
        const int selected = 17;
        const reference::run expected =
            reference::grow(nested, {scene.W, scene.H, s8}, positions, normals, angle, selected);
        size_t longStrands = 0;
        for (const auto& s : expected.strands) longStrands += s.size() > 20;
        ASSERT_GT(longStrands, 50u) << "the scene must grow real strands";
        for (int threads : {1, 3, 8}) {
            strandGrowthSettings settings;
            settings.rootAngle = angle;
            settings.selectedStrand = selected;
            settings.threads = threads;
            const strandGrowthResult got = growStrands(scene.field, {scene.W, scene.H, s8}, scene.roots, settings);
            std::string why;
            EXPECT_TRUE(sameStrands(got.strands, expected.strands, why)) << threads << " threads: " << why;
            EXPECT_EQ(growthConsoleMarks(got.outcomes), expected.console) << threads;
            EXPECT_EQ(got.trace, expected.trace) << threads;
        }
    }
}

// ---- smoothing -----------------------------------------------------------------------------

TEST(SmoothStrands, ZeroPassesCopyTheStrands) {
    const strandList in = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}, {{3, 3, 3}}};
    for (int passes : {0, -3}) {
        std::string why;
        EXPECT_TRUE(sameStrands(smoothStrands(in, passes), in, why)) << why;
    }
}

TEST(SmoothStrands, PassExamples) {
    const float h = std::sqrt(0.5f);
    struct row {
        const char* name;
        std::vector<ofVec3f> in;
        int passes;
        std::vector<ofVec3f> out;
    };
    const std::vector<row> rows = {
        {"corner", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1, {{0, 0, 0}, {h, h, 0}, {1, 1, 0}}},
        {"doubles back", {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}}, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"two points", {{0, 0, 0}, {1, 2, 3}}, 7, {{0, 0, 0}, {1, 2, 3}}},
        {"one point", {{4, 5, 6}}, 3, {{4, 5, 6}}},
        {"empty", {}, 3, {}},
        {"five copies", {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}}, 5,
         {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}}},
        {"straight, uneven", {{0, 0, 0}, {1, 1, 1}, {1.5f, 1.5f, 1.5f}, {4, 4, 4}}, 50,
         {{0, 0, 0}, {1, 1, 1}, {1.5f, 1.5f, 1.5f}, {4, 4, 4}}},
        // Every point hangs off the previous pass's predecessor, not the new one.
        {"zigzag", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, 1,
         {{0, 0, 0}, {std::sqrt(2.0f), 0, 0}, {1 + std::sqrt(2.0f), 1, 0}, {3, 1, 0}}},
    };
    for (const row& r : rows) {
        const strandList out = smoothStrands({r.in}, r.passes);
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), r.out.size()) << r.name;
        for (size_t k = 0; k < r.out.size(); ++k) {
            EXPECT_NEAR(out[0][k].x, r.out[k].x, 1e-5f) << r.name << " point " << k;
            EXPECT_NEAR(out[0][k].y, r.out[k].y, 1e-5f) << r.name << " point " << k;
            EXPECT_NEAR(out[0][k].z, r.out[k].z, 1e-5f) << r.name << " point " << k;
        }
    }
}

TEST(SmoothStrands, RootsStayTipsAgreeAndTheShapeIsKept) {
    const swirl scene;
    const strandList grown = growStrands(scene.field, {scene.W, scene.H, s8}, scene.roots, {}).strands;
    const strandList one = smoothStrands(grown, 5, 1), many = smoothStrands(grown, 5, 8);
    std::string why;
    EXPECT_TRUE(sameStrands(one, many, why)) << why;
    ASSERT_EQ(one.size(), grown.size());
    for (size_t n = 0; n < grown.size(); ++n) {
        ASSERT_EQ(one[n].size(), grown[n].size());
        EXPECT_TRUE(sameBits(one[n][0], grown[n][0]));
        EXPECT_LT(one[n].back().distance(grown[n].back()), 1e-3f) << n;
    }
    // Passes chain: five passes are one pass applied five times.
    strandList stepwise = grown;
    for (int p = 0; p < 5; ++p) stepwise = smoothStrands(stepwise, 1);
    EXPECT_TRUE(sameStrands(stepwise, one, why)) << why;
}

// ---- cuts ----------------------------------------------------------------------------------

std::vector<ofVec3f> heights(const std::vector<float>& ys) {
    std::vector<ofVec3f> pts;
    for (float y : ys) pts.push_back(ofVec3f(0.5f, y, -2.0f));
    return pts;
}

TEST(StrandCuts, ScoreAndIndexExamples) {
    struct row {
        std::vector<float> ys;
        float filter;
        int index;
    };
    const std::vector<row> rows = {
        {{0, 1, 2, 3, 4}, 0.3f, 4},      // never descends
        {{4, 3, 2, 1, 0}, 0.3f, 4},      // only descends
        {{4, 3, 2, 1, 0}, 0.0f, 0},      // cut to the root at filter 0: no climb after the descent
        {{10, 9, 8, 9, 10}, 0.3f, 3},    // f = 2/4
        {{10, 9, 8, 9, 10}, 0.5f, 3},    // equality cuts
        {{10, 9, 8, 9, 10}, 0.6f, 4},
        {{10, 9, 8, 9, 10}, 1.1f, 4},
        {{10, 9, 8, 9, 10}, 1.0f, 4},
        {{0, 1, 2, 1, 1}, 0.3f, 4},      // climbs before the descent do not count; f = 0
        {{0, 1, 2, 1, 1}, 0.0f, 0},
        {{5, 5, 4, 4, 5, 3, 6}, 0.4f, 4}, // c = 1, d = 2 of 5 steps: f = 0.4, first climb ends at 4
        {{5, 5, 4, 4, 5, 3, 6}, 0.41f, 6},
        {{7}, 0.3f, 0},
        {{7}, 0.0f, 0},
        {{}, 0.3f, -1},                  // an empty strand keeps "all" of nothing
        {{}, 0.0f, 0},
    };
    for (const row& r : rows) {
        const std::vector<ofVec3f> pts = heights(r.ys);
        EXPECT_EQ(strandCutIndexOf(pts.data(), int(pts.size()), r.filter), r.index)
            << ::testing::PrintToString(r.ys) << " filter " << r.filter;
    }
}

TEST(StrandCuts, OneIndexPerStrandInOrder) {
    const strandList strands = {heights({10, 9, 8, 9, 10}), heights({}), heights({1, 2, 3}), heights({3, 2, 1})};
    EXPECT_EQ(strandCutIndices(strands, 0.3f), (std::vector<int>{3, -1, 2, 2}));
    EXPECT_EQ(strandCutIndices(strands, 0.0f), (std::vector<int>{3, 0, 0, 0}));
    EXPECT_TRUE(strandCutIndices({}, 0.3f).empty());
}

// ---- colours and the selector --------------------------------------------------------------

bool multipleOf(float c, int denominator, int below) {
    for (int m = 0; m < below; ++m)
        if (float(m) / float(denominator) == c) return true;
    return false;
}

TEST(StrandColours, FreshColoursAreTenthsOfBytesThenBytesAfterARefresh) {
    std::srand(12345);
    for (int n = 0; n < 200; ++n) {
        const int r = std::rand(), g = std::rand(), b = std::rand();
        const ofFloatColor fresh = newStrandColour(r, g, b);
        EXPECT_EQ(fresh.r, float(r % 2550) / 2550.0f);
        for (float c : {fresh.r, fresh.g, fresh.b}) EXPECT_TRUE(multipleOf(c, 2550, 2550)) << c;
        EXPECT_EQ(fresh.a, 1.0f);

        const ofFloatColor once = keptStrandColour(&fresh);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_TRUE(multipleOf(once[ch], 255, 256)) << once[ch];
            EXPECT_EQ(once[ch], std::floor(fresh[ch] * 255.0f) / 255.0f);
        }
        EXPECT_EQ(once.a, 1.0f);
        EXPECT_TRUE(keptStrandColour(&once) == once) << "a second refresh changes nothing";
    }
    EXPECT_TRUE(newStrandColour(2550, 2549, 5100) == ofFloatColor(0.0f, 2549 / 2550.0f, 0.0f, 1.0f));
}

TEST(StrandColours, ByteConversionClampsAndAnEmptyMeshGivesAlmostTransparentBlack) {
    EXPECT_TRUE(strandColourBytes(ofFloatColor(-0.5f, 1.5f, 0.999f, 1.0f)) == ofColor(0, 255, 254, 255));
    EXPECT_TRUE(strandColourBytes(ofFloatColor(NAN, 0.5f, 0.0f, 0.0f)) == ofColor(0, 127, 0, 0));
    EXPECT_TRUE(keptStrandColour(nullptr) == ofFloatColor(0.0f, 0.0f, 0.0f, 1.0f / 255.0f));
}

TEST(StrandSelector, RangeCoversOnePastTheLastStrand) {
    for (int n : {0, 1, 561, 4000}) {
        const sliderPlacement p = strandSelectorPlacement(n, 1680, 1050);
        EXPECT_EQ(p.value, 0);
        EXPECT_EQ(p.min, 0);
        EXPECT_EQ(p.max, n);
        EXPECT_EQ(p.x, 20.0f);
        EXPECT_EQ(p.y, 1010.0f);
        EXPECT_EQ(p.width, 1440.0f);
        EXPECT_EQ(p.height, 18.0f);
    }
}

}  // namespace
