#pragma once
// The hair-growth region of a head: crown, top, back and sides down to a hairline that runs
// over the forehead, recedes at the temples, comes down in front of the ear's place as a
// sideburn, passes above and behind that place and crosses the nape.
#include <vector>

#include "headVec.h"

// One build's hairline as height over the angle about the vertical axis (0 = face, 180 = back).
struct Hairline {
    std::vector<double> angles;   // degrees, increasing from 0 to 180
    std::vector<double> heights;  // y of the hairline at each angle
};

Hairline maleHairline();
Hairline femaleHairline();

double hairlineHeight(const Hairline& h, double angleDegrees);

// Indices of the triangles whose centroid lies above the hairline.
std::vector<int> scalpTriangles(const TriMesh& head, const Hairline& h);

// The triangles given, with only the vertices they use (in first-use order);
// sourceVertex[i] is the head vertex that submesh vertex i copies.
TriMesh extractSubmesh(const TriMesh& mesh, const std::vector<int>& triangles, std::vector<int>& sourceVertex);
