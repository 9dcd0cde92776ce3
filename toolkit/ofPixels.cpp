/*
 * Implements the 8-bit pixel buffer: allocation sizes one byte vector to width × height ×
 * channels, and each colour accessor checks the coordinates before going through getPixelIndex. A
 * request with a bad size or channel count leaves an empty, unallocated buffer. Colour reads on
 * such a buffer or outside it give transparent black, and writes there do nothing.
 */
#include "ofPixels.h"

#include <algorithm>
#include <utility>

// Unsupported types map to 0 channels, which allocate rejects, so allocating as OF_IMAGE_UNDEFINED
// clears the buffer.
int ofImageTypeChannels(ofImageType type) {
    switch (type) {
        case OF_IMAGE_GRAYSCALE: return 1;
        case OF_IMAGE_COLOR: return 3;
        case OF_IMAGE_COLOR_ALPHA: return 4;
        default: return 0;
    }
}

ofImageType ofChannelsImageType(int channels) {
    switch (channels) {
        case 1: return OF_IMAGE_GRAYSCALE;
        case 3: return OF_IMAGE_COLOR;
        case 4: return OF_IMAGE_COLOR_ALPHA;
        default: return OF_IMAGE_UNDEFINED;
    }
}

void ofPixels::allocate(int width, int height, int channels) {
    // For example, allocate(640, 480, 2) clears the buffer instead of allocating it.
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4)) {
        clear();
        return;
    }
    w = width;
    h = height;
    ch = channels;
    // The product is taken in size_t, so 640 × 480 × 4 gives 1,228,800 zeroed bytes.
    bytes.assign(std::size_t(w) * h * ch, 0);
}

void ofPixels::setFromPixels(const unsigned char* data, int width, int height, int channels) {
    allocate(width, height, channels);
    // Copies exactly width × height × channels bytes, so data must hold that many; with null data
    // the buffer stays zeroed.
    if (isAllocated() && data) std::copy(data, data + bytes.size(), bytes.begin());
}

void ofPixels::clear() {
    w = h = ch = 0;
    bytes.clear();
    // Releases the capacity as well as the contents.
    bytes.shrink_to_fit();
}

ofColor ofPixels::getColor(int x, int y) const {
    if (!isAllocated() || x < 0 || y < 0 || x >= w || y >= h) return ofColor(0, 0, 0, 0);
    const unsigned char* p = bytes.data() + getPixelIndex(x, y);
    switch (ch) {
        case 1: return ofColor(p[0], p[0], p[0], 255);
        case 3: return ofColor(p[0], p[1], p[2], 255);
        default: return ofColor(p[0], p[1], p[2], p[3]);
    }
}

void ofPixels::setColor(int x, int y, const ofColor& c) {
    if (!isAllocated() || x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = bytes.data() + getPixelIndex(x, y);
    p[0] = c.r;
    // A grey image keeps only the red channel.
    if (ch >= 3) {
        p[1] = c.g;
        p[2] = c.b;
    }
    if (ch == 4) p[3] = c.a;
}

void ofPixels::setColor(const ofColor& c) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setColor(x, y, c);
}

ofPixels ofPixels::withChannels(int channels) const {
    ofPixels out;
    if (!isAllocated()) return out;
    if (channels == ch) return *this;
    // Converts through getColor and setColor: 4 to 1 keeps red, 1 to 3 repeats the grey value, and
    // 3 to 4 adds alpha 255.
    out.allocate(w, h, channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.setColor(x, y, getColor(x, y));
    return out;
}

void ofPixels::swap(ofPixels& other) {
    std::swap(w, other.w);
    std::swap(h, other.h);
    std::swap(ch, other.ch);
    bytes.swap(other.bytes);
}
