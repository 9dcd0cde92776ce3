#pragma once
#include <ostream>

#include "ofVec3f.h"

// Unit quaternion (x, y, z, w) for rotations.
class ofQuaternion {
public:
    float x = 0, y = 0, z = 0, w = 1;
    ofQuaternion() = default;
    ofQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Rotation by `angle` degrees about `axis`.
    ofQuaternion(float angle, const ofVec3f& axis) { makeRotate(angle, axis); }
    void makeRotate(float angle, const ofVec3f& axis);
    ofQuaternion inverse() const;
    ofQuaternion conj() const { return {-x, -y, -z, w}; }
    float length() const;
    ofQuaternion operator*(const ofQuaternion& q) const;  // this rotation after q
    ofVec3f operator*(const ofVec3f& v) const;              // turns v
    // Rotation angles about x, y, z in degrees (x applied first, then y, then z).
    ofVec3f getEuler() const;
    void getRotate(float& angle, ofVec3f& axis) const;
    bool operator==(const ofQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};

std::ostream& operator<<(std::ostream& os, const ofQuaternion& q);
