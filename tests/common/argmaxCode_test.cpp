// The Argmax image's code: index to direction, the "no orientation" pixel and its test.
#include <gtest/gtest.h>

#include "argmaxCode.h"

namespace {

TEST(ArgmaxCode, IndexToDirection) {
    struct Case {
        int red;
        float degrees;
    };
    // Index k stands for (33 - k) * 5.625 - 90 degrees: 90 + 5.625 at index 0, 5.625 steps down.
    const Case cases[] = {{0, 95.625f}, {1, 90.0f}, {17, 0.0f}, {16, 5.625f}, {31, -78.75f}, {33, -90.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(argmaxOrientation(c.red), c.degrees) << "index " << c.red;
}

TEST(ArgmaxCode, DirectionsAreOneStepApartOverTheWholeRange) {
    for (int k = 1; k < argmaxIndexCount; ++k)
        EXPECT_FLOAT_EQ(argmaxOrientation(k - 1) - argmaxOrientation(k), 180.0f / argmaxIndexCount) << k;
}

TEST(ArgmaxCode, NoOrientationPixelFailsTheTestAndIndexPixelsPassIt) {
    EXPECT_FALSE(argmaxHasOrientation(argmaxNoneRed, argmaxNoneBlue));
    EXPECT_EQ(argmaxNoneGreen, 0);
    for (int k = 0; k < argmaxIndexCount; ++k)
        EXPECT_TRUE(argmaxHasOrientation((unsigned char)k, (unsigned char)k)) << k;
    // The pure blue of "no orientation" must not read as index 0.
    EXPECT_NE(argmaxNoneRed, argmaxNoneBlue);
}

TEST(ArgmaxCode, MarkersLieOutsideTheIndexRange) {
    EXPECT_GE(int(argmaxNoOrientationIndex), argmaxIndexCount);
    // The 3D stage's marker is no direction any index stands for.
    for (int k = 0; k < argmaxIndexCount; ++k) EXPECT_NE(argmaxOrientation(k), argmaxNoOrientationAngle);
}

}  // namespace
