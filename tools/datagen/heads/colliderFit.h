#pragma once
// Collision spheres for a head: centres placed on the head's parts (cranium, back of the
// head, forehead, face, nose, cheeks and jaw, chin, neck), each first as large as fits
// inside, then grown until every head vertex lies within `slack` of some sphere.
#include <string>
#include <vector>

#include "headShape.h"

struct Sphere {
    Vec3 centre;
    double radius;
};

std::vector<Sphere> fitColliders(const HeadBuild& build, const TriMesh& head, double slack);

// "pos", a radius line and a centre line per sphere, "list" with the pairs of spheres
// that touch, "end".
std::string colliderText(const std::vector<Sphere>& spheres, const Vec3& offset);
