#pragma once
#include <cstddef>
#include <vector>

#include "ofColor.h"

enum ofImageType { OF_IMAGE_GRAYSCALE = 0, OF_IMAGE_COLOR = 1, OF_IMAGE_COLOR_ALPHA = 2, OF_IMAGE_UNDEFINED = 3 };
int ofImageTypeChannels(ofImageType type);
ofImageType ofChannelsImageType(int channels);

// 8-bit pixels with 1, 3 or 4 interleaved channels, rows top to bottom.
class ofPixels {
public:
    ofPixels() = default;
    void allocate(int width, int height, int channels);
    void allocate(int width, int height, ofImageType type) { allocate(width, height, ofImageTypeChannels(type)); }
    void setFromPixels(const unsigned char* data, int width, int height, int channels);
    void clear();
    bool isAllocated() const { return w > 0 && h > 0 && !bytes.empty(); }
    int getWidth() const { return w; }
    int getHeight() const { return h; }
    int getNumChannels() const { return ch; }
    int getBytesPerPixel() const { return ch; }
    ofImageType getImageType() const { return ofChannelsImageType(ch); }
    std::size_t size() const { return bytes.size(); }
    std::size_t getTotalBytes() const { return bytes.size(); }
    unsigned char* getData() { return bytes.data(); }
    const unsigned char* getData() const { return bytes.data(); }
    unsigned char& operator[](std::size_t i) { return bytes[i]; }
    unsigned char operator[](std::size_t i) const { return bytes[i]; }
    std::size_t getPixelIndex(int x, int y) const { return (std::size_t(y) * w + x) * ch; }
    // Grey images read as (v, v, v, 255); colours without alpha read with alpha 255.
    ofColor getColor(int x, int y) const;
    // Writes the channels the layout has; grey takes the red channel.
    void setColor(int x, int y, const ofColor& c);
    void setColor(const ofColor& c);  // every pixel
    // Converts to another channel count (grey from the red channel, alpha 255 added).
    ofPixels withChannels(int channels) const;
    void swap(ofPixels& other);
    bool operator==(const ofPixels& o) const { return w == o.w && h == o.h && ch == o.ch && bytes == o.bytes; }

private:
    int w = 0, h = 0, ch = 0;
    std::vector<unsigned char> bytes;
};
