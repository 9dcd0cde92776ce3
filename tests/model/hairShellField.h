#pragma once
// A hand-made orientation field around the placed head for drawing tests and benchmarks: on
// 540 x 720 views, a shell of cells whose directions run down the head and turn slowly about
// the vertical axis. The shell is its own hull.
#include <algorithm>

#include "hairModel.h"

inline void fillHairShellField(hairModel& m) {
    m.setImageSize(540, 720);
    m.voxelScale = 8;
    const fieldFrame frame(540, 720, 8);
    const ofVec3f centre = m.placedHeadMesh1.getCentroid();
    float radius = 0;
    for (const ofVec3f& v : m.placedHeadMesh1.getVertices()) radius = std::max(radius, (v - centre).length());
    m.tensorField.assign(frame.ni(), frame.nj(), frame.nk(), ofVec3f(0, 0, 0));
    for (int i = 0; i < frame.ni(); ++i)
        for (int j = 0; j < frame.nj(); ++j)
            for (int k = 0; k < frame.nk(); ++k) {
                const ofVec3f q = frame.centre(i, j, k) - centre;
                const float d = q.length();
                if (d < radius * 0.6f || d > radius * 1.5f || q.y < -radius * 0.9f) continue;
                ofVec3f dir = ofVec3f(0, -1, 0) + ofVec3f(-q.z, 0, q.x) * (0.3f / d);
                dir -= q * (dir.dot(q) / (d * d)) * 0.7f;
                m.tensorField.at(i, j, k) = dir.getNormalized();
            }
}
