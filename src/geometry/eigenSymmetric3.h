#pragma once
// Eigen-decomposition of symmetric 3x3 matrices, and the direction tensors built for it.
//
// Directions are averaged as tensors v vT so that v and -v reinforce each other; a tensor is
// read back as one of its eigenvectors. The decomposition is Householder tridiagonalisation
// followed by the implicit-shift QL iteration (EISPACK tred2/tql2 in their JAMA form), written
// out for exactly three rows. Nothing here allocates or keeps state: it runs once per field
// cell and once per strand step.
//
// Matrices are 9 doubles, row-major (entry [r][c] at index 3r + c).

// d := the eigenvalues of the symmetric matrix A in ascending order; column j of V
// (V[j], V[3 + j], V[6 + j]) := the unit eigenvector of d[j]. A is only read.
void eigenSymmetric3(const double A[9], double V[9], double d[3]);

// Householder reduction of V (in: the symmetric matrix) to tridiagonal form.
// Out: V the accumulated orthogonal transformation (its last row is (0, 0, 1)), d the diagonal,
// e[1], e[2] the subdiagonal (e[i] couples rows i - 1 and i), e[0] = 0.
void tridiagonalize(double V[9], double d[3], double e[3]);

// QL iteration with implicit shifts on the tridiagonal form left by tridiagonalize.
// Out: d the eigenvalues in ascending order, V the eigenvectors by column; e is used up.
void qlDiagonalize(double V[9], double d[3], double e[3]);

// The index of the eigenvector a caller takes from the eigenvalues d. Callers that intersect
// view planes take the smallest; callers that average directions take the largest. On sorted
// eigenvalues a tie with the middle one picks index 1: smallest gives 1 exactly when
// d[0] == d[1], largest gives 1 exactly when d[1] == d[2].
inline int smallestEigenvalueIndex(const double d[3]) {
    int i = 0;
    if (d[1] <= d[0]) i = 1;
    if (d[2] < d[i]) i = 2;
    return i;
}

inline int largestEigenvalueIndex(const double d[3]) {
    int i = 0;
    if (d[0] <= d[1]) i = 1;
    if (d[2] > d[i]) i = 2;
    return i;
}

// v vT as a 3x3 float matrix (x x, x y, x z, y x, y y, y z, z x, z y, z z).
// Vec3 needs members x, y, z; Matrix3 must be default-constructible with operator[](int)
// giving its nine entries in row order (the toolkit's 3x3 float matrix does).
template <class Matrix3, class Vec3>
Matrix3 outerProduct(const Vec3& v) {
    Matrix3 m;
    const float c[3] = {v.x, v.y, v.z};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[3 * r + k] = c[r] * c[k];
    return m;
}
