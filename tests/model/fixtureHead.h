#pragma once
// A stand-in head model for the tests and benchmarks: an ellipsoid head as the second object
// and a scalp cap over its top and back as the first, in the layout the head loader reads
// (first object "v", "vt", "vn", "f v/vt/vn"; the second object starts with its "v" lines),
// plus a collider file. Deterministic; sizes in model units, face toward +z, y up.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace fixturehead {

struct shape {
    float rx = 9, ry = 11, rz = 10;  // half width, height and depth
    int rings = 24;                   // latitude bands of the head (poles excluded)
    int segments = 32;                // longitude segments
    // Scalp vertices: the head's rings with polar angle up to this many degrees from the
    // top, pushed outward by 1 %, so that the cap sits just above the head's surface.
    float capDegrees = 75;
};

// Triangles of the head object: 2 x segments x rings.
inline int headTriangles(const shape& s) { return 2 * s.segments * s.rings; }

inline std::string objText(const shape& s) {
    const double pi = 3.14159265358979323846;
    std::ostringstream o;
    o << "# stand-in head for tests\n";
    auto point = [&](double polar, double azimuth, double grow, float& x, float& y, float& z) {
        // azimuth 0 faces +z; y up.
        x = float(grow * s.rx * std::sin(polar) * std::sin(azimuth));
        y = float(grow * s.ry * std::cos(polar));
        z = float(grow * s.rz * std::sin(polar) * std::cos(azimuth));
    };
    // Scalp: a top vertex and the rings within the cap.
    int capRings = 0;
    for (int r = 1; r <= s.rings; ++r)
        if (180.0 * r / (s.rings + 1) <= s.capDegrees) capRings = r;
    o << "o scalp\n";
    float x, y, z;
    point(0, 0, 1.01, x, y, z);
    o << "v " << x << " " << y << " " << z << "\n";
    for (int r = 1; r <= capRings; ++r)
        for (int k = 0; k < s.segments; ++k) {
            point(pi * r / (s.rings + 1), 2 * pi * k / s.segments, 1.01, x, y, z);
            o << "v " << x << " " << y << " " << z << "\n";
        }
    const int capVertices = 1 + capRings * s.segments;
    o << "vt 0.5 1\n";
    for (int r = 1; r <= capRings; ++r)
        for (int k = 0; k < s.segments; ++k) o << "vt " << float(k) / s.segments << " " << 1 - float(r) / capRings << "\n";
    point(0, 0, 1, x, y, z);
    o << "vn 0 1 0\n";
    for (int r = 1; r <= capRings; ++r)
        for (int k = 0; k < s.segments; ++k) {
            point(pi * r / (s.rings + 1), 2 * pi * k / s.segments, 1, x, y, z);
            double l = std::sqrt(double(x) * x / (s.rx * s.rx * s.rx * s.rx) + double(y) * y / (s.ry * s.ry * s.ry * s.ry) +
                                 double(z) * z / (s.rz * s.rz * s.rz * s.rz));
            o << "vn " << float(x / (s.rx * s.rx) / l) << " " << float(y / (s.ry * s.ry) / l) << " "
              << float(z / (s.rz * s.rz) / l) << "\n";
        }
    auto capIndex = [&](int r, int k) { return r == 0 ? 1 : 2 + (r - 1) * s.segments + (k % s.segments); };
    auto corner = [&](int i) { return std::to_string(i) + "/" + std::to_string(i) + "/" + std::to_string(i); };
    for (int k = 0; k < s.segments; ++k)
        o << "f " << corner(capIndex(0, 0)) << " " << corner(capIndex(1, k)) << " " << corner(capIndex(1, k + 1)) << "\n";
    for (int r = 1; r < capRings; ++r)
        for (int k = 0; k < s.segments; ++k) {
            int a = capIndex(r, k), b = capIndex(r, k + 1), c = capIndex(r + 1, k), d = capIndex(r + 1, k + 1);
            o << "f " << corner(a) << " " << corner(c) << " " << corner(d) << "\n";
            o << "f " << corner(a) << " " << corner(d) << " " << corner(b) << "\n";
        }
    // Head: a closed ellipsoid, outward-wound; its indices continue after the scalp's.
    o << "o head\n";
    point(0, 0, 1, x, y, z);
    o << "v " << x << " " << y << " " << z << "\n";
    for (int r = 1; r <= s.rings; ++r)
        for (int k = 0; k < s.segments; ++k) {
            point(pi * r / (s.rings + 1), 2 * pi * k / s.segments, 1, x, y, z);
            o << "v " << x << " " << y << " " << z << "\n";
        }
    point(pi, 0, 1, x, y, z);
    o << "v " << x << " " << y << " " << z << "\n";
    const int top = capVertices + 1, bottom = capVertices + 2 + s.rings * s.segments;
    auto headIndex = [&](int r, int k) { return capVertices + 2 + (r - 1) * s.segments + (k % s.segments); };
    for (int k = 0; k < s.segments; ++k) o << "f " << top << " " << headIndex(1, k) << " " << headIndex(1, k + 1) << "\n";
    for (int r = 1; r < s.rings; ++r)
        for (int k = 0; k < s.segments; ++k) {
            int a = headIndex(r, k), b = headIndex(r, k + 1), c = headIndex(r + 1, k), d = headIndex(r + 1, k + 1);
            o << "f " << a << " " << c << " " << d << "\n";
            o << "f " << a << " " << d << " " << b << "\n";
        }
    for (int k = 0; k < s.segments; ++k)
        o << "f " << bottom << " " << headIndex(s.rings, k + 1) << " " << headIndex(s.rings, k) << "\n";
    return o.str();
}

// Three spheres: cranium, face and neck.
inline std::string colliderText() { return "pos\n8\n0 2 0\n6\n0 -4 4\n4\n0 -10 0\nlist\n0 1\n1 2\nend\n"; }

inline void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace fixturehead
