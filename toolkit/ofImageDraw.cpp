// The GL side of ofImage: a texture made from the CPU pixels when the image is drawn,
// and reading window pixels back into an image.
#include <GL/gl.h>

#include <vector>

#include "ofAppRunner.h"
#include "ofGLInternal.h"
#include "ofImage.h"

struct ofImageTexture {
    GLuint id = 0;
    int width = 0, height = 0, channels = 0;
    std::uint64_t version = 0;
    unsigned generation = 0;
    ofImageTexture() = default;
    ofImageTexture(const ofImageTexture&) = delete;
    ofImageTexture& operator=(const ofImageTexture&) = delete;
    // Images die on worker threads too; the GL thread deletes the texture later.
    ~ofImageTexture() {
        if (id) ofGLQueueTextureDelete(id, generation);
    }
};

namespace {

GLenum formatOf(int channels) {
    switch (channels) {
        case 1: return GL_LUMINANCE;
        case 4: return GL_RGBA;
        default: return GL_RGB;
    }
}

// Makes or refreshes the texture of `img`; null when the image has no pixels or no GL.
ofImageTexture* textureOf(const ofImage& img) {
    if (!ofGLHasContext() || !img.isAllocated()) return nullptr;
    auto& cache = img.textureCache();
    const ofPixels& pix = img.getPixels();
    if (!cache) cache = std::make_shared<ofImageTexture>();
    ofImageTexture& t = *cache;
    if (t.generation != ofGLContextGeneration()) {
        // Made in a window that has been closed since: the name is void here.
        t.id = 0;
        t.width = t.height = t.channels = 0;
        t.generation = ofGLContextGeneration();
    }
    if (t.id && t.version == img.getVersion()) return &t;
    if (!t.id) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum fmt = formatOf(pix.getNumChannels());
    if (t.width == pix.getWidth() && t.height == pix.getHeight() && t.channels == pix.getNumChannels()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pix.getWidth(), pix.getHeight(), fmt, GL_UNSIGNED_BYTE, pix.getData());
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(fmt), pix.getWidth(), pix.getHeight(), 0, fmt, GL_UNSIGNED_BYTE, pix.getData());
    }
    t.width = pix.getWidth();
    t.height = pix.getHeight();
    t.channels = pix.getNumChannels();
    t.version = img.getVersion();
    glBindTexture(GL_TEXTURE_2D, 0);
    return &t;
}

}  // namespace

void ofImage_<unsigned char>::draw(float x, float y) const { draw(x, y, getWidth(), getHeight()); }

void ofImage_<unsigned char>::draw(float x, float y, float w, float h) const {
    ofImageTexture* t = textureOf(*this);
    if (!t) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glNormal3f(0, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(x, y);
    glTexCoord2f(1, 0); glVertex2f(x + w, y);
    glTexCoord2f(1, 1); glVertex2f(x + w, y + h);
    glTexCoord2f(0, 1); glVertex2f(x, y + h);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void ofImage_<unsigned char>::bind() const {
    ofImageTexture* t = textureOf(*this);
    if (!t) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void ofImage_<unsigned char>::unbind() const {
    if (!ofGLHasContext()) return;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void ofImage_<unsigned char>::grabScreen(int x, int y, int w, int h) {
    if (!ofGLHasContext() || w <= 0 || h <= 0) return;
    int winH = ofGetHeight();
    // The back buffer: the frame being drawn, or between frames the one just shown (the
    // front buffer of a composited window cannot be read back reliably).
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> rows(std::size_t(w) * h * 3);
    glReadPixels(x, winH - y - h, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    ofPixels pix;
    pix.allocate(w, h, 3);
    for (int r = 0; r < h; ++r) {
        const unsigned char* src = rows.data() + std::size_t(h - 1 - r) * w * 3;
        std::copy(src, src + std::size_t(w) * 3, pix.getData() + std::size_t(r) * w * 3);
    }
    setFromPixels(pix);
}
