/*
 * A three-component float value type with component-wise arithmetic, dot and cross products,
 * normalisation and rotation about an axis; z defaults to 0, so two-argument construction gives a
 * point in the xy plane.
 */
#pragma once
#include <cmath>
#include <ostream>

// 3D float vector. Turns are right-handed about a normalised axis, angles in degrees.
class ofVec3f {
public:
    float x = 0, y = 0, z = 0;
    ofVec3f() = default;
    ofVec3f(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    explicit ofVec3f(float s) : x(s), y(s), z(s) {}

    ofVec3f operator+(const ofVec3f& v) const { return {x + v.x, y + v.y, z + v.z}; }
    ofVec3f operator-(const ofVec3f& v) const { return {x - v.x, y - v.y, z - v.z}; }
    ofVec3f operator-() const { return {-x, -y, -z}; }
    ofVec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    // Multiplies component by component and is neither a dot nor a cross product: (1, 2, 3) * (2,
    // 2, 2) is (2, 4, 6).
    ofVec3f operator*(const ofVec3f& v) const { return {x * v.x, y * v.y, z * v.z}; }
    ofVec3f operator/(float s) const { return {x / s, y / s, z / s}; }
    ofVec3f& operator+=(const ofVec3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    ofVec3f& operator-=(const ofVec3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    ofVec3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    ofVec3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const ofVec3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const ofVec3f& v) const { return !(*this == v); }
    // Index 0 gives x, 1 gives y and any other index gives z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // The address of x, for callers that read the three members as consecutive floats.
    float* getPtr() { return &x; }
    const float* getPtr() const { return &x; }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float distance(const ofVec3f& v) const { return (*this - v).length(); }
    float dot(const ofVec3f& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1).
    ofVec3f getCrossed(const ofVec3f& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    ofVec3f& cross(const ofVec3f& v) { *this = getCrossed(v); return *this; }
    // A zero-length vector comes back unchanged instead of dividing by zero.
    ofVec3f getNormalized() const {
        float l = length();
        return l > 0 ? ofVec3f(x / l, y / l, z / l) : *this;
    }
    ofVec3f& normalize() { *this = getNormalized(); return *this; }
    void set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }

    // Rodrigues' turn by `angle` degrees about `axis` (normalised here). A zero axis
    // contributes no turn terms, so the vector is only scaled by cos(angle).
    ofVec3f getRotated(float angle, const ofVec3f& axis) const {
        ofVec3f ax = axis.getNormalized();
        // Degrees to radians in double precision; sine and cosine are taken in double and narrowed
        // to float.
        double a = angle * 0.017453292519943295;
        float sina = (float)std::sin(a);
        float cosa = (float)std::cos(a);
        // One minus the cosine, the weight of the axis-projection terms of the rotation matrix.
        float cosb = 1.0f - cosa;
        // Row by row the rotation matrix applied to (x, y, z): turning (1, 0, 0) by 90 about (0,
        // 0, 1) gives cosa near 0 and sina 1, so the result is about (0, 1, 0).
        float nx = x * (ax.x * ax.x * cosb + cosa) + y * (ax.x * ax.y * cosb - ax.z * sina) +
                   z * (ax.x * ax.z * cosb + ax.y * sina);
        float ny = x * (ax.y * ax.x * cosb + ax.z * sina) + y * (ax.y * ax.y * cosb + cosa) +
                   z * (ax.y * ax.z * cosb - ax.x * sina);
        float nz = x * (ax.z * ax.x * cosb - ax.y * sina) + y * (ax.z * ax.y * cosb + ax.x * sina) +
                   z * (ax.z * ax.z * cosb + cosa);
        return {nx, ny, nz};
    }
    // In-place form; the axis argument itself is not changed.
    ofVec3f& rotate(float angle, const ofVec3f& axis) { *this = getRotated(angle, axis); return *this; }
};

inline ofVec3f operator*(float s, const ofVec3f& v) { return v * s; }
inline std::ostream& operator<<(std::ostream& os, const ofVec3f& v) {
    return os << v.x << ", " << v.y << ", " << v.z;
}
