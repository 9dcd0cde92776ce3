#pragma once
// A head-sized closed surface and a fixed set of rays in and around it, for the ray-cast
// benchmarks.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

struct benchMesh {
    std::vector<float> vertices;  // x, y, z per vertex, plus one float of padding at the end
    std::vector<unsigned int> faces;
    float extent[3] = {0.0f, 0.0f, 0.0f};  // half sizes of the bounding box
    unsigned int triangleCount() const { return unsigned(faces.size() / 3); }
};

// A bumpy ellipsoid of head size in pixel units (radii about 150, 180 and 165): a cube whose
// faces are split into k x k quads, pushed out onto the surface. Points on a cube edge are
// computed from the same numbers by both faces, so the surface is closed without cracks.
// k = 91 gives 99,372 triangles.
inline benchMesh makeHeadMesh(int k) {
    benchMesh m;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const unsigned int base = unsigned(m.vertices.size() / 3);
            for (int i = 0; i <= k; ++i) {
                for (int j = 0; j <= k; ++j) {
                    double p[3];
                    p[axis] = sign;
                    p[(axis + 1) % 3] = double(2 * i - k) / k;
                    p[(axis + 2) % 3] = double(2 * j - k) / k;
                    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                    const double u[3] = {p[0] / len, p[1] / len, p[2] / len};
                    const double r = 150.0 * (1.0 + 0.04 * std::sin(9 * u[0]) * std::sin(11 * u[1] + 1) *
                                                        std::sin(7 * u[2] + 2));
                    const double scale[3] = {1.0, 1.2, 1.1};
                    for (int a = 0; a < 3; ++a) {
                        const float x = float(scale[a] * r * u[a]);
                        m.vertices.push_back(x);
                        m.extent[a] = std::max(m.extent[a], std::fabs(x));
                    }
                }
            }
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j) {
                    const unsigned int a = base + i * (k + 1) + j, b = a + (k + 1), c = b + 1, d = a + 1;
                    m.faces.insert(m.faces.end(), {a, b, c, a, c, d});
                }
            }
        }
    }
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
