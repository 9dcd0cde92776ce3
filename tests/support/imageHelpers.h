#pragma once
// Small synthetic images and pixel comparisons.
#include <algorithm>
#include <random>

#include "ofImage.h"

namespace testsupport {

inline ofImage solidImage(int w, int h, const ofColor& c, ofImageType type = OF_IMAGE_COLOR) {
    ofImage image;
    image.allocate(w, h, type);
    image.setColor(c);
    return image;
}

// Every pixel different: (x * 7 + seed, y * 5 + seed, x + y + seed) modulo 256.
inline ofImage patternImage(int w, int h, int seed = 0) {
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setColor(x, y, ofColor((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x + y + seed) & 255));
    return image;
}

inline bool samePixels(const ofImage& a, const ofImage& b) { return a.getPixels() == b.getPixels(); }

// True when every pixel of `image` reads as colour `c` (grey as (v, v, v, 255), colour
// without alpha with alpha 255).
inline bool allPixels(const ofImage& image, const ofColor& c) {
    const ofPixels& pix = image.getPixels();
    if (!pix.isAllocated()) return false;
    const int ch = pix.getNumChannels();
    if (ch == 1 && (c.r != c.g || c.r != c.b || c.a != 255)) return false;
    if (ch == 3 && c.a != 255) return false;
    const unsigned char want[4] = {c.r, c.g, c.b, c.a};
    const unsigned char* p = pix.getData();
    for (std::size_t i = 0; i < pix.size(); ++i)
        if (p[i] != want[i % ch]) return false;
    return true;
}

// A textured disc on a differently textured background: reddish speckle inside the
// circle of radius r around (cx, cy), blue-green speckle outside. Fixed seed.
inline bool insideDisc(int x, int y, int cx, int cy, int r) {
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

inline ofImage discImage(int w, int h, int cx, int cy, int r, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-25, 25);
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool stripe = ((x + y) / 3) % 2 == 0;
            ofColor c;
            if (insideDisc(x, y, cx, cy, r)) {
                c = stripe ? ofColor(210, 70, 40) : ofColor(170, 40, 60);
            } else {
                c = stripe ? ofColor(40, 150, 200) : ofColor(60, 110, 170);
            }
            c.r = (unsigned char)std::max(0, std::min(255, c.r + noise(rng)));
            c.g = (unsigned char)std::max(0, std::min(255, c.g + noise(rng)));
            c.b = (unsigned char)std::max(0, std::min(255, c.b + noise(rng)));
            image.setColor(x, y, c);
        }
    }
    return image;
}

}  // namespace testsupport
