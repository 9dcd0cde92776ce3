// The Argmax image's code: index to direction, the "no orientation" pixel and its test.
#include <gtest/gtest.h>

#include <cmath>

#include "argmaxCode.h"

namespace {

TEST(ArgmaxCode, IndexToDirection) {
    struct Case {
        int red;
        float degrees;
    };
    // Index k stands for (31 - k) * 5.625 - 90 degrees: 90 - 5.625 at index 0, 5.625 steps
    // down to -90 at index 31; horizontal hair is index 15. Exact in single precision.
    const Case cases[] = {{0, 84.375f}, {1, 78.75f}, {15, 0.0f}, {16, -5.625f}, {31, -90.0f}, {255, -1350.0f}};
    for (const Case& c : cases) EXPECT_EQ(argmaxOrientation(c.red), c.degrees) << "index " << c.red;
}

TEST(ArgmaxCode, NearestIndexOfADirection) {
    struct Case {
        double degrees;
        int index;
    };
    const Case cases[] = {
        {0, 15},        {-90, 31},     {90, 31},   {84.375, 0}, {87, 0},     {88, 31},  {-5.625, 16},
        {-2.9, 16},     {-2.7, 15},    {180, 15},  {-180, 15},  {264.375, 0}, {45, 7},  {-45, 23},
        {1e9, -1},      {-1e9, -1},    {std::nan(""), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(argmaxIndexOf(c.degrees), c.index) << c.degrees;
    // Every index's own direction leads back to it.
    for (int k = 0; k < argmaxIndexCount; ++k) EXPECT_EQ(argmaxIndexOf(argmaxOrientation(k)), k) << k;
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
