#include "scalpRegion.h"

#include <cmath>

Hairline maleHairline() {
    return {{0, 30, 45, 60, 70, 76, 84, 88, 100, 112, 125, 150, 180},
            {7.0, 6.8, 5.6, 4.2, 2.0, -1.5, -1.5, 2.8, 2.8, -0.5, -3.5, -5.5, -6.0}};
}

Hairline femaleHairline() {
    // A rounder, lower front hairline and short sideburns.
    return {{0, 30, 45, 60, 70, 76, 84, 88, 100, 112, 125, 150, 180},
            {6.8, 6.6, 5.6, 4.6, 2.6, 0.0, 0.0, 2.8, 2.8, -0.5, -3.0, -5.5, -6.0}};
}

double hairlineHeight(const Hairline& h, double a) {
    if (a <= h.angles.front()) return h.heights.front();
    for (std::size_t i = 1; i < h.angles.size(); ++i)
        if (a <= h.angles[i]) {
            const double t = (a - h.angles[i - 1]) / (h.angles[i] - h.angles[i - 1]);
            return h.heights[i - 1] + t * (h.heights[i] - h.heights[i - 1]);
        }
    return h.heights.back();
}

std::vector<int> scalpTriangles(const TriMesh& head, const Hairline& h) {
    const double degrees = 180.0 / std::acos(-1.0);
    std::vector<int> out;
    for (std::size_t t = 0; t < head.triangles.size(); ++t) {
        const Tri& tri = head.triangles[t];
        const Vec3 c = (head.vertices[tri[0]] + head.vertices[tri[1]] + head.vertices[tri[2]]) / 3.0;
        const double angle = std::abs(std::atan2(c.x, c.z)) * degrees;
        if (c.y > hairlineHeight(h, angle)) out.push_back(int(t));
    }
    return out;
}

TriMesh extractSubmesh(const TriMesh& mesh, const std::vector<int>& triangles, std::vector<int>& sourceVertex) {
    TriMesh sub;
    std::vector<int> newIndex(mesh.vertices.size(), -1);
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
