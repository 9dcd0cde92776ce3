#pragma once
// The strand arithmetic of the hair-asset export: cutting the smoothed strands at their cut
// indices, resampling a strand to a fixed number of points, and carrying world points into
// the export frame. Plain data in and out; the toolkit only for its vector and matrix types.
#include <vector>

#include "ofMatrix3x3.h"
#include "ofMatrix4x4.h"
#include "ofVec3f.h"

using strandList = std::vector<std::vector<ofVec3f>>;

// Strand i keeps its points 0 .. min(cut[i], last); an empty strand or a negative cut index
// gives an empty strand, a strand without a cut entry is kept whole.
strandList cutStrandsAt(const strandList& strands, const std::vector<int>& cutIndex);

// Point j of n spread evenly over the polyline's point indices: u = j / (n - 1) x (L - 1),
// the point between floor(u) and ceil(u) at u - floor(u). n = 1 (or fewer) gives the root;
// an empty polyline gives (0, 0, 0), which callers keep out by not passing one.
ofVec3f samplePolylinePoint(const std::vector<ofVec3f>& polyline, int n, int j);

// What carries a world point back into the frame the head model's file is written in.
struct exportFrameParams {
    bool matchEnabled = false;  // "Shape Match Enable"
    bool fitMade = false;       // shapeMatched
    ofVec3f position;           // P, "Model Position"
    float sliderScale = 0;      // k, the "Model Scale" slider
    float matchScale = 0;       // s
    ofMatrix3x3 rotation;       // R, mat_R
    ofVec3f templateCentroid;   // c
    ofVec3f landmarkCentroid;   // t
    ofMatrix4x4 meshTransform;  // M, the loader's transform of mesh 0
    ofVec3f growthCentroid;     // the centroid of the unplaced growth mesh
};

class exportFrame {
public:
    explicit exportFrame(const exportFrameParams& params);
    // 1-3: undo the placement's scale and shift (a zero s or k divides nothing), adding the
    // translation of M; 4: with a fit, R^-1 and the template centroid; 5: the rotation of
    // M^-1, then the growth mesh's centroid.
    ofVec3f carry(const ofVec3f& world) const;

private:
    exportFrameParams p;
    ofMatrix3x3 rotationInverse;
    ofQuaternion meshInverseRotation;
    ofVec3f meshTranslation;
};

// The asset's vertex and end-index arrays: each point carried, written as (x, -z, y), and per
// strand the index of its last vertex. A strand without points adds no vertex and no end.
void strandArrays(const strandList& strands, const exportFrame& frame, std::vector<float>& vertices,
                  std::vector<unsigned>& endIndices);
