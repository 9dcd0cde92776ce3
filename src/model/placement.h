#pragma once
// Model space and the three placements of the head model into world space.
//
// Model space: a loaded mesh re-centred on a centre (mesh 0's centroid for the head meshes,
// the growth mesh's centroid for growth points) and turned by the rotation of the transform
// that the loader keeps with the mesh. World space: one of three placements, chosen by whether
// a template fit exists and whether it is switched on. Single precision throughout, each
// formula evaluated in the order written below, so every caller gets the same bits.

#include <cstddef>

#include "modelTypes.h"

// v' = v + 2w (u x v) + 2 u x (u x v), u the vector part of q.
point3 turnByQuaternion(const quat4& q, const point3& v);

// The q turn of (p - centre).
point3 toModelSpace(const point3& p, const point3& centre, const quat4& q);
// The same for n points; in and out may be the same array.
void toModelSpace(const point3* in, std::size_t n, const point3& centre, const quat4& q, point3* out);

enum class placementCase { fitApplied, fitNotApplied, noFit };

struct placementParams {
    point3 position;          // P, "Model Position"
    float scale = 0;          // k, modelScale
    bool matchEnabled = false;  // m, "Shape Match Enable"
    bool fitMade = false;       // f, a template fit has been made
    float rotation[3][3] = {};  // R, row-major: (R v)_r = sum over c of R[r][c] v_c
    float matchScale = 0;       // s
    point3 templateCentroid;    // cT
    point3 landmarkCentroid;    // t
};

// fit applied when m and f, fit made but not applied when f alone, otherwise no fit.
placementCase choosePlacement(bool matchEnabled, bool fitMade);

//   fit applied:            (R (x - cT)) s + t
//   fit made, not applied:  (R (x - cT)) k + P + s cT
//   no fit:                 x k + P
point3 placePoint(const placementParams& p, placementCase c, const point3& x);
// Places n model-space points; in and out may be the same array.
void placePoints(const placementParams& p, const point3* in, std::size_t n, point3* out);
