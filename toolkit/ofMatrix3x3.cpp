/*
 * Arithmetic on the row-major 3x3 matrix, where each operator returns a new matrix and the index
 * operator runs over a to i as 0 to 8.
 */
#include "ofMatrix3x3.h"

ofMatrix3x3 ofMatrix3x3::operator*(const ofMatrix3x3& B) const {
    ofMatrix3x3 C;
    // Each entry is row r of this matrix dotted with column col of B, so (A * B) v applies B to v
    // before A.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            C[3 * r + col] = (*this)[3 * r] * B[col] + (*this)[3 * r + 1] * B[3 + col] + (*this)[3 * r + 2] * B[6 + col];
    return C;
}

ofMatrix3x3 ofMatrix3x3::operator*(float s) const {
    ofMatrix3x3 C = *this;
    for (int n = 0; n < 9; ++n) C[n] *= s;
    return C;
}

ofMatrix3x3 ofMatrix3x3::operator+(const ofMatrix3x3& B) const {
    ofMatrix3x3 C = *this;
    for (int n = 0; n < 9; ++n) C[n] += B[n];
    return C;
}

ofMatrix3x3 ofMatrix3x3::operator-(const ofMatrix3x3& B) const {
    ofMatrix3x3 C = *this;
    for (int n = 0; n < 9; ++n) C[n] -= B[n];
    return C;
}

bool ofMatrix3x3::operator==(const ofMatrix3x3& B) const {
    for (int n = 0; n < 9; ++n)
        if ((*this)[n] != B[n]) return false;
    return true;
}

float ofMatrix3x3::determinant() const {
    // Expansion along the first row; for example, diag(2,3,4) gives 2 * (3*4 - 0) = 24.
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

ofMatrix3x3 ofMatrix3x3::inverse() const {
    float det = determinant();
    // The cofactors laid out transposed, so dividing by the determinant gives the inverse; for the
    // identity, det is 1 and the adjugate is the identity itself.
    ofMatrix3x3 adj(e * i - f * h, c * h - b * i, b * f - c * e,
                    f * g - d * i, a * i - c * g, c * d - a * f,
                    d * h - e * g, b * g - a * h, a * e - b * d);
    for (int n = 0; n < 9; ++n) adj[n] = adj[n] / det;
    return adj;
}

std::ostream& operator<<(std::ostream& os, const ofMatrix3x3& m) {
    os << m.a << ", " << m.b << ", " << m.c << "\n";
    os << m.d << ", " << m.e << ", " << m.f << "\n";
    os << m.g << ", " << m.h << ", " << m.i;
    return os;
}
