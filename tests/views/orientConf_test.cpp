/*
 * Checks that makeOrientConf scales each byte of an orientation image by the confidence byte at
 * the same index, as o × c / 255 truncated, using solid images from solidImage and hand-filled
 * patterns. The cases cover exact products, index pairing, full and zero confidence, alpha and
 * greyscale layouts that still give a three-channel result, differing sizes where the orientation
 * image sets the size and missing confidence counts as zero, and empty inputs.
 */
#include <gtest/gtest.h>

#include "imageHelpers.h"
#include "orientConf.h"

namespace {

using testsupport::solidImage;

}  // namespace

// Three-channel images of one size: the exact byte-wise product o x c / 255, truncated.
TEST(OrientConf, ByteWiseProductOfThreeChannelImages) {
    struct Case {
        unsigned char o, c, expected;
    };
    // Truncation, not rounding: 200 × 128 = 25600, and 25600 / 255 = 100.39 gives 100; 1 × 254 /
    // 255 = 0.996 gives 0; 128 × 128 = 16384, and 16384 / 255 = 64.25 gives 64.
    const Case cases[] = {{200, 128, 100}, {255, 255, 255}, {77, 255, 77}, {200, 0, 0}, {1, 254, 0}, {255, 1, 1},
                          {128, 128, 64}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.o));
        SCOPED_TRACE(int(k.c));
        const ofImage o = solidImage(3, 2, ofColor(k.o, k.o, k.o), OF_IMAGE_COLOR);
        const ofImage c = solidImage(3, 2, ofColor(k.c, k.c, k.c), OF_IMAGE_COLOR);
        const ofImage r = makeOrientConf(o, c);
        ASSERT_EQ(r.getImageType(), OF_IMAGE_COLOR);
        // A three-channel image reports alpha 255 from getColor, so the expected colour carries
        // 255 too.
        EXPECT_EQ(r.getColor(2, 1), ofColor(k.expected, k.expected, k.expected, 255));
    }
}

TEST(OrientConf, EveryByteUsesTheConfidenceByteAtTheSameIndex) {
    ofImage o, c;
    o.allocate(4, 3, OF_IMAGE_COLOR);
    c.allocate(4, 3, OF_IMAGE_COLOR);
    ofPixels& op = o.getPixels();
    ofPixels& cp = c.getPixels();
    for (std::size_t i = 0; i < op.size(); ++i) {
        // The casts wrap each product into 0..255, so neighbouring bytes differ and pairing a byte
        // with the wrong confidence index would show up.
        op[i] = static_cast<unsigned char>(37 * i + 11);
        cp[i] = static_cast<unsigned char>(255 - 19 * i);
    }
    const ofImage r = makeOrientConf(o, c);
    ASSERT_EQ(r.getPixels().size(), op.size());
    for (std::size_t i = 0; i < op.size(); ++i)
        EXPECT_EQ(r.getPixels()[i], static_cast<unsigned char>(int(op[i]) * int(cp[i]) / 255)) << i;
}

TEST(OrientConf, FullConfidenceKeepsTheImageAndZeroConfidenceBlacksItOut) {
    ofImage o;
    o.allocate(5, 4, OF_IMAGE_COLOR);
    for (std::size_t i = 0; i < o.getPixels().size(); ++i) o.getPixels()[i] = static_cast<unsigned char>(i * 13);
    EXPECT_EQ(makeOrientConf(o, solidImage(5, 4, ofColor(255), OF_IMAGE_COLOR)).getPixels(), o.getPixels());
    const ofImage black = makeOrientConf(o, solidImage(5, 4, ofColor(0), OF_IMAGE_COLOR));
    for (std::size_t i = 0; i < black.getPixels().size(); ++i) EXPECT_EQ(black.getPixels()[i], 0);
}

// Four-channel results of the analysis: the colour channels are scaled, the alpha channel
// is dropped, and the result is three-channel.
TEST(OrientConf, AlphaLayoutsGiveThePerPixelColourProduct) {
    const ofImage o = solidImage(3, 3, ofColor(200, 100, 50, 255), OF_IMAGE_COLOR_ALPHA);
    const ofImage c = solidImage(3, 3, ofColor(128, 128, 128, 255), OF_IMAGE_COLOR_ALPHA);
    const ofImage r = makeOrientConf(o, c);
    ASSERT_EQ(r.getImageType(), OF_IMAGE_COLOR);
    ASSERT_EQ(r.getWidth(), 3);
    // Per channel: 200 × 128 / 255 gives 100, 100 × 128 / 255 gives 50, and 50 × 128 / 255 gives
    // 25.
    EXPECT_EQ(r.getColor(1, 1), ofColor(100, 50, 25, 255));

    // A single grey confidence of 128 scales every colour channel of a three-channel orientation
    // image alike.
    const ofImage grey = solidImage(3, 3, ofColor(128), OF_IMAGE_GRAYSCALE);
    EXPECT_EQ(makeOrientConf(solidImage(3, 3, ofColor(200, 100, 50), OF_IMAGE_COLOR), grey).getColor(0, 2),
              ofColor(100, 50, 25, 255));
}

// Images of different sizes: the orientation image's size; confidence 0 where the
// confidence image has no pixel, and nothing read outside either image.
TEST(OrientConf, SmallerConfidenceCountsAsZeroOutsideIt) {
    const ofImage o = solidImage(6, 5, ofColor(200, 100, 50), OF_IMAGE_COLOR);
    const ofImage c = solidImage(2, 3, ofColor(255), OF_IMAGE_COLOR);
    const ofImage r = makeOrientConf(o, c);
    ASSERT_EQ(r.getWidth(), 6);
    ASSERT_EQ(r.getHeight(), 5);
    // Pixel (1,2) lies inside the 2×3 confidence image at 255, so it keeps its colour; (2,0) is
    // past its width and (0,3) is past its height, so both go black.
    EXPECT_EQ(r.getColor(1, 2), ofColor(200, 100, 50, 255));
    EXPECT_EQ(r.getColor(2, 0), ofColor(0, 0, 0, 255));
    EXPECT_EQ(r.getColor(0, 3), ofColor(0, 0, 0, 255));

    const ofImage big = solidImage(9, 9, ofColor(255), OF_IMAGE_COLOR);
    const ofImage r2 = makeOrientConf(o, big);
    EXPECT_EQ(r2.getWidth(), 6);
    // Confidence pixels beyond the orientation image are ignored, and full confidence returns the
    // orientation bytes unchanged.
    EXPECT_EQ(r2.getPixels(), o.getPixels());
}

TEST(OrientConf, EmptyInputsGiveAnEmptyImage) {
    EXPECT_FALSE(makeOrientConf(ofImage(), ofImage()).isAllocated());
    EXPECT_FALSE(makeOrientConf(ofImage(), solidImage(2, 2, ofColor(9), OF_IMAGE_COLOR)).isAllocated());
    // An empty orientation image gives nothing, but an empty confidence image still gives an
    // allocated all-black image of the orientation size.
    const ofImage r = makeOrientConf(solidImage(2, 2, ofColor(90), OF_IMAGE_COLOR), ofImage());
    ASSERT_TRUE(r.isAllocated());
    EXPECT_EQ(r.getColor(1, 1), ofColor(0, 0, 0, 255));
}
