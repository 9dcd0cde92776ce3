/*
 * A two-component float value type with public x and y, component-wise arithmetic, scaling by a
 * scalar from either side, length, dot product and normalisation.
 */
#pragma once
#include <cmath>
#include <ostream>

// 2D float vector.
class ofVec2f {
public:
    float x = 0, y = 0;
    ofVec2f() = default;
    ofVec2f(float x_, float y_) : x(x_), y(y_) {}
    explicit ofVec2f(float s) : x(s), y(s) {}

    ofVec2f operator+(const ofVec2f& v) const { return {x + v.x, y + v.y}; }
    ofVec2f operator-(const ofVec2f& v) const { return {x - v.x, y - v.y}; }
    ofVec2f operator-() const { return {-x, -y}; }
    ofVec2f operator*(float s) const { return {x * s, y * s}; }
    // Division by zero is not checked, so the float rules apply: (1, 0) / 0 gives (inf, nan).
    ofVec2f operator/(float s) const { return {x / s, y / s}; }
    ofVec2f& operator+=(const ofVec2f& v) { x += v.x; y += v.y; return *this; }
    ofVec2f& operator-=(const ofVec2f& v) { x -= v.x; y -= v.y; return *this; }
    ofVec2f& operator*=(float s) { x *= s; y *= s; return *this; }
    ofVec2f& operator/=(float s) { x /= s; y /= s; return *this; }
    bool operator==(const ofVec2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const ofVec2f& v) const { return !(*this == v); }
    // Index 0 gives x and any other index gives y, so no index reaches outside the object.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSquared() const { return x * x + y * y; }
    float dot(const ofVec2f& v) const { return x * v.x + y * v.y; }
    float distance(const ofVec2f& v) const { return (*this - v).length(); }
    // A zero-length vector comes back unchanged, so normalising (0, 0) gives (0, 0) rather than
    // NaN; (3, 4) gives (0.6, 0.8).
    ofVec2f getNormalized() const {
        float l = length();
        return l > 0 ? ofVec2f(x / l, y / l) : *this;
    }
    ofVec2f& normalize() { *this = getNormalized(); return *this; }
    void set(float x_, float y_) { x = x_; y = y_; }
};

// Lets the scalar stand on the left, as in 2 * v.
inline ofVec2f operator*(float s, const ofVec2f& v) { return v * s; }
// Prints "x, y" with the stream's current number formatting.
inline std::ostream& operator<<(std::ostream& os, const ofVec2f& v) {
    return os << v.x << ", " << v.y;
}
