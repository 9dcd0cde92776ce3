/*
 * Implements the landmark fit: small float matrix helpers, reading one detector landmark file into
 * a view, triangulating a landmark from three fixed orthographic projections, reading and writing
 * the 3D template, and fitting the template to the landmarks. The intended data path is as
 * follows: readLandmarkStream gives view-image pixels, centredPoint turns them into centred image
 * points, and triangulate combines three of them through the matrices from landmarkProjections.
 * fitSimilarity then matches 68 such points against 68 template points, using centroid68,
 * inverseUnchecked, symmetricSqrt and invert4x4. The functions share no state; each takes its
 * inputs as arguments.
 */
#include "landmarkFit.h"

#include <cmath>
#include <istream>
#include <ostream>

#include <newmat/newmat.h>
#include <newmat/newmatap.h>

#include "landmarkFileReader.h"
#include "textNumbers.h"

namespace landmarkFit {

namespace {

// pi / 180 in double; landmarkProjections uses it to turn its 45 degree angles into radians.
constexpr double degToRad = 0.017453292519943295;

}  // namespace

mat3 mat3::identity() {
    mat3 a;
    a.m[0][0] = a.m[1][1] = a.m[2][2] = 1;
    return a;
}

mat3 multiply(const mat3& a, const mat3& b) {
    mat3 c;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) c.m[r][k] = a.m[r][0] * b.m[0][k] + a.m[r][1] * b.m[1][k] + a.m[r][2] * b.m[2][k];
    return c;
}

mat3 transpose(const mat3& a) {
    mat3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.m[r][c] = a.m[c][r];
    return t;
}

point3 apply(const mat3& a, const point3& v) {
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

// Expands the determinant along the first row. adj holds the adjugate row by row, so for the
// identity det is 1 and adj is the identity. A singular input divides by 0, and fitSimilarity
// catches that with isFinite.
mat3 inverseUnchecked(const mat3& x) {
    const float a = x.m[0][0], b = x.m[0][1], c = x.m[0][2];
    const float d = x.m[1][0], e = x.m[1][1], f = x.m[1][2];
    const float g = x.m[2][0], h = x.m[2][1], i = x.m[2][2];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    const float adj[9] = {e * i - f * h, c * h - b * i, b * f - c * e, f * g - d * i, a * i - c * g,
                          c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    mat3 inv;
    // n / 3 picks the row and n % 3 the column, so adj[5] (c*d - a*f) lands in inv.m[1][2].
    for (int n = 0; n < 9; ++n) inv.m[n / 3][n % 3] = adj[n] / det;
    return inv;
}

bool isFinite(const mat3& a) {
    for (const auto& row : a.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

bool readLandmarkStream(std::istream& in, int imageWidth, landmarkView& view, std::string& message) {
    using namespace landmarkFile;
    // The message is set even when nothing is found. The return before any assignment to `view` is
    // what leaves it untouched.
    const fileRead r = readFile(in, last3dField);
    message = r.conversionMessage;
    if (!r.found) return false;
    const float* f = r.numbers.field;
    view.translation = {f[firstTranslationField], f[firstTranslationField + 1], f[firstTranslationField + 2]};
    view.rotation = {f[firstRotationField], f[firstRotationField + 1], f[firstRotationField + 2]};
    // assign both resizes each vector to pointCount and drops whatever an earlier view left there.
    view.points2d.assign(pointCount, pixel2{});
    view.points3d.assign(pointCount, point3{});
    for (int i = 0; i < pointCount; ++i) {
        // Fields hold the 68 x values, then the 68 y values, and so on; photoX also needs the
        // image width to map x into view-image pixels.
        view.points2d[i] = {photoX(f[firstXField + i], imageWidth), photoY(f[firstYField + i])};
        view.points3d[i] = {f[first3dXField + i], f[first3dYField + i], f[first3dZField + i]};
    }
    return true;
}

mat3 eulerToMatrix(const point3& angles) {
    // Each sine and cosine is rounded to float and widened back, so the double products below
    // start from float-precision factors.
    const double sx = float(std::sin(double(angles.x))), cx = float(std::cos(double(angles.x)));
    const double sy = float(std::sin(double(angles.y))), cy = float(std::cos(double(angles.y)));
    const double sz = float(std::sin(double(angles.z))), cz = float(std::cos(double(angles.z)));
    mat3 r;
    r.m[0][0] = float(cy * cz);
    r.m[0][1] = float(-cy * sz);
    // Worked case: y = 90 degrees with x = z = 0 gives sy = 1 and cy about 0, so m[0][2] = 1 and
    // m[2][0] = -1.
    r.m[0][2] = float(sy);
    r.m[1][0] = float(sx * sy * cz + cx * sz);
    r.m[1][1] = float(cx * cz - sx * sy * sz);
    r.m[1][2] = float(-sx * cy);
    r.m[2][0] = float(sx * sz - cx * sy * cz);
    r.m[2][1] = float(sx * cz + cx * sy * sz);
    r.m[2][2] = float(cx * cy);
    return r;
}

void landmarkProjections(mat3& P0, mat3& P1, mat3& P2) {
    // P0 = diag(1, 1, 0) keeps x and y and drops depth. Multiplying by eulerToMatrix({0, y, 0}) =
    // [[cy,0,sy],[0,1,0],[-sy,0,cy]] gives first row (cy, 0, sy), which at -45 degrees is (0.7071,
    // 0, -0.7071). The third row stays zero.
    P0 = mat3{};
    P0.m[0][0] = P0.m[1][1] = 1;
    P1 = multiply(P0, eulerToMatrix({0, float(-45 * degToRad), 0}));
    P2 = multiply(P0, eulerToMatrix({0, float(45 * degToRad), 0}));
}

point3 centredPoint(const pixel2& p, int imageWidth, int imageHeight) {
    // Example: W = 640, H = 480, pixel (0, 0) gives (-319.5, 239.5). The y axis is flipped so that
    // up is positive.
    const float hw = float(imageWidth * 0.5), hh = float(imageHeight * 0.5);
    return {p.x - hw + 0.5f, hh - p.y - 0.5f, 0};
}

point3 triangulate(const mat3& P0, const mat3& P1, const mat3& P2, const point3& p0, const point3& p1,
                   const point3& p2, std::ostream* echo) {
    // Row 3v + r of A is row r of projection v, and b[3v + r] is that point's matching component.
    // With landmarkProjections' matrices, every third row of A is zero and adds nothing below.
    float A[9][3], b[9];
    const mat3* P[3] = {&P0, &P1, &P2};
    const point3* p[3] = {&p0, &p1, &p2};
    for (int v = 0; v < 3; ++v)
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) A[3 * v + r][c] = P[v]->m[r][c];
            b[3 * v + r] = component(*p[v], r);
        }
    // Writes 27 values: the 9 entries of column 0, then those of columns 1 and 2.
    if (echo)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k) *echo << A[k][c] << " ";
    mat3 N;
    point3 g;
    // Forms the normal equations N = A^T A and g = A^T b, each sum taken over k = 0..8 in order.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            for (int k = 0; k < 9; ++k) s += A[k][i] * A[k][j];
            N.m[i][j] = s;
        }
        float s = 0;
        for (int k = 0; k < 9; ++k) s += A[k][i] * b[k];
        component(g, i) = s;
    }
    // N is not tested for singularity, so a degenerate set of projections yields a non-finite
    // point.
    return apply(inverseUnchecked(N), g);
}

bool readTemplateLine(const std::string& line, point3& p, std::string& message) {
    std::size_t at = 0;
    float v[3];
    // `at` carries over between the three reads, so each number starts where the previous one
    // ended. On failure `p` is left unchanged.
    for (float& x : v) {
        // Read as the landmark files' numbers are.
        const textnumbers::readError e = landmarkFile::readFiniteFloat(line, at, x);
        if (e != textnumbers::readError::none) {
            message = textnumbers::message(e, false);
            return false;
        }
    }
    p = {v[0], v[1], v[2]};
    return true;
}

templateRead readTemplate(std::istream& in, point3& origin, std::vector<point3>& points) {
    templateRead r;
    std::string line;
    // An empty stream returns originRead false, complete true and an empty message.
    if (!std::getline(in, line)) return r;
    if (!readTemplateLine(line, origin, r.message)) {
        r.complete = false;
        return r;
    }
    r.originRead = true;
    // Points are appended, not replaced; a bad line stops the reading but keeps the points read
    // before it.
    while (std::getline(in, line)) {
        point3 p;
        if (!readTemplateLine(line, p, r.message)) {
            r.complete = false;
            return r;
        }
        points.push_back(p);
    }
    return r;
}

std::string templateText(const point3& origin, const std::vector<point3>& points) {
    std::string text;
    // The lambda appends to `text` by reference, so n points give n + 1 lines in the order
    // readTemplate expects.
    auto line = [&](const point3& p) {
        textnumbers::appendDefault(text, p.x);
        text += ' ';
        textnumbers::appendDefault(text, p.y);
        text += ' ';
        textnumbers::appendDefault(text, p.z);
        text += '\n';
    };
    line(origin);
    for (const point3& p : points) line(p);
    return text;
}

void writeTemplate(std::ostream& out, const point3& origin, const std::vector<point3>& points) {
    const std::string text = templateText(origin, points);
    // One write of the whole text; stream failures are left for the caller to check.
    out.write(text.data(), std::streamsize(text.size()));
}

// Example: p = (12, 4, 0), position (2, 4, 0) and scale 5 give (2, 0, 0).
point3 toTemplateUnits(const point3& p, const point3& position, float scale) {
    const point3 d{p.x - position.x, p.y - position.y, p.z - position.z};
    if (scale == 0) return d;
    return {d.x / scale, d.y / scale, d.z / scale};
}

point3 centroid68(const point3* points) {
    point3 s;
    // Sums stay in float and run in index order, so the result's bits depend on that order.
    for (int j = 0; j < pointCount; ++j) s.x += points[j].x, s.y += points[j].y, s.z += points[j].z;
    return {s.x / pointCount, s.y / pointCount, s.z / pointCount};
}

// `m` is taken by value and only its upper-left 3x3 changes. newmat indexes from 1, hence the + 1.
// Example: diag(4, 9, 1) becomes diag(2, 3, 1).
mat4 symmetricSqrt(mat4 m) {
    try {
        NEWMAT::SymmetricMatrix block(3);
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c) block(r + 1, c + 1) = m.m[r][c];
        NEWMAT::DiagonalMatrix D(3);
        NEWMAT::Matrix V(3, 3);
        NEWMAT::Jacobi(block, D, V);
        for (int i = 1; i <= 3; ++i) D(i) = D(i) > 0 ? std::sqrt(D(i)) : 0.0;
        const NEWMAT::Matrix root = V * D * V.t();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = float(root(r + 1, c + 1));
    } catch (...) {
        // The decomposition did not converge (it can only be given finite input here): a
        // block that no caller can take for a stretch.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = NAN;
    }
    return m;
}

// The s values are 2x2 minors of rows 0-1 and the c values those of rows 2-3; det is their Laplace
// pairing. For the identity, s0 = c5 = 1 and every other minor is 0, so det = 1.
bool invert4x4(const mat4& a, mat4& out) {
    const auto& m = a.m;
    const float s0 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const float s1 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
    const float s2 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
    const float s3 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    const float s4 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
    const float s5 = m[0][2] * m[1][3] - m[0][3] * m[1][2];
    const float c5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    const float c4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const float c3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const float c2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const float c1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const float c0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact 0 is refused. A NaN determinant passes and yields NaN entries.
    if (det == 0) return false;
    const float k = 1 / det;
    const float adj[4][4] = {
        {m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3, -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3,
         m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3, -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3},
        {-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1, m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1,
         -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1, m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1},
        {m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0, -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0,
         m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0, -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0},
        {-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0, m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0,
         -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0, m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = adj[r][c] * k;
    return true;
}

similarity fitSimilarity(const point3* landmarks, const point3* templ) {
    similarity f;
    f.landmarkCentroid = centroid68(landmarks);
    f.templateCentroid = centroid68(templ);
    const point3& cT = f.landmarkCentroid;
    const point3& cM = f.templateCentroid;
    mat3 C, Q;
    for (int j = 0; j < pointCount; ++j) {
        const float p[3] = {landmarks[j].x - cT.x, landmarks[j].y - cT.y, landmarks[j].z - cT.z};
        const float q[3] = {templ[j].x - cM.x, templ[j].y - cM.y, templ[j].z - cM.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                C.m[r][c] += p[r] * q[c];
                Q.m[r][c] += q[r] * q[c];
            }
    }
    f.M = multiply(C, inverseUnchecked(Q));
    // Here S and R stay zero and scale stays 0.
    if (!isFinite(f.M)) {
        // A template whose points span no volume (Q singular) gives no map at all.
        f.usable = false;
        return f;
    }
    mat4 block;
    const mat3 MtM = multiply(transpose(f.M), f.M);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) block.m[r][c] = MtM.m[r][c];
    // The 1 at [3][3] makes S's 4x4 determinant equal its 3x3 block's, so the upper block of Sinv
    // is the inverse of S's block.
    block.m[3][3] = 1;
    const mat4 S = symmetricSqrt(block);
    mat4 Sinv;
    // S is singular when M is rank-deficient, for example when every landmark is the same point.
    // The identity Sinv then makes R equal M.
    f.stretchInverted = invert4x4(S, Sinv);
    if (!f.stretchInverted) {
        Sinv = mat4{};
        Sinv.m[0][0] = Sinv.m[1][1] = Sinv.m[2][2] = 1;
    }
    mat3 SinvBlock;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            f.S.m[r][c] = S.m[r][c];
            SinvBlock.m[r][c] = Sinv.m[r][c];
        }
    const float trace = S.m[0][0] + S.m[1][1] + S.m[2][2];
    // The mean stretch is computed in double and stored as float.
    f.scale = float(double(trace) / 3);
    f.R = multiply(f.M, SinvBlock);
    // Also catches a failed square root: its NaN block survives invert4x4 and shows up in S and R.
    f.usable = isFinite(f.S) && isFinite(f.R) && std::isfinite(f.scale);
    return f;
}

}  // namespace landmarkFit
