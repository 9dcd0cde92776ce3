/*
 * Decides for each cell of a grid whether it belongs to the hair volume. Each of the eight views
 * turns the cell centre into its own frame and maps it to a pixel inside the edge margin. The view
 * votes when the silhouette test finds hair there and the point lies on the view's side of the
 * centre c. The per-view turns are made once, and voteVisualHull shares the cells out over
 * threads, keeping those with enough votes.
 */
#include "visualHull.h"

#include <cmath>

#include "fieldParallel.h"
#include "viewMapping.h"

bool isInsideSilhouette(const viewStack& views, int x, int y, int v, int reach) {
    // Nothing can be found in zero steps.
    if (reach <= 0 || !views.inImage(x, y)) return false;
    const int W = views.width, H = views.height;
    auto rowOk = [&](int row) { return row >= hullMargin && row < H - hullMargin; };
    auto colOk = [&](int col) { return col >= hullMargin && col < W - hullMargin; };
    bool up = false, down = false, left = false, right = false;
    // Offset 0 counts for all four directions, so a hair pixel inside the margin passes at once.
    // Each loop stops at its first hit.
    for (int o = 0; o < reach && !up; ++o) up = rowOk(y - o) && views.isMaskPixel(x, y - o, v);
    if (!up) return false;
    for (int o = 0; o < reach && !down; ++o) down = rowOk(y + o) && views.isMaskPixel(x, y + o, v);
    if (!down) return false;
    for (int o = 0; o < reach && !left; ++o) left = colOk(x - o) && views.isMaskPixel(x - o, y, v);
    if (!left) return false;
    for (int o = 0; o < reach && !right; ++o) right = colOk(x + o) && views.isMaskPixel(x + o, y, v);
    return right;
}

namespace {
struct hullTurns {
    viewTurn turn[viewStack::viewCount];
    hullTurns() {
        for (int v = 0; v < viewStack::viewCount; ++v) turn[v] = viewTurn::forView(v);
    }
};
const hullTurns& turns() {
    // Built once, on first use.
    static const hullTurns t;
    return t;
}
}  // namespace

int hullVotes(const viewStack& views, const ofVec3f& p, const ofVec3f& c) {
    const int W = views.width, H = views.height;
    int votes = 0;
    for (int v = 0; v < viewStack::viewCount; ++v) {
        const viewTurn& R = turns().turn[v];
        float px3, pz3;
        // Only x and z pass through the view's turn; p.y is used unchanged.
        R.apply(p.x, p.z, px3, pz3);
        const float px = pixelColumn(W, px3), py = pixelRow(H, p.y);
        if (!(px >= float(hullMargin) && px < float(W - hullMargin) && py >= float(hullMargin) &&
              py < float(H - hullMargin)))
            continue;
        if (!isInsideSilhouette(views, int(px), int(py), v, hullReach)) continue;
        float cx3, cz3;
        R.apply(c.x, c.z, cx3, cz3);
        const float ox = px3 - cx3, oy = p.y - c.y, oz = pz3 - cz3;
        const float q = 1.0f - ox * ox - oy * oy;
        // Outside the unit disk about c, r is 0 and the test becomes oz >= 0. At ox = oy = 0, oz
        // must reach 1.
        const float r = q >= 0.0f ? std::sqrt(q) : 0.0f;
        if (oz < r) continue;
        votes += 1;
    }
    return votes;
}

void voteVisualHull(const viewStack& views, const fieldFrame& frame, const ofVec3f& c, fieldGrid& field,
                    int threads) {
    // A stack without buffers gives ni = 0, so the field comes out empty and the function returns.
    const int ni = views.hasBuffers() ? frame.ni() : 0, nj = frame.nj(), nk = frame.nk();
    // Every cell is written below, across the threads.
    field.reshapeUnset(ni, nj, nk);
    if (field.empty()) return;
    fieldParallelFor(ni * nj, threads, [&](int slab) {
        // With nj = 10, slab 23 is i = 2, j = 3; each task writes one k-row that no other task
        // touches.
        const int i = slab / nj, j = slab % nj;
        ofVec3f* row = field[i][j];
        for (int k = 0; k < nk; ++k)
            row[k] = hullVotes(views, frame.centre(i, j, k), c) >= hullVoteThreshold ? ofVec3f(1, 1, 1)
                                                                                     : ofVec3f(0, 0, 0);
    });
}
