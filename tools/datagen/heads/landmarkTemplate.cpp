#include "landmarkTemplate.h"

#include <cmath>
#include <sstream>

#include "meshQuery.h"

namespace {

// The frontmost surface point in front of (x, y).
Vec3 onFace(const TriMesh& head, double x, double y) {
    const Vec3 from(x, y, 40.0), dir(0, 0, -1);
    const double t = nearestHit(head, from, dir);
    return t < 0 ? from : from + dir * t;
}

}  // namespace

std::vector<Vec3> faceLandmarks(const HeadBuild& b, const TriMesh& head) {
    std::vector<Vec3> p;
    const double pi = std::acos(-1.0);

    // Jaw line: the face's outline seen from the front, ear to ear under the chin.
    const Vec3 jawCentre(0, b.mouthY + 1.5, 1.5);
    for (int i = 0; i <= 16; ++i) {
        const double a = (160.0 + i * 220.0 / 16.0) * pi / 180.0;
        const double forward = 0.15 + 0.6 * (1.0 - std::abs(i - 8) / 8.0);
        const Vec3 dir = normalized(Vec3(std::cos(a), std::sin(a), forward));
        const double t = farthestHit(head, jawCentre, dir);
        p.push_back(t < 0 ? jawCentre : jawCentre + dir * t);
    }

    const double ex = b.eyeX, ey = b.eyeY;
    // Brows, outer to inner on the right (-x), then inner to outer on the left.
    const double browDx[5] = {-2.0, -1.1, 0.0, 0.9, 1.6}, browDy[5] = {1.3, 1.85, 2.05, 2.0, 1.8};
    for (int i = 0; i < 5; ++i) p.push_back(onFace(head, -ex + browDx[i], ey + browDy[i]));
    for (int i = 4; i >= 0; --i) p.push_back(onFace(head, ex - browDx[i], ey + browDy[i]));

    // Nose bridge from between the eyes to the tip, then the base from right to left.
    const double tipY = b.noseTip.y;
    for (int i = 0; i < 4; ++i) p.push_back(onFace(head, 0, 0.3 + (tipY - 0.3) * i / 3.0));
    const double baseY = tipY - 0.9, baseW = b.alarX;
    const double baseDx[5] = {-1.0, -0.5, 0.0, 0.5, 1.0}, baseDy[5] = {0.25, 0.05, 0.0, 0.05, 0.25};
    for (int i = 0; i < 5; ++i) p.push_back(onFace(head, baseDx[i] * baseW, baseY + baseDy[i]));

    // Eyes: outer corner, two upper lid points, inner corner, two lower lid points on the
    // right; inner corner, upper lid, outer corner, lower lid on the left.
    const double w = 1.45, up = 0.55, down = 0.45;
    const double rx[6] = {-w, -w / 3, w / 3, w, w / 3, -w / 3}, ry[6] = {0.05, up, up, 0, -down, -down};
    for (int i = 0; i < 6; ++i) p.push_back(onFace(head, -ex + rx[i], ey + ry[i]));
    const double lx[6] = {-w, -w / 3, w / 3, w, w / 3, -w / 3}, ly[6] = {0, up, up, 0.05, -down, -down};
    for (int i = 0; i < 6; ++i) p.push_back(onFace(head, ex + lx[i], ey + ly[i]));

    // Mouth: the outer lip line from the right corner over the upper lip and back under
    // the lower lip, then the inner line the same way.
    const double my = b.mouthY, mw = b.lipHalfWidth * 0.95;
    const double ox[12] = {-1, -0.65, -0.3, 0, 0.3, 0.65, 1, 0.75, 0.4, 0, -0.4, -0.75};
    const double oy[12] = {0, 0.6, 1.05, 0.95, 1.05, 0.6, 0, -0.7, -1.05, -1.15, -1.05, -0.7};
    for (int i = 0; i < 12; ++i) p.push_back(onFace(head, ox[i] * mw, my + oy[i]));
    const double ix[8] = {-0.9, -0.4, 0, 0.4, 0.9, 0.4, 0, -0.4};
    const double iy[8] = {0, 0.12, 0.1, 0.12, 0, -0.1, -0.12, -0.1};
    for (int i = 0; i < 8; ++i) p.push_back(onFace(head, ix[i] * mw, my + iy[i]));
    return p;
}

std::string landmarkTemplateText(const Vec3& origin, const std::vector<Vec3>& points) {
    std::ostringstream out;
    auto line = [&](const Vec3& v) {
        out << float(tidyZero(v.x, 1e-6)) << " " << float(tidyZero(v.y, 1e-6)) << " " << float(tidyZero(v.z, 1e-6)) << "\n";
    };
    line(origin);
    for (const Vec3& v : points) line(v);
    return out.str();
}
