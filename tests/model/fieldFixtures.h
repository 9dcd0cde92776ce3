#pragma once
// Hand-made view buffers and a small synthetic head for the field engines' tests.

#include <cmath>
#include <cstdint>
#include <vector>

#include "orientationField.h"
#include "viewMapping.h"
#include "viewStack.h"

// Eight views of W x H pixels, all without orientation and of confidence 0 until set.
struct viewBuffers {
    int W = 0, H = 0;
    std::vector<float> orientation;
    std::vector<std::uint8_t> confidence;

    viewBuffers(int W, int H) : W(W), H(H), orientation(size_t(8) * W * H, -1000.0f), confidence(size_t(8) * W * H, 0) {}
    size_t at(int x, int y, int v) const { return (size_t(v) * H + y) * W + x; }
    void set(int x, int y, int v, float angle, int conf) {
        orientation[at(x, y, v)] = angle;
        confidence[at(x, y, v)] = std::uint8_t(conf);
    }
    void fillView(int v, float angle, int conf) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) set(x, y, v, angle, conf);
    }
    viewStack stack() const {
        viewStack s;
        s.width = W;
        s.height = H;
        s.orientation = orientation.data();
        s.confidence = confidence.data();
        return s;
    }
};

// A UV sphere as a triangle soup with outward corner normals.
inline void sphereMesh(const ofVec3f& centre, float radius, int rings, int segments, triangleSoup& soup,
                       headSurface* surface = nullptr) {
    auto point = [&](int r, int s) {
        const double th = M_PI * r / rings, ph = 2 * M_PI * s / segments;
        return ofVec3f(float(std::sin(th) * std::cos(ph)), float(std::cos(th)), float(std::sin(th) * std::sin(ph)));
    };
    auto add = [&](const ofVec3f& a, const ofVec3f& b, const ofVec3f& c) {
        for (const ofVec3f& n : {a, b, c}) {
            const ofVec3f p = centre + n * radius;
            soup.corners.insert(soup.corners.end(), {p.x, p.y, p.z});
            if (surface) {
                surface->corners.push_back(p);
                surface->cornerNormals.push_back(n);
            }
        }
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const ofVec3f a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            if (r > 0) add(a, b, d);
            if (r + 1 < rings) add(b, c, d);
        }
}

// A head of radius `headRadius` under a cap of hair of radius `hairRadius`, both centred on
// `centre`, seen by all eight views: each view's silhouette is the hair sphere's disc (the
// upper part of it, so the grid also holds cells the hair does not reach), its angles a swirl
// quantised to the Argmax levels, its confidence falling off toward the rim, with a patch of
// low confidence and a few holes.
struct syntheticSubject {
    int W, H;
    ofVec3f centre;
    float hairRadius, headRadius;
    viewBuffers views;
    triangleSoup insideMesh;
    headSurface head;

    // sparse: every other pixel without orientation (a pattern the silhouette search closes, so
    // the hull keeps its cells while the fusion sees fewer views per cell).
    syntheticSubject(int W, int H, float hairRadius, float headRadius, bool sparse = false)
        : W(W), H(H), centre(3.0f, 10.0f, -2.0f), hairRadius(hairRadius), headRadius(headRadius), views(W, H) {
        for (int v = 0; v < 8; ++v) {
            const viewTurn R = viewTurn::forView(v);
            float cx, cz;
            R.apply(centre.x, centre.z, cx, cz);
            const float px = pixelColumn(W, cx), py = pixelRow(H, centre.y);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const float dx = x + 0.5f - px, dy = y + 0.5f - py;
                    const float r = std::sqrt(dx * dx + dy * dy);
                    if (r > hairRadius || dy > 0.6f * hairRadius) continue;
                    if ((x * 7 + y * 13 + v) % 97 == 0) continue;  // a few holes
                    if (sparse && (x / 3 + y / 3 + v) % 2 == 0) continue;
                    const double swirl = std::atan2(dy, dx) * 180 / M_PI + 90 + 20 * v;
                    int level = int(std::fmod(swirl + 3600, 180.0) / 5.625) % 32;
                    int conf = int(255 * (1.0 - 0.8 * r / hairRadius));
                    if (dx > 0.3f * hairRadius && dx < 0.45f * hairRadius && dy < 0 && dy > -0.2f * hairRadius)
                        conf = 10 + (x + y) % 10;  // below the threshold of the direction window
                    views.set(x, y, v, argmaxOrientation(level), conf);
                }
        }
        sphereMesh(centre, headRadius * 0.97f, 12, 16, insideMesh);
        triangleSoup growth;
        head.modelLoaded = true;
        head.modelOrigin = centre;
        sphereMesh(centre, headRadius, 10, 14, growth, &head);
    }
};
