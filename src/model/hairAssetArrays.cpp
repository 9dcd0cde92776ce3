/*
 * Turns the smoothed strands into the export's arrays. Strands can be cut at their cut indices and
 * resampled point by point. Each point is carried from world space back into the head model's file
 * frame by an exportFrame, whose inverse rotations are worked out once when it is built.
 * strandArrays gathers the carried points into one flat vertex array with the axes reordered, and
 * records the index where each strand ends.
 */
#include "hairAssetArrays.h"

#include <algorithm>
#include <cmath>

strandList cutStrandsAt(const strandList& strands, const std::vector<int>& cutIndex) {
    strandList out;
    out.reserve(strands.size());
    for (std::size_t i = 0; i < strands.size(); ++i) {
        const std::vector<ofVec3f>& s = strands[i];
        if (i >= cutIndex.size()) {
            out.push_back(s);
            continue;
        }
        const int cut = cutIndex[i];
        if (s.empty() || cut < 0) {
            out.emplace_back();
            continue;
        }
        // Counts the points through index cut, clamped to the strand. A 10-point strand with cut 3
        // keeps 4 points; with cut 20 it keeps all 10.
        const std::size_t keep = std::min<std::size_t>(std::size_t(cut), s.size() - 1) + 1;
        out.emplace_back(s.begin(), s.begin() + std::ptrdiff_t(keep));
    }
    return out;
}

ofVec3f samplePolylinePoint(const std::vector<ofVec3f>& polyline, int n, int j) {
    if (polyline.empty()) return ofVec3f();
    if (n <= 1) return polyline[0];  // j / (n - 1) would be 0 / 0: one point is the root
    const std::size_t last = polyline.size() - 1;
    // u is a fractional point index. Example: with 5 points (last 4), n 4 and j 1, u is 1.33, so
    // the result lies a third of the way from point 1 to point 2.
    const float u = float(j) / float(n - 1) * float(last);
    const float lower = std::floor(u);
    // The clamps keep a j outside 0 .. n - 1 in range, because a and b then coincide. A negative j
    // gives point 0, and a j past n - 1 gives the last point.
    const std::size_t ia = std::min<std::size_t>(std::size_t(std::max(lower, 0.0f)), last);
    const std::size_t ib = std::min<std::size_t>(std::size_t(std::max(std::ceil(u), 0.0f)), last);
    const float f = u - lower;
    const ofVec3f& a = polyline[ia];
    const ofVec3f& b = polyline[ib];
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

// The inverses are computed once here rather than for every carried point.
exportFrame::exportFrame(const exportFrameParams& params)
    : p(params),
      rotationInverse(params.rotation.inverse()),
      meshInverseRotation(params.meshTransform.getInverse().getRotate()),
      meshTranslation(params.meshTransform.getTranslation()) {}

namespace {
// A zero divisor returns v unchanged instead of dividing by zero.
ofVec3f dividedBy(const ofVec3f& v, float d) { return d == 0 ? v : ofVec3f(v.x / d, v.y / d, v.z / d); }
}  // namespace

ofVec3f exportFrame::carry(const ofVec3f& world) const {
    ofVec3f q;
    // With a fit and matching on, the landmark centroid and the match scale undo the placement.
    // With a fit alone, the scaled template centroid and the position come off before the slider
    // scale. With no fit, only the position and the slider scale are undone.
    if (p.fitMade && p.matchEnabled)
        q = dividedBy(world - p.landmarkCentroid, p.matchScale) + meshTranslation;
    else if (p.fitMade)
        q = dividedBy(world - p.templateCentroid * p.matchScale - p.position, p.sliderScale) + meshTranslation;
    else
        q = dividedBy(world - p.position, p.sliderScale) + meshTranslation;
    // The fit's rotation is undone only after a fit. The mesh's inverse rotation and the growth
    // centroid apply in every case.
    if (p.fitMade) q = rotationInverse * q + p.templateCentroid;
    return meshInverseRotation * q + p.growthCentroid;
}

void strandArrays(const strandList& strands, const exportFrame& frame, std::vector<float>& vertices,
                  std::vector<unsigned>& endIndices) {
    // Both outputs are cleared first, so they hold only this call's strands.
    vertices.clear();
    endIndices.clear();
    std::size_t count = 0;
    for (const std::vector<ofVec3f>& s : strands) {
        if (s.empty()) continue;
        for (const ofVec3f& point : s) {
            const ofVec3f e = frame.carry(point);
            vertices.push_back(e.x);
            // The y and z axes are swapped, and the new y takes the sign-flipped z.
            vertices.push_back(-e.z);
            vertices.push_back(e.y);
        }
        count += s.size();
        // count runs across all strands, so each end index is a global vertex index. Strands of 3
        // and 2 points give ends 2 and 4.
        endIndices.push_back(unsigned(count - 1));
    }
}
