// The fusion's view table and ring, checked on cases worked by hand: for each pair of views the
// pixel the cell falls on, the turn that lifts each view's 2D direction into the world, the
// plane normals and the ring pair they are crossed in. The expected vectors are written out
// here, so a misreading of the table cannot hide by being repeated in a second implementation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "fieldFixtures.h"
#include "orientationField.h"

namespace {

const ofVec3f kOne(1, 1, 1), kZero(0, 0, 0);

// One view of the table: its label, the view it reads, and the pixel column of the cell below
// in that view, (W div 2) + x cos θ + z sin θ truncated, with θ the view's turn.
struct viewColumn {
    const char* label;
    int view;
    int column;
};
// Cell (5, 6, 2) of 97 x 97 views lies at (-28.5, 4.5, 3.5) and falls on row 48 - 4.5 = 43.5;
// its columns are 48 + x', x' = -28.5 cos θ + 3.5 sin θ.
const viewColumn viewColumns[8] = {
    {"f", 0, 19},   // θ = 0:    19.5
    {"l", 1, 25},   // θ = -45:  25.37
    {"r", 7, 30},   // θ = 45:   30.32
    {"sl", 2, 44},  // θ = -90:  44.5
    {"sr", 6, 51},  // θ = 90:   51.5
    {"bl", 3, 65},  // θ = 225:  65.68
    {"br", 5, 70},  // θ = 135:  70.63
    {"b", 4, 76},   // θ = 180:  76.5
};
const viewColumn& viewLabelled(const char* label) {
    for (const viewColumn& v : viewColumns)
        if (std::strcmp(v.label, label) == 0) return v;
    ADD_FAILURE() << "no view " << label;
    return viewColumns[0];
}

// A lone hull cell (a surface cell) and views that see hair only on a 5 x 5 patch about the
// cell's pixel in each view given hair. The head centre lies straight above the cell, so every
// view passes the behind test (o.z = 0, r = 0), and 40 pixels away, beyond the reach of the
// head-surface step.
struct pairFixture {
    viewBuffers views{97, 97};
    fieldGrid field = fieldGrid(12, 12, 12, kZero);
    fieldGrid marks;
    fieldFrame frame{97, 97, 8.0f};
    fusionSettings set;
    headSurface head;
    std::ostringstream log;

    pairFixture() {
        field.at(5, 6, 2) = kOne;
        set.centre = frame.centre(5, 6, 2) + ofVec3f(0, 40, 0);
    }
    void hair(const char* label, float degrees, int confidence = 200) {
        const viewColumn& v = viewLabelled(label);
        for (int y = 41; y <= 45; ++y)
            for (int x = v.column - 2; x <= v.column + 2; ++x) views.set(x, y, v.view, degrees, confidence);
    }
    ofVec3f run() {
        fuseViews(field, marks, frame, views.stack(), head, set, log, 2);
        return field.at(5, 6, 2);
    }
};

TEST(fusionTable, TheCellFallsOnTheWrittenPixelOfEachView) {
    pairFixture f;
    EXPECT_EQ(f.frame.centre(5, 6, 2), ofVec3f(-28.5f, 4.5f, 3.5f));
    // Hair of one view alone, on its own patch: that view sees the cell.
    for (const viewColumn& v : viewColumns) {
        SCOPED_TRACE(v.label);
        pairFixture one;
        one.hair(v.label, 30.0f);
        EXPECT_EQ(one.run(), kOne);
        EXPECT_EQ(one.marks.at(5, 6, 2), ofVec3f(4, 0, 0));
    }
}

// The ring l, f, r, sr, br, b, bl, sl: each neighbouring pair, the ring's first view first.
// A row's vector is n_a x n_b normalised, with for each view u := its 2D direction turned down
// the image (y <= 0) and lifted by its u turn about +y, and n := d_v x u. Worked for the first
// row: view l, 30 degrees: d = (0.866, 0.5), turned down (-0.866, -0.5); the u turn of 45
// gives u = (-0.6124, -0.5, 0.6124); with d_l = (-0.7071, 0, -0.7071), n_l = (-0.3536, 0.8660,
// 0.3536). View f, -60 degrees: u = (0.5, -0.866, 0), n_f = (u.y, -u.x, 0) = (-0.866, -0.5, 0).
// n_l x n_f = (0.1768, -0.3062, 0.9268), of length 0.9919.
struct pairCase {
    const char* a;
    const char* b;
    float degreesA, degreesB;
    ofVec3f expected;
};
const pairCase ringPairs[8] = {
    {"l", "f", 30.0f, -60.0f, {0.178216f, -0.308679f, 0.934321f}},
    {"f", "r", 50.625f, -20.0f, {-0.168146f, -0.204886f, 0.964235f}},
    {"r", "sr", -45.0f, 75.0f, {0.851636f, -0.506274f, -0.135656f}},
    {"sr", "br", 10.0f, -80.0f, {-0.716838f, -0.121074f, -0.686647f}},
    {"br", "b", -35.0f, 80.0f, {0.072879f, -0.413320f, 0.907665f}},
    {"b", "bl", 70.0f, -15.0f, {0.063394f, -0.174174f, -0.982672f}},
    {"bl", "sl", -65.0f, 25.0f, {-0.764244f, -0.272558f, 0.584503f}},
    {"sl", "l", 40.0f, -50.0f, {0.836872f, -0.351861f, 0.419331f}},
};

TEST(fusionTable, NeighbouringViewsCrossTheirNormalsInRingOrder) {
    for (const pairCase& c : ringPairs) {
        SCOPED_TRACE(std::string(c.a) + ", " + c.b);
        pairFixture f;
        f.hair(c.a, c.degreesA);
        f.hair(c.b, c.degreesB);
        const ofVec3f v = f.run();
        EXPECT_NEAR(v.x, c.expected.x, 2e-6);
        EXPECT_NEAR(v.y, c.expected.y, 2e-6);
        EXPECT_NEAR(v.z, c.expected.z, 2e-6);
        EXPECT_EQ(f.marks.at(5, 6, 2), ofVec3f(4, 0, 100));
    }
}

TEST(fusionTable, ViewsThatAreNotRingNeighboursLeaveTheCell) {
    // Every other pair of the eight: no ring pair matches and the cell keeps (1, 1, 1).
    int pairs = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = x + 1; y < 8; ++y) {
            const char* a = viewColumns[x].label;
            const char* b = viewColumns[y].label;
            bool neighbours = false;
            for (const pairCase& c : ringPairs)
                neighbours = neighbours || (std::strcmp(c.a, a) == 0 && std::strcmp(c.b, b) == 0) ||
                             (std::strcmp(c.a, b) == 0 && std::strcmp(c.b, a) == 0);
            if (neighbours) continue;
            SCOPED_TRACE(std::string(a) + ", " + b);
            pairFixture f;
            f.hair(a, 30.0f);
            f.hair(b, -60.0f);
            EXPECT_EQ(f.run(), kOne);
            EXPECT_EQ(f.marks.at(5, 6, 2), ofVec3f(4, 0, 100));
            pairs += 1;
        }
    EXPECT_EQ(pairs, 20);
}

TEST(fusionTable, ThreeViewsWeighLowConfidenceMore) {
    // Level hair in f gives n_f = (0, -1, 0); vertical hair in sl gives n_sl = (0, 0, 1) and in
    // b n_b = (1, 0, 0). The tensor is diag(w_b, w_f, w_sl), w = 1 / m² of the window's mean
    // confidence m, so the direction is the normal of the most confident view.
    struct tableCase {
        int confF, confSl, confB;
        ofVec3f expected;
    };
    const tableCase cases[] = {
        {100, 50, 250, {1, 0, 0}},
        {250, 100, 50, {0, 1, 0}},
        {50, 250, 100, {0, 0, 1}},
    };
    for (const tableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.confF << " " << c.confSl << " " << c.confB);
        pairFixture f;
        f.hair("f", 0.0f, c.confF);
        f.hair("sl", 90.0f, c.confSl);
        f.hair("b", 90.0f, c.confB);
        const ofVec3f v = f.run();
        EXPECT_NEAR(std::fabs(v.x), c.expected.x, 1e-6);
        EXPECT_NEAR(std::fabs(v.y), c.expected.y, 1e-6);
        EXPECT_NEAR(std::fabs(v.z), c.expected.z, 1e-6);
        EXPECT_EQ(f.marks.at(5, 6, 2), ofVec3f(4, 0, 300));
    }
}

}  // namespace
