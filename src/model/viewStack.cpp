/*
 * Per-pixel look-ups over the flat buffers that convertView fills from each view's Argmax and
 * Confidence images, plus small geometry and sampling helpers. Stored angles become unit
 * directions through storedDirection, which reuses directions made once for the 32 Argmax levels
 * and computes any other angle directly, so both paths give the same bits. orientationAt first
 * asks findConfidentPixel for a fallback direction, then averages the directions of its 7x7 window
 * weighted by confidence squared. Every read goes through angleAt and confidenceAt, so points
 * outside the image read as no orientation and confidence 0.
 */
#include "viewStack.h"

#include <cmath>

#include "argmaxCode.h"

void angleDirection(float degrees, float& c, float& s) {
    // The product is formed in double and rounded to float before cos and sin, so a level's stored
    // direction and a direct call agree exactly.
    const float rad = float(double(degrees) * 0.017453292519943295);
    c = std::cos(rad);
    s = std::sin(rad);
}

namespace {
// The direction of a stored angle, the no-orientation value read as -90 degrees. The stored
// angles are almost always one of the 32 Argmax levels, whose directions are made once.
struct levelDirections {
    float angle[32], c[32], s[32];
    float downC, downS;
    levelDirections() {
        for (int a = 0; a < 32; ++a) {
            angle[a] = argmaxOrientation(a);
            angleDirection(angle[a], c[a], s[a]);
        }
        angleDirection(-90.0f, downC, downS);
    }
};
const levelDirections& levels() {
    // Built on the first call only; C++ guarantees this happens once, even when threads call it
    // together.
    static const levelDirections table;
    return table;
}

inline void storedDirection(float t, float& c, float& s) {
    const levelDirections& L = levels();
    // Pixels with no orientation point at -90 degrees, roughly (0, -1) with y up.
    if (t == viewStack::noOrientation) {
        c = L.downC;
        s = L.downS;
        return;
    }
    // Use a level's made direction when t is exactly its angle.
    const int a = argmaxIndexOf(t);
    // Equality alone would let -0 match +0, whose sines differ in sign; the signbit test keeps
    // them apart.
    if (a >= 0 && L.angle[a] == t && std::signbit(L.angle[a]) == std::signbit(t)) {
        c = L.c[a];
        s = L.s[a];
        return;
    }
    angleDirection(t, c, s);
}
}  // namespace

ofVec2f viewStack::findConfidentPixel(float x, float y, int v) const {
    const int x0 = int(x), y0 = int(y);
    // The fallback when no pixel of the window reaches 200; it may lie outside the image.
    ofVec2f best{float(x0), float(y0)};
    int bestConfidence = 0;
    for (int r = 0; r <= 2; ++r) {
        for (int row = y0 - r; row <= y0 + r; ++row) {
            const bool edgeRow = row == y0 - r || row == y0 + r;
            // Top and bottom rows of a ring visit every column, the rows between only the two end
            // columns. For r = 1 the middle row visits x0 - 1 and x0 + 1.
            for (int col = x0 - r; col <= x0 + r; col += (edgeRow || r == 0) ? 1 : 2 * r) {
                if (!inImage(col, row)) continue;
                const int c = confidenceAt(col, row, v);
                // The strict > means a later pixel of equal confidence never replaces the first.
                if (c >= 200 && c > bestConfidence) {
                    bestConfidence = c;
                    best = ofVec2f(float(col), float(row));
                    if (bestConfidence > 250) return best;
                }
            }
        }
    }
    return best;
}

ofVec2f viewStack::orientationAt(float x, float y, int v, std::ostream* log) const {
    const int xc = int(std::floor(x)), yc = int(std::floor(y));
    const ofVec2f p = findConfidentPixel(x, y, v);
    ofVec2f start;
    // Used only if no pixel of the 7x7 window lies in the image, when weight and count both stay
    // 0.
    storedDirection(angleAt(int(p.x), int(p.y), v), start.x, start.y);

    int weight = 0;
    ofVec2f sum(0.0f, 0.0f);
    for (int row = yc - 3; row <= yc + 3; ++row)
        for (int col = xc - 3; col <= xc + 3; ++col) {
            if (!inImage(col, row)) continue;
            const int c = confidenceAt(col, row, v);
            if (c < 25) continue;
            float cx, sy;
            storedDirection(angleAt(col, row, v), cx, sy);
            weight += c * c;
            sum += ofVec2f(cx, sy) * float(c * c);
        }
    int count = 0;
    // Reached when every in-image pixel has confidence below 25. Dividing by count instead of the
    // weight only scales the sum, and the normalisation below removes the scale.
    if (weight == 0) {
        if (log) *log << "find vec problem at : " << x << ", " << y << " - view :" << v << std::endl;
        for (int row = yc - 3; row <= yc + 3; ++row)
            for (int col = xc - 3; col <= xc + 3; ++col) {
                if (!inImage(col, row)) continue;
                const int c = confidenceAt(col, row, v);
                float cx, sy;
                storedDirection(angleAt(col, row, v), cx, sy);
                count += 1;
                sum += ofVec2f(cx, sy) * float(c * c);
            }
    }
    ofVec2f result = start;
    if (weight > 0)
        result = sum / float(weight);
    else if (count > 0)
        result = sum / float(count);
    const float len = result.length();
    // A zero-length sum stays (0, 0) rather than dividing by zero.
    if (len > 0) result /= len;
    return result;
}

float viewStack::confidenceWeight(float x, float y, int v) const {
    const int x0 = int(x), y0 = int(y);
    int sum = 0, count = 0;
    for (int row = y0 - 2; row <= y0 + 2; ++row)
        for (int col = x0 - 2; col <= x0 + 2; ++col) {
            if (!inImage(col, row)) continue;
            sum += confidenceAt(col, row, v);
            count += 1;
        }
    float m = count > 0 ? float(sum) / float(count) : 0.0f;
    // An all-zero window gives 1 / 1e-20 = 1e20 instead of an infinity. A mean of 100 gives 1e-4.
    if (m == 0.0f) m = 1e-10f;
    const float m2 = m * m;
    return float(1.0 / double(m2));
}

void convertView(const pixelView& argmax, const pixelView& confidenceImage, int v, int width, int height,
                 float* orientation, std::uint8_t* confidence) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t n = (size_t(v) * size_t(height) + size_t(y)) * size_t(width) + size_t(x);
            confidence[n] = confidenceImage.covers(x, y) ? confidenceImage.at(x, y)[0] : 0;
            float angle = viewStack::noOrientation;
            if (argmax.covers(x, y)) {
                const std::uint8_t* px = argmax.at(x, y);
                // A one- or two-channel image reuses its first byte as blue.
                const int red = px[0], blue = argmax.channels >= 3 ? px[2] : px[0];
                if (argmaxHasOrientation(std::uint8_t(red), std::uint8_t(blue))) angle = argmaxOrientation(red);
            }
            orientation[n] = angle;
        }
}

ofVec2f worldToPixel(int width, int height, float x, float y) {
    // The halves use integer division: with W = 101, x = 0 maps to column 50.
    return ofVec2f(float(width / 2) + x, float(height / 2) - y);
}

float sampleGray(const pixelView& image, float x, float y) {
    if (image.data == nullptr || image.width <= 0 || image.height <= 0 || image.channels <= 0) return 0.0f;
    // Moves pixel centres to integers: x = 3.5 gives cx = 3, so floor and ceil coincide and pixel
    // 3 is read exactly.
    const float cx = x - 0.5f, cy = y - 0.5f;
    int x0 = int(std::floor(cx)), x1 = int(std::ceil(cx));
    int y0 = int(std::floor(cy)), y1 = int(std::ceil(cy));
    auto clampTo = [](int value, int size) { return value < 0 ? 0 : (value >= size ? size - 1 : value); };
    x0 = clampTo(x0, image.width);
    x1 = clampTo(x1, image.width);
    y0 = clampTo(y0, image.height);
    y1 = clampTo(y1, image.height);
    const float v00 = image.at(x0, y0)[0] / 255.0f, v01 = image.at(x0, y1)[0] / 255.0f;
    const float v10 = image.at(x1, y0)[0] / 255.0f, v11 = image.at(x1, y1)[0] / 255.0f;
    float top = v00, bottom = v01;
    // After clamping, x0 and x1 are either equal or one apart, so span is 1. For cx = 2.25, w0 =
    // 0.75 and w1 = 0.25.
    if (x0 != x1) {
        const float span = float(x1 - x0);
        const float w0 = (float(x1) - cx) / span, w1 = (cx - float(x0)) / span;
        top = v00 * w0 + v10 * w1;
        bottom = v01 * w0 + v11 * w1;
    }
    if (y0 == y1) return top;
    const float span = float(y1 - y0);
    return top * ((float(y1) - cy) / span) + bottom * ((cy - float(y0)) / span);
}

ofVec3f multiply3x3(const float M[9], const ofVec3f& p) {
    // M[0..2] is the first row.
    return ofVec3f(M[0] * p.x + M[1] * p.y + M[2] * p.z, M[3] * p.x + M[4] * p.y + M[5] * p.z,
                   M[6] * p.x + M[7] * p.y + M[8] * p.z);
}
