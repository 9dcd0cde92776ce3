/*
 * Builds rotation quaternions from an angle in degrees and an axis, composes them, turns vectors,
 * and reads them back as Euler angles or as an angle and axis. Degenerate input falls back to the
 * identity: a zero axis in makeRotate and a zero quaternion in inverse.
 */
#include "ofQuaternion.h"

#include <algorithm>
#include <cmath>

void ofQuaternion::makeRotate(float angle, const ofVec3f& axis) {
    ofVec3f n = axis.getNormalized();
    // A zero axis has no direction, so the result is the identity rotation.
    if (n.lengthSquared() == 0) {
        x = y = z = 0;
        w = 1;
        return;
    }
    // The degree angle becomes half the angle in radians; 90° about (0, 0, 1) gives s ≈ 0.7071 and
    // w ≈ 0.7071.
    double half = angle * 0.017453292519943295 * 0.5;
    float s = float(std::sin(half));
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
    w = float(std::cos(half));
}

float ofQuaternion::length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

ofQuaternion ofQuaternion::inverse() const {
    float l2 = x * x + y * y + z * z + w * w;
    if (l2 == 0) return {0, 0, 0, 1};
    // The conjugate divided by the squared length; for a unit quaternion this equals conj().
    return {-x / l2, -y / l2, -z / l2, w / l2};
}

ofQuaternion ofQuaternion::operator*(const ofQuaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w,
            w * q.w - x * q.x - y * q.y - z * q.z};
}

ofVec3f ofQuaternion::operator*(const ofVec3f& v) const {
    // v' = v + 2 w (u x v) + 2 u x (u x v), u the vector part.
    ofVec3f u(x, y, z);
    ofVec3f t = u.getCrossed(v) * 2.0f;
    return v + t * w + u.getCrossed(t);
}

ofVec3f ofQuaternion::getEuler() const {
    const double deg = 57.29577951308232;
    double sinr = 2.0 * (w * x + y * z), cosr = 1.0 - 2.0 * (x * x + y * y);
    // Clamped because rounding near ±90° pitch can push the value past ±1, where asin would give
    // NaN.
    double sinp = std::clamp(2.0 * (w * y - z * x), -1.0, 1.0);
    double siny = 2.0 * (w * z + x * y), cosy = 1.0 - 2.0 * (y * y + z * z);
    return {float(std::atan2(sinr, cosr) * deg), float(std::asin(sinp) * deg), float(std::atan2(siny, cosy) * deg)};
}

void ofQuaternion::getRotate(float& angle, ofVec3f& axis) const {
    float l = length();
    // A zero quaternion is read as w = 1, giving angle 0.
    float ww = l > 0 ? w / l : 1;
    ww = std::clamp(ww, -1.0f, 1.0f);
    angle = float(2.0 * std::acos(ww) * 57.29577951308232);
    float s = std::sqrt(std::max(0.0f, 1.0f - ww * ww));
    // Near 0° or 360° the sine is tiny and the axis is undefined, so (0, 0, 1) is returned; the
    // identity gives angle 0 and axis (0, 0, 1).
    axis = s > 1e-7f ? ofVec3f(x / (l * s), y / (l * s), z / (l * s)) : ofVec3f(0, 0, 1);
}

std::ostream& operator<<(std::ostream& os, const ofQuaternion& q) {
    return os << q.x << ", " << q.y << ", " << q.z << ", " << q.w;
}
