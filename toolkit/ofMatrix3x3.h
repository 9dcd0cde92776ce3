#pragma once
#include <ostream>

#include "ofVec3f.h"

// 3x3 float matrix, row-major:  a b c / d e f / g h i  (index 0..8 in that order).
class ofMatrix3x3 {
public:
    float a, b, c, d, e, f, g, h, i;
    ofMatrix3x3(float a_ = 0, float b_ = 0, float c_ = 0, float d_ = 0, float e_ = 0, float f_ = 0, float g_ = 0,
                float h_ = 0, float i_ = 0)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_), g(g_), h(h_), i(i_) {}
    static ofMatrix3x3 identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

    float& operator[](int n) { return (&a)[n]; }
    float operator[](int n) const { return (&a)[n]; }
    ofMatrix3x3 operator*(const ofMatrix3x3& B) const;
    ofMatrix3x3 operator*(float s) const;
    ofMatrix3x3 operator+(const ofMatrix3x3& B) const;
    ofMatrix3x3 operator-(const ofMatrix3x3& B) const;
    ofMatrix3x3& operator+=(const ofMatrix3x3& B) { *this = *this + B; return *this; }
    ofMatrix3x3& operator*=(float s) { *this = *this * s; return *this; }
    ofVec3f operator*(const ofVec3f& v) const {
        return {a * v.x + b * v.y + c * v.z, d * v.x + e * v.y + f * v.z, g * v.x + h * v.y + i * v.z};
    }
    bool operator==(const ofMatrix3x3& B) const;

    float determinant() const;
    // Adjugate divided by the determinant, without a singularity test: a singular
    // matrix yields infinities or NaNs, as callers expect of this formula.
    ofMatrix3x3 inverse() const;
    void invert() { *this = inverse(); }
    ofMatrix3x3 transpose() const { return {a, d, g, b, e, h, c, f, i}; }
};

// Three rows, each "v, v, v" with the stream's default float form.
std::ostream& operator<<(std::ostream& os, const ofMatrix3x3& m);
