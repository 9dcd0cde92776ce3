#pragma once
// The 3D face landmarks and the landmark-template fit: plain C++, no toolkit.
//
// - Reading one detector landmark file (head pose, 68 image points mapped to view-image
//   pixels, the detector's 68 3D points).
// - Triangulating one landmark from three orthographic projections by least squares.
// - Reading and writing the 68-point 3D landmark template of a head model.
// - The similarity fit of the template to the triangulated landmarks: the least-squares
//   linear map M, its polar decomposition M = R S with S the square root of M^T M (newmat's
//   Jacobi; this engine is newmat's only user), and the scale as S's mean stretch.
//
// Single precision wherever the results are stored; each formula in the order written
// below, so that the adapter and the tests get the same bits. Nothing here prints to the
// console: the callers print the lines the results call for.
#include <iosfwd>
#include <string>
#include <vector>

#include "modelTypes.h"

namespace landmarkFit {

constexpr int pointCount = 68;

// Row-major 3x3 and 4x4 float matrices: (A v)_r = sum over c of m[r][c] v_c.
struct mat3 {
    float m[3][3] = {};
    static mat3 identity();
};
struct mat4 {
    float m[4][4] = {};
};

mat3 multiply(const mat3& a, const mat3& b);  // float sums, in column order
mat3 transpose(const mat3& a);
point3 apply(const mat3& a, const point3& v);
// The adjugate divided by the determinant, without a singularity test: a singular matrix
// gives infinities or NaNs.
mat3 inverseUnchecked(const mat3& a);
bool isFinite(const mat3& a);

// ---- the detector's landmark file ----

struct pixel2 {
    float x = 0, y = 0;
};

// What the reader keeps of one landmark view.
struct landmarkView {
    point3 translation, rotation;     // fields 10..12, 13..15
    std::vector<pixel2> points2d;     // fields 16..151, in view-image pixels
    std::vector<point3> points3d;     // fields 152..355, as read
};

// Reads a landmark file from its header on (landmarkFileReader.h, fields 10..355): the last
// line that carries a face fills `view`, except for the detector's 3D points beyond that
// line's last comma, which keep those of the face line before it (zeros for the first).
// `message` gets the conversion's message for the first field of the file that was no
// number ("invalid stof argument", "stof argument out of range"), or "". False, with `view`
// untouched, when no line carries a face.
bool readLandmarkStream(std::istream& in, int imageWidth, landmarkView& view, std::string& message);

// ---- triangulation ----

// Rx(x) Ry(y) Rz(z) of three angles in radians: sines and cosines rounded to float, each
// entry's products formed in double and the entry stored as float.
mat3 eulerToMatrix(const point3& angles);

// The three fixed projections: the front view's (drop depth) and those of the views turned
// by -45 degrees (view 1) and +45 degrees (view 7) about the vertical axis.
void landmarkProjections(mat3& P0, mat3& P1, mat3& P2);

// Pixel (x, y) of a W x H view image as a centred image point (x - W/2 + 0.5, H/2 - y - 0.5, 0).
point3 centredPoint(const pixel2& p, int imageWidth, int imageHeight);

// The least-squares world point of one landmark seen at p0, p1, p2 through P0, P1, P2:
// (A^T A)^-1 A^T b with A the 9x3 stack of the projections' rows and b the stacked points.
// When `echo` is given, A is written to it column by column, each entry followed by a blank.
point3 triangulate(const mat3& P0, const mat3& P1, const mat3& P2, const point3& p0, const point3& p1,
                   const point3& p2, std::ostream* echo);

// ---- the landmark template ----

// One template line: three numbers in a row, each read where the previous one ended
// (leading blanks skipped; the C locale's point, whatever the locale), anything after the
// third ignored. False with the conversion's
// message when the line does not begin with three numbers in the float range.
bool readTemplateLine(const std::string& line, point3& p, std::string& message);

struct templateRead {
    bool originRead = false;       // the first line gave the origin
    bool complete = true;          // false when a line ended the reading; `message` says why
    std::string message;
};
// The first line into `origin`, every further line appended to `points`, until the end of
// the stream or the first line that does not read.
templateRead readTemplate(std::istream& in, point3& origin, std::vector<point3>& points);

// The origin as line 1, then one line per point: three numbers in the stream's default
// float form (whatever the locale) separated by one blank, every line ended by "\n".
std::string templateText(const point3& origin, const std::vector<point3>& points);
void writeTemplate(std::ostream& out, const point3& origin, const std::vector<point3>& points);

// (p - position) / scale per coordinate, or p - position when scale is 0.
point3 toTemplateUnits(const point3& p, const point3& position, float scale);

// Mean of the first 68 points: float sums in index order divided by 68. The caller makes
// sure there are 68.
point3 centroid68(const point3* points);

// ---- the fit ----

// The upper-left 3x3 block of `m` replaced by the square root of that (symmetric) block:
// its upper triangle copied into a symmetric matrix of doubles, decomposed by newmat's
// Jacobi method, each eigenvalue replaced by its square root (a negative one, which only
// rounding can give for the blocks the fit passes, by 0), V D V^T written back as floats.
mat4 symmetricSqrt(mat4 m);

// General inverse by the 2x2-minor expansion of the first two against the last two rows;
// false, leaving `out` untouched, when the determinant is exactly 0.
bool invert4x4(const mat4& m, mat4& out);

struct similarity {
    mat3 M, S, R;              // least-squares map, its stretch and its rotation
    float scale = 0;           // (S00 + S11 + S22) / 3
    point3 landmarkCentroid;   // cT, the mean of the landmarks
    point3 templateCentroid;   // cM, the mean of the template points
    bool stretchInverted = true;  // false: S was singular and R is M itself
    bool usable = true;        // false: M, S or R holds a non-finite entry (degenerate template)
};

// The similarity that takes template point q_j near landmark p_j: p_j - cT = s R (q_j - cM).
// Both arrays hold at least 68 points; the first 68 are used.
similarity fitSimilarity(const point3* landmarks, const point3* templ);

}  // namespace landmarkFit
