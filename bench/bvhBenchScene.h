#pragma once
// A head-sized closed surface and a fixed set of rays in and around it, for the ray-cast
// benchmarks.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bumpyEllipsoid.h"

struct benchMesh {
    std::vector<float> vertices;  // x, y, z per vertex, plus one float of padding at the end
    std::vector<unsigned int> faces;
    float extent[3] = {0.0f, 0.0f, 0.0f};  // half sizes of the bounding box
    unsigned int triangleCount() const { return unsigned(faces.size() / 3); }
};

// A bumpy ellipsoid of head size in pixel units (radii about 150, 180 and 165).
// k = 91 gives 99,372 triangles.
inline benchMesh makeHeadMesh(int k) {
    benchMesh m;
    m.faces = makeBumpyEllipsoid(k, {150.0, 0.04, {9, 11, 7}}, [&](float x, float y, float z) {
        const float v[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) {
            m.vertices.push_back(v[a]);
            m.extent[a] = std::max(m.extent[a], std::fabs(v[a]));
        }
    });
    m.vertices.push_back(0.0f);  // lets a 16-byte load of the last vertex stay in the array
    return m;
}

struct benchRay {
    float org[3];
    float dir[3];
};

// Origins uniform in the mesh's bounding box enlarged by 30 % (about a quarter of them inside
// the surface), directions uniform on the sphere.
inline std::vector<benchRay> makeRays(const benchMesh& mesh, size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::normal_distribution<float> g;
    std::vector<benchRay> rays(count);
    for (benchRay& r : rays) {
        for (int a = 0; a < 3; ++a) r.org[a] = 1.3f * mesh.extent[a] * unit(rng);
        float len = 0.0f;
        do {
            for (float& x : r.dir) x = g(rng);
            len = std::sqrt(r.dir[0] * r.dir[0] + r.dir[1] * r.dir[1] + r.dir[2] * r.dir[2]);
        } while (len < 1e-3f);
        for (float& x : r.dir) x /= len;
    }
    return rays;
}
