/*
 * Picks the scalp out of the head mesh. A hairline gives height as a function of the angle about
 * the vertical axis, interpolated linearly between knots. Triangles whose centroids lie above it
 * are chosen, and the boundary is smoothed by neighbour votes. extractSubmesh copies the chosen
 * triangles with compacted vertices and a map back to the head. shiftedHairline lets buildHead
 * move the front and back of the line before selection.
 */
#include "scalpRegion.h"

#include <algorithm>
#include <cmath>
#include <map>

Hairline maleHairline() {
    // Thirteen knots run from the face at 0° to the back at 180°, with heights in head-frame y;
    // the dip to 0.2 between 78° and 84° is the sideburn.
    return {{0, 25, 40, 55, 68, 78, 84, 92, 104, 116, 135, 160, 180},
            {7.0, 6.8, 6.0, 4.8, 3.2, 0.2, 0.2, 3.2, 3.2, 0.0, -3.5, -5.5, -6.0}};
}

Hairline femaleHairline() {
    // A rounder front hairline and short sideburns.
    return {{0, 25, 40, 55, 68, 78, 84, 92, 104, 116, 135, 160, 180},
            {6.8, 6.7, 6.2, 5.2, 3.8, 1.6, 1.6, 3.2, 3.2, 0.0, -3.0, -5.5, -6.0}};
}

Hairline shiftedHairline(const Hairline& h, double frontDrop, double napeRaise) {
    Hairline out = h;
    for (std::size_t i = 0; i < out.angles.size(); ++i) {
        const double a = out.angles[i];
        // napeRaise applies fully from 135° and not below 100°; frontDrop applies fully up to 40°
        // and not from 70°. Example: at 120° the nape weight is 20 / 35 ≈ 0.57, and at 55° the
        // front weight is 0.5.
        out.heights[i] += napeRaise * std::clamp((a - 100.0) / 35.0, 0.0, 1.0) -
                          frontDrop * std::clamp((70.0 - a) / 30.0, 0.0, 1.0);
    }
    return out;
}

double hairlineHeight(const Hairline& h, double a) {
    // Outside the first and last knots the end heights hold flat.
    if (a <= h.angles.front()) return h.heights.front();
    for (std::size_t i = 1; i < h.angles.size(); ++i)
        if (a <= h.angles[i]) {
            // Example: at 30°, between knots 25 and 40, t = 1/3 and the male height is 6.8 - 0.8 /
            // 3 ≈ 6.53.
            const double t = (a - h.angles[i - 1]) / (h.angles[i] - h.angles[i - 1]);
            return h.heights[i - 1] + t * (h.heights[i] - h.heights[i - 1]);
        }
    return h.heights.back();
}

std::vector<int> scalpTriangles(const TriMesh& head, const Hairline& h) {
    const double degrees = 180.0 / std::acos(-1.0);
    std::vector<char> inside(head.triangles.size(), 0);
    for (std::size_t t = 0; t < head.triangles.size(); ++t) {
        const Tri& tri = head.triangles[t];
        const Vec3 c = (head.vertices[tri[0]] + head.vertices[tri[1]] + head.vertices[tri[2]]) / 3.0;
        // Taking the absolute value folds both sides onto 0° to 180°, so the selection is
        // mirror-symmetric in x.
        const double angle = std::abs(std::atan2(c.x, c.z)) * degrees;
        inside[t] = c.y > hairlineHeight(h, angle);
    }
    // Smooth the staircase edge a mesh edge at a time: drop triangles that hang on by one
    // edge, take in those with two edges inside.
    std::map<std::pair<int, int>, std::vector<int>> edgeFaces;
    for (std::size_t t = 0; t < head.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const int a = head.triangles[t][k], b = head.triangles[t][(k + 1) % 3];
            // The smaller index goes first, so both triangles that share an edge add themselves to
            // the same entry.
            edgeFaces[{std::min(a, b), std::max(a, b)}].push_back(int(t));
        }
    std::vector<std::vector<int>> across(head.triangles.size());
    for (const auto& e : edgeFaces)
        if (e.second.size() == 2) {
            across[e.second[0]].push_back(e.second[1]);
            across[e.second[1]].push_back(e.second[0]);
        }
    // Each of the eight passes reads only the previous pass's labels, because next starts as a
    // copy, so changes do not cascade within a pass.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<char> next = inside;
        for (std::size_t t = 0; t < head.triangles.size(); ++t) {
            int n = 0;
            for (int o : across[t]) n += inside[o];
            // A triangle with at most one chosen neighbour is dropped, and one with two or more is
            // taken in, so isolated spikes and notches vanish.
            if (inside[t] && n <= 1) next[t] = 0;
            if (!inside[t] && n >= 2) next[t] = 1;
        }
        inside.swap(next);
    }
    std::vector<int> out;
    for (std::size_t t = 0; t < head.triangles.size(); ++t)
        if (inside[t]) out.push_back(int(t));
    return out;
}

TriMesh extractSubmesh(const TriMesh& mesh, const std::vector<int>& triangles, std::vector<int>& sourceVertex) {
    TriMesh sub;
    // -1 marks a head vertex not yet copied into the submesh.
    std::vector<int> newIndex(mesh.vertices.size(), -1);
    // Clearing the map keeps repeated calls, such as buildHead's bisections, from piling up
    // indices.
    sourceVertex.clear();
    for (int t : triangles) {
        Tri out;
        for (int k = 0; k < 3; ++k) {
            const int v = mesh.triangles[t][k];
            if (newIndex[v] < 0) {
                newIndex[v] = int(sub.vertices.size());
                sub.vertices.push_back(mesh.vertices[v]);
                sourceVertex.push_back(v);
            }
            out[k] = newIndex[v];
        }
        sub.triangles.push_back(out);
    }
    return sub;
}
