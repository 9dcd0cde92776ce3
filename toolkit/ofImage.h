#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ofColor.h"
#include "ofPixels.h"

// GL texture cache of an image; defined by the drawing code, made lazily on first draw.
struct ofImageTexture;

template <typename PixelType> class ofImage_;
class ofFileWriteSet;

// An image is CPU pixels first, passed and stored by value. Copies never share a texture.
template <> class ofImage_<unsigned char> {
public:
    ofImage_() = default;
    ofImage_(const ofImage_& other) : pixels(other.pixels) {}
    ofImage_(ofImage_&& other) noexcept : pixels(std::move(other.pixels)) { other.pixels.clear(); }
    ofImage_& operator=(const ofImage_& other) {
        if (this != &other) { pixels = other.pixels; touch(); }
        return *this;
    }
    ofImage_& operator=(ofImage_&& other) noexcept {
        if (this != &other) { pixels = std::move(other.pixels); other.pixels.clear(); touch(); }
        return *this;
    }
    explicit ofImage_(const ofPixels& pix) : pixels(pix) {}

    // Loads with the channels the file holds (grey, RGB or RGBA). A file that cannot be
    // decoded leaves an empty 0 x 0 image and logs an error; never throws.
    bool load(const std::string& path);
    // Saves as PNG (or by the name's extension), creating missing folders. The file holds
    // either its earlier content or the whole new image. An empty image or a failed write
    // logs an error and changes nothing on disk.
    bool save(const std::string& path) const;
    // The same into a set of files written all or nothing: the image reaches `path` only
    // when the set is committed.
    bool save(const std::string& path, ofFileWriteSet& files) const;
    // Reads only the size from a file's header, without decoding its pixels; false when the
    // file cannot be read as an image.
    static bool readSize(const std::string& path, int& width, int& height);

    void allocate(int width, int height, ofImageType type) { pixels.allocate(width, height, type); touch(); }
    void clear() { pixels.clear(); touch(); }
    bool isAllocated() const { return pixels.isAllocated(); }
    float getWidth() const { return float(pixels.getWidth()); }
    float getHeight() const { return float(pixels.getHeight()); }
    ofImageType getImageType() const { return pixels.getImageType(); }
    void setImageType(ofImageType type);

    ofPixels& getPixels() { touch(); return pixels; }
    const ofPixels& getPixels() const { return pixels; }
    void setFromPixels(const ofPixels& pix) { pixels = pix; touch(); }
    void setFromPixels(const unsigned char* data, int width, int height, ofImageType type) {
        pixels.setFromPixels(data, width, height, ofImageTypeChannels(type));
        touch();
    }
    ofColor getColor(int x, int y) const { return pixels.getColor(x, y); }
    void setColor(int x, int y, const ofColor& c) { pixels.setColor(x, y, c); touch(); }
    void setColor(const ofColor& c) { pixels.setColor(c); touch(); }
    // Bicubic resize (FreeImage's bicubic filter); an empty image stays empty.
    void resize(int width, int height);
    // Marks the pixels changed so the next draw uploads them again.
    void update() { touch(); }

    // Drawing (needs a GL context; the texture is made on demand).
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;
    // Binds the image's texture (made on demand) for textured drawing; unbind ends it.
    void bind() const;
    void unbind() const;
    // Reads a window region (top-left origin, window pixels) into this image as RGB.
    void grabScreen(int x, int y, int w, int h);

    std::uint64_t getVersion() const { return version; }
    std::shared_ptr<ofImageTexture>& textureCache() const { return texture; }

private:
    void touch() { ++version; }
    ofPixels pixels;
    std::uint64_t version = 1;
    mutable std::shared_ptr<ofImageTexture> texture;
};

using ofImage = ofImage_<unsigned char>;
