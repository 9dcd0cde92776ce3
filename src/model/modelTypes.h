#pragma once
// Plain value types of the head-model engines. They hold three (or two) floats and nothing
// else, so arrays of them share the layout of the toolkit's vectors and of float triples.

struct point3 {
    float x = 0, y = 0, z = 0;
};

// Component i (0 x, 1 y, 2 z) of a point. Indexing from &p.x would step outside the member,
// which optimising compilers may assume never happens.
inline float& component(point3& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }
inline float component(const point3& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

struct point2 {
    float u = 0, v = 0;
};

// Unit quaternion (x, y, z, w) of a rotation.
struct quat4 {
    float x = 0, y = 0, z = 0, w = 1;
};

static_assert(sizeof(point3) == 3 * sizeof(float), "point3 must be three packed floats");
static_assert(sizeof(point2) == 2 * sizeof(float), "point2 must be two packed floats");
