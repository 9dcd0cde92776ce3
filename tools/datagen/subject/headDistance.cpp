/*
 * Builds a signed distance field for a closed triangle mesh on a regular voxel grid and samples
 * it. The constructor marks inside voxels by sorting the z-heights where triangles cross each
 * column's centre line and filling between pairs of crossings. It runs the separable squared
 * distance transform once to the inside set and once to the outside set, combines the two into a
 * signed field offset by half a voxel, and smooths it. distance interpolates the field trilinearly
 * and extrapolates beyond the grid; outward takes its central-difference gradient. field is laid
 * out x fastest, then y, then z.
 */
#include "headDistance.h"

#include <algorithm>
#include <cmath>

namespace {

// Squared distance transform along one line (Felzenszwalb and Huttenlocher), in place.
// Empty voxels hold a large finite value, so the parabola algebra needs no special case.
constexpr double kFar = 1e20;

// Builds the lower envelope of the parabolas (q - i)² + f[i]: v holds the apex positions in the
// envelope, z the boundaries between them, and s is where parabola q crosses parabola v[k]. The
// result is f[q] = min over i of (q - i)² + f[i], e.g. [0, far, far] becomes [0, 1, 4]. d, v and z
// are scratch buffers reused across lines.
void transformLine(double* f, int n, int stride, std::vector<double>& d, std::vector<int>& v, std::vector<double>& z) {
    d.resize(n);
    v.resize(n);
    z.resize(n + 1);
    for (int i = 0; i < n; ++i) d[i] = f[std::size_t(i) * stride];
    int k = 0;
    v[0] = 0;
    // Boundaries ten times kFar stand for minus and plus infinity.
    z[0] = -kFar * 10;
    z[1] = kFar * 10;
    for (int q = 1; q < n; ++q) {
        double s = ((d[q] + double(q) * q) - (d[v[k]] + double(v[k]) * v[k])) / (2.0 * (q - v[k]));
        while (s <= z[k] && k > 0) {
            --k;
            s = ((d[q] + double(q) * q) - (d[v[k]] + double(v[k]) * v[k])) / (2.0 * (q - v[k]));
        }
        if (s <= z[k]) {  // the new parabola is lower everywhere
            v[0] = q;
            z[1] = kFar * 10;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = kFar * 10;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const double dq = double(q - v[k]);
        f[std::size_t(q) * stride] = dq * dq + d[v[k]];
    }
}

// Squared distance, in voxels, from every voxel to the nearest voxel of the set.
std::vector<double> squaredDistanceTo(const std::vector<char>& set, const int dims[3]) {
    std::vector<double> f(set.size());
    // Set voxels start at 0 and all others at kFar, so each pass fills in the distance from the
    // nearest set voxel along that axis.
    for (std::size_t i = 0; i < set.size(); ++i) f[i] = set[i] ? 0.0 : kFar;
    std::vector<double> d, z;
    std::vector<int> v;
    const int nx = dims[0], ny = dims[1], nz = dims[2];
    // Squared Euclidean distance separates by axis, so passes along x (stride 1), then y (stride
    // nx), then z (stride nx·ny) give the exact 3D result.
    for (int zz = 0; zz < nz; ++zz)
        for (int y = 0; y < ny; ++y) transformLine(&f[(std::size_t(zz) * ny + y) * nx], nx, 1, d, v, z);
    for (int zz = 0; zz < nz; ++zz)
        for (int x = 0; x < nx; ++x) transformLine(&f[std::size_t(zz) * ny * nx + x], ny, nx, d, v, z);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) transformLine(&f[std::size_t(y) * nx + x], nz, nx * ny, d, v, z);
    return f;
}

}  // namespace

headDistance::headDistance(const std::vector<v3>& points, const std::vector<std::array<int, 3>>& triangles,
                           float voxelSize, float gridMargin)
    : voxel(voxelSize), margin(gridMargin) {
    // An empty point list gives a zero-sized box, so the grid covers only the margin.
    v3 lo = points.empty() ? v3{} : points[0], hi = lo;
    for (const v3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    low = lo - v3{margin, margin, margin};
    const v3 size = hi - lo + v3{2 * margin, 2 * margin, 2 * margin};
    // One more node than cells, so nodes at low + k·voxel span the whole grown box, e.g. size 10
    // with voxel 0.5 gives 21.
    dims[0] = int(std::ceil(size.x / voxel)) + 1;
    dims[1] = int(std::ceil(size.y / voxel)) + 1;
    dims[2] = int(std::ceil(size.z / voxel)) + 1;
    const int nx = dims[0], ny = dims[1], nz = dims[2];

    // Crossings of the z-ray through every voxel column's centre line.
    std::vector<std::vector<float>> crossings(std::size_t(nx) * ny);
    for (const auto& t : triangles) {
        const v3 a = points[t[0]], b = points[t[1]], c = points[t[2]];
        const float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        const float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        // Only columns whose centre line falls inside the triangle's xy box are tested.
        const int x0 = std::max(0, int(std::ceil((minX - low.x) / voxel))),
                  x1 = std::min(nx - 1, int(std::floor((maxX - low.x) / voxel)));
        const int y0 = std::max(0, int(std::ceil((minY - low.y) / voxel))),
                  y1 = std::min(ny - 1, int(std::floor((maxY - low.y) / voxel)));
        // Twice the signed xy area; zero means the triangle is edge-on to the z-rays and is
        // skipped, and dividing by it gives barycentric weights of either winding.
        const double area = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
        if (area == 0) continue;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // A tiny shift keeps column lines off shared edges and vertices.
                const double px = low.x + x * voxel + 1e-4 * voxel, py = low.y + y * voxel + 2e-4 * voxel;
                const double w0 = (double(b.x - px) * (c.y - py) - double(c.x - px) * (b.y - py)) / area;
                const double w1 = (double(c.x - px) * (a.y - py) - double(a.x - px) * (c.y - py)) / area;
                const double w2 = 1 - w0 - w1;
                // A negative weight puts the column line outside the triangle; otherwise the
                // crossing height is interpolated from the corners' z.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                crossings[std::size_t(y) * nx + x].push_back(float(w0 * a.z + w1 * b.z + w2 * c.z));
            }
    }
    std::vector<char> in(std::size_t(nx) * ny * nz, 0), out(in.size(), 1);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            std::vector<float>& zs = crossings[std::size_t(y) * nx + x];
            // After sorting, crossings pair up as entry and exit; voxels whose centres lie between
            // each pair are inside, and an unpaired last crossing is ignored.
            std::sort(zs.begin(), zs.end());
            for (std::size_t k = 0; k + 1 < zs.size(); k += 2) {
                const int z0 = std::max(0, int(std::ceil((zs[k] - low.z) / voxel)));
                const int z1 = std::min(nz - 1, int(std::floor((zs[k + 1] - low.z) / voxel)));
                for (int z = z0; z <= z1; ++z) {
                    const std::size_t i = (std::size_t(z) * ny + y) * nx + x;
                    in[i] = 1;
                    out[i] = 0;
                }
            }
        }
    // toInside is zero on inside voxels and toOutside zero on outside ones, so each voxel's
    // distance is read from the opposite set.
    const std::vector<double> toInside = squaredDistanceTo(in, dims);
    const std::vector<double> toOutside = squaredDistanceTo(out, dims);
    // An outside voxel next to an inside one has toInside 1 and gets +0.5 voxel, and the inside
    // neighbour gets -0.5 voxel. The 1e12 cap limits a kFar left where one set is empty to 1e6
    // voxels.
    field.resize(in.size());
    // Half a voxel puts the zero level between the last inside and the first outside voxel.
    for (std::size_t i = 0; i < in.size(); ++i)
        field[i] = float(in[i] ? -(std::sqrt(std::min(toOutside[i], 1e12)) - 0.5) * voxel
                               : (std::sqrt(std::min(toInside[i], 1e12)) - 0.5) * voxel);
    // Three passes of a [1 2 1] filter along each axis take the voxel steps out of the
    // surface that the hair is kept off, which would otherwise show as terraces in it.
    std::vector<float> line;
    // Each line is copied first so every output uses unfiltered neighbours; the ends repeat their
    // edge value.
    for (int pass = 0; pass < 3; ++pass)
        for (int a = 0; a < 3; ++a) {
            const std::size_t stride = a == 0 ? 1 : a == 1 ? std::size_t(nx) : std::size_t(nx) * ny;
            const int n = dims[a];
            line.resize(n);
            for (std::size_t base = 0; base < field.size(); ++base) {
                // Visit each line once, from its first voxel.
                const std::size_t along = (base / stride) % std::size_t(n);
                if (along != 0) continue;
                for (int k = 0; k < n; ++k) line[k] = field[base + k * stride];
                for (int k = 0; k < n; ++k)
                    field[base + k * stride] =
                        0.25f * line[std::max(k - 1, 0)] + 0.5f * line[k] + 0.25f * line[std::min(k + 1, n - 1)];
            }
        }
}

float headDistance::at(int x, int y, int z) const {
    // Out-of-range indices read the nearest edge voxel.
    x = std::clamp(x, 0, dims[0] - 1);
    y = std::clamp(y, 0, dims[1] - 1);
    z = std::clamp(z, 0, dims[2] - 1);
    return field[(std::size_t(z) * dims[1] + y) * dims[0] + x];
}

float headDistance::distance(v3 p) const {
    const float g[3] = {(p.x - low.x) / voxel, (p.y - low.y) / voxel, (p.z - low.z) / voxel};
    float beyond = 0;
    for (int a = 0; a < 3; ++a) {
        const float top = float(dims[a] - 1);
        if (g[a] < 0) beyond = std::max(beyond, -g[a]);
        if (g[a] > top) beyond = std::max(beyond, g[a] - top);
    }
    // Outside the grid the value is the margin plus the largest per-axis overshoot, so it keeps
    // growing away from the box.
    if (beyond > 0) return margin + beyond * voxel;
    // Capping at dims - 2 keeps x + 1 inside the grid; a point on the top face gets the lower cell
    // with fraction 1.
    const int x = std::min(int(g[0]), dims[0] - 2), y = std::min(int(g[1]), dims[1] - 2),
              z = std::min(int(g[2]), dims[2] - 2);
    const float fx = g[0] - x, fy = g[1] - y, fz = g[2] - z;
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float c00 = lerp(at(x, y, z), at(x + 1, y, z), fx), c10 = lerp(at(x, y + 1, z), at(x + 1, y + 1, z), fx);
    const float c01 = lerp(at(x, y, z + 1), at(x + 1, y, z + 1), fx),
                c11 = lerp(at(x, y + 1, z + 1), at(x + 1, y + 1, z + 1), fx);
    return lerp(lerp(c00, c10, fy), lerp(c01, c11, fy), fz);
}

v3 headDistance::outward(v3 p) const {
    // Samples 0.75 voxel apart on each side straddle cells; the gradient's scale does not matter
    // as it is normalised.
    const float h = voxel * 0.75f;
    const v3 g{distance(p + v3{h, 0, 0}) - distance(p - v3{h, 0, 0}),
               distance(p + v3{0, h, 0}) - distance(p - v3{0, h, 0}),
               distance(p + v3{0, 0, h}) - distance(p - v3{0, 0, h})};
    return normalized(g, {0, 1, 0});
}
