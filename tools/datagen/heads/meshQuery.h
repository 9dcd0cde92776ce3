#pragma once
// Brute-force queries against a triangle mesh; the generator asks only a few hundred.
#include "headVec.h"

// Distance along the ray to its farthest crossing with the mesh, or -1 when it misses.
double farthestHit(const TriMesh& mesh, const Vec3& origin, const Vec3& direction);
// Distance along the ray to its nearest crossing, or -1 when it misses.
double nearestHit(const TriMesh& mesh, const Vec3& origin, const Vec3& direction);
// The point of triangle (a, b, c) closest to p.
Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);
// Distance from p to the mesh surface.
double distanceToMesh(const TriMesh& mesh, const Vec3& p);
