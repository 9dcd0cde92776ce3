/*
 * Answers ray and distance queries by testing every triangle in turn. Both ray queries share one
 * ray-triangle test that returns -1 for a miss, which lets them tell misses from hits.
 * closestOnTriangle sorts p into the triangle's corner, edge or face region, and distanceToMesh
 * keeps the smallest distance to any triangle.
 */
#include "meshQuery.h"

#include <limits>

namespace {

// Moller-Trumbore; returns the ray parameter or -1.
double rayTriangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 pv = cross(d, e2);
    const double det = dot(e1, pv);
    // A ray nearly parallel to the triangle's plane counts as a miss; det's sign is not tested, so
    // triangles of either winding can be hit.
    if (std::abs(det) < 1e-14) return -1;
    const double inv = 1.0 / det;
    const Vec3 tv = o - a;
    const double u = dot(tv, pv) * inv;
    // u and v are barycentric weights; any outside the triangle mean a miss.
    if (u < 0 || u > 1) return -1;
    const Vec3 qv = cross(tv, e1);
    const double v = dot(d, qv) * inv;
    if (v < 0 || u + v > 1) return -1;
    const double t = dot(e2, qv) * inv;
    // Hits behind the origin count as misses, and t is measured in units of d's length.
    return t >= 0 ? t : -1;
}

}  // namespace

double farthestHit(const TriMesh& m, const Vec3& o, const Vec3& d) {
    double best = -1;
    for (const Tri& t : m.triangles) {
        const double h = rayTriangle(o, d, m.vertices[t[0]], m.vertices[t[1]], m.vertices[t[2]]);
        // A miss returns -1 and never beats the starting best, so the result stays -1 only when
        // every triangle misses.
        if (h > best) best = h;
    }
    return best;
}

double nearestHit(const TriMesh& m, const Vec3& o, const Vec3& d) {
    double best = std::numeric_limits<double>::max();
    for (const Tri& t : m.triangles) {
        const double h = rayTriangle(o, d, m.vertices[t[0]], m.vertices[t[1]], m.vertices[t[2]]);
        // The h >= 0 test drops misses before the comparison.
        if (h >= 0 && h < best) best = h;
    }
    // An untouched sentinel means no hit and is reported as -1.
    return best == std::numeric_limits<double>::max() ? -1 : best;
}

Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    // Voronoi regions of the corners, then the edges, then the face.
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    // p projects onto edge ab; d1 / (d1 - d3) is its position along the edge from a.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double denom = 1.0 / (va + vb + vc);
    // Inside the face, vb and vc are the unnormalized barycentric weights of b and c.
    return a + ab * (vb * denom) + ac * (vc * denom);
}

double distanceToMesh(const TriMesh& m, const Vec3& p) {
    double best = std::numeric_limits<double>::max();
    for (const Tri& t : m.triangles) {
        const double d = length(p - closestOnTriangle(p, m.vertices[t[0]], m.vertices[t[1]], m.vertices[t[2]]));
        if (d < best) best = d;
    }
    // A mesh with no triangles returns the largest double.
    return best;
}
