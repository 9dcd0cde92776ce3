/*
 * Tests a 3×3 symmetric eigen-decomposition routine, its tridiagonalization step, the two
 * tie-breaking eigenvalue selectors and the float outer product that builds direction tensors.
 * Matrices are row-major arrays of nine doubles; the routine returns eigenvector columns in V and
 * ascending eigenvalues in d. The anonymous-namespace helpers wrap the raw arrays in std::array,
 * do small vector algebra and build test matrices. expectEigenDecomposition is the shared check,
 * and random cases are also compared with newmat's Jacobi eigenvalues. Fixed seeds make every
 * random case reproducible.
 */
#include "eigenSymmetric3.h"

#include <gtest/gtest.h>

#include <newmat/newmat.h>
#include <newmat/newmatap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Mat = std::array<double, 9>;
using Vec = std::array<double, 3>;

// Column j of the row-major V pairs with eigenvalue d[j], as expectEigenDecomposition checks.
struct Decomposition {
    Mat V;
    Vec d;
};

Decomposition decompose(const Mat& A) {
    Decomposition r;
    eigenSymmetric3(A.data(), r.V.data(), r.d.data());
    return r;
}

// In a row-major matrix, column j is entries j, 3+j and 6+j; for example, j = 1 reads V[1], V[4]
// and V[7].
Vec column(const Mat& V, int j) { return {V[j], V[3 + j], V[6 + j]}; }

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double norm(const Vec& a) { return std::sqrt(dot(a, a)); }

Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec times(const Mat& A, const Vec& v) {
    Vec r;
    // Row i of A is A[3i], A[3i+1] and A[3i+2], so each r[i] is that row dotted with v.
    for (int i = 0; i < 3; ++i) r[i] = A[3 * i] * v[0] + A[3 * i + 1] * v[1] + A[3 * i + 2] * v[2];
    return r;
}

double maxAbs(const Mat& A) {
    double m = 0.0;
    // Starting from 0 makes the zero matrix give 0.
    for (double a : A) m = std::max(m, std::fabs(a));
    return m;
}

// The eigenvalues by newmat's Jacobi method, ascending.
Vec jacobiEigenvalues(const Mat& A) {
    // newmat indexes from 1, and a SymmetricMatrix holds one triangle, so only entries with c <= r
    // are copied and A's upper triangle is never read.
    NEWMAT::SymmetricMatrix S(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c <= r; ++c) S(r + 1, c + 1) = A[3 * r + c];
    NEWMAT::DiagonalMatrix D(3);
    NEWMAT::Matrix W(3, 3);
    // Only the eigenvalues are used, not W. Sorting makes their order match the ascending d of
    // eigenSymmetric3, whatever order Jacobi returns.
    NEWMAT::Jacobi(S, D, W);
    Vec d = {D(1), D(2), D(3)};
    std::sort(d.begin(), d.end());
    return d;
}

// Ascending eigenvalues; unit, mutually orthogonal columns; each column an eigenvector of A.
void expectEigenDecomposition(const Mat& A, const Decomposition& r, double tol) {
    // The residual tolerance scales with the largest entry of A; the floor keeps it positive when
    // A is the zero matrix.
    const double scale = std::max(maxAbs(A), 1e-300);
    EXPECT_LE(r.d[0], r.d[1]);
    EXPECT_LE(r.d[1], r.d[2]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(dot(column(r.V, i), column(r.V, j)), i == j ? 1.0 : 0.0, tol)
                << "columns " << i << ", " << j;
        }
        const Vec Av = times(A, column(r.V, i));
        const Vec v = column(r.V, i);
        // Each component of A v must match d[i] v within tol times the matrix scale.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(Av[k], r.d[i] * v[k], tol * scale) << "column " << i;
    }
}

Mat diag(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }

// Q diag(l) Q^T for an orthonormal Q built from two random vectors.
Mat withEigenvalues(const Vec& l, std::mt19937_64& rng) {
    // A default normal_distribution has mean 0 and standard deviation 1, so a and b point in
    // uniformly random directions.
    std::normal_distribution<double> g;
    Vec a = {g(rng), g(rng), g(rng)};
    Vec b = {g(rng), g(rng), g(rng)};
    const double na = norm(a);
    for (double& x : a) x /= na;
    // c is the unit normal to a and b. Then b = c × a is a unit vector orthogonal to both, so a,
    // b, c form an orthonormal, right-handed basis.
    Vec c = cross(a, b);
    const double nc = norm(c);
    for (double& x : c) x /= nc;
    b = cross(c, a);
    const Vec q[3] = {a, b, c};
    Mat A{};
    // A = Σ l[k] q[k] q[k]^T, whose eigenvalues are exactly l in exact arithmetic.
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s) A[3 * r + s] += l[k] * q[k][r] * q[k][s];
    // Products of the same three factors in different orders can round differently, so the lower
    // triangle is copied from the upper to make A exactly symmetric.
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < r; ++s) A[3 * r + s] = A[3 * s + r];
    return A;
}

struct Float3 {
    float x, y, z;
};

// operator[] gives tensorOf indexed access to the nine entries.
struct Float33 {
    float m[9];
    float& operator[](int i) { return m[i]; }
};

// A direction tensor the way the field code makes one: float outer products, summed in float,
// then converted to doubles.
Mat tensorOf(const std::vector<Float3>& dirs, const std::vector<float>& weights) {
    // Summing in float reproduces float rounding; the values become doubles only after the sum is
    // complete.
    float sum[9] = {};
    // weights needs at least one entry per direction.
    for (size_t i = 0; i < dirs.size(); ++i) {
        Float33 t = outerProduct<Float33>(dirs[i]);
        for (int k = 0; k < 9; ++k) sum[k] += weights[i] * t[k];
    }
    Mat A;
    for (int k = 0; k < 9; ++k) A[k] = sum[k];
    return A;
}

// The normalization is done in double before each component is rounded to float, so the result's
// length is 1 only to float precision.
Float3 unitFloat(double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return {float(x / n), float(y / n), float(z / n)};
}

}  // namespace

TEST(outerProduct, rowMajorProductsOfTheComponents) {
    // Entry (r, c) is v[r]·v[c]; for example, entry 1 is 1·(−2) = −2 and entry 4 is (−2)·(−2) = 4.
    const Float33 m = outerProduct<Float33>(Float3{1.0f, -2.0f, 3.0f});
    const float expected[9] = {1, -2, 3, -2, 4, -6, 3, -6, 9};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], expected[i]) << "entry " << i;

    // Each entry is one float product, so the tensor is exactly symmetric.
    const Float33 t = outerProduct<Float33>(unitFloat(0.3, -0.7, 0.2));
    const Float3 v = unitFloat(0.3, -0.7, 0.2);
    // Exact equality holds because each off-diagonal entry is a single float multiply.
    EXPECT_EQ(t.m[1], v.x * v.y);
    EXPECT_EQ(t.m[5], v.y * v.z);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(t.m[3 * r + c], t.m[3 * c + r]);
}

TEST(eigenSymmetric3, zeroMatrixGivesZeroEigenvaluesAndIdentity) {
    const Decomposition r = decompose(Mat{});
    EXPECT_EQ(r.d, (Vec{0.0, 0.0, 0.0}));
    // With nothing to rotate, V must come back as the exact identity.
    EXPECT_EQ(r.V, diag(1, 1, 1));
    // Every eigenvalue ties: both rules settle on the middle column, (0, 1, 0).
    EXPECT_EQ(smallestEigenvalueIndex(r.d.data()), 1);
    EXPECT_EQ(largestEigenvalueIndex(r.d.data()), 1);
    EXPECT_EQ(column(r.V, 1), (Vec{0.0, 1.0, 0.0}));
}

// A diagonal matrix needs no rotation: the eigenvalues come back exactly, sorted ascending,
// and V is the permutation that the sort applied (a tie keeps the earlier column).
TEST(eigenSymmetric3, diagonalMatricesAreSortedWithTheirColumns) {
    // Each case traces the sort: for diagonal (2, 3, 1), the ascending values 1, 2, 3 come from
    // axes 2, 0, 1. So V's columns are (0,0,1), (1,0,0) and (0,1,0), which is the row-major
    // {0,1,0, 0,0,1, 1,0,0}.
    struct Case {
        Vec diagonal;
        Vec d;
        Mat V;
        int smallest, largest;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, diag(1, 1, 1), 0, 2},
        {{3, 2, 1}, {1, 2, 3}, {0, 0, 1, 0, 1, 0, 1, 0, 0}, 0, 2},
        {{2, 3, 1}, {1, 2, 3}, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 0, 2},
        {{0, 1, 1}, {0, 1, 1}, diag(1, 1, 1), 0, 1},
        {{1, 1, 2}, {1, 1, 2}, diag(1, 1, 1), 1, 2},
        {{2, 2, 1}, {1, 2, 2}, {0, 0, 1, 0, 1, 0, 1, 0, 0}, 0, 1},
        {{-5, 4, -7}, {-7, -5, 4}, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 0, 2},
        {{2.5, 2.5, 2.5}, {2.5, 2.5, 2.5}, diag(1, 1, 1), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "diag(" << c.diagonal[0] << ", " << c.diagonal[1] << ", "
                                          << c.diagonal[2] << ")");
        const Decomposition r = decompose(diag(c.diagonal[0], c.diagonal[1], c.diagonal[2]));
        EXPECT_EQ(r.d, c.d);
        EXPECT_EQ(r.V, c.V);
        EXPECT_EQ(smallestEigenvalueIndex(r.d.data()), c.smallest);
        EXPECT_EQ(largestEigenvalueIndex(r.d.data()), c.largest);
    }
}

// When values tie, the middle index wins: (1, 1, 3) gives smallest 1 and (1, 3, 3) gives largest
// 1.
TEST(eigenSymmetric3, selectionRulesBreakTiesTowardTheMiddleIndex) {
    struct Case {
        Vec d;
        int smallest, largest;
    };
    const Case cases[] = {
        {{1, 2, 3}, 0, 2}, {{1, 1, 3}, 1, 2}, {{1, 3, 3}, 0, 1}, {{2, 2, 2}, 1, 1},
        // The rules are literal comparisons; on unsorted input they still pick by them.
        {{3, 2, 1}, 2, 0}, {{2, 1, 2}, 1, 0}, {{1, 2, 1}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d[0] << " " << c.d[1] << " " << c.d[2]);
        EXPECT_EQ(smallestEigenvalueIndex(c.d.data()), c.smallest);
        EXPECT_EQ(largestEigenvalueIndex(c.d.data()), c.largest);
    }
}

// For a unit v, v v^T has eigenvalues 0, 0 and 1, with v as the eigenvector for 1. The 1e-7 and
// 1e-6 tolerances allow for v being only float-normalized.
TEST(eigenSymmetric3, rankOneTensorGivesItsDirectionAndPerpendiculars) {
    const Float3 dirs[] = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1},
        unitFloat(1, 1, 1), unitFloat(0.3, -0.7, 0.2), unitFloat(-0.01, 0.02, 0.9999),
        unitFloat(0.6, 0.8, 0.0), unitFloat(-3, 1e-4, 2),
    };
    for (const Float3& v : dirs) {
        SCOPED_TRACE(::testing::Message() << "v = " << v.x << " " << v.y << " " << v.z);
        const Mat A = tensorOf({v}, {1.0f});
        const Decomposition r = decompose(A);
        expectEigenDecomposition(A, r, 1e-12);
        const Vec vd = {v.x, v.y, v.z};
        const Vec largest = column(r.V, largestEigenvalueIndex(r.d.data()));
        const Vec smallest = column(r.V, smallestEigenvalueIndex(r.d.data()));
        // The sign of an eigenvector is not fixed, so the dot product is compared by absolute
        // value.
        EXPECT_NEAR(std::fabs(dot(largest, vd)), 1.0, 1e-7);
        EXPECT_NEAR(norm(smallest), 1.0, 1e-12);
        EXPECT_NEAR(dot(smallest, vd), 0.0, 1e-7);
        EXPECT_NEAR(r.d[2], 1.0, 1e-6);
        EXPECT_NEAR(r.d[0], 0.0, 1e-7);
        EXPECT_NEAR(r.d[1], 0.0, 1e-7);
    }
}

TEST(eigenSymmetric3, twoEqualLargestEigenvaluesPickTheMiddleColumn) {
    const Decomposition r = decompose(diag(0, 1, 1));
    EXPECT_EQ(r.d[1], r.d[2]);
    EXPECT_EQ(largestEigenvalueIndex(r.d.data()), 1);
    EXPECT_EQ(column(r.V, 1), (Vec{0.0, 1.0, 0.0}));

    // The same tie after the sort has moved columns around.
    const Decomposition s = decompose(diag(1, 0, 1));
    EXPECT_EQ(s.d, (Vec{0.0, 1.0, 1.0}));
    EXPECT_EQ(largestEigenvalueIndex(s.d.data()), 1);
    EXPECT_EQ(column(s.V, 1), (Vec{1.0, 0.0, 0.0}));
}

TEST(eigenSymmetric3, tridiagonalizeIsAnOrthogonalSimilarity) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n = 0; n < 200; ++n) {
        Mat A;
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c) A[3 * r + c] = A[3 * c + r] = u(rng);
        // A[2] and A[6] are the (0,2) and (2,0) entries; zeroing them makes A tridiagonal before
        // the call.
        if (n % 4 == 0) A[2] = A[6] = 0.0;  // already tridiagonal: the first reflection is a copy
        Mat V = A;
        double d[3], e[3];
        // V starts as a copy of A and is overwritten in place with the orthogonal transform. d
        // receives the diagonal and e the subdiagonal, where e[0] is unused and must be 0.
        tridiagonalize(V.data(), d, e);

        // The code requires V's last row to be exactly (0, 0, 1). Since V is orthogonal, this
        // forces the last column to be (0, 0, 1) as well, so the transform mixes only coordinates
        // 0 and 1.
        EXPECT_EQ(V[6], 0.0);
        EXPECT_EQ(V[7], 0.0);
        EXPECT_EQ(V[8], 1.0);
        EXPECT_EQ(e[0], 0.0);
        // V^T A V is the tridiagonal matrix of d (diagonal) and e[1], e[2] (subdiagonal).
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const Vec AVj = times(A, column(V, j));
                const double t = dot(column(V, i), AVj);
                double expected = 0.0;
                if (i == j) expected = d[i];
                // e[i] sits at both (i, i−1) and (i−1, i); for example, entries (2,1) and (1,2)
                // must both equal e[2].
                if (i == j + 1) expected = e[i];
                if (j == i + 1) expected = e[j];
                EXPECT_NEAR(t, expected, 1e-14) << "matrix " << n << " entry " << i << "," << j;
                EXPECT_NEAR(dot(column(V, i), column(V, j)), i == j ? 1.0 : 0.0, 1e-14);
            }
        }
    }
}

// Random symmetric matrices of several kinds and scales against newmat's Jacobi method:
// eigenvalues within 1e-12 of the matrix's largest eigenvalue magnitude, and columns that are
// orthonormal eigenvectors.
TEST(eigenSymmetric3, agreesWithJacobiOnRandomSymmetricMatrices) {
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<float> w(0.05f, 1.0f);

    struct Kind {
        std::string name;
        int count;
    };
    const Kind kinds[] = {{"uniform entries", 400},    {"scaled 1e-6", 100},     {"scaled 1e6", 100},
                          {"direction tensors", 300},  {"close eigenvalues", 100}, {"one large entry", 100}};
    for (const Kind& kind : kinds) {
        for (int n = 0; n < kind.count; ++n) {
            Mat A;
            if (kind.name == "direction tensors") {
                std::vector<Float3> dirs;
                std::vector<float> weights;
                // The number of directions cycles from 1 to 8, so rank-one and rank-two tensors
                // are included.
                const int m = 1 + n % 8;
                for (int k = 0; k < m; ++k) {
                    dirs.push_back(unitFloat(u(rng), u(rng), u(rng)));
                    weights.push_back(w(rng));
                }
                A = tensorOf(dirs, weights);
            } else if (kind.name == "close eigenvalues") {
                const double l = u(rng);
                // Two eigenvalues lie within 1e-9 of each other in [−1, 1] and the third lies in
                // [1, 3]. The near tie tests whether the eigenvectors are separated correctly.
                A = withEigenvalues({l, l + 1e-9 * u(rng), 2.0 + u(rng)}, rng);
            } else {
                double s = 1.0;
                if (kind.name == "scaled 1e-6") s = 1e-6;
                if (kind.name == "scaled 1e6") s = 1e6;
                for (int r = 0; r < 3; ++r)
                    for (int c = r; c < 3; ++c) A[3 * r + c] = A[3 * c + r] = s * u(rng);
                // A[4k] is diagonal entry k (index 0, 4 or 8). Its sign is positive when n is odd
                // and negative when n is even.
                if (kind.name == "one large entry") A[4 * (n % 3)] = 1e8 * (n % 2 ? 1 : -1);
            }
            SCOPED_TRACE(kind.name + " #" + std::to_string(n));

            const Decomposition r = decompose(A);
            const Vec j = jacobiEigenvalues(A);
            // Because j is sorted ascending, the largest |λ| is |j[0]| or |j[2]|. The 1e-300 floor
            // keeps the tolerance positive.
            const double scale = std::max({std::fabs(j[0]), std::fabs(j[2]), 1e-300});
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.d[i], j[i], 1e-12 * scale) << "eigenvalue " << i;
            expectEigenDecomposition(A, r, 1e-12);
        }
    }
}

TEST(eigenSymmetric3, nanInputEndsWithoutHanging) {
    const double nan = std::nan("");
    const Mat inputs[] = {
        {nan, 0, 0, 0, 1, 0, 0, 0, 2},
        {1, nan, 0, nan, 1, 0, 0, 0, 2},
        {1, 0.5, 0.25, 0.5, 2, nan, 0.25, nan, 3},
        {1, 0.5, 0.25, 0.5, 2, 0.1, 0.25, 0.1, nan},
    };
    for (const Mat& A : inputs) {
        const Decomposition r = decompose(A);
        // The test requires only that the call returns and that at least one eigenvalue is NaN.
        EXPECT_TRUE(std::isnan(r.d[0]) || std::isnan(r.d[1]) || std::isnan(r.d[2]));
    }
}
