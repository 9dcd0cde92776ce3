/*
 * Builds a geodesic sphere by splitting each icosahedron face into a triangular grid, lists each
 * vertex's neighbours from the triangles, and wraps the sphere onto a signed-distance shape. In
 * geodesicSphere, points on an icosahedron edge are kept in a map keyed by the sorted corner pair,
 * so the two faces that share an edge reuse the same ids and the mesh stays connected.
 * wrapOntoSurface moves every vertex along its ray from o.centre to the outermost
 * inside-to-outside crossing. It then uses vertexNeighbours for relaxation passes that move each
 * vertex tangentially and hand the result to the caller's project function.
 */
#include "sphereWrap.h"

#include <algorithm>
#include <map>
#include <utility>

TriMesh geodesicSphere(int f) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const Vec3 ico[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                          {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                              {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                              {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                              {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    TriMesh m;
    for (const Vec3& v : ico) m.vertices.push_back(normalized(v));
    // Points inside an icosahedron edge are shared by its two faces: one id per (edge, step)
    // counted from the edge's lower corner.
    std::map<std::pair<int, int>, std::vector<int>> edgePoints;
    // Steps 0 and f are the corners themselves. For a reversed edge the step is counted from the
    // other end, e.g. f = 4, edge (7, 1), step 1 gives lo = 1, hi = 7, s = 3 and ids[2], the point
    // one step from 7. The f - 1 points are all created on the edge's first use.
    auto edgePoint = [&](int a, int b, int step) {
        if (step == 0) return a;
        if (step == f) return b;
        const bool swapped = a > b;
        const int lo = swapped ? b : a, hi = swapped ? a : b;
        const int s = swapped ? f - step : step;
        auto& ids = edgePoints[{lo, hi}];
        if (ids.empty()) {
            for (int k = 1; k < f; ++k) {
                ids.push_back(int(m.vertices.size()));
                // Weights (f - k, k) do not sum to 1, but normalising removes the scale and puts
                // the point on the unit sphere; with f = 1 no points are made and none are asked
                // for.
                m.vertices.push_back(normalized(m.vertices[lo] * double(f - k) + m.vertices[hi] * double(k)));
            }
        }
        return ids[s - 1];
    };
    for (const auto& face : faces) {
        const int A = face[0], B = face[1], C = face[2];
        // grid[i][j]: the point i steps from A toward B and j steps toward C (i + j <= f).
        std::vector<std::vector<int>> grid(f + 1);
        for (int i = 0; i <= f; ++i) {
            grid[i].resize(f + 1 - i);
            for (int j = 0; i + j <= f; ++j) {
                int id;
                // The branch order matters: j == 0 covers edge AB including both corners, i == 0
                // edge AC, and i + j == f edge BC, where j counts steps from B toward C.
                if (j == 0) id = edgePoint(A, B, i);
                else if (i == 0) id = edgePoint(A, C, j);
                else if (i + j == f) id = edgePoint(B, C, j);
                else {
                    // Interior points belong to one face only, so they are appended without
                    // sharing.
                    id = int(m.vertices.size());
                    const Vec3& a = m.vertices[A];
                    const Vec3& b = m.vertices[B];
                    const Vec3& c = m.vertices[C];
                    m.vertices.push_back(normalized(a * double(f - i - j) + b * double(i) + c * double(j)));
                }
                grid[i][j] = id;
            }
        }
        for (int i = 0; i < f; ++i)
            for (int j = 0; i + j < f; ++j) {
                // Each cell gives an upward triangle, and all but the last in a row also a
                // downward one: f(f+1)/2 + f(f-1)/2 = f² per face, wound in the face's A, B, C
                // order.
                m.triangles.push_back({grid[i][j], grid[i + 1][j], grid[i][j + 1]});
                if (i + j + 1 < f) m.triangles.push_back({grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]});
            }
    }
    return m;
}

std::vector<std::vector<int>> vertexNeighbours(const TriMesh& mesh) {
    std::vector<std::vector<int>> nb(mesh.vertices.size());
    // The linear search keeps each neighbour once; linking both ways per triangle edge makes the
    // lists symmetric.
    auto link = [&](int a, int b) {
        if (std::find(nb[a].begin(), nb[a].end(), b) == nb[a].end()) nb[a].push_back(b);
    };
    for (const Tri& t : mesh.triangles)
        for (int k = 0; k < 3; ++k) {
            link(t[k], t[(k + 1) % 3]);
            link(t[(k + 1) % 3], t[k]);
        }
    return nb;
}

void wrapOntoSurface(TriMesh& mesh, const std::function<double(const Vec3&)>& distance,
                     const std::function<Vec3(const Vec3&)>& project, const WrapOptions& o) {
    for (Vec3& v : mesh.vertices) {
        const Vec3 dir = normalized(v);
        // Outermost inside-to-outside crossing, refined by bisection.
        double last = 0;
        // inside holds the state of the previous sample, starting from the centre itself.
        bool inside = distance(o.centre) < 0;
        // Keeping the last crossing rather than the first puts a ray that leaves, re-enters and
        // leaves again on the outer surface; defaults give 800 samples per vertex.
        for (double r = o.rayStep; r <= o.reach; r += o.rayStep) {
            const bool in = distance(o.centre + dir * r) < 0;
            if (inside && !in) last = r;
            inside = in;
        }
        double lo = last - o.rayStep, hi = last;
        // Each halving keeps lo inside and hi outside, so 40 passes shrink the bracket from
        // rayStep to rayStep / 2^40.
        for (int i = 0; i < 40; ++i) {
            const double mid = 0.5 * (lo + hi);
            (distance(o.centre + dir * mid) < 0 ? lo : hi) = mid;
        }
        // The input vertex was read only as a direction, so its length does not matter; from here
        // on it is an absolute position.
        v = o.centre + dir * (0.5 * (lo + hi));
    }

    const auto nb = vertexNeighbours(mesh);
    std::vector<Vec3> next(mesh.vertices.size());
    // Every new position is computed from the same iteration's old positions, then the buffers
    // swap; each slot of next is overwritten before use.
    for (int it = 0; it < o.relaxIterations; ++it) {
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            const Vec3& p = mesh.vertices[i];
            Vec3 mean;
            for (int j : nb[i]) mean += mesh.vertices[j];
            mean = mean / double(nb[i].size());
            // Only the tangential part of the pull: the normal part would shrink the shape.
            const double e = 1e-4;
            // Central differences of the distance give the surface normal direction; subtracting
            // the step's component along it leaves the tangential part, e.g. step (1, 1, 0) with g
            // = (0, 1, 0) becomes (1, 0, 0).
            const Vec3 g = normalized(Vec3(distance(p + Vec3(e, 0, 0)) - distance(p - Vec3(e, 0, 0)),
                                           distance(p + Vec3(0, e, 0)) - distance(p - Vec3(0, e, 0)),
                                           distance(p + Vec3(0, 0, e)) - distance(p - Vec3(0, 0, e))));
            Vec3 step = mean - p;
            step -= g * dot(step, g);
            // A tangential move on a curved surface leaves it, so project puts the point back;
            // relaxRate 0.5 moves half way to the neighbours' mean.
            next[i] = project(p + step * o.relaxRate);
        }
        mesh.vertices.swap(next);
    }
}
