/*
 * Builds, combines and takes apart 4x4 transforms stored as m[row][col], with translation in the
 * last column. The factory functions start from the default-constructed identity and overwrite
 * only the entries they set. Products are plain row-by-column sums. getScale and getRotate read
 * back the axis lengths and the rotation of the upper 3x3 part, so a composed transform can be
 * split into translation, rotation and scale.
 */
#include "ofMatrix4x4.h"

#include <cmath>
#include <cstring>

// Copies 16 floats in row order into m, so the pointer must reach at least 16 readable values.
ofMatrix4x4::ofMatrix4x4(const float* v) { std::memcpy(m, v, sizeof(m)); }

void ofMatrix4x4::makeIdentityMatrix() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

ofMatrix4x4 ofMatrix4x4::newTranslationMatrix(const ofVec3f& t) {
    ofMatrix4x4 M;
    // The identity diagonal stays, so the point (1,2,3) moved by t = (10,0,0) lands at (11,2,3).
    M.m[0][3] = t.x;
    M.m[1][3] = t.y;
    M.m[2][3] = t.z;
    return M;
}

ofMatrix4x4 ofMatrix4x4::newScaleMatrix(const ofVec3f& s) {
    ofMatrix4x4 M;
    M.m[0][0] = s.x;
    M.m[1][1] = s.y;
    M.m[2][2] = s.z;
    return M;
}

ofMatrix4x4 ofMatrix4x4::newRotationMatrix(float angle, const ofVec3f& axis) {
    return newRotationMatrix(ofQuaternion(angle, axis));
}

ofMatrix4x4 ofMatrix4x4::newRotationMatrix(const ofQuaternion& q) {
    ofMatrix4x4 M;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // The rotation matrix of a quaternion. It is a pure rotation only for a unit quaternion,
    // because any other length also scales. For q = (0,0,0,1) every off-diagonal term is 0 and the
    // diagonal is 1, which gives the identity.
    M.m[0][0] = 1 - 2 * (y * y + z * z);
    M.m[0][1] = 2 * (x * y - z * w);
    M.m[0][2] = 2 * (x * z + y * w);
    M.m[1][0] = 2 * (x * y + z * w);
    M.m[1][1] = 1 - 2 * (x * x + z * z);
    M.m[1][2] = 2 * (y * z - x * w);
    M.m[2][0] = 2 * (x * z - y * w);
    M.m[2][1] = 2 * (y * z + x * w);
    M.m[2][2] = 1 - 2 * (x * x + y * y);
    return M;
}

// Row r of this matrix times column c of B, so (A * B) p applies B to p before A.
ofMatrix4x4 ofMatrix4x4::operator*(const ofMatrix4x4& B) const {
    ofMatrix4x4 C;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[r][k] * B.m[k][c];
            C.m[r][c] = s;
        }
    return C;
}

ofVec3f ofMatrix4x4::operator*(const ofVec3f& p) const {
    float v[4];
    for (int r = 0; r < 4; ++r) v[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
    // A w of 1 (any matrix whose last row is 0 0 0 1) or of 0 returns x, y, z as they are. Only a
    // projective w is divided out; for example, w = 2 halves each coordinate.
    if (v[3] != 0 && v[3] != 1) return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
    return {v[0], v[1], v[2]};
}

// Compares raw bytes, so 0.0 and -0.0 differ even though they are equal as floats.
bool ofMatrix4x4::operator==(const ofMatrix4x4& B) const { return std::memcmp(m, B.m, sizeof(m)) == 0; }

ofMatrix4x4 ofMatrix4x4::getTransposed() const {
    ofMatrix4x4 T;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) T.m[r][c] = m[c][r];
    return T;
}

ofMatrix4x4 ofMatrix4x4::getInverse() const {
    const float* a = &m[0][0];
    float inv[16];
    // Each inv entry is a signed 3x3 cofactor placed so that inv is already the transposed
    // adjugate in row-major order; a indexes the 16 values row-major as 0..15.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant by expansion along the first row, reusing cofactors already computed.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0) return ofMatrix4x4();
    for (float& v : inv) v /= det;
    return ofMatrix4x4(inv);
}

ofVec3f ofMatrix4x4::getScale() const {
    return {ofVec3f(m[0][0], m[1][0], m[2][0]).length(), ofVec3f(m[0][1], m[1][1], m[2][1]).length(),
            ofVec3f(m[0][2], m[1][2], m[2][2]).length()};
}

ofQuaternion ofMatrix4x4::getRotate() const {
    // Normalise each axis column, then the standard trace-based extraction.
    float r[3][3];
    // A zero-length column is left as it is, so the division never meets zero. A scale such as
    // (2,3,4) becomes unit axes before the rotation is read.
    for (int c = 0; c < 3; ++c) {
        ofVec3f axis(m[0][c], m[1][c], m[2][c]);
        float l = axis.length();
        for (int row = 0; row < 3; ++row) r[row][c] = l > 0 ? m[row][c] / l : m[row][c];
    }
    ofQuaternion q;
    float trace = r[0][0] + r[1][1] + r[2][2];
    // A positive trace takes the first branch; otherwise the largest diagonal term picks the
    // branch, which keeps s away from zero and the divisions accurate. For the identity, the trace
    // is 3 and s = sqrt(4) * 2 = 4, so w = 1 and x, y, z are 0.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (r[2][1] - r[1][2]) / s;
        q.y = (r[0][2] - r[2][0]) / s;
        q.z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2.0f;
        q.w = (r[2][1] - r[1][2]) / s;
        q.x = 0.25f * s;
        q.y = (r[0][1] + r[1][0]) / s;
        q.z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2.0f;
        q.w = (r[0][2] - r[2][0]) / s;
        q.x = (r[0][1] + r[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (r[1][2] + r[2][1]) / s;
    } else {
        float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2.0f;
        q.w = (r[1][0] - r[0][1]) / s;
        q.x = (r[0][2] + r[2][0]) / s;
        q.y = (r[1][2] + r[2][1]) / s;
        q.z = 0.25f * s;
    }
    return q;
}

std::ostream& operator<<(std::ostream& os, const ofMatrix4x4& M) {
    for (int r = 0; r < 4; ++r) {
        os << M.m[r][0] << ", " << M.m[r][1] << ", " << M.m[r][2] << ", " << M.m[r][3];
        // No line end after the last row, so the caller decides how the output ends.
        if (r < 3) os << "\n";
    }
    return os;
}
