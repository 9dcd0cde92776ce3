#pragma once
// The code of the Argmax image, read by the orientation analysis, the views, the pixel
// inspector and the 3D stage.
//
// A pixel that has an orientation holds its index (0..31) in red, green and blue alike; a
// pixel without one is pure blue (0, 0, 255). An index stands for the direction
// (31 - index) * 180 / 32 - 90 degrees, y up: the direction the analysis finds for it
// (horizontal hair gets index 15, 0 degrees; vertical hair index 31, -90 degrees). Stored
// Argmax images hold indices, so they read the same whatever this mapping is.
#include <cmath>
#include <cstdint>

constexpr int argmaxIndexCount = 32;

// The orientation index that marks "no orientation" inside the analysis (no kernel
// responds positively).
constexpr std::uint8_t argmaxNoOrientationIndex = 0xFF;

// The pixel written for "no orientation".
constexpr unsigned char argmaxNoneRed = 0, argmaxNoneGreen = 0, argmaxNoneBlue = 255;

// The 3D stage's value for a pixel without orientation.
constexpr float argmaxNoOrientationAngle = -1000.0f;

// True when an Argmax pixel holds an orientation index.
inline bool argmaxHasOrientation(unsigned char red, unsigned char blue) { return red == blue; }

// The direction in degrees of the index held in an Argmax pixel's red value.
inline float argmaxOrientation(int red) { return float(31 - red) * 180.0f * 0.03125f - 90.0f; }

// The index whose direction lies nearest to `degrees` (y up), directions 180 degrees apart
// being the same line; -1 for a value that is no finite angle of a sensible size.
inline int argmaxIndexOf(double degrees) {
    if (!(std::fabs(degrees) < 1e6)) return -1;
    const long steps = std::lround((degrees + 90.0) * argmaxIndexCount / 180.0);
    return int(((31 - steps) % argmaxIndexCount + argmaxIndexCount) % argmaxIndexCount);
}
