#pragma once
#include "ofImage.h"

// The orientation colour wheel read by the Gabor analysis ("orientcolor.jpg").
//
// The analysis reads the wheel on the circle of radius 40 around its centre, on the
// half of it from the bottom over the left side to the top, one point per orientation
// index. An orientation repeats every 180 degrees, so the hue goes round once per 180
// degrees of direction around the centre: opposite points share a colour and the colours
// of the last and the first index meet without a jump.

// Side length of the generated wheel image, in pixels.
constexpr int kOrientWheelSize = 101;

// The wheel as generated (before any JPEG compression): a size x size RGB image whose pixel
// (x, y) has full saturation and value and the hue 2 atan2(dy, dx), (dx, dy) the offset of
// the pixel centre from the image centre. The colours fill the whole square, so that no edge
// lies near the circle the analysis reads and the JPEG file keeps them. data/orientcolor.jpg is this image saved by tools/datagen/makeOrientColor.
ofImage makeOrientationWheel(int size = kOrientWheelSize);

// True when the analysis may read the wheel: it extends 40 pixels from its centre in every
// direction (81 x 81 pixels or more).
bool orientationWheelUsable(const ofImage& wheel);
