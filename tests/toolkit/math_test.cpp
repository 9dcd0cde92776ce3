// Vector turns, cross products, 3x3 and 4x4 matrices and the quaternion taken from a
// transform: the conventions the 3D stage builds its geometry on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ofMatrix3x3.h"
#include "ofMatrix4x4.h"
#include "ofQuaternion.h"
#include "ofVec3f.h"

namespace {

// Degrees to radians, used in the double-precision reference formulas.
constexpr double kDegToRad = 0.017453292519943295;
const float kHalfSqrt2 = 0.70710678f;

void expectNear(const ofVec3f& actual, const ofVec3f& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "actual " << actual << " expected " << expected;
    EXPECT_NEAR(actual.y, expected.y, tol) << "actual " << actual << " expected " << expected;
    EXPECT_NEAR(actual.z, expected.z, tol) << "actual " << actual << " expected " << expected;
}

void expectNear(const ofMatrix3x3& actual, const ofMatrix3x3& expected, float tol) {
    for (int n = 0; n < 9; ++n) EXPECT_NEAR(actual[n], expected[n], tol) << "element " << n << "\n" << actual;
}

void expectNear(const ofMatrix4x4& actual, const ofMatrix4x4& expected, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tol) << "m[" << r << "][" << c << "]\n" << actual;
}

// q and -q stand for the same turn.
void expectSameRotation(const ofQuaternion& q, const ofQuaternion& expected, float tol = 1e-5f) {
    // A negative four-component dot product means q is the negated form of expected, so q is
    // flipped before comparing: (0, 0, -0.7071, -0.7071) then matches (0, 0, 0.7071, 0.7071).
    float sign = (q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * q.x, expected.x, tol) << "q = " << q << " expected " << expected;
    EXPECT_NEAR(sign * q.y, expected.y, tol) << "q = " << q << " expected " << expected;
    EXPECT_NEAR(sign * q.z, expected.z, tol) << "q = " << q << " expected " << expected;
    EXPECT_NEAR(sign * q.w, expected.w, tol) << "q = " << q << " expected " << expected;
}

// A 4x4 transform whose upper 3x3 block is `r` (row-major), with an optional translation.
ofMatrix4x4 transformFrom(const ofMatrix3x3& r, const ofVec3f& t = ofVec3f(0, 0, 0)) {
    // The 16 floats are laid out row by row with the translation in the last column, so the
    // transform acts on column vectors.
    const float v[16] = {r.a, r.b, r.c, t.x, r.d, r.e, r.f, t.y, r.g, r.h, r.i, t.z, 0, 0, 0, 1};
    return ofMatrix4x4(v);
}

// The 3x3 whose columns are the basis vectors turned by ofVec3f, so the expected turn does
// not come from the quaternion code under test.
ofMatrix3x3 turnMatrix(float angle, const ofVec3f& axis) {
    // Each column is where a basis vector lands, so the matrix times v equals v turned. For 90
    // degrees about z, x goes to (0, 1, 0), which becomes the first column.
    ofVec3f cx = ofVec3f(1, 0, 0).getRotated(angle, axis);
    ofVec3f cy = ofVec3f(0, 1, 0).getRotated(angle, axis);
    ofVec3f cz = ofVec3f(0, 0, 1).getRotated(angle, axis);
    return {cx.x, cy.x, cz.x, cx.y, cy.y, cz.y, cx.z, cy.z, cz.z};
}

}  // namespace

// --- ofVec3f turns -----------------------------------------------------------------

namespace {
// A vector, an angle in degrees and an axis, with the expected turned vector.
struct TurnCase {
    ofVec3f v;
    float angle;
    ofVec3f axis;
    ofVec3f expected;
};
}  // namespace

TEST(Vec3Rotate, QuarterAndHalfTurnsAreRightHanded) {
    // Positive angles turn counterclockwise when looking down the axis toward the origin: x turned
    // 90 degrees about z becomes y, and about y it becomes -z.
    const std::vector<TurnCase> cases = {
        {{1, 0, 0}, 90, {0, 1, 0}, {0, 0, -1}},
        {{0, 0, 1}, 90, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, -90, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, 90, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, 90, {0, 0, 1}, {-1, 0, 0}},
        {{0, 1, 0}, 90, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, 90, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, 180, {0, 1, 0}, {-1, 0, 0}},
        {{0, 1, 0}, 90, {0, 1, 0}, {0, 1, 0}},  // along the axis nothing moves
        {{1, 0, 0}, 120, {1, 1, 1}, {0, 1, 0}},  // a third turn about the diagonal cycles the axes
        {{0, 1, 0}, 120, {1, 1, 1}, {0, 0, 1}},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.v << ") by " << c.angle << " about (" << c.axis << ")");
        expectNear(c.v.getRotated(c.angle, c.axis), c.expected);
        ofVec3f turned = c.v;
        ofVec3f& ref = turned.rotate(c.angle, c.axis);
        // rotate turns the vector in place and returns a reference to that same object.
        EXPECT_EQ(&ref, &turned);
        expectNear(turned, c.expected);
    }
}

TEST(Vec3Rotate, TurnAboutVerticalMatchesTheWorldToViewRule) {
    // View v sees world points turned by -45 v degrees about +y:
    // x' = x cos t + z sin t, z' = -x sin t + z cos t.
    const std::vector<ofVec3f> points = {{100, -20, 30}, {-3.5f, 7, 250}, {0, 0, -151}, {201.25f, 401, 0}};
    for (int v = 0; v < 8; ++v) {
        // The angle in radians for view v; view 2 gives -90 degrees.
        double t = -45.0 * v * kDegToRad;
        for (const ofVec3f& p : points) {
            SCOPED_TRACE(testing::Message() << "view " << v << " point " << p);
            // Turning about +y leaves y unchanged.
            ofVec3f expected(float(p.x * std::cos(t) + p.z * std::sin(t)), p.y,
                             float(-p.x * std::sin(t) + p.z * std::cos(t)));
            // The tolerance is looser because coordinates reach about 400 in float.
            expectNear(p.getRotated(-45.0f * v, ofVec3f(0, 1, 0)), expected, 1e-3f);
        }
    }
}

TEST(Vec3Rotate, AxisIsNormalisedByTheTurn) {
    const ofVec3f v(0.3f, -1.7f, 2.2f);
    const std::vector<std::pair<ofVec3f, ofVec3f>> axes = {
        {{0, 0.25f, 0}, {0, 1, 0}}, {{0, 0, -40}, {0, 0, -1}}, {{3, 3, 3}, {1, 1, 1}}, {{2, -4, 4}, {1, -2, 2}}};
    // Each pair holds a scaled axis and a shorter one in the same direction; turning about either
    // must give the same vector.
    for (const auto& [scaled, unitish] : axes) {
        for (float angle : {33.0f, 90.0f, -150.0f}) {
            SCOPED_TRACE(testing::Message() << "axis " << scaled << " angle " << angle);
            ofVec3f a = v.getRotated(angle, scaled);
            expectNear(a, v.getRotated(angle, unitish), 1e-5f);
            // A turn keeps the length and the component along the axis.
            EXPECT_NEAR(a.length(), v.length(), 1e-5f);
            ofVec3f n = unitish.getNormalized();
            // Projecting onto the unit axis must give the same value before and after the turn.
            EXPECT_NEAR(a.dot(n), v.dot(n), 1e-5f);
        }
    }
}

TEST(Vec3Rotate, ZeroAxisOnlyScalesByTheCosine) {
    const ofVec3f v(1.5f, -2, 3.25f);
    for (float angle : {0.0f, 30.0f, 60.0f, 90.0f, 135.0f, 180.0f, -60.0f, 400.0f}) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        float c = float(std::cos(angle * kDegToRad));
        ofVec3f turned = v.getRotated(angle, ofVec3f(0, 0, 0));
        // With a zero axis the result is expected to be v times cos(angle): at 90 degrees it is
        // near zero, and at 180 degrees it is -v.
        EXPECT_FLOAT_EQ(turned.x, v.x * c);
        EXPECT_FLOAT_EQ(turned.y, v.y * c);
        EXPECT_FLOAT_EQ(turned.z, v.z * c);
        // Every component must be finite, with no NaN from the zero-length axis.
        EXPECT_TRUE(std::isfinite(turned.x) && std::isfinite(turned.y) && std::isfinite(turned.z));
    }
}

TEST(Vec3Cross, IsRightHanded) {
    const ofVec3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    expectNear(x.getCrossed(y), z, 0);
    expectNear(y.getCrossed(z), x, 0);
    expectNear(z.getCrossed(x), y, 0);
    expectNear(y.getCrossed(x), -z, 0);

    const ofVec3f a(1, 2, 3), b(4, 5, 6);
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    expectNear(a.getCrossed(b), ofVec3f(-3, 6, -3), 0);
    expectNear(b.getCrossed(a), ofVec3f(3, -6, 3), 0);
    EXPECT_FLOAT_EQ(a.getCrossed(b).dot(a), 0);
    EXPECT_FLOAT_EQ(a.getCrossed(b).dot(b), 0);
    // Parallel vectors have a zero cross product.
    expectNear(a.getCrossed(a * 2.5f), ofVec3f(0, 0, 0), 0);

    ofVec3f inPlace = a;
    inPlace.cross(b);
    expectNear(inPlace, ofVec3f(-3, 6, -3), 0);
}

// --- ofMatrix3x3 ------------------------------------------------------------------

TEST(Matrix3x3, ElementsAreRowMajor) {
    ofMatrix3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // m[1] is row 0, column 1, and f is row 1, column 2.
    EXPECT_EQ(m[1], 2);
    EXPECT_EQ(m[3], 4);
    EXPECT_EQ(m.f, 6);
    // (1, 0, -1) takes column 0 minus column 2: (1 - 3, 4 - 6, 7 - 9).
    expectNear(m * ofVec3f(1, 0, -1), ofVec3f(-2, -2, -2), 0);
    expectNear(m * ofVec3f(0, 1, 0), ofVec3f(2, 5, 8), 0);
}

TEST(Matrix3x3, InverseOfKnownMatrices) {
    struct Case {
        ofMatrix3x3 m, inverse;
        float tol;
    };
    // The first matrix has determinant 1, so its inverse is all integers and exact. A tolerance is
    // used only where entries such as 1/3 or 0.6 have no exact float form.
    const std::vector<Case> cases = {
        {{1, 2, 3, 0, 1, 4, 5, 6, 0}, {-24, 18, 5, 20, -15, -4, -5, 4, 1}, 0},
        {{2, 0, 0, 0, 4, 0, 0, 0, 8}, {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}, 0},
        {{2, 0, 0, 0, 3, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1.0f / 3.0f, 0, 0, 0, 1}, 1e-7f},
        {{4, 7, 0, 2, 6, 0, 0, 0, 1}, {0.6f, -0.7f, 0, -0.2f, 0.4f, 0, 0, 0, 1}, 1e-6f},
        {{0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\n" << c.m);
        expectNear(c.m.inverse(), c.inverse, c.tol);
        ofMatrix3x3 inPlace = c.m;
        inPlace.invert();
        expectNear(inPlace, c.inverse, c.tol);
    }

    ofMatrix3x3 general(0.8f, -1.3f, 2.1f, 0.25f, 3.5f, -0.7f, -1.9f, 0.4f, 1.1f);
    // The general matrix is checked by multiplying back to the identity in both orders.
    expectNear(general * general.inverse(), ofMatrix3x3::identity(), 1e-5f);
    expectNear(general.inverse() * general, ofMatrix3x3::identity(), 1e-5f);
}

TEST(Matrix3x3, SingularInverseGivesNonFiniteEntriesWithoutFailing) {
    // Each has determinant 0: all zeros, rows that are multiples of one row, rows in arithmetic
    // progression, and a zero last row.
    const std::vector<ofMatrix3x3> singular = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 3, 2, 4, 6, 3, 6, 9},
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {1, 0, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const ofMatrix3x3& m : singular) {
        SCOPED_TRACE(testing::Message() << "\n" << m);
        EXPECT_EQ(m.determinant(), 0);
        ofMatrix3x3 inv = m.inverse();
        // Dividing by the zero determinant is expected to leave inf or NaN in every entry, without
        // an exception or abort.
        for (int n = 0; n < 9; ++n) EXPECT_FALSE(std::isfinite(inv[n])) << "element " << n << " = " << inv[n];
    }
}

TEST(Matrix3x3, ProductTransposeAndDeterminant) {
    const ofMatrix3x3 A(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const ofMatrix3x3 B(2, 0, 1, 1, 3, 0, 0, 1, 4);
    // Row 0 of A * B: (1*2 + 2*1 + 3*0, 1*0 + 2*3 + 3*1, 1*1 + 2*0 + 3*4) = (4, 9, 13).
    EXPECT_EQ(A * B, ofMatrix3x3(4, 9, 13, 13, 21, 28, 22, 34, 47));
    EXPECT_EQ(B * A, ofMatrix3x3(9, 12, 16, 13, 17, 21, 32, 37, 46));
    EXPECT_EQ(A.transpose(), ofMatrix3x3(1, 4, 7, 2, 5, 8, 3, 6, 10));
    EXPECT_EQ((A * B).transpose(), B.transpose() * A.transpose());
    EXPECT_EQ(A * ofMatrix3x3::identity(), A);
    // 1*(50 - 48) - 2*(40 - 42) + 3*(32 - 35) = 2 + 4 - 9 = -3.
    EXPECT_FLOAT_EQ(A.determinant(), -3);
    EXPECT_FLOAT_EQ(B.determinant(), 25);
    EXPECT_EQ(A * 2.0f, ofMatrix3x3(2, 4, 6, 8, 10, 12, 14, 16, 20));
    EXPECT_EQ(A + B, ofMatrix3x3(3, 2, 4, 5, 8, 6, 7, 9, 14));
    EXPECT_EQ(A - B, ofMatrix3x3(-1, 2, 2, 3, 2, 6, 7, 7, 6));
}

// --- ofMatrix4x4 and the quaternion of a transform ---------------------------------------

TEST(Matrix4x4GetRotate, KnownRotationMatrices) {
    struct Case {
        const char* name;
        ofMatrix3x3 r;
        ofQuaternion q;
    };
    // Quaternions are given as (x, y, z, w). A turn by t about a unit axis n is (n sin(t/2),
    // cos(t/2)), so 90 degrees about z is (0, 0, 0.7071, 0.7071), and every 180-degree turn has w
    // 0.
    const std::vector<Case> cases = {
        {"identity", ofMatrix3x3::identity(), {0, 0, 0, 1}},
        {"90 about z", {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, kHalfSqrt2, kHalfSqrt2}},
        {"90 about x", {1, 0, 0, 0, 0, -1, 0, 1, 0}, {kHalfSqrt2, 0, 0, kHalfSqrt2}},
        {"90 about y", {0, 0, 1, 0, 1, 0, -1, 0, 0}, {0, kHalfSqrt2, 0, kHalfSqrt2}},
        {"-90 about y", {0, 0, -1, 0, 1, 0, 1, 0, 0}, {0, -kHalfSqrt2, 0, kHalfSqrt2}},
        {"180 about x", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0}},
        {"180 about y", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 1, 0, 0}},
        {"180 about z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 1, 0}},
        {"120 about (1,1,1)", {0, 0, 1, 1, 0, 0, 0, 1, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"180 about (1,1,0)", {0, 1, 0, 1, 0, 0, 0, 0, -1}, {kHalfSqrt2, kHalfSqrt2, 0, 0}},
    };
    // Scaling the axes (uniformly or not) and translating must not change the rotation.
    const ofVec3f scales[] = {{1, 1, 1}, {2, 2, 2}, {16.7f, 0.5f, 3}, {0.01f, 250, 1}};
    for (const Case& c : cases) {
        for (const ofVec3f& s : scales) {
            SCOPED_TRACE(testing::Message() << c.name << ", axis scales " << s);
            // The scale multiplies on the right, so it stretches the columns of the rotation
            // block; the extracted quaternion must not reflect it.
            ofMatrix4x4 M = transformFrom(c.r, ofVec3f(5, -3, 9)) * ofMatrix4x4::newScaleMatrix(s);
            ofQuaternion q = M.getRotate();
            expectSameRotation(q, c.q);
            // The result must be a unit quaternion.
            EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
        }
    }
}

TEST(Matrix4x4GetRotate, QuaternionTurnsVectorsAsTheMatrixDoes) {
    struct Case {
        float angle;
        ofVec3f axis;
    };
    // Angles near 180 degrees leave the trace negative and exercise every extraction branch.
    const std::vector<Case> cases = {{37, {0.2f, 1, -0.4f}}, {-115, {1, 0.1f, 0.3f}}, {179, {0.3f, -0.2f, 1}},
                                     {178, {1, 0.05f, 0.1f}}, {175, {0.1f, 1, 0.2f}}, {-90, {0, 0, 1}}};
    // The three basis vectors plus two longer probes.
    const std::vector<ofVec3f> probes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -2, 7.5f}, {-120, 40, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " about " << c.axis);
        ofMatrix4x4 M = transformFrom(turnMatrix(c.angle, c.axis), ofVec3f(-1, 2, 300)) *
                        ofMatrix4x4::newScaleMatrix(ofVec3f(3, 0.25f, 12));
        ofQuaternion q = M.getRotate();
        for (const ofVec3f& p : probes) {
            SCOPED_TRACE(testing::Message() << "probe " << p);
            // The tolerance grows with the probe's length, since float error scales with
            // magnitude: the probe (-120, 40, 8) allows about 0.026.
            expectNear(q * p, p.getRotated(c.angle, c.axis), 2e-4f * (1 + p.length()));
        }
        // With a uniform scale the inverse transform's rotation turns back. (A non-uniform
        // scale lands on the rows of the inverse, so its rotation is not the inverse turn.)
        ofMatrix4x4 U = transformFrom(turnMatrix(c.angle, c.axis), ofVec3f(-1, 2, 300)) *
                        ofMatrix4x4::newScaleMatrix(ofVec3f(16.7f, 16.7f, 16.7f));
        // The rotation of the inverse transform must be the reverse turn, so back applied after q
        // returns each probe.
        ofQuaternion back = U.getInverse().getRotate();
        for (const ofVec3f& p : probes) expectNear(back * (q * p), p, 2e-4f * (1 + p.length()));
    }
}

TEST(Matrix4x4, TranslationAndScaleLiveWhereColumnVectorsPutThem) {
    // Rows of four floats, with the translation in the last column.
    const float rowMajor[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    ofMatrix4x4 T(rowMajor);
    expectNear(T.getTranslation(), ofVec3f(10, 20, 30), 0);
    EXPECT_EQ(T, ofMatrix4x4::newTranslationMatrix(ofVec3f(10, 20, 30)));
    expectNear(T * ofVec3f(1, 2, 3), ofVec3f(11, 22, 33), 0);

    ofMatrix4x4 S = ofMatrix4x4::newScaleMatrix(ofVec3f(2, 0.5f, 4));
    expectNear(S * ofVec3f(1, 2, 3), ofVec3f(2, 1, 12), 0);

    // T R S: scale first, then turn, then move.
    ofMatrix4x4 R = transformFrom(turnMatrix(90, ofVec3f(0, 0, 1)));
    // Applied to a column vector, the product acts right to left: (1, 0, 0) is scaled to (2, 0,
    // 0), turned 90 degrees about z to (0, 2, 0), then moved to (10, 22, 30).
    ofMatrix4x4 M = T * R * S;
    expectNear(M * ofVec3f(1, 0, 0), ofVec3f(10, 22, 30), 1e-5f);
    expectNear(M.getTranslation(), ofVec3f(10, 20, 30), 0);
    // getScale must recover the per-axis scale even with the turn between it and the translation.
    expectNear(M.getScale(), ofVec3f(2, 0.5f, 4), 1e-6f);
    expectSameRotation(M.getRotate(), ofQuaternion(0, 0, kHalfSqrt2, kHalfSqrt2));

    expectNear(ofMatrix4x4::newRotationMatrix(90, ofVec3f(0, 0, 1)), R, 1e-6f);
    // The default constructor must give the identity.
    EXPECT_EQ(ofMatrix4x4(), transformFrom(ofMatrix3x3::identity()));
}

TEST(Matrix4x4, InverseOfKnownMatrices) {
    expectNear(ofMatrix4x4::newTranslationMatrix(ofVec3f(1, -2, 3.5f)).getInverse(),
               ofMatrix4x4::newTranslationMatrix(ofVec3f(-1, 2, -3.5f)), 0);
    expectNear(ofMatrix4x4::newScaleMatrix(ofVec3f(2, 4, 0.5f)).getInverse(),
               ofMatrix4x4::newScaleMatrix(ofVec3f(0.5f, 0.25f, 2)), 0);

    ofMatrix4x4 R = transformFrom(turnMatrix(30, ofVec3f(1, 2, 3)));
    // A pure rotation is orthonormal, so its inverse equals its transpose.
    expectNear(R.getInverse(), R.getTransposed(), 1e-6f);

    ofMatrix4x4 M = ofMatrix4x4::newTranslationMatrix(ofVec3f(4, 5, -6)) * R *
                    ofMatrix4x4::newScaleMatrix(ofVec3f(3, 0.5f, 2));
    expectNear(M * M.getInverse(), ofMatrix4x4(), 1e-5f);
    expectNear(M.getInverse() * M, ofMatrix4x4(), 1e-5f);
    ofVec3f p(7, -8, 9);
    expectNear(M.getInverse() * (M * p), p, 1e-4f);

    // A general (non-affine) matrix with a known inverse.
    const float a[16] = {2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    // The x/w part is [[2, 1], [1, 1]] with determinant 1, whose inverse is [[1, -1], [-1, 2]].
    const float aInv[16] = {1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 2};
    expectNear(ofMatrix4x4(a).getInverse(), ofMatrix4x4(aInv), 1e-6f);

    // A singular matrix gives the identity rather than infinities.
    const float flat[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    // The second row is twice the first, so no inverse exists. This test expects the identity
    // back, unlike the non-finite entries expected from the 3x3 inverse.
    EXPECT_EQ(ofMatrix4x4(flat).getInverse(), ofMatrix4x4());
}
