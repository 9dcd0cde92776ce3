#pragma once
// The eight views as the 3D stage sees them: per pixel a hair angle (or none) and a
// confidence, in two flat 8 x H x W buffers, and the small look-ups that the hull, the field
// build and the strand growth make on them. Plain data in, plain values out; every look-up
// skips (or reads as nothing) the pixels outside the image, so no caller can index outside the
// buffers whatever point it passes.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "argmaxCode.h"
#include "ofVec2f.h"
#include "ofVec3f.h"

// An 8-bit image borrowed from its owner: rows top to bottom, `channels` bytes per pixel.
struct pixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;

    bool covers(int x, int y) const {
        return data != nullptr && channels > 0 && x >= 0 && y >= 0 && x < width && y < height;
    }
    const std::uint8_t* at(int x, int y) const {
        return data + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    }
};

struct viewStack {
    static constexpr int viewCount = 8;
    static constexpr float noOrientation = argmaxNoOrientationAngle;

    int width = 0;   // W
    int height = 0;  // H
    // Element (v, y, x) at (v H + y) W + x. Borrowed: the owner keeps both alive.
    const float* orientation = nullptr;
    const std::uint8_t* confidence = nullptr;

    bool hasBuffers() const { return orientation != nullptr && confidence != nullptr && width > 0 && height > 0; }
    bool inImage(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    size_t index(int x, int y, int v) const { return (size_t(v) * size_t(height) + size_t(y)) * size_t(width) + size_t(x); }
    // Outside the image or the eight views: no orientation, confidence 0.
    float angleAt(int x, int y, int v) const {
        return hasBuffers() && v >= 0 && v < viewCount && inImage(x, y) ? orientation[index(x, y, v)] : noOrientation;
    }
    int confidenceAt(int x, int y, int v) const {
        return hasBuffers() && v >= 0 && v < viewCount && inImage(x, y) ? confidence[index(x, y, v)] : 0;
    }

    // True when the pixel holds an orientation.
    bool isMaskPixel(int x, int y, int v) const { return angleAt(x, y, v) != noOrientation; }

    // The most confident pixel of confidence >= 200 within Chebyshev radius 2 of (x, y)
    // truncated, searched ring by ring, rows top to bottom, columns left to right; ties keep the
    // earlier pixel and a confidence above 250 ends the search. Otherwise (x, y) truncated.
    ofVec2f findConfidentPixel(float x, float y, int v) const;

    // The unit 2D hair direction about (x, y), y up: the confidence²-weighted mean of the 7x7
    // window's directions of confidence >= 25, or, when none reaches 25, of all of them, after
    // the line "find vec problem at : ..." on `log` (when given). (0, 0) when the sum vanishes.
    ofVec2f orientationAt(float x, float y, int v, std::ostream* log) const;

    // 1 / m², m the mean confidence of the in-image part of the 5x5 window (1e-10 for 0).
    float confidenceWeight(float x, float y, int v) const;
};

// (cos t, sin t) of an angle in degrees, the radians rounded to single precision first.
void angleDirection(float degrees, float& c, float& s);

// Fills view v of both buffers (each 8 x H x W) from its Argmax and Confidence images. A pixel
// that an image does not cover (a missing image, or one of another size) reads as no
// orientation and confidence 0.
void convertView(const pixelView& argmax, const pixelView& confidenceImage, int v, int width, int height,
                 float* orientation, std::uint8_t* confidence);

// (W div 2 + x, H div 2 - y) as floats, not rounded.
ofVec2f worldToPixel(int width, int height, float x, float y);

// Bilinear sample of the first channel / 255 with pixel centres at integer + 0.5, the corner
// indices clamped to the image. An empty image samples 0.
float sampleGray(const pixelView& image, float x, float y);

// M p for M held as nine floats row by row.
ofVec3f multiply3x3(const float M[9], const ofVec3f& p);
