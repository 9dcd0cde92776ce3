// Photo input at the edges of the size range: very narrow photos, and images too large to hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appTestHelpers.h"
#include "ofApp.h"

using namespace apptest;

namespace {

// One photo size to load, and the width the loaded original must have once its height is 720.
struct NarrowCase {
    int w, h;
    int expectedW;
};

TEST(PhotoInput, EveryDecodablePhotoBecomes720HighWithAtLeastOneColumn) {
    // Each width scales by 720 / h. A 3 x 1000 photo gives 2.16 columns and expects 2, while 1 x
    // 1001 and 2 x 1441 fall just under one column and still expect 1; 1 x 720 keeps its size.
    const std::vector<NarrowCase> cases = {{1, 1001, 1}, {1, 721, 1}, {1, 2000, 1}, {2, 1441, 1}, {1, 720, 1},
                                           {3, 1000, 2}};
    TempDir dir;
    AppHarness h;
    ofApp& app = h.app;
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const std::string path = dir.file("narrow.png");
        ASSERT_TRUE(patternImage(c.w, c.h).save(path));
        app.loadViewImage(dialogResult(path));
        const ofImage original = app.views[0]->getOriginal();
        EXPECT_EQ(int(original.getHeight()), 720);
        EXPECT_EQ(int(original.getWidth()), c.expectedW);
        EXPECT_EQ(app.lastImageWidth, c.expectedW);
        EXPECT_EQ(app.lastImageHeight, 720);
    }
}

}  // namespace
