// Photo input at the edges of the size range: very narrow photos, and images too large to hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appHarness.h"
#include "ofApp.h"

using namespace apptest;

namespace {

// One narrow photo: the size written to file and the width expected once loading scales it to 720
// high, about w * 720 / h but never below 1. For 3 x 1000 that is 2.16, kept as 2; for 2 x 1441 it
// is 0.999, kept as 1.
struct NarrowCase {
    int w, h;
    int expectedW;
};

TEST(PhotoInput, EveryDecodablePhotoBecomes720HighWithAtLeastOneColumn) {
    const std::vector<NarrowCase> cases = {{1, 1001, 1}, {1, 721, 1}, {1, 2000, 1}, {2, 1441, 1}, {1, 720, 1},
                                           {3, 1000, 2}};
    scratchFolder dir;
    AppHarness h;
    ofApp& app = h.app;
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Every case writes to the same file name, so each load reads the photo just saved over
        // the previous one.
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

// accepted says whether loading should take the photo; the names give the width it would have at
// 720 high, which falls on either side of 16384: 22 x 1 gives 15840, 23 x 1 gives 16560.
struct SizeCase {
    const char* name;
    int w, h;
    bool accepted;
};

// Images are grey, so that even the large ones are quick to write.
ofImage greyImage(int w, int h) {
    ofImage image;
    image.allocate(w, h, OF_IMAGE_GRAYSCALE);
    image.setColor(ofColor(77));
    return image;
}

TEST(PhotoInput, PhotosThatWouldBeTooLargeAreRefusedAndTheViewKept) {
    // 16385 x 2000 would be only about 5896 wide at 720 high, so that case is refused for the
    // width of the file itself.
    const std::vector<SizeCase> cases = {
        {"2000 x 20 would be 72000 wide", 2000, 20, false},
        {"2000 x 1 would be 1440000 wide", 2000, 1, false},
        {"23 x 1 would be 16560 wide", 23, 1, false},
        {"22 x 1 becomes 15840 wide", 22, 1, true},
        {"wider than 16384 as a file", 16385, 2000, false},
        {"a plain photo", 400, 300, true},
    };
    scratchFolder dir;
    AppHarness h;
    ofApp& app = h.app;
    const ofImage before = patternImage(30, 40);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // View, remembered size and filter state are reset before each case, so a refused case is
        // checked against exactly these values and not whatever the previous case left.
        app.views[0]->setOriginal(before);
        app.lastImageWidth = 30;
        app.lastImageHeight = 40;
        app.filter->setState(0);
        const std::string path = dir.file("photo.png");
        ASSERT_TRUE(greyImage(c.w, c.h).save(path));
        std::string said;
        {
            // The capture spans only the load, so the text holds just what loading printed.
            consoleCapture capture;
            app.loadViewImage(dialogResult(path));
            said = capture.text();
        }
        if (c.accepted) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(int(app.views[0]->getOriginal().getHeight()), 720);
            EXPECT_EQ(app.filter->getState(), 5);
        } else {
            EXPECT_EQ(countOf(said, "\n"), 1) << said;
            // rfind from position 0 returns 0 only when the text begins with the message and the
            // path.
            EXPECT_EQ(said.rfind("Image too large, not loaded: " + path, 0), 0u) << said;
            EXPECT_TRUE(samePixels(app.views[0]->getOriginal(), before));
            EXPECT_EQ(app.lastImageWidth, 30);
            EXPECT_EQ(app.lastImageHeight, 40);
            EXPECT_EQ(app.filter->getState(), 0) << "the worker is not armed";
        }
    }
}

TEST(PhotoInput, ProjectImagesTooLargeToHoldAreRefusedOneByOne) {
    scratchFolder dir;
    AppHarness h;
    ofApp& app = h.app;
    writeTextFile(dir.file("p.txt"), "");
    ASSERT_TRUE(greyImage(8001, 8001).save(dir.file("Original/00_Front.png")));  // 64,016,001 pixels
    ASSERT_TRUE(patternImage(20, 30).save(dir.file("Original/01_Front Left.png")));
    ASSERT_TRUE(greyImage(16385, 2).save(dir.file("Edited/00_Front.png")));
    ASSERT_TRUE(greyImage(16384, 2).save(dir.file("Edited/01_Front Left.png")));
    const ofImage kept = patternImage(10, 10, 3);
    app.views[0]->setOriginal(kept);
    std::string said;
    {
        consoleCapture capture;
        app.loadProject(dialogResult(dir.file("p.txt")));
        said = capture.text();
    }
    // Only the two oversized files are reported and the others still load: views[1] gets its
    // 20-wide original and 16384-wide edited image, while views[0] keeps its earlier original and
    // gets no edited image.
    EXPECT_EQ(countOf(said, "Image too large, not loaded: "), 2) << said;
    EXPECT_NE(said.find(dir.file("Original/00_Front.png") + " (8001 x 8001;"), std::string::npos) << said;
    EXPECT_NE(said.find(dir.file("Edited/00_Front.png") + " (16385 x 2;"), std::string::npos) << said;
    EXPECT_TRUE(samePixels(app.views[0]->getOriginal(), kept));
    EXPECT_FALSE(app.views[0]->getEdited().isAllocated());
    EXPECT_EQ(int(app.views[1]->getOriginal().getWidth()), 20);
    EXPECT_EQ(int(app.views[1]->getEdited().getWidth()), 16384);
}

}  // namespace
