/*
 * Builds the expected strands, console text and trace for a list of roots. `nested` copies the
 * grid, and `cell` finds the single cell under a point by floor division. `sample` blends the
 * outer products n nT of the eight corner cells around a point and keeps the eigenvector of the
 * largest eigenvalue. `grow` steps each strand 0.75 s at a time until its health `hp` reaches
 * zero. Strands share nothing but the run being filled, so root order only fixes the order of the
 * output.
 */
#pragma once
// The strand growth written out step by step on the nested [i][j][k] vectors of the field, one
// strand after the other in root order, with plain float arrays for the tensors. It is the
// oracle of the engine: the engine must give the same bits, whatever its thread count.

#include <cmath>
#include <string>
#include <vector>

#include "eigenSymmetric3.h"
#include "fieldGrid.h"
#include "ofVec3f.h"

namespace reference {

using nestedField = std::vector<std::vector<std::vector<ofVec3f>>>;

// f[i][j][k] holds g.at(i, j, k), so the index order is row band (from y), depth (from z), column
// (from x), as cell() reads it.
inline nestedField nested(const fieldGrid& g) {
    nestedField f(size_t(g.ni()), std::vector<std::vector<ofVec3f>>(size_t(g.nj()), std::vector<ofVec3f>(size_t(g.nk()))));
    for (int i = 0; i < g.ni(); ++i)
        for (int j = 0; j < g.nj(); ++j)
            for (int k = 0; k < g.nk(); ++k) f[i][j][k] = g.at(i, j, k);
    return f;
}

// W and H are the image size in pixels; s is the cell size in pixels.
struct frame {
    int W, H;
    float s;
};

inline bool zero(const ofVec3f& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

inline ofVec3f unit(const ofVec3f& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l > 0) return ofVec3f(v.x / l, v.y / l, v.z / l);
    // A zero vector comes back unchanged, so an empty cell stays empty.
    return v;
}

// Cell of q by the build's extents (H div s, W div s); outside counts as empty.
inline ofVec3f cell(const nestedField& f, const frame& fr, const ofVec3f& q) {
    // Rows count down from the top of the image, while depth and columns count from the left; for
    // W = H = 96, s = 8, the origin lands in cell [6][6][6].
    const double bi = std::floor((fr.H * 0.5f - q.y) / fr.s);
    const double bj = std::floor((q.z + fr.W * 0.5f) / fr.s);
    const double bk = std::floor((q.x + fr.W * 0.5f) / fr.s);
    const int s = int(fr.s);
    // The extents use integer division, so with H = 100 and s = 8 there are 12 bands, and the last
    // 4 pixels count as outside.
    if (bi < 0 || bj < 0 || bk < 0 || bi >= fr.H / s || bj >= fr.W / s || bk >= fr.W / s) return ofVec3f();
    return f[size_t(bi)][size_t(bj)][size_t(bk)];
}

inline ofVec3f sample(const nestedField& f, const frame& fr, float x, float y, float z) {
    const float s = fr.s, hw = fr.W * 0.5f, hh = fr.H * 0.5f;
    // Corner indices come from the point itself, but the fractions come from the point moved half
    // a pixel. On a boundary with s = 8, fx = fz = -0.0625 and fy = 0.0625, and no weight is
    // clamped.
    const int gx = int(std::floor((x + hw) / s));
    const int gy = int(std::floor((hh - y) / s));
    const int gz = int(std::floor((z + hw) / s));
    const float fx = (((x - 0.5f) + hw) - float(gx) * s) / s;
    const float fy = ((hh - (y - 0.5f)) - float(gy) * s) / s;
    const float fz = (((z - 0.5f) + hw) - float(gz) * s) / s;
    const int Nx = int(float(fr.W) / s), Ny = int(float(fr.H) / s), Nz = int(float(fr.W) / s);
    float T[2][2][2][9] = {};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const int cx = gx + i, cy = gy + j, cz = gz + k;
                // Corners past the frame keep a zero tensor, so they still weigh in the blend and
                // pull it toward zero.
                if (cx < 0 || cy < 0 || cz < 0 || cx >= Nx || cy >= Ny || cz >= Nz) continue;
                // The field is indexed [y][z][x]. n nT does not depend on the sign of n, so
                // opposite vectors reinforce instead of cancelling.
                const ofVec3f n = unit(f[cy][cz][cx]);
                const float c[3] = {n.x, n.y, n.z};
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) T[i][j][k][3 * a + b] = c[a] * c[b];
            }
    float M[9];
    bool allZero = true;
    // Each of the nine entries is blended first along x, then y, then z; the engine must keep this
    // order to give the same bits.
    for (int e = 0; e < 9; ++e) {
        float A[2][2], B[2];
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) A[j][k] = T[0][j][k][e] * (1.0f - fx) + T[1][j][k][e] * fx;
        for (int k = 0; k < 2; ++k) B[k] = A[0][k] * (1.0f - fy) + A[1][k] * fy;
        M[e] = B[0] * (1.0f - fz) + B[1] * fz;
        if (M[e] != 0) allZero = false;
    }
    // When all eight corners are empty, or the weights cancel them, there is no direction.
    if (allZero) return ofVec3f();
    double Md[9], V[9], d[3];
    for (int e = 0; e < 9; ++e) Md[e] = M[e];
    eigenSymmetric3(Md, V, d);
    // V is read by columns, V[c], V[3 + c] and V[6 + c]. With d[1] equal to d[2] and above d[0],
    // column 1 wins, because d[2] must be strictly larger to be chosen.
    int c = 0;
    if (d[0] <= d[1]) c = 1;
    if (d[2] > d[c]) c = 2;
    return ofVec3f(float(V[c]), float(V[3 + c]), float(V[6 + c]));
}

struct run {
    std::vector<std::vector<ofVec3f>> strands;
    std::string console;
    std::vector<std::string> trace;
};

// Gives the six-decimal text that the trace lines expect.
inline std::string six(float v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.6f", double(v));
    return t;
}

inline run grow(const nestedField& f, const frame& fr, const std::vector<ofVec3f>& roots,
                const std::vector<ofVec3f>& normals, int rootAngle, int selector) {
    run r;
    const float s = fr.s;
    for (size_t N = 0; N < roots.size(); ++N) {
        const ofVec3f p0 = roots[N];
        const ofVec3f n = normals[N];
        // The normal turned by rootAngle degrees about n × (0, -1, 0); it only chooses the sign of
        // the first direction.
        const ofVec3f d0 = n.getRotated(float(rootAngle), n.getCrossed(ofVec3f(0, -1, 0)));
        // With an empty root cell, pVec stays zero. No step is then certain and each step adds the
        // root again, so hp runs from 4 to 0 in four steps, leaving five copies of the root.
        ofVec3f pVec = unit(cell(f, fr, p0));
        if (zero(pVec)) r.console += "error : empty grid no pVec at : " + std::to_string(N) + "\n";
        if (pVec.dot(d0) < 0) pVec = -pVec;
        // If the cell 1.7 s ahead (13.6 px for s = 8) is empty, the strand turns round.
        if (zero(cell(f, fr, p0 + pVec * (1.7f * s)))) pVec = -pVec;
        std::vector<ofVec3f> pts{p0};
        ofVec3f now = pVec;
        int hp = 4, steps = 0;
        while (true) {
            const ofVec3f p = pts.back();
            ofVec3f next = sample(f, fr, p.x, p.y, p.z);
            // Flips the sample to the current heading's side before measuring the angle.
            if (now.dot(next) < 0) next = -next;
            now = unit(now);
            next = unit(next);
            float dot = now.dot(next);
            // The clamp keeps acos defined when rounding lifts the dot product of two unit vectors
            // above 1.
            if (dot > 1) dot = 1;
            if (dot < -1) dot = -1;
            // A step is certain only if the sample has a direction, the turn stays within the
            // angle limit, and the current cell is not empty; otherwise the strand keeps its
            // heading.
            const bool certain = !zero(next) && std::acos(dot) <= 0.8490790846223101 && !zero(cell(f, fr, p));
            if (!certain) next = now;
            // Certain steps restore full health; four uncertain steps in a row end the strand.
            hp = certain ? 4 : hp - 1;
            // Each step is 0.75 s, 6 px for s = 8.
            const ofVec3f q = p + next * (0.75f * s);
            pts.push_back(q);
            now = unit(q - p);
            // The point is pushed before the border check, so a strand's last grown point is the
            // first one outside the image.
            const float px = float(fr.W / 2) + q.x, py = float(fr.H / 2) - q.y;
            if (px < 0 || py < 0 || px >= fr.W || py >= fr.H) hp = 0;
            ++steps;
            if (steps == 200) hp = 0;
            // Only the selected strand is traced: ten entries a step, plus one line for each
            // border it crosses.
            if (int(N) == selector) {
                r.trace.push_back("step: " + std::to_string(pts.size() - 1));
                r.trace.push_back("pVec = ");
                r.trace.push_back("push position");
                r.trace.push_back("pVec_next = ");
                const float l = std::sqrt(next.x * next.x + next.y * next.y);
                r.trace.push_back(six(l > 0 ? next.x / l : 0.0f));
                r.trace.push_back(six(0.0f - (l > 0 ? next.y / l : 0.0f)));
                r.trace.push_back("position = ");
                // The first step reports the root moved by half a pixel; later steps report the
                // point itself.
                r.trace.push_back(six(steps == 1 ? p.x + 0.5f : p.x));
                r.trace.push_back(six(0.0f - (steps == 1 ? p.y + 0.5f : p.y)));
                r.trace.push_back("------------------");
                if (px < 0) r.trace.push_back("pos.x < 0 ----- hp=0");
                if (py < 0) r.trace.push_back("pos.y < 0 ----- hp=0");
                if (px >= fr.W) r.trace.push_back("pos.x >= w ----- hp=0");
                if (py >= fr.H) r.trace.push_back("pos.y >= h ----- hp=0");
            }
            r.console += "-";
            if (hp <= 0) break;
        }
        const size_t n_ = pts.size();
        // The last four points are dropped only from strands of nine or more points: 9 keep 5, 8
        // keep 8, and 201 keep 197.
        if (int(n_) - 4 > 4) pts.resize(n_ - 4);
        r.strands.push_back(pts);
        // every is W H / 40 in integer division. It is zero below 40 pixels, and the check keeps
        // the modulo from dividing by zero.
        const int every = fr.W * fr.H / 40;
        if (every != 0) {
            // int() truncates toward zero, so a root at pixel 0.5 counts as column 0.
            const int px0 = int(float(fr.W / 2) + p0.x), py0 = int(float(fr.H / 2) - p0.y);
            if ((py0 * fr.W + px0) % every == 0) r.console += "|";
        }
    }
    return r;
}

}  // namespace reference
