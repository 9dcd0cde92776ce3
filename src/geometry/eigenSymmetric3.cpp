/*
 * Computes the eigenvalues and eigenvectors of a symmetric 3x3 matrix in two passes over the same
 * three arrays. eigenSymmetric3 copies the input into V, then tridiagonalize reduces V by
 * Householder reflections and leaves the diagonal in d, the subdiagonal in e[1], e[2] and the
 * accumulated transformation in V. qlDiagonalize must run next, on exactly those outputs: it
 * shifts e down by one, removes the subdiagonal with implicitly shifted QL sweeps that also rotate
 * the columns of V, and finally sorts the eigenpairs into ascending order.
 */
#include "eigenSymmetric3.h"

#include <cmath>

namespace {

const int N = 3;

// Row-major access into a 9-element matrix; for example, at(V, 1, 2) is V[5].
inline double& at(double V[9], int r, int c) { return V[N * r + c]; }

}  // namespace

void eigenSymmetric3(const double A[9], double V[9], double d[3]) {
    // e is scratch that only passes the subdiagonal from the first pass to the second, so it stays
    // local; A is never written because all work happens on the copy in V.
    double e[3];
    for (int i = 0; i < 9; ++i) V[i] = A[i];
    tridiagonalize(V, d, e);
    qlDiagonalize(V, d, e);
}

void tridiagonalize(double V[9], double d[3], double e[3]) {
    // d holds the row currently being reduced, starting with the last row.
    for (int j = 0; j < N; ++j) d[j] = at(V, N - 1, j);

    // Householder reduction, last row first.
    for (int i = N - 1; i > 0; --i) {
        // Scaling keeps the squares below from under- or overflowing.
        double scale = 0.0;
        double h = 0.0;
        // scale is the sum of the absolute values of the entries left of the diagonal in row i.
        for (int k = 0; k < i; ++k) scale += std::fabs(d[k]);
        // A zero row needs no reflection; h stays 0, which the accumulation loop later reads as no
        // transformation for this row.
        if (scale == 0.0) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; ++j) {
                d[j] = at(V, i - 1, j);
                at(V, i, j) = 0.0;
                at(V, j, i) = 0.0;
            }
        } else {
            for (int k = 0; k < i; ++k) {
                d[k] /= scale;
                h += d[k] * d[k];
            }
            double f = d[i - 1];
            double g = std::sqrt(h);
            // g takes the sign opposite to f, so f - g adds magnitudes instead of cancelling; for
            // example, f = 0.5 and h = 1 give g = -1 and d[i - 1] = 1.5.
            if (f > 0) g = -g;
            e[i] = scale * g;
            h = h - f * g;
            d[i - 1] = f - g;
            for (int j = 0; j < i; ++j) e[j] = 0.0;

            // Similarity transformation of the remaining columns.
            for (int j = 0; j < i; ++j) {
                f = d[j];
                at(V, j, i) = f;
                g = e[j] + at(V, j, j) * f;
                for (int k = j + 1; k <= i - 1; ++k) {
                    g += at(V, k, j) * d[k];
                    e[k] += at(V, k, j) * f;
                }
                e[j] = g;
            }
            f = 0.0;
            for (int j = 0; j < i; ++j) {
                e[j] /= h;
                f += e[j] * d[j];
            }
            const double hh = f / (h + h);
            for (int j = 0; j < i; ++j) e[j] -= hh * d[j];
            for (int j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                for (int k = j; k <= i - 1; ++k) at(V, k, j) -= (f * e[k] + g * d[k]);
                d[j] = at(V, i - 1, j);
                at(V, i, j) = 0.0;
            }
        }
        // d[i] keeps h for the accumulation loop below, which reads it back as d[i + 1].
        d[i] = h;
    }

    // Accumulate the transformations.
    for (int i = 0; i < N - 1; ++i) {
        at(V, N - 1, i) = at(V, i, i);
        at(V, i, i) = 1.0;
        const double h = d[i + 1];
        // When h is 0, no reflection was made for this row, so the identity column set just above
        // is kept.
        if (h != 0.0) {
            for (int k = 0; k <= i; ++k) d[k] = at(V, k, i + 1) / h;
            for (int j = 0; j <= i; ++j) {
                double g = 0.0;
                for (int k = 0; k <= i; ++k) g += at(V, k, i + 1) * at(V, k, j);
                for (int k = 0; k <= i; ++k) at(V, k, j) -= g * d[k];
            }
        }
        for (int k = 0; k <= i; ++k) at(V, k, i + 1) = 0.0;
    }
    for (int j = 0; j < N; ++j) {
        d[j] = at(V, N - 1, j);
        at(V, N - 1, j) = 0.0;
    }
    at(V, N - 1, N - 1) = 1.0;
    e[0] = 0.0;
}

void qlDiagonalize(double V[9], double d[3], double e[3]) {
    // After this shift, e[i] couples rows i and i + 1, and e[2] = 0 marks the last row as having
    // no coupling.
    for (int i = 1; i < N; ++i) e[i - 1] = e[i];
    e[N - 1] = 0.0;

    double f = 0.0;
    double tst1 = 0.0;
    // eps is 2^-52, the spacing of doubles near 1; scaled by tst1, it decides when a coupling
    // counts as zero.
    const double eps = std::ldexp(1.0, -52);

    for (int l = 0; l < N; ++l) {
        // Find a negligible subdiagonal element. The last row has none (e[2] is 0), so the
        // search stops there; bounding it also keeps a NaN in e from running past the arrays.
        const double t = std::fabs(d[l]) + std::fabs(e[l]);
        if (t > tst1) tst1 = t;
        int m = l;
        while (m < N - 1 && !(std::fabs(e[m]) <= eps * tst1)) ++m;

        // Without a negligible element d[l] is not yet an eigenvalue: sweep until it is.
        // The sweeps are not counted; a NaN fails the test and ends them.
        if (m > l) {
            do {
                // Implicit shift.
                double g = d[l];
                // The shift comes from the leading 2x2 block; r takes the sign of p so that p + r
                // never cancels.
                double p = (d[l + 1] - g) / (2.0 * e[l]);
                double r = std::sqrt(p * p + 1.0);
                if (p < 0) r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                const double dl1 = d[l + 1];
                double h = g - d[l];
                for (int i = l + 2; i < N; ++i) d[i] -= h;
                // f sums the shifts applied to d, and the sum is added back to the eigenvalue at
                // the end of the step.
                f = f + h;

                // Implicit QL transformation.
                p = d[m];
                double c = 1.0;
                double c2 = c;
                double c3 = c;
                const double el1 = e[l + 1];
                double s = 0.0;
                double s2 = 0.0;
                // Rotations run from m - 1 up to l; each one also rotates columns i and i + 1 of
                // V, so V keeps mapping the current tridiagonal form back to the input matrix.
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = std::sqrt(p * p + e[i] * e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    for (int k = 0; k < N; ++k) {
                        h = at(V, k, i + 1);
                        at(V, k, i + 1) = s * at(V, k, i) + c * h;
                        at(V, k, i) = c * at(V, k, i) - s * h;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (std::fabs(e[l]) > eps * tst1);
        }
        d[l] = d[l] + f;
        e[l] = 0.0;
    }

    // Selection sort, ascending; a tie keeps the earlier index.
    for (int i = 0; i < N - 1; ++i) {
        int k = i;
        double p = d[i];
        for (int j = i + 1; j < N; ++j) {
            // The strict comparison keeps the earlier index when eigenvalues are equal, and each
            // swap of a d entry moves its V column with it.
            if (d[j] < p) {
                k = j;
                p = d[j];
            }
        }
        if (k != i) {
            d[k] = d[i];
            d[i] = p;
            for (int j = 0; j < N; ++j) {
                p = at(V, j, i);
                at(V, j, i) = at(V, j, k);
                at(V, j, k) = p;
            }
        }
    }
}
