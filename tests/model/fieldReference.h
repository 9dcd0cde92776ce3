/*
 * Builds an orientation field on nested [i][j][k] grids of ofVec3f, where each cell holds either a
 * flag or a unit direction: (0,0,0) means empty, (1,1,1) means occupied without a direction, and
 * (0.5,0.5,0.5) marks a cell filled during spread. hull votes cells in from the eight silhouettes,
 * and closeVolume and insideTest trim the occupied set. fusion then turns occupied surface cells
 * into directions, using the views' 2-D orientations or the head's normals. spread carries those
 * directions inward as tensors and one layer outward. toNested and toFlat convert between these
 * grids and fieldGrid.
 */
#pragma once
// The orientation-field build written out plainly, one cell after another in [i][j][k] order
// on nested vectors, every pass over the whole grid on copies, each formula as the build's
// description gives it. The engines must give the same bits.

#include <cmath>
#include <ostream>
#include <vector>

#include "bvhAccel.h"
#include "eigenSymmetric3.h"
#include "fieldGrid.h"
#include "orientationField.h"
#include "viewMapping.h"
#include "viewStack.h"

namespace ref {

using grid = std::vector<std::vector<std::vector<ofVec3f>>>;
using tgrid = std::vector<std::vector<std::vector<ofMatrix3x3>>>;

// Copies every cell into a grid of ni x nj x nk, keeping the [i][j][k] index order of
// fieldGrid::at.
inline grid toNested(const fieldGrid& g) {
    grid out(g.ni(), std::vector<std::vector<ofVec3f>>(g.nj(), std::vector<ofVec3f>(g.nk())));
    for (int i = 0; i < g.ni(); ++i)
        for (int j = 0; j < g.nj(); ++j)
            for (int k = 0; k < g.nk(); ++k) out[i][j][k] = g.at(i, j, k);
    return out;
}
// An empty nested grid gives a default fieldGrid; otherwise the sizes come from the first row and
// its first column, so every inner vector is taken to have those sizes.
inline fieldGrid toFlat(const grid& g) {
    fieldGrid out;
    if (g.empty()) return out;
    out.assign(int(g.size()), int(g[0].size()), int(g[0][0].size()));
    for (size_t i = 0; i < g.size(); ++i)
        for (size_t j = 0; j < g[i].size(); ++j)
            for (size_t k = 0; k < g[i][j].size(); ++k) out.at(int(i), int(j), int(k)) = g[i][j][k];
    return out;
}

// Comparisons are exact, so a cell is a flag only when all three components match. A unit
// direction can never match the one or half flag, whose lengths are about 1.73 and 0.87.
inline bool isZero(const ofVec3f& v) { return v == ofVec3f(0, 0, 0); }
inline bool isOne(const ofVec3f& v) { return v == ofVec3f(1, 1, 1); }
inline bool isHalf(const ofVec3f& v) { return v == ofVec3f(0.5f, 0.5f, 0.5f); }

// k runs along x, i runs down y from the top and j runs along z, all centred on the image.
// Example: with s = 8 and W = H = 64, cell (0,0,0) has its centre at (-28, 28, -28).
inline ofVec3f centre(int i, int j, int k, float s, int W, int H) {
    return ofVec3f((k + 0.5f) * s - W * 0.5f, H * 0.5f - (i + 0.5f) * s, (j + 0.5f) * s - W * 0.5f);
}

// Counts the six face neighbours that are not empty, giving 0 to 6. There is no bounds check, so
// the cell must sit at least one away from every face (see notBorder).
inline int countNonEmpty(const grid& g, int i, int j, int k) {
    int n = 0;
    n += !isZero(g[i - 1][j][k]);
    n += !isZero(g[i + 1][j][k]);
    n += !isZero(g[i][j - 1][k]);
    n += !isZero(g[i][j + 1][k]);
    n += !isZero(g[i][j][k - 1]);
    n += !isZero(g[i][j][k + 1]);
    return n;
}
// True when all six face neighbours exist; the sizes are read from the first row and column.
inline bool notBorder(const grid& g, int i, int j, int k) {
    return i >= 1 && j >= 1 && k >= 1 && i + 1 < int(g.size()) && j + 1 < int(g[0].size()) &&
           k + 1 < int(g[0][0].size());
}

// --- look-ups ---------------------------------------------------------------------------------
inline ofVec2f dirOf(float degrees) {
    // -1000 marks a pixel without orientation; it is read as -90 degrees, which gives about (0,
    // -1).
    if (degrees == -1000.0f) degrees = -90.0f;
    // The conversion runs in double precision and is only then rounded to float.
    const float rad = float(double(degrees) * 0.017453292519943295);
    return ofVec2f(std::cos(rad), std::sin(rad));
}

// Averages the directions in the 7 x 7 window around (floor x, floor y), weighting each by its
// confidence squared and keeping only confidences of at least 25. Example: two such pixels of
// confidence 30 and 50 weigh 900 and 2500, so the second dominates. The result is normalised.
inline ofVec2f orientationAt(const viewStack& vs, float x, float y, int v, std::ostream& log) {
    const int xc = int(std::floor(x)), yc = int(std::floor(y));
    // start is returned only when no pixel of the window lies inside the image.
    const ofVec2f p = vs.findConfidentPixel(x, y, v);
    const ofVec2f start = dirOf(vs.orientation[vs.index(int(p.x), int(p.y), v)]);
    int wsum = 0;
    ofVec2f sum(0, 0);
    for (int yy = yc - 3; yy <= yc + 3; ++yy)
        for (int xx = xc - 3; xx <= xc + 3; ++xx) {
            if (xx < 0 || yy < 0 || xx >= vs.width || yy >= vs.height) continue;
            const int c = vs.confidence[vs.index(xx, yy, v)];
            if (c >= 25) {
                wsum += c * c;
                sum += dirOf(vs.orientation[vs.index(xx, yy, v)]) * float(c * c);
            }
        }
    int count = 0;
    // With no confident pixel, the window is averaged again over every in-image pixel, still
    // weighted by confidence squared but divided by the pixel count. If all those confidences are
    // 0, the sum stays zero and (0, 0) is returned, since a zero vector is not normalised.
    if (wsum == 0) {
        log << "find vec problem at : " << x << ", " << y << " - view :" << v << std::endl;
        for (int yy = yc - 3; yy <= yc + 3; ++yy)
            for (int xx = xc - 3; xx <= xc + 3; ++xx) {
                if (xx < 0 || yy < 0 || xx >= vs.width || yy >= vs.height) continue;
                const int c = vs.confidence[vs.index(xx, yy, v)];
                count++;
                sum += dirOf(vs.orientation[vs.index(xx, yy, v)]) * float(c * c);
            }
    }
    ofVec2f r = start;
    if (wsum > 0) r = sum / float(wsum);
    else if (count > 0) r = sum / float(count);
    if (r.length() > 0) r /= r.length();
    return r;
}

// --- hull -------------------------------------------------------------------------------------
inline bool inside(const viewStack& vs, int x, int y, int v, int reach) {
    if (reach <= 0) return false;
    const int W = vs.width, H = vs.height;
    auto has = [&](int xx, int yy) { return vs.orientation[vs.index(xx, yy, v)] != -1000.0f; };
    bool up = false, down = false, left = false, right = false;
    for (int o = 0; o < reach; ++o) {
        if (!up && y - o >= 5 && y - o < H - 5 && has(x, y - o)) up = true;
        if (!down && y + o >= 5 && y + o < H - 5 && has(x, y + o)) down = true;
        if (!left && x - o >= 5 && x - o < W - 5 && has(x - o, y)) left = true;
        if (!right && x + o >= 5 && x + o < W - 5 && has(x + o, y)) right = true;
    }
    return up && down && left && right;
}

// Votes each cell of an 8-unit grid against the eight views; the grid is H/8 by W/8 by W/8 with
// integer division, so W = 100 gives 12 cells. Four or more votes make a cell (1,1,1), and fewer
// leave it empty.
inline grid hull(const viewStack& vs, const ofVec3f& c) {
    const int W = vs.width, H = vs.height;
    const float s = 8.0f;
    grid g;
    for (int i = 0; i < H / 8; ++i) {
        g.emplace_back();
        for (int j = 0; j < W / 8; ++j) {
            g.back().emplace_back();
            for (int k = 0; k < W / 8; ++k) {
                const ofVec3f p = centre(i, j, k, s, W, H);
                int votes = 0;
                for (int v = 0; v < 8; ++v) {
                    // The point is turned by the viewTurn for -45 v. The turned x and y then
                    // become pixel coordinates about the image centre, with y flipped because rows
                    // run down.
                    const viewTurn R(double(-45 * v));
                    const ofVec3f pp(p.x * R.cosT + p.z * R.sinT, p.y, -p.x * R.sinT + p.z * R.cosT);
                    const float px = float(W / 2) + pp.x, py = float(H / 2) - pp.y;
                    if (!(5 <= px && px < W - 5 && 5 <= py && py < H - 5)) continue;
                    if (!inside(vs, int(px), int(py), v, 10)) continue;
                    const ofVec3f cc(c.x * R.cosT + c.z * R.sinT, c.y, -c.x * R.sinT + c.z * R.cosT);
                    const ofVec3f o = pp - cc;
                    // r is the height of a unit sphere above the offset's x and y, and 0 outside
                    // the unit disc. So for offsets outside that disc, a view votes only when the
                    // turned offset has a z of 0 or more.
                    float r = 0;
                    if (1 - o.x * o.x - o.y * o.y >= 0) r = std::sqrt(1 - o.x * o.x - o.y * o.y);
                    if (o.z < r) continue;
                    votes++;
                }
                g.back().back().push_back(votes >= 4 ? ofVec3f(1, 1, 1) : ofVec3f(0, 0, 0));
            }
        }
    }
    return g;
}

// --- closing ----------------------------------------------------------------------------------
inline void closeVolume(grid& g, int n) {
    if (g.empty()) return;
    const int ni = int(g.size()), nj = int(g[0].size()), nk = int(g[0][0].size());
    for (int pass = 0; pass < 2 * n; ++pass) {
        const bool dilate = pass < n;
        grid copy = g;
        for (int i = 1; i <= ni - 2; ++i)
            for (int j = 1; j <= nj - 2; ++j)
                for (int k = 1; k <= nk - 2; ++k) {
                    const int around = countNonEmpty(g, i, j, k);
                    if (dilate && isZero(g[i][j][k]) && around >= 1) copy[i][j][k] = ofVec3f(1, 1, 1);
                    if (!dilate && !isZero(g[i][j][k]) && around < 6) copy[i][j][k] = ofVec3f(0, 0, 0);
                }
        g = copy;
    }
}

// --- inside test ------------------------------------------------------------------------------
inline void insideTest(grid& g, float s, int W, int H, const triangleSoup& soup, const ofVec3f& q) {
    const unsigned n = soup.faceCount();
    std::vector<unsigned> faces(3 * n);
    for (unsigned c = 0; c < 3 * n; ++c) faces[c] = c;
    bvhTriangleMesh mesh(soup.corners.data(), faces.data(), 12);
    bvhSplitTest split(mesh);
    bvhAccel accel;
    accel.build(n, mesh, split, bvhBuildOptions());
    for (size_t i = 0; i < g.size(); ++i)
        for (size_t j = 0; j < g[i].size(); ++j)
            for (size_t k = 0; k < g[i][j].size(); ++k) {
                if (!isOne(g[i][j][k])) continue;
                const ofVec3f p = centre(int(i), int(j), int(k), s, W, H);
                ofVec3f dir = q - p;
                // When the cell centre equals q, the direction stays zero.
                if (dir.length() > 0) dir = dir / dir.length();
                int hits = 0;
                for (int side = 0; side < 2; ++side) {
                    bvhRay ray;
                    const ofVec3f d = side ? -dir : dir;
                    for (int a = 0; a < 3; ++a) {
                        ray.org[a] = p[a];
                        ray.dir[a] = d[a];
                    }
                    bvhHit hit;
                    if (accel.traverse(ray, hit)) hits++;
                }
                if (hits != 1) g[i][j][k] = ofVec3f(0, 0, 0);
            }
}

// --- fusion and head surface --------------------------------------------------------------------
inline ofVec3f smallestVector(const ofMatrix3x3& T, bool largest) {
    double A[9], V[9], d[3];
    for (int e = 0; e < 9; ++e) A[e] = T[e];
    eigenSymmetric3(A, V, d);
    int c = 0;
    if (largest) {
        if (d[0] <= d[1]) c = 1;
        if (d[2] > d[c]) c = 2;
    } else {
        if (d[1] <= d[0]) c = 1;
        if (d[2] < d[c]) c = 2;
    }
    return ofVec3f(float(V[c]), float(V[3 + c]), float(V[6 + c]));
}

// Turns occupied surface cells into directions, then replaces directions near the head with head
// normals. marks takes the grid's shape, zero everywhere, and records how many views counted for
// each fused cell: (4,0,0) for one, (4,0,100) for two, (4,0,300) for three or more. The returned
// vectors are the 3-D stroke directions logged for the cell at k = gridX, i = gridY, j = gridZ.
inline std::vector<ofVec3f> fusion(grid& g, grid& marks, const viewStack& vs, const headSurface& head,
                                   const fusionSettings& set, std::ostream& log) {
    std::vector<ofVec3f> selected;
    const int W = vs.width, H = vs.height;
    const float s = 8.0f;
    marks = g;
    for (auto& a : marks)
        for (auto& b : a)
            for (auto& c : b) c = ofVec3f(0, 0, 0);
    // Each row holds a log label, the view index into the stack, theta to turn a point into that
    // view, dTurn to turn (0,0,-1) into the view's direction, and uTurn to turn the image
    // direction into the model frame.
    struct viewRow { const char* label; int view; double theta; float dTurn; float uTurn; };
    const viewRow table[8] = {{"f", 0, 0, 0, 0},          {"l", 1, -45, 45, 45},   {"r", 7, 45, -45, -45},
                              {"sl", 2, -90, 90, 90},     {"sr", 6, 90, -90, -90}, {"bl", 3, 225, 135, -225},
                              {"br", 5, 135, -135, -135}, {"b", 4, 180, 180, -180}};
    ofVec3f dv[8];
    for (int t = 0; t < 8; ++t) dv[t] = ofVec3f(0, 0, -1);
    for (int t = 1; t < 8; ++t) dv[t].rotate(table[t].dTurn, ofVec3f(0, 1, 0));
    // Lists the views in order around the head. Neighbouring entries, with the last wrapping round
    // to the first, are the adjacent pairs used for two views, and the same order fixes how the
    // tensor is summed.
    const int ring[8] = {1, 0, 2, 4, 6, 7, 5, 3};  // l f r sr br b bl sl
    const ofVec3f c = set.centre;
    const int ni = int(g.size()), nj = ni ? int(g[0].size()) : 0, nk = nj ? int(g[0][0].size()) : 0;
    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nj; ++j)
            for (int k = 0; k < nk; ++k) {
                const ofVec3f p = centre(i, j, k, s, W, H);
                // Only occupied cells without a direction are fused, and only those inside the
                // grid and on the volume's surface, with fewer than six non-empty neighbours.
                if (isOne(g[i][j][k]) && notBorder(g, i, j, k) && countNonEmpty(g, i, j, k) < 6) {
                    const bool sel = i == set.gridY && k == set.gridX;
                    if (sel) {
                        log << " ----------------------------- " << std::endl;
                        log << "at x = " << k << " y = " << i << " z = " << j << std::endl;
                    }
                    bool counts[8] = {};
                    ofVec3f n[8];
                    float w[8] = {};
                    for (int t = 0; t < 8; ++t) {
                        const viewTurn R(table[t].theta);
                        const ofVec3f pp(p.x * R.cosT + p.z * R.sinT, p.y, -p.x * R.sinT + p.z * R.cosT);
                        const float px = float(W / 2) + pp.x, py = float(H / 2) - pp.y;
                        if (!(5 <= px && px < W - 5 && 5 <= py && py < H - 5)) continue;
                        const int v = table[t].view;
                        // A view is skipped when the projected pixel itself lacks orientation,
                        // even if its window holds some.
                        if (vs.orientation[vs.index(int(px), int(py), v)] == -1000.0f) continue;
                        ofVec2f d = orientationAt(vs, px, py, v, log);
                        const float wv = vs.confidenceWeight(px, py, v);
                        // Directions are axes, so the flip makes d.y at most 0, which points up in
                        // the image because rows run down.
                        if (d.dot(ofVec2f(0, -1)) < 0) d = -d;
                        ofVec3f u(d.x, d.y, 0);
                        if (t != 0) u.rotate(table[t].uTurn, ofVec3f(0, 1, 0));
                        if (u.length() > 0) u = u / u.length();
                        // n is the normal of the plane holding the view direction and the stroke.
                        // For the front view it is (0,0,-1) x u written out, which gives (u.y,
                        // -u.x, 0).
                        n[t] = t == 0 ? ofVec3f(u.y, -u.x, 0) : dv[t].getCrossed(u);
                        counts[t] = true;
                        const ofVec3f cc(c.x * R.cosT + c.z * R.sinT, c.y, -c.x * R.sinT + c.z * R.cosT);
                        const ofVec3f o = pp - cc;
                        float r = 0;
                        if (1 - o.x * o.x - o.y * o.y >= 0) r = std::sqrt(1 - o.x * o.x - o.y * o.y);
                        // This is the same unit-sphere test as in hull. The weight is stored even
                        // when the test drops the view, but only counting views use it.
                        if (o.z < r) counts[t] = false;
                        w[t] = wv;
                        if (counts[t] && sel) {
                            log << "at pixel x = " << px << " y = " << py << std::endl;
                            log << " : vec2d_" << table[t].label << " = " << d.x << ", " << d.y;
                            if (t == 5) log << " angle = " << vs.orientation[vs.index(int(px), int(py), v)];
                            log << std::endl;
                            log << " : vec3d_" << table[t].label << " = " << u << std::endl;
                            log << "weight = " << wv << std::endl;
                            if (j == set.gridZ) selected.push_back(u);
                        }
                    }
                    // m = 0 leaves the cell unchanged, and m = 1 only marks it, so the cell stays
                    // (1,1,1).
                    int m = 0;
                    for (bool b : counts) m += b;
                    if (m == 1) marks[i][j][k] = ofVec3f(4, 0, 0);
                    // Two views give the line where their planes meet. Two distinct views form at
                    // most one adjacent ring pair, so at most one write happens. Two views that
                    // are not neighbours leave the cell (1,1,1), though it is still marked.
                    if (m == 2) {
                        for (int r = 0; r < 8; ++r) {
                            const int a = ring[r], b = ring[(r + 1) % 8];
                            if (counts[a] && counts[b]) {
                                ofVec3f x = n[a].getCrossed(n[b]);
                                if (x.length() > 0) x = x / x.length();
                                g[i][j][k] = x;
                            }
                        }
                        marks[i][j][k] = ofVec3f(4, 0, 100);
                    }
                    // T sums weight x n n^T over the counting views in ring order. The eigenvector
                    // of its smallest eigenvalue is the direction lying closest to all the
                    // weighted planes.
                    if (m >= 3) {
                        marks[i][j][k] = ofVec3f(4, 0, 300);
                        ofMatrix3x3 T;
                        for (int r = 0; r < 8; ++r) {
                            const int t = ring[r];
                            if (!counts[t]) continue;
                            const ofMatrix3x3 o = outerProduct<ofMatrix3x3>(n[t]);
                            for (int e = 0; e < 9; ++e) T[e] = T[e] + w[t] * o[e];
                        }
                        g[i][j][k] = smallestVector(T, false);
                        if (sel) log << " *** tensor_vec = " << g[i][j][k] << std::endl;
                    }
                }
                // head surface
                const ofVec3f cur = g[i][j][k];
                // Runs on every cell now holding a direction, including those set just above;
                // cells still flagged (1,1,1) are skipped.
                if (!isZero(cur) && !isOne(cur) && notBorder(g, i, j, k) && countNonEmpty(g, i, j, k) < 6) {
                    bool found = false;
                    ofVec3f N(0, 0, 0);
                    if (head.modelLoaded) {
                        ofVec3f e = p - head.modelOrigin;
                        if (e.length() > 0) e = e / e.length();
                        // Keeps the hit nearest p along the line from the model origin through p,
                        // within 2s = 16 on either side. The value 400 only seeds the comparison.
                        double best = 400;
                        for (size_t t = 0; 3 * t + 2 < head.corners.size(); ++t) {
                            const ofVec3f V0 = head.corners[3 * t], V1 = head.corners[3 * t + 1],
                                          V2 = head.corners[3 * t + 2];
                            double tt, uu, vv;
                            if (!intersectSegmentTriangle(p, e, V0, V1, V2, tt, uu, vv)) continue;
                            if (std::fabs(tt) <= 2 * s && std::fabs(tt) < best) {
                                const float A = (V1 - V0).getCrossed(V2 - V0).length();
                                // Triangles with zero or NaN area are skipped before dividing by
                                // A.
                                if (!(A > 0)) continue;
                                const ofVec3f X = V0 * float(1 - uu - vv) + V1 * float(uu) + V2 * float(vv);
                                // The barycentric weights are area ratios of sub-triangles. Being
                                // unsigned, they equal (1 - u - v, u, v) only when X lies inside
                                // the triangle.
                                const float a0 = (V1 - X).getCrossed(V2 - X).length() / A;
                                const float a1 = (V2 - X).getCrossed(V0 - X).length() / A;
                                const float a2 = (V0 - X).getCrossed(V1 - X).length() / A;
                                N = head.cornerNormals[3 * t] * a0 + head.cornerNormals[3 * t + 1] * a1 +
                                    head.cornerNormals[3 * t + 2] * a2;
                                if (N.length() > 0) N = N / N.length();
                                best = std::fabs(tt);
                                found = true;
                            }
                        }
                    } else if ((p - c).length() <= 2 * s + 1 && (p - c).length() > 0) {
                        N = (p - c) / (p - c).length();
                        found = true;
                    }
                    // Tilts N by rootAngle about N x (0,-1,0); with rootAngle 0, N stays
                    // unchanged. Only a found, non-zero N replaces the cell's direction.
                    N.rotate(float(set.rootAngle), N.getCrossed(ofVec3f(0, -1, 0)));
                    if (found && N.length() > 0) g[i][j][k] = N / N.length();
                }
            }
    return selected;
}

// --- filling, smoothing, assignment, extension ----------------------------------------------------
inline ofMatrix3x3 tensorOf(const ofVec3f& v) {
    ofMatrix3x3 m = outerProduct<ofMatrix3x3>(v);
    for (int e = 0; e < 9; ++e) m[e] = m[e] / v.length();
    return m;
}

// passes counts the hole-filling sweeps, including the last one that fills nothing; iterations
// counts the smoothing rounds and is at least one.
struct spreadCounts {
    int passes = 0, iterations = 0;
};

// Spreads surface directions through the volume as tensors in four stages. First, holes are filled
// from the surface inward; second, the tensors are smoothed until they settle. Third, the filled
// cells are turned back into directions, and fourth, the field is extended one cell outward. Every
// sweep reads g and T, writes A and G, and copies them back afterwards, so it sees only the
// previous sweep's values.
inline spreadCounts spread(grid& g, std::ostream& log) {
    spreadCounts counts;
    if (g.empty()) return counts;
    const int ni = int(g.size()), nj = int(g[0].size()), nk = int(g[0][0].size());
    tgrid T(ni, std::vector<std::vector<ofMatrix3x3>>(nj, std::vector<ofMatrix3x3>(nk)));
    grid A = g;
    // Direction cells get their tensor; flagged and empty cells keep a default-constructed matrix.
    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nj; ++j)
            for (int k = 0; k < nk; ++k)
                if (!isZero(g[i][j][k]) && !isOne(g[i][j][k])) T[i][j][k] = tensorOf(g[i][j][k]);
    tgrid G = T;
    auto around = [&](int i, int j, int k, auto&& f) {
        f(i - 1, j, k);
        f(i + 1, j, k);
        f(i, j - 1, k);
        f(i, j + 1, k);
        f(i, j, k - 1);
        f(i, j, k + 1);
    };
    // Each sweep gives every occupied cell with six non-empty neighbours the mean tensor of its
    // neighbours that are not (1,1,1), and marks it half. The filled front therefore moves one
    // cell deeper per sweep until a sweep fills nothing.
    for (;;) {
        counts.passes++;
        int filled = 0;
        for (int i = 0; i < ni; ++i)
            for (int j = 0; j < nj; ++j)
                for (int k = 0; k < nk; ++k) {
                    if (!isOne(g[i][j][k]) || !notBorder(g, i, j, k) || countNonEmpty(g, i, j, k) < 6) continue;
                    ofMatrix3x3 sum;
                    int n = 0;
                    around(i, j, k, [&](int a, int b, int c) {
                        if (isOne(g[a][b][c])) return;
                        for (int e = 0; e < 9; ++e) sum[e] = sum[e] + T[a][b][c][e];
                        n++;
                    });
                    if (n >= 1) {
                        for (int e = 0; e < 9; ++e) G[i][j][k][e] = sum[e] / float(n);
                        A[i][j][k] = ofVec3f(0.5f, 0.5f, 0.5f);
                        filled++;
                    }
                }
        g = A;
        T = G;
        if (filled == 0) break;
    }
    log << "finish hole filling" << std::endl;
    double total = 0;
    // Each round first turns settled half cells back to (1,1,1), then runs one averaging sweep.
    // That sweep marks every cell it processes as half, so the next inner sweep processes none and
    // ends the loop. Direction cells keep their tensors throughout and act as fixed boundaries.
    do {
        for (int i = 0; i < ni; ++i)
            for (int j = 0; j < nj; ++j)
                for (int k = 0; k < nk; ++k)
                    if (isHalf(g[i][j][k]) && notBorder(g, i, j, k) && countNonEmpty(g, i, j, k) == 6)
                        g[i][j][k] = A[i][j][k] = ofVec3f(1, 1, 1);
        total = 0;
        for (;;) {
            int processed = 0;
            for (int i = 0; i < ni; ++i)
                for (int j = 0; j < nj; ++j)
                    for (int k = 0; k < nk; ++k) {
                        if (!isOne(g[i][j][k]) || !notBorder(g, i, j, k) || countNonEmpty(g, i, j, k) < 6) continue;
                        ofMatrix3x3 sum;
                        around(i, j, k, [&](int a, int b, int c) {
                            for (int e = 0; e < 9; ++e) sum[e] = sum[e] + T[a][b][c][e];
                        });
                        ofMatrix3x3 m;
                        for (int e = 0; e < 9; ++e) m[e] = float(sum[e] / 6.0);
                        G[i][j][k] = m;
                        A[i][j][k] = ofVec3f(0.5f, 0.5f, 0.5f);
                        for (int e = 0; e < 9; ++e) {
                            const float d = T[i][j][k][e] - m[e];
                            // total is the squared change summed over all processed entries in the
                            // round. Example: a change of 0.01 in each of one cell's nine entries
                            // adds 0.0009. The rounds stop once total is at most 0.001.
                            total = total + double(d * d);
                        }
                        processed++;
                    }
            g = A;
            T = G;
            if (processed == 0) break;
        }
        counts.iterations++;
    } while (total > 0.001);
    log << "smooth the tensor finished" << std::endl;
    log << "smooth iteration = " << counts.iterations << std::endl;
    // Each filled cell becomes the normalised eigenvector of its tensor's largest eigenvalue.
    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nj; ++j)
            for (int k = 0; k < nk; ++k)
                if (isHalf(g[i][j][k])) {
                    ofVec3f v = smallestVector(T[i][j][k], true);
                    if (v.length() > 0) v = v / v.length();
                    g[i][j][k] = v;
                }
    A = g;
    // Adds one outward layer: each empty interior cell with a non-empty neighbour takes the
    // largest eigenvector of the summed neighbour tensors. Neighbours still flagged (1,1,1) add
    // 1/sqrt(3) to every entry.
    for (int i = 1; i + 1 < ni; ++i)
        for (int j = 1; j + 1 < nj; ++j)
            for (int k = 1; k + 1 < nk; ++k) {
                if (!isZero(g[i][j][k])) continue;
                ofMatrix3x3 sum;
                int n = 0;
                around(i, j, k, [&](int a, int b, int c) {
                    if (isZero(g[a][b][c])) return;
                    const ofMatrix3x3 t = tensorOf(g[a][b][c]);
                    for (int e = 0; e < 9; ++e) sum[e] = sum[e] + t[e];
                    n++;
                });
                if (n >= 1) {
                    ofVec3f v = smallestVector(sum, true);
                    if (v.length() > 0) v = v / v.length();
                    A[i][j][k] = v;
                }
            }
    g = A;
    return counts;
}

}  // namespace ref
