#pragma once
// A closed, bumpy, head-like surface for the ray-cast tests and benchmarks: a cube whose
// faces are split into k x k quads, pushed out onto an ellipsoid (axes 1, 1.2, 1.1 times
// the radius) with a small sine bump. Points on a cube edge are computed from the same
// numbers by both faces, so neighbouring faces share bit-identical vertices and the
// surface has no cracks.
#include <cmath>
#include <vector>

struct bumpyEllipsoidShape {
    double radius;
    double bump;          // relative height of the bumps
    double frequency[3];  // of the bump along x, y, z
};

// Calls addVertex(x, y, z) for every vertex in order and returns the triangle corners.
template <class AddVertex>
std::vector<unsigned int> makeBumpyEllipsoid(int k, const bumpyEllipsoidShape& shape, AddVertex addVertex) {
    std::vector<unsigned int> faces;
    unsigned int count = 0;
    const double scale[3] = {1.0, 1.2, 1.1};
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const unsigned int base = count;
            for (int i = 0; i <= k; ++i) {
                for (int j = 0; j <= k; ++j) {
                    double p[3];
                    p[axis] = sign;
                    p[(axis + 1) % 3] = double(2 * i - k) / k;
                    p[(axis + 2) % 3] = double(2 * j - k) / k;
                    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                    const double u[3] = {p[0] / len, p[1] / len, p[2] / len};
                    const double r = shape.radius * (1.0 + shape.bump * std::sin(shape.frequency[0] * u[0]) *
                                                               std::sin(shape.frequency[1] * u[1] + 1) *
                                                               std::sin(shape.frequency[2] * u[2] + 2));
                    addVertex(float(scale[0] * r * u[0]), float(scale[1] * r * u[1]), float(scale[2] * r * u[2]));
                    ++count;
                }
            }
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j) {
                    const unsigned int a = base + i * (k + 1) + j, b = a + (k + 1), c = b + 1, d = a + 1;
                    faces.insert(faces.end(), {a, b, c, a, c, d});
                }
            }
        }
    }
    return faces;
}
