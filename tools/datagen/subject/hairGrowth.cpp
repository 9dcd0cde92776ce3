/*
 * Grows hair strands from a placed head's scalp as polylines of roughly unit steps. hairRoots
 * takes the scalp's own root vertices first, then fills up to the requested count with random
 * points on scalp triangles, chosen by area. growHair traces each strand from its root, steering
 * by the root normal, the style's flow, gravity and a sideways wave, and pushes each step out to a
 * per-strand lift above the head using headDistance. Strands run in parallel, each writing only
 * its own preallocated slot and drawing from a subjectRandom keyed by the seed and its index.
 */
#include "hairGrowth.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "parallelFor.h"

namespace {

// A root position with its unit surface normal.
struct rootSample {
    v3 point, normal;
};

// Every "v" line of the scalp first, then points spread over the scalp's triangles by area.
std::vector<rootSample> hairRoots(const placedHead& head, int count, std::uint64_t seed) {
    // When the scalp has at least count root vertices, only the first count are used and no random
    // points are drawn.
    std::vector<rootSample> roots;
    for (std::size_t i = 0; i < head.rootPoints.size() && int(roots.size()) < count; ++i)
        roots.push_back({head.rootPoints[i], head.rootNormals[i]});
    // cumulative[k] is the area of triangles 0..k, so upper_bound maps a uniform pick to a
    // triangle with probability proportional to area, e.g. areas 1 and 3 give 1, 4, and a pick of
    // 2.5 selects triangle 1.
    std::vector<double> cumulative;
    double total = 0;
    for (const auto& t : head.scalpTriangles) {
        total += 0.5 * length(cross(head.scalpPoints[t[1]] - head.scalpPoints[t[0]],
                                    head.scalpPoints[t[2]] - head.scalpPoints[t[0]]));
        cumulative.push_back(total);
    }
    subjectRandom random(seed, 0xA11);
    // The total > 0 test stops the loop from running forever on a scalp with no area.
    while (int(roots.size()) < count && total > 0) {
        const double pick = random.uniform() * total;
        const std::size_t k =
            std::min(cumulative.size() - 1,
                     std::size_t(std::upper_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin()));
        float u = random.uniform(), v = random.uniform();
        // Reflecting pairs with u + v > 1 keeps the barycentric point uniform inside the triangle,
        // e.g. (0.7, 0.6) becomes (0.3, 0.4).
        if (u + v > 1) u = 1 - u, v = 1 - v;
        const auto& t = head.scalpTriangles[k];
        const float w = 1 - u - v;
        const v3 p = head.scalpPoints[t[0]] * w + head.scalpPoints[t[1]] * u + head.scalpPoints[t[2]] * v;
        const v3 n = head.scalpNormals[t[0]] * w + head.scalpNormals[t[1]] * u + head.scalpNormals[t[2]] * v;
        roots.push_back({p, normalized(n)});
    }
    return roots;
}

float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct styleRule {
    float lengthLow, lengthHigh;  // strand length range, pixels
    float thickness;              // spread of the layers above the scalp
    float gravity, gravityRamp;   // pull down and the length over which it grows
    float waveAmplitude, waveLength;
    float stopBelowY;  // strands end below this height
};

}  // namespace

bool hairStyleFromName(const std::string& name, hairStyle& style) {
    if (name == "short")
        style = hairStyle::shortCombedBack;
    else if (name == "long")
        style = hairStyle::shoulderLengthParted;
    else
        return false;
    return true;
}

// Any style other than shortCombedBack is named "long".
const char* hairStyleName(hairStyle style) { return style == hairStyle::shortCombedBack ? "short" : "long"; }

grownHair growHair(const placedHead& head, const headDistance& distance, const hairOptions& options) {
    const std::vector<rootSample> roots = hairRoots(head, options.strands, options.seed);
    const v3 centre = (head.boxLow + head.boxHigh) * 0.5f;
    const v3 half = (head.boxHigh - head.boxLow) * 0.5f;
    const float headWidth = 2 * half.x;
    const bool isShort = options.style == hairStyle::shortCombedBack;
    styleRule rule;
    // Lengths scale with head width, e.g. a width of 200 gives short strands 34 to 60 steps long
    // and long ones 210 to 260.
    if (isShort)
        rule = {0.17f * headWidth, 0.30f * headWidth, 7.0f, 0.3f, 60.0f, 0.10f, 45.0f, head.boxLow.y};
    else
        rule = {
            1.05f * headWidth, 1.30f * headWidth, 14.0f, 1.4f, 110.0f, 0.12f, 60.0f, head.boxLow.y - 0.05f * headWidth};
    // The parting sits 28% of the half width toward +x from the box centre.
    const float partX = centre.x + 0.28f * half.x;  // a side parting, on the subject's left

    grownHair hair;
    hair.strands.resize(roots.size());
    hair.layer.resize(roots.size());
    hair.tint.resize(roots.size());
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0, in which case one thread is used.
    const int threads = options.threads > 0 ? options.threads : int(cores ? cores : 1);
    parallelFor(int(roots.size()), threads, [&](int i) {
        subjectRandom random(options.seed, std::uint64_t(i) + 1);
        const rootSample& root = roots[i];
        const float layer = random.uniform();
        // layer in [0, 1) sets how far above the head the strand is held, from 1.5 up to 1.5 +
        // thickness.
        const float lift = 1.5f + layer * rule.thickness;
        const float strandLength = random.uniform(rule.lengthLow, rule.lengthHigh);
        const float phase = random.uniform(0.0f, 6.2831853f);
        const float waveLength = rule.waveLength * random.uniform(0.8f, 1.25f);
        hair.layer[i] = layer;
        hair.tint[i] = random.uniform(0.65f, 1.35f);
        // A random drop of up to 0.15 head widths below the style's stop height makes the ends
        // ragged.
        const float stopY = rule.stopBelowY - random.uniform(0.0f, 0.15f * headWidth);
        const float frontRoot = smoothstep(centre.z + 0.1f * half.z, centre.z + 0.5f * half.z, root.point.z);

        std::vector<v3>& strand = hair.strands[i];
        v3 p = root.point;
        v3 d = root.normal;
        strand.push_back(p);
        // One step per unit of length; the length is truncated, and each step is renormalised to
        // length 1, which keeps points about 1 pixel apart.
        for (int s = 1; s <= int(strandLength); ++s) {
            const v3 out = distance.outward(p);
            v3 flow;
            if (isShort) {
                // Back over the crown; down the back of the head.
                const float back = smoothstep(centre.z, centre.z - 0.7f * half.z, p.z);
                flow = v3{0.0f, 0.1f, -1.0f} + v3{0.0f, -1.6f, 0.0f} * back;
            } else {
                // Away from the parting, the hair over the forehead first combed back.
                const float side = p.x >= partX ? 1.0f : -1.0f;
                // side sends hair away from the parting in x; the backward term for front roots
                // fades as exp(-s / 80).
                flow = v3{side, 0.15f, -0.2f} + v3{0.0f, 0.0f, -1.4f} * (frontRoot * std::exp(-float(s) / 80.0f));
            }
            // The flow along the surface; where it points into the head it fades, and gravity
            // takes over, instead of turning round a pole.
            const v3 unit = normalized(flow);
            // Together the two terms subtract the whole normal component dot(unit, out) · out,
            // leaving the tangential part.
            const v3 tangential = unit - out * std::max(0.0f, dot(unit, out)) - out * std::min(0.0f, dot(unit, out));
            // rise is about 0.78 at the first step and about 0.05 by step 12, after which the
            // tangential flow and gravity take over from the root normal.
            const float rise = std::exp(-float(s) / 4.0f);
            // Gravity starts at a quarter of its full value and reaches it after gravityRamp
            // steps, e.g. 1.75 rising to 7 for the short style.
            const float grav = rule.gravity * (0.25f + 0.75f * smoothstep(0.0f, rule.gravityRamp, float(s)));
            const v3 want = root.normal * (2.5f * rise) + tangential * (1 - rise) + v3{0, -grav, 0};
            // Blending 80% of the old direction with 20% of the wanted one smooths the turns.
            d = normalized(d * 0.8f + normalized(want, d) * 0.2f, d);
            // across is perpendicular to both the direction and the surface normal, so the cosine
            // wave swings the strand sideways along the head with a period of waveLength steps.
            const v3 across = normalized(cross(d, out), {1, 0, 0});
            const v3 step =
                normalized(d + across * (rule.waveAmplitude * std::cos(6.2831853f * float(s) / waveLength + phase)), d);
            v3 q = p + step;
            // Stay `lift` outside the head, rising to it over the first few pixels.
            const float keep = std::min(lift, 0.3f + 0.6f * float(s));
            // Renormalising the pushed point to a unit step from p can pull it back inside, so a
            // second pass repeats the push.
            for (int pass = 0; pass < 2; ++pass) {
                const float gap = distance.distance(q);
                if (gap < keep) q += distance.outward(q) * (keep - gap);
                q = p + normalized(q - p, step);
            }
            // The direction follows the push off the head, not the wave.
            d = normalized(d + (q - (p + step)), d);
            p = q;
            strand.push_back(p);
            // A strand ends once it drops below stopY, otherwise after int(strandLength) steps,
            // giving up to that many points plus the root.
            if (p.y < stopY) break;
        }
    });
    return hair;
}
