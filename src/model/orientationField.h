#pragma once
// The stages of the 3D orientation field build after the hull: the closing of the hull, the
// removal of the cells inside the head, the fusion of the views' 2D directions on the hull
// surface with the head-surface directions, and the filling, smoothing and extension that carry
// the surface directions through the hull. Each stage is a function over plain grids; the
// stages that read only the state at their start share their cells out over threads (0: every
// core), with results and console lines the same bits whatever the number of threads.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "bvhAccel.h"
#include "fieldGrid.h"
#include "viewStack.h"

// --- closing -----------------------------------------------------------------------------
// n dilations then n erosions with the 6-neighbourhood, each pass on a copy; border cells
// never change.
void closeVolume(fieldGrid& field, int n, int threads = 0);

// --- inside test -----------------------------------------------------------------------------
// A triangle soup: face f has its corners at 9f .. 9f + 8 (x, y, z floats).
struct triangleSoup {
    std::vector<float> corners;
    unsigned int faceCount() const { return unsigned(corners.size() / 9); }
};

// Empties every (1, 1, 1) cell (border cells included) unless exactly one of the two rays from
// its centre, toward q and away from it, hits the mesh. The hierarchy is built over the soup
// with the given options; its statistics are left in `stats` when given.
void removeCellsInsideMesh(fieldGrid& field, const fieldFrame& frame, const triangleSoup& mesh, const ofVec3f& q,
                           const bvhBuildOptions& options, bvhStatistics* stats, int threads = 0);

// --- fusion and head-surface directions ------------------------------------------------------
// The Moller-Trumbore test on the whole line o + t e (t of either sign).
bool intersectSegmentTriangle(const ofVec3f& o, const ofVec3f& e, const ofVec3f& V0, const ofVec3f& V1,
                              const ofVec3f& V2, double& t, double& u, double& v);

// The head the surface cells take their directions from. With no model, cells near the head
// centre take the radial direction.
struct headSurface {
    bool modelLoaded = false;
    ofVec3f modelOrigin;                // `placedModelOrigin` q
    std::vector<ofVec3f> corners;       // the placed growth mesh, three corners per triangle
    std::vector<ofVec3f> cornerNormals; // per corner, the stored normal of its OBJ vertex
};

struct fusionSettings {
    ofVec3f centre;   // "Model Position", the head centre c
    int rootAngle = 0;  // "Root Angle", degrees
    // "Grid X", "Grid Y", "Grid Z": the cell (i = gridY, j = gridZ, k = gridX) whose views are
    // printed (every j of that column) and collected.
    int gridX = -1, gridY = -1, gridZ = -1;
};

struct fusionResult {
    std::vector<ofVec3f> selectedCellVectors;
};

// Gives the surface cells of the hull their directions and marks, the views in the table
// order f, l, r, sl, sr, bl, br, b. Diagnostic lines go to `log` in cell order.
fusionResult fuseViews(fieldGrid& field, fieldGrid& marks, const fieldFrame& frame, const viewStack& views,
                       const headSurface& head, const fusionSettings& settings, std::ostream& log,
                       int threads = 0);

// --- filling, smoothing, assignment, extension -------------------------------------------------
// The tensor of a direction: v vT / |v|.
ofMatrix3x3 directionTensor(const ofVec3f& v);

// The build's tensors at the start of the filling: a directed cell's tensor, zero elsewhere.
void initialTensors(const fieldGrid& field, tensorGrid& tensors, int threads = 0);

// Hole filling: (1, 1, 1) interior cells whose six neighbours are all non-empty take the mean
// tensor of those neighbours that are not (1, 1, 1), and the value (0.5, 0.5, 0.5), one layer
// per pass, until a pass fills nothing. Returns the number of passes.
int fillHoles(fieldGrid& field, tensorGrid& tensors, int threads = 0);

// Smoothing: every interior (1, 1, 1) or filled cell with six non-empty neighbours repeatedly
// takes the mean of its neighbours' tensors until the total squared change of an iteration is
// at most 0.001; the total is added up in cell order. Returns the number of iterations.
int smoothTensors(fieldGrid& field, tensorGrid& tensors, int threads = 0);

// Every filled cell := the unit eigenvector of its tensor's largest eigenvalue.
void assignFilledDirections(fieldGrid& field, const tensorGrid& tensors, int threads = 0);

// Every empty interior cell with a non-empty neighbour := the principal direction of the sum
// of its non-empty neighbours' tensors. One pass, on a copy.
void extendField(fieldGrid& field, int threads = 0);
