// The visual hull: the silhouette search, the margins, the behind test and the vote threshold.

#include <gtest/gtest.h>

#include <cmath>

#include "fieldFixtures.h"
#include "visualHull.h"

namespace {

TEST(isInsideSilhouette, HolesGapsAndMargins) {
    struct tableCase {
        const char* what;
        int gapAbove;  // pixels without orientation above (x, y), the pixel itself included
        int reach;
        bool expected;
    };
    const tableCase cases[] = {
        {"hair at the pixel", 0, 10, true},       {"single-pixel hole", 1, 10, true},
        {"gap of 9: hair at offset 9", 9, 10, true}, {"gap of 10", 10, 10, false},
        {"reach 0", 0, 0, false},                 {"reach -3", 0, -3, false},
    };
    for (const tableCase& c : cases) {
        SCOPED_TRACE(c.what);
        viewBuffers b(60, 60);
        b.fillView(0, 10.0f, 100);
        for (int o = 0; o < c.gapAbove; ++o) b.set(30, 30 - o, 0, -1000.0f, 0);
        EXPECT_EQ(isInsideSilhouette(b.stack(), 30, 30, 0, c.reach), c.expected);
    }
}

TEST(isInsideSilhouette, HairOutsideTheMarginDoesNotCount) {
    viewBuffers b(60, 60);
    // Hair only in rows 0 .. 4 above the pixel (7, 8): the up direction finds none in the margin.
    for (int y = 0; y < 5; ++y) b.set(7, y, 0, 10.0f, 100);
    for (int y = 9; y < 20; ++y) b.set(7, y, 0, 10.0f, 100);
    for (int x = 0; x < 20; ++x)
        if (x != 7) b.set(x, 8, 0, 10.0f, 100);
    EXPECT_FALSE(isInsideSilhouette(b.stack(), 7, 8, 0, 10));
    b.set(7, 5, 0, 10.0f, 100);
    EXPECT_TRUE(isInsideSilhouette(b.stack(), 7, 8, 0, 10));
    // Outside the image there is no silhouette.
    EXPECT_FALSE(isInsideSilhouette(b.stack(), -1, 8, 0, 10));
    EXPECT_FALSE(isInsideSilhouette(b.stack(), 7, 60, 0, 10));
}

TEST(isInsideSilhouette, MarginOfEachScanDirectionOnAViewWiderOrTallerThanHigh) {
    // The pixel and everything from it to the image edge in one direction hold no orientation,
    // except one pixel `offset` steps out; hair everywhere else. Rows are checked against the
    // height, columns against the width, so views that are not square tell the two apart.
    enum scan { up, down, left, right };
    struct tableCase {
        const char* what;
        int W, H;
        scan direction;
        int offset;  // of the only hair pixel along the scan, from the pixel itself
        bool expected;
    };
    // The pixel lies 9 steps inside the image edge it scans toward: offset 4 is the last
    // pixel inside the 5-pixel margin, offset 5 the first outside it.
    const tableCase cases[] = {
        {"up, wide view, last row in", 64, 40, up, 4, true},
        {"up, wide view, first row out", 64, 40, up, 5, false},
        {"up, tall view, last row in", 40, 64, up, 4, true},
        {"up, tall view, first row out", 40, 64, up, 5, false},
        {"down, wide view, last row in", 64, 40, down, 4, true},
        {"down, wide view, first row out", 64, 40, down, 5, false},
        {"down, tall view, last row in", 40, 64, down, 4, true},
        {"down, tall view, first row out", 40, 64, down, 5, false},
        {"left, wide view, last column in", 64, 40, left, 4, true},
        {"left, wide view, first column out", 64, 40, left, 5, false},
        {"left, tall view, last column in", 40, 64, left, 4, true},
        {"left, tall view, first column out", 40, 64, left, 5, false},
        {"right, wide view, last column in", 64, 40, right, 4, true},
        {"right, wide view, first column out", 64, 40, right, 5, false},
        {"right, tall view, last column in", 40, 64, right, 4, true},
        {"right, tall view, first column out", 40, 64, right, 5, false},
    };
    for (const tableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int dx = c.direction == left ? -1 : c.direction == right ? 1 : 0;
        const int dy = c.direction == up ? -1 : c.direction == down ? 1 : 0;
        // 9 steps from the edge along the scan, the middle of the image across it.
        const int x = dx < 0 ? 9 : dx > 0 ? c.W - 10 : c.W / 2;
        const int y = dy < 0 ? 9 : dy > 0 ? c.H - 10 : c.H / 2;
        viewBuffers b(c.W, c.H);
        b.fillView(3, 10.0f, 100);
        for (int o = 0; x + o * dx >= 0 && x + o * dx < c.W && y + o * dy >= 0 && y + o * dy < c.H; ++o)
            b.set(x + o * dx, y + o * dy, 3, -1000.0f, 0);
        b.set(x + c.offset * dx, y + c.offset * dy, 3, 10.0f, 100);
        EXPECT_EQ(isInsideSilhouette(b.stack(), x, y, 3, 10), c.expected);
    }
}

// All eight views full of hair; the head centre at `distance` from p in the direction that
// makes the views whose turn brings it behind p vote.
viewBuffers fullViews(int W, int H) {
    viewBuffers b(W, H);
    for (int v = 0; v < 8; ++v) b.fillView(v, 10.0f, 100);
    return b;
}

TEST(hullVotes, FacingViewsVoteAndTheThresholdIsFour) {
    viewBuffers b = fullViews(200, 200);
    const ofVec3f p(4, -4, 4);
    // Centre 100 pixels away from p, 22.5 degrees off the front view's axis: views 0, 1, 2 and 7
    // see p in front of the centre.
    const double a = 22.5 * M_PI / 180;
    const ofVec3f c = p - ofVec3f(float(100 * std::sin(a)), 0, float(100 * std::cos(a)));
    EXPECT_EQ(hullVotes(b.stack(), p, c), 4);
    // Without hair in view 2 only three views vote.
    b.fillView(2, -1000.0f, 0);
    EXPECT_EQ(hullVotes(b.stack(), p, c), 3);
}

TEST(hullVotes, CentreWithinOnePixelOfTheDepthAxis) {
    const viewBuffers b = fullViews(200, 200);
    const viewStack s = b.stack();
    const ofVec3f p(4, -4, 4);
    const double a = 22.5 * M_PI / 180;
    const ofVec3f axis(float(std::sin(a)), 0, float(std::cos(a)));
    // In front of the centre for views 0, 1, 2 and 7, but by less than r = sqrt(1 - o.x² - o.y²):
    // no view votes.
    EXPECT_EQ(hullVotes(s, p, p - axis * 0.9f), 0);
    // Farther in front, each of the four votes.
    EXPECT_EQ(hullVotes(s, p, p - axis * 1.5f), 4);
    // Behind the centre by far: the other four views vote.
    EXPECT_EQ(hullVotes(s, p, p + axis * 100.0f), 4);
}

TEST(hullVotes, MarginOfFivePixels) {
    // View 0 alone decides whether the pixel column of p counts; the centre far behind p for
    // views 0, 1 and 7 (three of them) plus view 2, so all four votes are needed.
    struct tableCase { float x; int expected; };
    // W = 200: the pixel column is 100 + x. 4.9 and W - 5 = 195 are out, 5 and 194.9 in.
    const tableCase cases[] = {{-95.1f, 3}, {-95.0f, 4}, {94.9f, 4}, {95.0f, 3}};
    for (const tableCase& c : cases) {
        SCOPED_TRACE(c.x);
        viewBuffers b(200, 200);
        for (int v = 0; v < 8; ++v) b.fillView(v, 10.0f, 100);
        const ofVec3f p(c.x, 0, 0);
        // A centre 300 px in front of p as seen by views 0 and 1 and 7 and 2.
        const double a = 22.5 * M_PI / 180;
        const ofVec3f centre = p - ofVec3f(float(300 * std::sin(a)), 0, float(300 * std::cos(a)));
        int votes = 0;
        for (int v : {1, 2, 7}) {
            viewBuffers one(200, 200);
            one.fillView(v, 10.0f, 100);
            votes += hullVotes(one.stack(), p, centre);
        }
        viewBuffers front(200, 200);
        front.fillView(0, 10.0f, 100);
        EXPECT_EQ(votes + hullVotes(front.stack(), p, centre), c.expected);
    }
}

TEST(hullVotes, MarginOfFivePixelsOnBothAxesOfViewsThatAreNotSquare) {
    // Hair in the front view only, the head centre far behind p for it: one vote exactly when
    // the pixel (W div 2 + x, H div 2 - y) lies inside the margin, x against the width and y
    // against the height.
    struct tableCase {
        int W, H;
        float x, y;
        int expected;
    };
    const tableCase cases[] = {
        // Columns: 4.9 and W - 5 are out, 5 and W - 5.1 in.
        {120, 200, -55.1f, 0, 0}, {120, 200, -55.0f, 0, 1}, {120, 200, 54.9f, 0, 1}, {120, 200, 55.0f, 0, 0},
        {200, 120, -95.1f, 0, 0}, {200, 120, -95.0f, 0, 1}, {200, 120, 94.9f, 0, 1}, {200, 120, 95.0f, 0, 0},
        // Rows: the same against the height.
        {120, 200, 0, 95.1f, 0},  {120, 200, 0, 95.0f, 1},  {120, 200, 0, -94.9f, 1}, {120, 200, 0, -95.0f, 0},
        {200, 120, 0, 55.1f, 0},  {200, 120, 0, 55.0f, 1},  {200, 120, 0, -54.9f, 1}, {200, 120, 0, -55.0f, 0},
    };
    for (const tableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " at " << c.x << ", " << c.y);
        viewBuffers b(c.W, c.H);
        b.fillView(0, 10.0f, 100);
        const ofVec3f p(c.x, c.y, 0);
        EXPECT_EQ(hullVotes(b.stack(), p, p - ofVec3f(0, 0, 300)), c.expected);
    }
}

TEST(voteVisualHull, GridShapeAndEmptyCases) {
    const viewBuffers b = fullViews(540, 720);
    fieldGrid g;
    voteVisualHull(b.stack(), fieldFrame(540, 720, 8.0f), ofVec3f(0, 0, 0), g, 2);
    EXPECT_EQ(g.ni(), 90);
    EXPECT_EQ(g.nj(), 67);
    EXPECT_EQ(g.nk(), 67);
    // No buffers (before the first "Model Mode") and views too small for a cell: no cells.
    voteVisualHull(viewStack(), fieldFrame(0, 0, 8.0f), ofVec3f(0, 0, 0), g, 2);
    EXPECT_TRUE(g.empty());
    const viewBuffers tiny = fullViews(7, 720);
    voteVisualHull(tiny.stack(), fieldFrame(7, 720, 8.0f), ofVec3f(0, 0, 0), g, 2);
    EXPECT_TRUE(g.empty());
    // No orientation anywhere: every cell empty.
    const viewBuffers none(80, 80);
    voteVisualHull(none.stack(), fieldFrame(80, 80, 8.0f), ofVec3f(0, 0, 0), g, 2);
    EXPECT_EQ(g.ni(), 10);
    for (const ofVec3f& v : g.cells()) EXPECT_TRUE(isEmptyCell(v));
}

TEST(voteVisualHull, CellsAreHullExactlyWhereFourViewsVote) {
    syntheticSubject subject(120, 120, 50.0f, 30.0f);
    const fieldFrame frame(120, 120, 8.0f);
    fieldGrid g;
    voteVisualHull(subject.views.stack(), frame, subject.centre, g, 3);
    int hull = 0;
    for (int i = 0; i < g.ni(); ++i)
        for (int j = 0; j < g.nj(); ++j)
            for (int k = 0; k < g.nk(); ++k) {
                const int votes = hullVotes(subject.views.stack(), frame.centre(i, j, k), subject.centre);
                EXPECT_EQ(isHullCell(g.at(i, j, k)), votes >= 4);
                EXPECT_TRUE(isHullCell(g.at(i, j, k)) || isEmptyCell(g.at(i, j, k)));
                hull += isHullCell(g.at(i, j, k));
            }
    EXPECT_GT(hull, 50);
}

}  // namespace
