#pragma once
// How a world point of the 3D stage reaches a view's pixels. World units are view-image
// pixels, the image centre at the origin, y up; view v sees the head turned about the
// vertical axis. Plain C++: the hull, the field build and the strand growth all share it.

#include <cmath>

// The right-handed turn about +y by an angle in degrees. The cosine and sine are taken in
// double precision and kept as floats; the turn itself is single precision.
struct viewTurn {
    float cosT = 1.0f;
    float sinT = 0.0f;

    viewTurn() = default;
    explicit viewTurn(double degrees) {
        const double a = degrees * 0.017453292519943295;
        cosT = float(std::cos(a));
        sinT = float(std::sin(a));
    }
    // The turn that carries world points into view v (0 .. 7): -45 x v degrees.
    static viewTurn forView(int v) { return viewTurn(double(-45 * v)); }

    // x' = x cos + z sin, z' = -x sin + z cos; y is unchanged.
    void apply(float x, float z, float& xOut, float& zOut) const {
        xOut = x * cosT + z * sinT;
        zOut = -x * sinT + z * cosT;
    }
};

// The pixel of a turned point: (W div 2 + x, H div 2 - y), the integer halves converted to
// float and the sums not rounded. Callers test margins on these floats and truncate them
// toward zero to index a view.
inline float pixelColumn(int width, float x) { return float(width / 2) + x; }
inline float pixelRow(int height, float y) { return float(height / 2) - y; }
