// The bitmap text: DejaVu Sans Mono baked once into an alpha atlas with stb_truetype,
// sized so that every character advances exactly 8 pixels.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <GL/gl.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "ofGLInternal.h"
#include "ofGraphics.h"
#include "ofLog.h"

#ifndef OF_FONT_FILE
#define OF_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace {

// Every character, printable or not, moves the pen this far, whatever the font's own metrics.
constexpr int kAdvance = 8;
constexpr int kLineHeight = 13;
// Codes 32 to 126; other bytes draw nothing.
constexpr int kFirst = 32, kCount = 95;  // printable ASCII
constexpr int kAtlasW = 256, kAtlasH = 128;

struct Font {
    unsigned generation = 0;
    bool tried = false;
    bool ok = false;
    GLuint texture = 0;
    stbtt_bakedchar chars[kCount];
};

Font& font() {
    static Font f;
    return f;
}

// The atlas texture belongs to one GL context, so a new context generation discards the cached
// state and bakes again; a load that failed is retried only in a new context.
bool ensureFont() {
    Font& f = font();
    if (f.generation != ofGLContextGeneration()) {
        f.generation = ofGLContextGeneration();
        f.tried = false;
        f.ok = false;
        f.texture = 0;
    }
    if (f.tried) return f.ok;
    f.tried = true;
    std::ifstream in(OF_FONT_FILE, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        ofLogError("ofBitmapFont") << "couldn't read the font " << OF_FONT_FILE;
        return false;
    }
    int advance = 0, lsb = 0, ascent = 0, descent = 0, gap = 0;
    stbtt_GetCodepointHMetrics(&info, 'M', &advance, &lsb);
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Scaled so the font's 'M' advance becomes 8 pixels: an advance of 1000 font units gives a
    // scale of 0.008.
    float scale = float(kAdvance) / float(advance);
    // stb_truetype's pixel height spans ascent to descent, so the baked glyphs come out at this
    // scale.
    float pixelHeight = scale * float(ascent - descent);
    std::vector<unsigned char> atlas(std::size_t(kAtlasW) * kAtlasH);
    stbtt_BakeFontBitmap(data.data(), 0, pixelHeight, atlas.data(), kAtlasW, kAtlasH, kFirst, kCount, f.chars);
    glGenTextures(1, &f.texture);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Single-channel coverage; with GL_MODULATE the current colour supplies the RGB and its alpha
    // is multiplied by the coverage.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasW, kAtlasH, 0, GL_ALPHA, GL_UNSIGNED_BYTE, atlas.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    f.ok = true;
    return true;
}

}  // namespace

int ofBitmapCharWidth() { return kAdvance; }
int ofBitmapLineHeight() { return kLineHeight; }

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofGLHasContext() || text.empty() || !ensureFont()) return;
    Font& f = font();
    // Glyph edges on whole pixels keep the text sharp.
    float penX0 = std::round(x), baseline = std::round(y);
    float penX = penX0;
    const float iw = 1.0f / kAtlasW, ih = 1.0f / kAtlasH;
    // The blend enable state is restored afterwards, but the blend function set below is not.
    GLboolean blend = glIsEnabled(GL_BLEND);
    // The glyphs' coverage is their alpha; without blending they would draw as boxes.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glNormal3f(0, 0, 1);
    glBegin(GL_QUADS);
    for (unsigned char c : text) {
        if (c == '\n') {
            penX = penX0;
            baseline += kLineHeight;
            continue;
        }
        // Spaces and bytes outside the atlas draw nothing but still advance the pen, so each byte
        // of a multi-byte UTF-8 character takes 8 pixels.
        if (c >= kFirst && c < kFirst + kCount && c != ' ') {
            const stbtt_bakedchar& b = f.chars[c - kFirst];
            // The offsets are rounded and the atlas sizes are whole pixels, so every corner of the
            // quad falls on a pixel edge.
            float x0 = penX + std::round(b.xoff), y0 = baseline + std::round(b.yoff);
            float x1 = x0 + (b.x1 - b.x0), y1 = y0 + (b.y1 - b.y0);
            // The baked coordinates are atlas pixels, scaled here to the 0..1 texture range.
            glTexCoord2f(b.x0 * iw, b.y0 * ih); glVertex2f(x0, y0);
            glTexCoord2f(b.x1 * iw, b.y0 * ih); glVertex2f(x1, y0);
            glTexCoord2f(b.x1 * iw, b.y1 * ih); glVertex2f(x1, y1);
            glTexCoord2f(b.x0 * iw, b.y1 * ih); glVertex2f(x0, y1);
        }
        penX += kAdvance;
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (!blend) glDisable(GL_BLEND);
}
