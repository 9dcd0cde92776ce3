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

// The same hairline with its front (forehead and temples) moved down by `frontDrop`, fading
// out from 40 to 70 degrees, and its back (behind the ear's place, across the nape) moved up
// by `napeRaise`, fading in from 100 to 135 degrees.
Hairline shiftedHairline(const Hairline& h, double frontDrop, double napeRaise);

double hairlineHeight(const Hairline& h, double angleDegrees);

// Indices of the triangles whose centroid lies above the hairline.
std::vector<int> scalpTriangles(const TriMesh& head, const Hairline& h);

// The triangles given, with only the vertices they use (in first-use order);
// sourceVertex[i] is the head vertex that submesh vertex i copies.
TriMesh extractSubmesh(const TriMesh& mesh, const std::vector<int>& triangles, std::vector<int>& sourceVertex);
