/*
 * Fits collision spheres to a head mesh and writes them as text. fitColliders places ten sphere
 * centres from the build's landmarks, then makes one pass over the mesh vertices, enlarging
 * whichever sphere is nearest each uncovered vertex. colliderText prints the finished spheres
 * shifted by an offset and lists every pair that overlaps.
 */
#include "colliderFit.h"

#include <algorithm>
#include <limits>
#include <sstream>

std::vector<Sphere> fitColliders(const HeadBuild& b, const TriMesh& head, double slack) {
    const Vec3& cc = b.craniumCentre;
    const Vec3 centres[] = {
        cc + Vec3(0, 1.0, 0),                                  // cranium
        cc + Vec3(0, -1.5, -4.5),                              // back of the head
        Vec3(0, b.browHeight + 3.0, b.noseRoot.z - 5.0),       // forehead
        Vec3(0, b.eyeY - 1.5, b.noseRoot.z - 4.5),             // upper face
        Vec3(0, b.noseTip.y + 0.6, b.noseTip.z - 2.0),         // nose
        Vec3(b.jawAngle.x - 2.5, b.jawAngle.y + 1.5, b.jawAngle.z + 1.5),   // left jaw
        Vec3(-b.jawAngle.x + 2.5, b.jawAngle.y + 1.5, b.jawAngle.z + 1.5),  // right jaw
        Vec3(0, b.chinPoint.y + 1.0, b.chinPoint.z - 3.0),     // chin and mouth
        b.neckTop + (b.neckBottom - b.neckTop) * 0.3,          // upper neck
        b.neckTop + (b.neckBottom - b.neckTop) * 0.8,          // lower neck
    };
    std::vector<Sphere> s;
    // A starting radius is minus headDistance at the centre, but never below 0.5.
    for (const Vec3& c : centres) s.push_back({c, std::max(0.5, -headDistance(b, c))});
    // Each uncovered vertex grows the sphere that needs the least growth.
    for (const Vec3& v : head.vertices) {
        double bestGap = std::numeric_limits<double>::max();
        std::size_t best = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double gap = length(v - s[i].centre) - s[i].radius;
            if (gap < bestGap) {
                bestGap = gap;
                best = i;
            }
        }
        // This leaves the vertex 0.9 × slack outside the surface, inside the slack margin. For
        // example, slack 0.5, distance 6 and radius 4 give a gap of 2, a new radius of 5.55 and a
        // gap of 0.45. With positive slack, radii only grow, so vertices already covered stay
        // covered.
        if (bestGap > slack) s[best].radius = length(v - s[best].centre) - slack * 0.9;
    }
    return s;
}

std::string colliderText(const std::vector<Sphere>& s, const Vec3& offset) {
    std::ostringstream out;
    out << "pos\n";
    for (const Sphere& sp : s) {
        const Vec3 c = sp.centre + offset;
        out << float(sp.radius) << "\n"
            << float(tidyZero(c.x, 1e-6)) << " " << float(tidyZero(c.y, 1e-6)) << " " << float(tidyZero(c.z, 1e-6)) << "\n";
    }
    out << "list\n";
    // The overlap test uses the unshifted centres, and the offset moves them all alike, so the
    // distances match. Each pair is written once, lower index first.
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = i + 1; j < s.size(); ++j)
            if (length(s[i].centre - s[j].centre) < s[i].radius + s[j].radius) out << i << " " << j << "\n";
    out << "end\n";
    return out.str();
}
