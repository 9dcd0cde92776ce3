/*
 * Renders one view in software. A float frame starts as background with depth -1e30. The head, and
 * then the scalp lifted 0.4 along its normals, are rasterized as z-buffered, shaded triangles.
 * Hair segments are turned into the view, sorted from far to near, and blended as anti-aliased
 * lines, hidden where the head lies in front. The blending tracks how much of each pixel stays
 * uncovered, which gives the hair mask, and records a strand direction per pixel. Colours are
 * finally rounded and clamped to bytes.
 */
#include "subjectRender.h"

#include <algorithm>
#include <cmath>

namespace {

const v3 kLight = normalized(v3{-0.35f, 0.55f, 0.75f});  // upper left, in front of the viewer
const v3 kEye{0, 0, 1};

struct frame {
    int w, h;
    std::vector<float> depth;  // view z' of the nearest head surface, larger is nearer
    std::vector<float> colour;
};

// Fills one triangle given in pixel positions with view depth; shade(b0, b1, b2) gives the
// colour from the barycentric weights.
template <class Shade>
void fillTriangle(frame& f, const v3 a, const v3 b, const v3 c, const Shade& shade) {
    // This is twice the signed area. Dividing the edge functions by it gives barycentric weights
    // that sum to 1 for either winding. A zero area (a triangle seen edge-on) draws nothing.
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0) return;
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}) - 0.5f)));
    const int x1 = std::min(f.w - 1, int(std::ceil(std::max({a.x, b.x, c.x}) - 0.5f)));
    const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}) - 0.5f)));
    const int y1 = std::min(f.h - 1, int(std::ceil(std::max({a.y, b.y, c.y}) - 0.5f)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            const float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            const float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const float z = w0 * a.z + w1 * b.z + w2 * c.z;
            const std::size_t i = std::size_t(y) * f.w + x;
            // Larger depth is nearer; at an equal depth the colour drawn first stays, and a centre
            // on an edge shared by two triangles is kept once this way.
            if (z <= f.depth[i]) continue;
            f.depth[i] = z;
            const v3 col = shade(w0, w1, w2);
            f.colour[3 * i] = col.x, f.colour[3 * i + 1] = col.y, f.colour[3 * i + 2] = col.z;
        }
}

// A mesh turned into the view, in pixel positions with view depth, and its turned normals.
void drawMesh(frame& f, const std::vector<v3>& points, const std::vector<v3>& normals,
              const std::vector<std::array<int, 3>>& triangles, int view, float lift, const float base[3],
              float shine) {
    const viewTurn turn(view);
    std::vector<v3> screen(points.size()), n(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        n[i] = turn(normals[i]);
        // Points move outward along their normals before turning, so the scalp sits 0.4 above the
        // skin and wins the depth test where both cover a pixel.
        const v3 p = turn(points[i] + normals[i] * lift);
        // The half sizes use integer division, so width 540 puts x' = 0 at 270; image y grows
        // downward while y' grows upward.
        screen[i] = {float(f.w / 2) + p.x, float(f.h / 2) - p.y, p.z};
    }
    const v3 halfway = normalized(kLight + kEye);
    for (const auto& t : triangles) {
        fillTriangle(f, screen[t[0]], screen[t[1]], screen[t[2]], [&](float w0, float w1, float w2) {
            const v3 nn = normalized(n[t[0]] * w0 + n[t[1]] * w1 + n[t[2]] * w2, kEye);
            const float diffuse = std::max(0.0f, dot(nn, kLight));
            const float spec = shine * std::pow(std::max(0.0f, dot(nn, halfway)), 24.0f);
            // Ambient 0.32 plus 0.68 diffuse, with a white highlight of exponent 24 scaled by
            // shine. Values may exceed 255 here and are clamped only in the byte conversion.
            const float k = 0.32f + 0.68f * diffuse;
            return v3{base[0] * k + 255 * spec, base[1] * k + 255 * spec, base[2] * k + 255 * spec};
        });
    }
}

}  // namespace

void projectToView(v3 world, int view, int width, int height, float& x, float& y) {
    const v3 p = viewTurn(view)(world);
    x = float(width / 2) + p.x;
    y = float(height / 2) - p.y;
}

renderedView renderSubjectView(const placedHead& head, const grownHair& hair, int view, const renderStyle& style) {
    frame f{style.width, style.height, {}, {}};
    const std::size_t pixels = std::size_t(f.w) * f.h;
    f.depth.assign(pixels, -1e30f);
    f.colour.resize(3 * pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) f.colour[3 * i + c] = style.background[c];

    drawMesh(f, head.headPoints, head.headNormals, head.headTriangles, view, 0.0f, style.skin, 0.06f);
    // The scalp under the hair is drawn a little darker than the hair, just above the skin.
    const float scalp[3] = {style.hair[0] * 0.55f, style.hair[1] * 0.55f, style.hair[2] * 0.55f};
    drawMesh(f, head.scalpPoints, head.scalpNormals, head.scalpTriangles, view, 0.4f, scalp, 0.0f);

    // Hair segments in view space, drawn from the back to the front.
    const viewTurn turn(view);
    std::vector<std::vector<v3>> turned(hair.strands.size());
    struct segmentKey {
        float depth;
        std::uint32_t strand, index;
    };
    std::vector<segmentKey> order;
    for (std::size_t s = 0; s < hair.strands.size(); ++s) {
        const std::vector<v3>& strand = hair.strands[s];
        turned[s].resize(strand.size());
        for (std::size_t k = 0; k < strand.size(); ++k) {
            const v3 p = turn(strand[k]);
            turned[s][k] = {float(f.w / 2) + p.x, float(f.h / 2) - p.y, p.z};
        }
        for (std::size_t k = 0; k + 1 < strand.size(); ++k)
            order.push_back({0.5f * (turned[s][k].z + turned[s][k + 1].z), std::uint32_t(s), std::uint32_t(k)});
    }
    // Ascending depth draws the farthest segments first. Strand and index break ties, so the
    // order, and with it the image, does not depend on the sort algorithm.
    std::sort(order.begin(), order.end(), [](const segmentKey& a, const segmentKey& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.strand != b.strand) return a.strand < b.strand;
        return a.index < b.index;
    });

    renderedView out;
    out.width = f.w;
    out.height = f.h;
    std::vector<float> clear(pixels, 1.0f);  // how much of the pixel no strand covers
    out.hairDirection.assign(pixels, -1.0f);
    const float halfWidth = 0.5f * style.lineWidth;
    const v3 halfway = normalized(kLight + kEye);
    for (const segmentKey& key : order) {
        const std::vector<v3>& strand = turned[key.strand];
        const v3 a = strand[key.index], b = strand[key.index + 1];
        const bool first = key.index == 0, last = key.index + 2 == strand.size();
        const v3 ab = b - a;
        const float len2 = ab.x * ab.x + ab.y * ab.y;
        // Lit hair: diffuse and highlight from the tangent, darker near the scalp and in the
        // inner layers, a brightness of its own per strand.
        const v3 tangent = normalized(v3{ab.x, -ab.y, ab.z}, {1, 0, 0});
        const float tl = dot(tangent, kLight), th = dot(tangent, halfway);
        // Diffuse is the sine of the angle between tangent and light. The highlight is the sine of
        // the angle between tangent and halfway vector, raised to 70.
        const float diffuse = std::sqrt(std::max(0.0f, 1 - tl * tl));
        const float spec = std::pow(std::sqrt(std::max(0.0f, 1 - th * th)), 70.0f);
        // Brighter toward the tip: on a 10-point strand, segment 0 gives 0.78 and segment 8 gives
        // 0.78 + 0.4 x 8 / 10 = 1.1.
        const float along = 0.78f + 0.4f * float(key.index) / float(strand.size());
        // A layer value of 0 halves both brightness and highlight; 1 leaves them whole.
        const float occlusion = 0.5f + 0.5f * hair.layer[key.strand];
        const float k = hair.tint[key.strand] * along * occlusion * (0.3f + 0.85f * diffuse);
        const v3 colour{std::min(255.0f, style.hair[0] * k + 250 * 0.32f * spec * occlusion),
                        std::min(255.0f, style.hair[1] * k + 232 * 0.32f * spec * occlusion),
                        std::min(255.0f, style.hair[2] * k + 205 * 0.32f * spec * occlusion)};
        // Gives degrees with y up, folded into [0, 180) because a line has no sign. A screen step
        // (-1, 1), down and to the left, gives atan2(-1, -1) = -135, then 45. The second test
        // catches atan2 returning exactly 180.
        float angle = float(std::atan2(-ab.y, ab.x) * 57.29577951308232);
        if (angle < 0) angle += 180;
        if (angle >= 180) angle -= 180;

        const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - halfWidth - 1)));
        const int x1 = std::min(f.w - 1, int(std::ceil(std::max(a.x, b.x) + halfWidth + 1)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - halfWidth - 1)));
        const int y1 = std::min(f.h - 1, int(std::ceil(std::max(a.y, b.y) + halfWidth + 1)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f - a.x, py = y + 0.5f - a.y;
                // t places the pixel centre's projection on the segment, 0 at a and 1 at b; a
                // zero-length segment is treated as its point a.
                float t = len2 > 0 ? (px * ab.x + py * ab.y) / len2 : 0.0f;
                // Joints belong to one of their two segments; only strand ends get caps.
                if ((t < 0 && !first) || (t >= 1 && !last)) continue;
                t = std::clamp(t, 0.0f, 1.0f);
                const float dx = px - t * ab.x, dy = py - t * ab.y;
                // Coverage falls linearly over one pixel around the line's edge. With lineWidth 1,
                // distance 0 gives 1, 0.5 gives 0.5 and 1 gives 0.
                const float coverage = std::clamp(halfWidth + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                if (coverage <= 0) continue;
                const std::size_t i = std::size_t(y) * f.w + x;
                // The 0.5 margin lets strands lying on the scalp show rather than tie with its
                // depth.
                if (f.depth[i] > a.z + t * ab.z + 0.5f) continue;  // the head is in front
                const float alpha = 0.95f * coverage;
                float* c = &f.colour[3 * i];
                c[0] += (colour.x - c[0]) * alpha;
                c[1] += (colour.y - c[1]) * alpha;
                c[2] += (colour.z - c[2]) * alpha;
                // clear is the product of (1 - alpha) over all passes. One full-coverage pass
                // leaves 0.05; two half-coverage passes (alpha 0.475 each) leave about 0.276.
                clear[i] *= 1 - alpha;
                // Nearer segments come later and overwrite the direction, so the frontmost strand
                // with coverage of at least about 0.37 wins.
                if (alpha >= 0.35f) out.hairDirection[i] = angle;
            }
    }
    out.rgb.resize(3 * pixels);
    out.hairMask.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c)
            out.rgb[3 * i + c] = std::uint8_t(std::clamp(std::lround(f.colour[3 * i + c]), 0L, 255L));
        // A pixel is hair when at most half of it stays uncovered. The two half-coverage passes
        // above count; a single one (clear 0.525) does not.
        out.hairMask[i] = clear[i] <= 0.5f ? 1 : 0;
    }
    return out;
}
