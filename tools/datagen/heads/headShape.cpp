/*
 * Defines the head as a signed distance field built from ellipsoids, round cones and spheres.
 * These are joined with smooth minimum and carved with smooth maximum, and the file also holds the
 * two builds' proportions. headGradient differentiates the field by central differences, and
 * projectToHead uses the field and its gradient for Newton steps onto the surface. The blend order
 * in headDistance matters. The eye sockets are carved after the face masses and before the
 * eyeballs are added. The neck cut comes last, so nothing is added below it.
 */
#include "headShape.h"

#include <algorithm>

namespace {

// Close to the true distance near the surface, which is all the wrapping needs.
double ellipsoid(const Vec3& p, const Vec3& c, const Vec3& r) {
    const Vec3 q = p - c;
    // k0 is 1 on the surface; k1 scales it back toward a distance. Example: radii all 2 and a
    // point 3 from the centre give k0 = 1.5, k1 = 0.75, result 1.5 × 0.5 / 0.75 = 1, the true
    // distance.
    const double k0 = length(Vec3(q.x / r.x, q.y / r.y, q.z / r.z));
    const double k1 = length(Vec3(q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)));
    // At the centre k1 is zero; returning minus the smallest radius avoids dividing by it.
    if (k1 == 0) return -std::min(r.x, std::min(r.y, r.z));
    return k0 * (k0 - 1.0) / k1;
}

// A capsule whose radius runs linearly from ra at a to rb at b.
double roundCone(const Vec3& p, const Vec3& a, const Vec3& b, double ra, double rb) {
    const Vec3 ab = b - a;
    // t projects p onto segment ab and is clamped to [0, 1], so beyond either end the shape is a
    // sphere of radius ra or rb.
    const double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    return length(p - (a + ab * t)) - (ra + (rb - ra) * t);
}

// Polynomial smooth minimum: the blend reaches k / 4 beyond the plain minimum.
double smin(double a, double b, double k) {
    // h is 1 when a equals b and 0 once they differ by k or more. Example: k = 3 and a = b = 1
    // give 1 - 0.75 = 0.25.
    const double h = std::max(k - std::abs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k * 0.25;
}
// Negating both inputs and the result turns the smooth minimum into a smooth maximum, used to
// carve.
double smax(double a, double b, double k) { return -smin(-a, -b, k); }

Vec3 mirrored(const Vec3& p) { return {-p.x, p.y, p.z}; }

// The two builds side by side: mf(male, female) picks the build's value; a plain value is
// one both builds share.
HeadBuild build(bool male) {
    auto mf = [male](double m, double f) { return male ? m : f; };
    HeadBuild b;
    b.name = male ? "male" : "female";
    b.craniumCentre = {0, 2.6, mf(-0.6, -0.5)};
    b.craniumRadii = {mf(8.9, 8.6), mf(10.4, 10.1), mf(11.2, 10.8)};
    b.faceCentre = {0, mf(-4.6, -4.3), 3.2};
    b.faceRadii = {mf(6.6, 6.0), mf(8.0, 7.5), mf(7.4, 7.0)};
    b.browHeight = mf(1.9, 2.0);
    b.browRadii[0] = mf(6.2, 5.6);
    b.browRadii[1] = mf(1.3, 0.9);
    b.browRadii[2] = mf(1.9, 1.3);
    b.eyeX = mf(3.3, 3.2);
    b.eyeY = -0.1;
    b.socketRadii[0] = 2.2;
    b.socketRadii[1] = 1.5;
    b.socketRadii[2] = mf(1.6, 1.4);
    b.eyeballRadius = 1.25;
    b.cheekX = mf(5.4, 5.0);
    b.cheekY = mf(-1.2, -1.0);
    b.cheekZ = mf(6.4, 6.3);
    b.cheekRadius = 1.7;
    b.noseRoot = {0, mf(0.5, 0.4), mf(10.0, 9.7)};
    b.noseTip = {0, mf(-4.1, -3.8), mf(12.7, 11.9)};
    b.noseRootRadius = mf(0.75, 0.6);
    b.noseTipRadius = mf(1.05, 0.9);
    b.alarX = mf(1.15, 1.0);
    b.alarRadius = mf(0.85, 0.75);
    b.mouthY = mf(-7.1, -6.8);
    b.mouthZ = mf(10.1, 9.8);
    b.lipHalfWidth = mf(2.4, 2.2);
    b.upperLipThickness = mf(0.65, 0.75);
    b.lowerLipThickness = mf(0.7, 0.85);
    b.jawAngle = {mf(4.8, 4.4), mf(-8.3, -7.7), 1.4};
    b.chinPoint = {0, mf(-11.0, -10.5), mf(9.4, 8.8)};
    b.jawRadius = mf(1.2, 1.0);
    b.chinRadius = mf(1.5, 1.3);
    b.neckTop = {0, -7.0, mf(-2.6, -2.4)};
    b.neckBottom = {0, -23.0, -0.6};
    b.neckRadius = mf(5.3, 4.6);
    // The cut at y = -21.5 lies above neckBottom at -23, so the neck's rounded lower end is cut
    // flat.
    b.neckCutY = -21.5;
    return b;
}

}  // namespace

HeadBuild maleHead() { return build(true); }
HeadBuild femaleHead() { return build(false); }

double headDistance(const HeadBuild& b, const Vec3& p) {
    // With k = 3 the seam between cranium and face fills out by up to 0.75 units.
    double d = smin(ellipsoid(p, b.craniumCentre, b.craniumRadii), ellipsoid(p, b.faceCentre, b.faceRadii), 3.0);

    // Brow ridge: sits on the forehead's front at its height.
    const Vec3& cr = b.craniumRadii;
    const double fy = (b.browHeight - b.craniumCentre.y) / cr.y;
    // browFront is the cranium ellipsoid's front z at brow height, clamped to its centre when the
    // brow is outside its span. Male example: fy ≈ -0.067, browFront ≈ -0.6 + 11.2 × 0.998 ≈
    // 10.57.
    const double browFront = b.craniumCentre.z + cr.z * std::sqrt(std::max(0.0, 1.0 - fy * fy));
    // The ridge centre sits browRadii[2] - 0.5 behind that front, so it stands 0.5 proud of the
    // forehead.
    d = smin(d, ellipsoid(p, {0, b.browHeight, browFront - b.browRadii[2] + 0.5},
                          {b.browRadii[0], b.browRadii[1], b.browRadii[2]}), 1.2);

    const Vec3 cheek(b.cheekX, b.cheekY, b.cheekZ);
    // Cheeks are flattened vertically to 0.8 of the radius and widened to 1.1 across and in depth.
    const Vec3 cheekR(b.cheekRadius * 1.1, b.cheekRadius * 0.8, b.cheekRadius * 1.1);
    d = smin(d, ellipsoid(p, cheek, cheekR), 2.5);
    d = smin(d, ellipsoid(p, mirrored(cheek), cheekR), 2.5);

    // Jaw line: from each jaw angle forward to the chin, and up the ramus.
    const Vec3 jawFront(b.chinPoint.x + 1.3, b.chinPoint.y - 0.3, b.chinPoint.z - 1.4);
    const Vec3 ramusTop(b.jawAngle.x + 0.6, -2.5, b.jawAngle.z - 0.8);
    // s flips x for the -x side, mirroring jawAngle, jawFront and ramusTop together.
    for (const Vec3& s : {Vec3(1, 1, 1), Vec3(-1, 1, 1)}) {
        auto side = [&](const Vec3& q) { return Vec3(q.x * s.x, q.y, q.z); };
        d = smin(d, roundCone(p, side(b.jawAngle), side(jawFront), b.jawRadius, b.jawRadius), 3.0);
        d = smin(d, roundCone(p, side(ramusTop), side(b.jawAngle), b.jawRadius, b.jawRadius), 3.0);
    }
    d = smin(d, ellipsoid(p, b.chinPoint - Vec3(0, 0, b.chinRadius * 0.8),
                          {b.chinRadius * 1.45, b.chinRadius, b.chinRadius * 0.8}), 2.0);

    // The neck's radius grows by 12% from top to bottom.
    d = smin(d, roundCone(p, b.neckTop, b.neckBottom, b.neckRadius, b.neckRadius * 1.12), 4.0);

    // Eye sockets carved under the brow, each holding an eyeball.
    const Vec3 sr(b.socketRadii[0], b.socketRadii[1], b.socketRadii[2]);
    for (double sx : {1.0, -1.0}) {
        const Vec3 socket(sx * b.eyeX, b.eyeY, browFront - 0.1);
        // The smooth maximum with the negated ellipsoid subtracts the socket, with its centre 0.1
        // behind browFront.
        d = smax(d, -ellipsoid(p, socket, sr), 0.8);
    }
    for (double sx : {1.0, -1.0}) {
        // Each eyeball centre sits sr.z + 0.45 behind its socket centre and is added after the
        // carve, so the sockets do not cut it away.
        const Vec3 eye(sx * b.eyeX, b.eyeY, browFront - 0.1 - sr.z - 0.45);
        d = smin(d, length(p - eye) - b.eyeballRadius, 0.4);
    }

    d = smin(d, roundCone(p, b.noseRoot, b.noseTip, b.noseRootRadius, b.noseTipRadius), 0.8);
    // The nose's sides widen toward its wings.
    d = smin(d, roundCone(p, b.noseRoot + Vec3(0, -0.8, -0.9), b.noseTip + Vec3(0, -0.2, -1.3),
                          b.noseRootRadius * 1.1, b.alarX + b.alarRadius * 0.4), 1.0);
    const double alarY = b.noseTip.y - 0.3, alarZ = b.noseTip.z - 1.5;
    d = smin(d, length(p - Vec3(b.alarX, alarY, alarZ)) - b.alarRadius, 0.5);
    d = smin(d, length(p - Vec3(-b.alarX, alarY, alarZ)) - b.alarRadius, 0.5);

    // Two lips meeting in a shallow crease at mouth height.
    const double lipDepth = 0.9;
    // The upper lip sits 0.55 above mouth height and 0.1 forward; the lower lip sits 0.6 below,
    // 0.1 back and narrower by 12%.
    d = smin(d, ellipsoid(p, {0, b.mouthY + 0.55, b.mouthZ + 0.1},
                          {b.lipHalfWidth, b.upperLipThickness, lipDepth}), 0.5);
    d = smin(d, ellipsoid(p, {0, b.mouthY - 0.6, b.mouthZ - 0.1},
                          {b.lipHalfWidth * 0.88, b.lowerLipThickness, lipDepth}), 0.5);

    // The neck ends in a flat, rounded cut.
    return smax(d, b.neckCutY - p.y, 1.0);
}

Vec3 headGradient(const HeadBuild& b, const Vec3& p) {
    // Each gradient costs six field evaluations; near the surface the field is close to Euclidean,
    // so the result is close to unit length.
    const double e = 1e-4;
    return Vec3(headDistance(b, p + Vec3(e, 0, 0)) - headDistance(b, p - Vec3(e, 0, 0)),
                headDistance(b, p + Vec3(0, e, 0)) - headDistance(b, p - Vec3(0, e, 0)),
                headDistance(b, p + Vec3(0, 0, e)) - headDistance(b, p - Vec3(0, 0, e))) /
           (2 * e);
}

Vec3 projectToHead(const HeadBuild& b, Vec3 p, int steps) {
    for (int i = 0; i < steps; ++i) {
        const double d = headDistance(b, p);
        const Vec3 g = headGradient(b, p);
        const double gg = dot(g, g);
        if (gg < 1e-12) break;
        // The step moves p by d / |g|² along g, which is d along the unit normal when |g| = 1.
        // Example: d = 0.3 and g = (0, 1, 0) lower p.y by 0.3; a vanishing gradient above stops
        // the steps early.
        p -= g * (d / gg);
    }
    return p;
}
