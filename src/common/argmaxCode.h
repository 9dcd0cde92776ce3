#pragma once
// The code of the Argmax image, read by the orientation analysis, the views, the pixel
// inspector and the 3D stage.
//
// A pixel that has an orientation holds its index (0..31) in red, green and blue alike; a
// pixel without one is pure blue (0, 0, 255). An index stands for the direction
// (32 - index + 1) * 180 / 32 - 90 degrees.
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
inline float argmaxOrientation(int red) { return float((32 - red) + 1) * 180.0f * 0.03125f - 90.0f; }
