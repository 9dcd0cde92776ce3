#pragma once
// A closed surface made by wrapping a geodesic sphere onto a signed-distance shape: the
// sphere's connectivity keeps the result closed, two-manifold and outward-wound, and the
// relaxation spreads the vertices evenly over the shape.
#include <functional>

#include "headVec.h"

// Icosahedron with every edge split into `frequency` parts, on the unit sphere:
// 20 f^2 triangles, 10 f^2 + 2 vertices.
TriMesh geodesicSphere(int frequency);

struct WrapOptions {
    Vec3 centre;              // a point from which the shape is star-like
    double reach = 40;        // rays from the centre stop here
    double rayStep = 0.05;
    int relaxIterations = 150;
    double relaxRate = 0.5;
};

// Places each sphere vertex on the outermost crossing of its ray from the centre, then
// relaxes the vertices along the surface toward their neighbours' mean, reprojecting each
// step onto the surface.
void wrapOntoSurface(TriMesh& mesh, const std::function<double(const Vec3&)>& distance,
                     const std::function<Vec3(const Vec3&)>& project, const WrapOptions& options);

// Neighbouring vertices of each vertex, each listed once, in first-seen order.
std::vector<std::vector<int>> vertexNeighbours(const TriMesh& mesh);
