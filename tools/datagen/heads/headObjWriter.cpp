/*
 * Serializes objects into one OBJ text. For each object it writes positions, then cylindrical
 * texture coordinates, then normals, all in vertex order, then faces that use one index for all
 * three. Indices are 1-based and run on across objects, which is why base grows by each object's
 * vertex count.
 */
#include "headObjWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

void appendLine(std::string& out, const char* format, double a, double b, double c) {
    char buf[128];
    // Four decimals keep a tenth of a millimetre; "-0.0000" is written as "0.0000".
    std::snprintf(buf, sizeof buf, format, tidyZero(a, 5e-5), tidyZero(b, 5e-5), tidyZero(c, 5e-5));
    out += buf;
}

}  // namespace

std::string headObjText(const std::vector<ObjObject>& objects) {
    std::string out;
    const double pi = std::acos(-1.0);
    std::size_t base = 1;
    for (const ObjObject& o : objects) {
        const auto& v = o.mesh.vertices;
        double ymin = v.empty() ? 0 : v[0].y, ymax = ymin;
        for (const Vec3& p : v) {
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
        out += "o " + o.name + "\n";
        for (const Vec3& p : v) appendLine(out, "v %.4f %.4f %.4f\n", p.x, p.y, p.z);
        // Cylindrical texture coordinates: the angle about the vertical axis and the height.
        for (const Vec3& p : v) {
            // atan2(x, z) is 0 toward +z, so the face maps to u = 0.5 and the back seam to u = 0
            // and 1.
            const double u = 0.5 + std::atan2(p.x, p.z) / (2 * pi);
            // A flat object gets height 0 rather than a division by zero.
            const double h = ymax > ymin ? (p.y - ymin) / (ymax - ymin) : 0;
            char buf[64];
            std::snprintf(buf, sizeof buf, "vt %.4f %.4f\n", u, h);
            out += buf;
        }
        for (const Vec3& n : o.normals) appendLine(out, "vn %.4f %.4f %.4f\n", n.x, n.y, n.z);
        for (const Tri& t : o.mesh.triangles) {
            char buf[128];
            // Example: with base 1, triangle {0, 1, 2} becomes "f 1/1/1 2/2/2 3/3/3".
            const std::size_t a = t[0] + base, b = t[1] + base, c = t[2] + base;
            std::snprintf(buf, sizeof buf, "f %zu/%zu/%zu %zu/%zu/%zu %zu/%zu/%zu\n", a, a, a, b, b, b, c, c, c);
            out += buf;
        }
        base += v.size();
    }
    return out;
}
