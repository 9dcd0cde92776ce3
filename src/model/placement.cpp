/*
 * Maps points into model space by subtracting a centre and turning the offset by a quaternion, and
 * places model-space points into world space. The world placement is one of three formulas, picked
 * by choosePlacement from the match switch and the fit flag. placePoints picks the case once and
 * then runs placePoint on each point with the shared parameters.
 */
#include "placement.h"

namespace {

point3 cross(const point3& a, const point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

point3 rotate(const float R[3][3], const point3& v) {
    return {R[0][0] * v.x + R[0][1] * v.y + R[0][2] * v.z, R[1][0] * v.x + R[1][1] * v.y + R[1][2] * v.z,
            R[2][0] * v.x + R[2][1] * v.y + R[2][2] * v.z};
}

}  // namespace

// The expanded form matches the rotation by q only when q has unit length; q is not normalised
// here.
point3 turnByQuaternion(const quat4& q, const point3& v) {
    const point3 u{q.x, q.y, q.z};
    const point3 uv = cross(u, v);
    const point3 uuv = cross(u, uv);
    const float w2 = 2.0f * q.w;
    return {v.x + w2 * uv.x + 2.0f * uuv.x, v.y + w2 * uv.y + 2.0f * uuv.y, v.z + w2 * uv.z + 2.0f * uuv.z};
}

point3 toModelSpace(const point3& p, const point3& centre, const quat4& q) {
    return turnByQuaternion(q, {p.x - centre.x, p.y - centre.y, p.z - centre.z});
}

void toModelSpace(const point3* in, std::size_t n, const point3& centre, const quat4& q, point3* out) {
    // Each out[i] depends only on in[i], so the same array can serve as both in and out.
    for (std::size_t i = 0; i < n; ++i) out[i] = toModelSpace(in[i], centre, q);
}

placementCase choosePlacement(bool matchEnabled, bool fitMade) {
    // An enabled match without a fit falls through to noFit.
    if (matchEnabled && fitMade) return placementCase::fitApplied;
    if (fitMade) return placementCase::fitNotApplied;
    return placementCase::noFit;
}

point3 placePoint(const placementParams& p, placementCase c, const point3& x) {
    if (c == placementCase::noFit)
        return {x.x * p.scale + p.position.x, x.y * p.scale + p.position.y, x.z * p.scale + p.position.z};
    const point3& cT = p.templateCentroid;
    const point3 r = rotate(p.rotation, {x.x - cT.x, x.y - cT.y, x.z - cT.z});
    if (c == placementCase::fitApplied) {
        const point3& t = p.landmarkCentroid;
        return {r.x * p.matchScale + t.x, r.y * p.matchScale + t.y, r.z * p.matchScale + t.z};
    }
    // With R the identity and x equal to cT, r is zero and the result is P + s cT.
    const float s = p.matchScale;
    return {r.x * p.scale + p.position.x + s * cT.x, r.y * p.scale + p.position.y + s * cT.y,
            r.z * p.scale + p.position.z + s * cT.z};
}

void placePoints(const placementParams& p, const point3* in, std::size_t n, point3* out) {
    // The case is fixed once for the whole array, so every point uses the same formula.
    const placementCase c = choosePlacement(p.matchEnabled, p.fitMade);
    for (std::size_t i = 0; i < n; ++i) out[i] = placePoint(p, c, in[i]);
}
