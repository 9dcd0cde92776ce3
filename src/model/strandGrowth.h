#pragma once
// Strands through the 3D orientation field: sampling the field at a point, growing one strand
// per root, smoothing the polylines, deciding where each strand is cut for drawing and export,
// and the colour rules of the strand meshes.
//
// A pure engine: plain data in and out, no window, no console, no global state. The hairModel
// adapter reads the controls, places the roots, prints the console lines and builds the meshes.
// Every function may be called from any thread; growStrands spreads the strands over cores and
// gives the same bits as growing them one after the other (each strand reads only the field and
// its own root).
//
// World space: view-image pixels, the image centre at the origin, y up. Single precision
// throughout, each formula evaluated in the order written, so fast and plain callers agree.

#include <string>
#include <vector>

#include "fieldGrid.h"
#include "ofColor.h"
#include "ofVec3f.h"

// ---- Field sampling -------------------------------------------------------------------------

// The cell of a point and the trilinear fractions, measured from the point moved by -0.5 px
// along each axis while the cell comes from the unmoved point. Fractions are not clamped:
// fx, fz lie in [-0.5/s, 1 - 0.5/s), fy in [0.5/s, 1 + 0.5/s).
struct fieldSamplePosition {
    int gx = 0, gy = 0, gz = 0;  // column, row band, depth slice
    float fx = 0, fy = 0, fz = 0;
};
fieldSamplePosition samplePosition(const fieldFrame& frame, const ofVec3f& p);

// The principal axis of the eight cells around p blended as direction tensors n nT, or (0, 0, 0)
// when the blend is exactly zero (every corner outside the grid or empty). A corner counts as
// inside when its index is below both the extent implied by W, H and s and the grid's own
// extent, so a loaded grid of another shape is never read past its end. The sign of the axis is
// whatever the decomposition leaves; callers orient it themselves.
ofVec3f sampleTensorDirection(const fieldGrid& field, const fieldFrame& frame, const ofVec3f& p);

// ---- Growth ---------------------------------------------------------------------------------

// The step length is 0.75 s; a step is certain while the sampled direction stays within this
// angle of the previous one (about 48.65 degrees).
constexpr double strandAngleThreshold = 0.8490790846223101;
constexpr int strandFullHealth = 4;
constexpr int strandMaxSteps = 200;

// A root as the adapter places it: the placed growth-mesh vertex and its normal as stored (the
// placement's turn, scale and fit are not applied to normals).
struct strandRoot {
    ofVec3f position;
    ofVec3f normal;
};

struct strandGrowthSettings {
    int rootAngle = 45;       // "Root Angle", degrees; positive tilts the normal toward straight down
    int selectedStrand = -1;  // "Strand Selector": the strand whose steps are traced (none if out of range)
    int threads = 0;          // 0 = every core, 1 = the caller's thread alone
};

// What the console shows for one strand, kept so that the marks come out in strand order
// however the strands were scheduled.
struct strandOutcome {
    bool emptyRoot = false;  // the root's cell was empty or outside the grid
    int steps = 0;           // one "-" each
    bool marked = false;     // a "|" after the strand
};

struct strandGrowthResult {
    std::vector<std::vector<ofVec3f>> strands;  // strand i from root i, already cut
    std::vector<strandOutcome> outcomes;        // one per root, in root order
    std::vector<std::string> trace;             // step trace of the selected strand
};

// One strand per root, in root order, none skipped.
strandGrowthResult growStrands(const fieldGrid& field, const fieldFrame& frame,
                               const std::vector<strandRoot>& roots, const strandGrowthSettings& settings);

// The console text of a run's strands, in strand order: for each strand the line
// "error : empty grid no pVec at : N" when its root found no direction, then one "-" per step,
// then "|" when the strand is marked.
std::string growthConsoleMarks(const std::vector<strandOutcome>& outcomes);

// The normal tilted by `rootAngle` degrees about n x (0, -1, 0), right-handed; a vertical
// normal has no axis and comes back as n cos(angle).
ofVec3f tiltedRootDirection(const ofVec3f& normal, int rootAngle);

// arccos of a . b with the product clamped to [-1, 1]; a product that is not a number stays so,
// and never counts as within the threshold.
float directionAngle(const ofVec3f& a, const ofVec3f& b);

// The cell holding q, or (0, 0, 0) when q lies outside the grid.
ofVec3f cellAt(const fieldGrid& field, const fieldFrame& frame, const ofVec3f& q);

// The points a strand of n grown points keeps: n - 4 when that is more than 4, else n.
int keptStrandPoints(int n);

// ---- Smoothing ------------------------------------------------------------------------------

// `passes` passes over every strand (none when 0 or less). In each pass every point after the
// root is put at its predecessor of the previous pass plus the previous distance between them,
// along the direction from that predecessor to the successor (the point's own direction at the
// tip). The root stays; the shape of the list stays. A few milliseconds for a head of strands,
// so one thread by default; more give the same bits.
std::vector<std::vector<ofVec3f>> smoothStrands(const std::vector<std::vector<ofVec3f>>& strands, int passes,
                                                int threads = 1);

// ---- Cuts -----------------------------------------------------------------------------------

// The index of the last point kept of a strand whose points have these world y values. After
// the first descent, the share of climbing steps among the steps left is the score; a score of
// at least `scoreFilter` cuts the strand at the end of its first climb, otherwise it stays whole
// (n - 1, which is -1 for an empty strand).
int strandCutIndexOf(const ofVec3f* points, int n, float scoreFilter);
std::vector<int> strandCutIndices(const std::vector<std::vector<ofVec3f>>& strands, float scoreFilter);

// ---- Mesh colours and the selector ----------------------------------------------------------

// A freshly drawn strand colour from three successive values of the random generator (red,
// green, blue): each channel (r mod 2550) / 2550, alpha 1.
ofFloatColor newStrandColour(int red, int green, int blue);

// The colour a refresh keeps for a strand: the 8-bit form of its mesh's first vertex colour
// (each channel clamped to [0, 1], times 255, truncated) divided back by 255; for a mesh without
// vertices the 8-bit colour (0, 0, 0, 1), so alpha 1/255.
ofColor strandColourBytes(const ofFloatColor& c);
ofFloatColor keptStrandColour(const ofFloatColor* firstVertexColour);

// "Strand Selector" after new strands: value 0, range 0 .. strand count (the top value selects no
// strand), (window width - 240) x 18 at (20, window height - 40).
struct sliderPlacement {
    int value = 0, min = 0, max = 0;
    float x = 0, y = 0, width = 0, height = 0;
};
sliderPlacement strandSelectorPlacement(int strandCount, int windowWidth, int windowHeight);
