#pragma once
// A signed distance to a closed triangle mesh on a voxel grid (negative inside), for
// keeping grown hair outside the head. Inside is found by the parity of ray crossings along
// z through every voxel column, the distances by an exact Euclidean distance transform of
// the voxel sets; between voxel centres the distance is interpolated trilinearly.
#include <array>
#include <vector>

#include "subjectMath.h"

class headDistance {
public:
    // The grid covers the mesh's box grown by `margin` on every side, voxels `voxel` wide.
    headDistance(const std::vector<v3>& points, const std::vector<std::array<int, 3>>& triangles, float voxel,
                 float margin);

    // Signed distance at p; beyond the grid, the distance to the grid's box plus the margin.
    float distance(v3 p) const;
    // Unit direction in which the distance grows fastest at p.
    v3 outward(v3 p) const;
    bool inside(v3 p) const { return distance(p) < 0; }

private:
    float at(int x, int y, int z) const;
    v3 low;
    float voxel;
    float margin;
    int dims[3];
    std::vector<float> field;
};
