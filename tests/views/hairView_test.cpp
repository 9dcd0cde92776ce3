// The per-view photo record: slots, copies, progress state, OrientConf, look-ups, the
// selection test and the landmark reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "consoleCapture.h"
#include "hairView.h"
#include "imageHelpers.h"
#include "landmarkFiles.h"
#include "scratchFolder.h"

using namespace testsupport;

namespace {

// Opaque black, alpha 255, is the colour that every empty slot, full image and display copy is
// checked against with allPixels.
const ofColor black(0, 0, 0, 255);
const ofColor white(255, 255, 255, 255);

// The cell of view 0 on the main screen.
constexpr int cellX = 100, cellY = 120, cellW = 302, cellH = 403;

// Each test starts from view 0's cell as set up by setupView, with no photo loaded.
class HairViewTest : public ::testing::Test {
protected:
    void SetUp() override { view.setupView(cellX, cellY, cellW, cellH); }
    hairView view;
};

// A freshly set-up view is in state 0 with nothing selected and nothing processing. Each of the
// nine slots gives a cell-sized, three-channel black display copy and a 540 x 720 black full
// image.
TEST_F(HairViewTest, AfterSetupViewEverythingIsEmptyAndBlack) {
    EXPECT_EQ(view.state, 0);
    EXPECT_EQ(view.getState(), 0);
    EXPECT_FALSE(view.selected);
    EXPECT_FALSE(view.isProcessing());
    EXPECT_FALSE(view.getHasLandmarks());
    EXPECT_TRUE(view.getLandmarks().empty());
    EXPECT_EQ(view.getImageWidth(), 0);
    EXPECT_EQ(view.getImageHeight(), 0);
    EXPECT_EQ(view.getCellX(), cellX);
    EXPECT_EQ(view.getCellY(), cellY);
    EXPECT_EQ(view.getCellWidth(), cellW);
    EXPECT_EQ(view.getCellHeight(), cellH);

    // Slots 0 to 8 are all read here, including slot 0 and slot 8, which no single-image setter
    // writes.
    for (int s = 0; s < 9; ++s) {
        SCOPED_TRACE("slot " + std::to_string(s));
        ofImage display = view.getDisplayImage(std::uint8_t(s));
        EXPECT_EQ(display.getWidth(), cellW);
        EXPECT_EQ(display.getHeight(), cellH);
        EXPECT_EQ(display.getPixels().getNumChannels(), 3);
        EXPECT_TRUE(allPixels(display, black));
        ofImage full = view.getFullImage(std::uint8_t(s));
        EXPECT_EQ(full.getWidth(), 540);
        EXPECT_EQ(full.getHeight(), 720);
        EXPECT_TRUE(allPixels(full, black));
    }
    // The named images stay unallocated even though getFullImage returns black 540 x 720 images
    // for the same slots, so the two kinds of getter must be checked separately.
    EXPECT_FALSE(view.getOriginal().isAllocated());
    EXPECT_FALSE(view.getBinMask().isAllocated());
    EXPECT_FALSE(view.getSegmented().isAllocated());
    EXPECT_FALSE(view.getEdited().isAllocated());
    EXPECT_FALSE(view.getArgmax().isAllocated());
    EXPECT_FALSE(view.getOrientation().isAllocated());
    EXPECT_FALSE(view.getConfidence().isAllocated());
}

// A second setupView wipes the loaded photo, the selection and the processing flag, not only the
// cell geometry.
TEST_F(HairViewTest, SetupViewAgainResetsTheRecord) {
    view.setOriginal(patternImage(20, 10));
    view.selected = true;
    view.setProcessing(true);
    // The new 30 x 40 cell is smaller than the default one, so the display sizes checked below can
    // only come from this call.
    view.setupView(5, 6, 30, 40);
    EXPECT_EQ(view.getState(), 0);
    EXPECT_FALSE(view.selected);
    EXPECT_FALSE(view.isProcessing());
    EXPECT_EQ(view.getDisplayImage(1).getWidth(), 30);
    EXPECT_EQ(view.getDisplayImage(1).getHeight(), 40);
    // Slot 1 held the 20 x 10 pattern before the reset and must be back to the black placeholder.
    EXPECT_TRUE(allPixels(view.getFullImage(1), black));
}

// Ties each named setter to its getter and to the slot index that getFullImage and getDisplayImage
// use for it. stateAfter is the state the setter must leave, or -1 where the state must stay as it
// was.
struct SetterCase {
    const char* name;
    std::uint8_t slot;
    std::function<void(hairView&, ofImage)> set;
    std::function<ofImage(const hairView&)> get;
    int stateAfter;  // -1: unchanged
};

// Built once as a function-local static, so the inner loop of the test below can walk the same
// table again. Slots 1 to 7 run from Original to Confidence; only Original (state 1) and Edited
// (state 2) change the state.
const std::vector<SetterCase>& setterCases() {
    static const std::vector<SetterCase> cases = {
        {"Original", 1, [](hairView& v, ofImage i) { v.setOriginal(i); }, [](const hairView& v) { return v.getOriginal(); }, 1},
        {"BinMask", 2, [](hairView& v, ofImage i) { v.setBinMask(i); }, [](const hairView& v) { return v.getBinMask(); }, -1},
        {"Segmented", 3, [](hairView& v, ofImage i) { v.setSegmented(i); }, [](const hairView& v) { return v.getSegmented(); }, -1},
        {"Edited", 4, [](hairView& v, ofImage i) { v.setEdited(i); }, [](const hairView& v) { return v.getEdited(); }, 2},
        {"Argmax", 5, [](hairView& v, ofImage i) { v.setArgmax(i); }, [](const hairView& v) { return v.getArgmax(); }, -1},
        {"Orientation", 6, [](hairView& v, ofImage i) { v.setOrientation(i); }, [](const hairView& v) { return v.getOrientation(); }, -1},
        {"Confidence", 7, [](hairView& v, ofImage i) { v.setConfidence(i); }, [](const hairView& v) { return v.getConfidence(); }, -1},
    };
    return cases;
}

// For every setter, checks that the slot, its full image and its display copy take the image, and
// that the state moves only as the table says. It also checks that selection, processing and every
// other slot are left alone.
TEST_F(HairViewTest, EachSetterStoresItsSlotAndSetsOnlyItsState) {
    const ofImage image = patternImage(60, 80, 3);
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.name);
        // Starting from both 0 and 3 shows a setter can lower the state as well as raise it; for
        // example, setEdited takes a view in state 3 down to 2.
        for (int before : {0, 3}) {
            hairView v;
            v.setupView(cellX, cellY, cellW, cellH);
            v.state = std::uint8_t(before);
            v.selected = true;
            v.setProcessing(true);
            c.set(v, image);

            EXPECT_EQ(v.getState(), c.stateAfter < 0 ? before : c.stateAfter);
            EXPECT_TRUE(v.selected);
            EXPECT_TRUE(v.isProcessing());
            EXPECT_TRUE(samePixels(c.get(v), image));
            EXPECT_TRUE(samePixels(v.getFullImage(c.slot), image));
            ofImage display = v.getDisplayImage(c.slot);
            EXPECT_EQ(display.getWidth(), cellW);
            EXPECT_EQ(display.getHeight(), cellH);
            // The pattern image is scaled into the cell, so the copy is no longer the all-black
            // placeholder.
            EXPECT_FALSE(allPixels(display, black));
            // Only setOriginal records the photo size.
            EXPECT_EQ(v.getImageWidth(), c.slot == 1 ? 60 : 0);
            EXPECT_EQ(v.getImageHeight(), c.slot == 1 ? 80 : 0);
            // The other slots stay as set-up left them.
            for (const SetterCase& other : setterCases()) {
                if (other.slot == c.slot) continue;
                EXPECT_FALSE(other.get(v).isAllocated()) << other.name;
                EXPECT_TRUE(allPixels(v.getFullImage(other.slot), black)) << other.name;
            }
        }
    }
}

// A 40 x 30 solid colour stretched to 302 x 403 keeps its colour everywhere; the tolerance of 1
// allows for rounding in the scaling.
TEST_F(HairViewTest, DisplayCopyIsTheImageScaledToTheCell) {
    view.setEdited(solidImage(40, 30, ofColor(10, 200, 90)));
    ofImage display = view.getDisplayImage(4);
    ASSERT_EQ(display.getWidth(), cellW);
    ASSERT_EQ(display.getHeight(), cellH);
    // The points are the top-left corner, the bottom-right corner and one inside point, so both
    // edges of the scaling are covered.
    for (auto [x, y] : {std::pair{0, 0}, {cellW - 1, cellH - 1}, {150, 200}}) {
        ofColor c = display.getColor(x, y);
        EXPECT_NEAR(c.r, 10, 1);
        EXPECT_NEAR(c.g, 200, 1);
        EXPECT_NEAR(c.b, 90, 1);
    }
}

// Original, Edited and OrientConf bring the view to state 3. A second Original drops it back to 1
// and takes the new 10 x 12 size, but leaves the Edited slot and the slot 8 product as they were.
TEST_F(HairViewTest, ANewOriginalReturnsToStateOneAndKeepsTheOtherSlots) {
    view.setOriginal(patternImage(8, 6, 1));
    view.setEdited(patternImage(8, 6, 2));
    // Confidence 255 makes the product equal to the orientation grey, so slot 8 must be all 50
    // afterwards.
    view.setOrientConf(solidImage(8, 6, ofColor(50)), solidImage(8, 6, ofColor(255)));
    ASSERT_EQ(view.getState(), 3);
    view.setOriginal(patternImage(10, 12, 4));
    EXPECT_EQ(view.getState(), 1);
    EXPECT_EQ(view.getImageWidth(), 10);
    EXPECT_EQ(view.getImageHeight(), 12);
    EXPECT_TRUE(samePixels(view.getEdited(), patternImage(8, 6, 2)));
    EXPECT_TRUE(allPixels(view.getFullImage(8), ofColor(50)));
}

// requestOrientation only moves the state to 2. It touches neither the Edited slot, the processing
// flag nor the selection, and even from state 3 it leaves the slot 8 product (9 x 255 / 255 = 9)
// in place.
TEST_F(HairViewTest, RequestOrientationOnlySetsStateTwo) {
    view.requestOrientation();
    EXPECT_EQ(view.getState(), 2);
    EXPECT_FALSE(view.getEdited().isAllocated());
    EXPECT_FALSE(view.isProcessing());
    EXPECT_FALSE(view.selected);
    view.setOrientConf(solidImage(4, 4, ofColor(9)), solidImage(4, 4, ofColor(255)));
    view.requestOrientation();
    EXPECT_EQ(view.getState(), 2);
    EXPECT_TRUE(allPixels(view.getFullImage(8), ofColor(9)));
}

// Images go in and out by value, so neither the caller nor the view can change the other's pixels
// afterwards.
TEST_F(HairViewTest, SettersAndGettersExchangeCopies) {
    ofImage mine = patternImage(12, 9, 5);
    // kept snapshots the pattern before the view sees it, so the checks below cannot be fooled by
    // a shared pixel buffer.
    const ofImage kept = mine;
    view.setOriginal(mine);
    mine.setColor(ofColor(1, 2, 3));  // the caller's image changes later
    EXPECT_TRUE(samePixels(view.getOriginal(), kept));
    EXPECT_TRUE(samePixels(view.getFullImage(1), kept));

    // Writing into what a getter returned leaves the view alone.
    view.getOriginal().setColor(ofColor(7, 7, 7));
    // setColor on the temporary that the getter returned must not reach the slot; the same holds
    // for the full image.
    view.getFullImage(1).setColor(ofColor(7, 7, 7));
    ofImage copy = view.getOriginal();
    // Writing one raw byte into a copy checks the pixel buffer itself, not only whole-image
    // operations.
    copy.getPixels()[0] = 201;
    EXPECT_TRUE(samePixels(view.getOriginal(), kept));
    EXPECT_TRUE(samePixels(view.getFullImage(1), kept));

    // The OrientConf product must not work in the caller's orientation image.
    ofImage orientation = solidImage(5, 5, ofColor(200));
    ofImage confidence = solidImage(5, 5, ofColor(0));
    view.setOrientConf(orientation, confidence);
    // setOrientConf must build its product in its own image and leave both of the caller's
    // arguments as they were.
    EXPECT_TRUE(allPixels(orientation, ofColor(200)));
    EXPECT_TRUE(allPixels(confidence, ofColor(0)));
}

// One colour per input image and the colour expected in the slot 8 product.
struct OrientConfCase {
    const char* name;
    ofColor orientation, confidence, expected;
};

// Each output byte is orientation times confidence over 255, truncated, channel by channel. For
// example, 200 x 128 = 25600 and 25600 / 255 = 100.39, giving 100; 254 x 254 = 64516 and 64516 /
// 255 = 253.0039, giving 253; and 200 x 1 / 255 = 0.78 gives 0.
TEST_F(HairViewTest, OrientConfIsTheBytewiseProductOverTwoHundredFiftyFive) {
    const std::vector<OrientConfCase> cases = {
        {"200 x 128 -> 100 (100.39 truncated)", ofColor(200), ofColor(128), ofColor(100)},
        {"confidence 255 keeps the colour", ofColor(17, 140, 251), ofColor(255), ofColor(17, 140, 251)},
        {"confidence 0 gives black", ofColor(17, 140, 251), ofColor(0), ofColor(0)},
        {"each channel by its own byte", ofColor(200, 200, 200), ofColor(255, 128, 1), ofColor(200, 100, 0)},
        {"254 x 254 -> 253 (253.0039)", ofColor(254), ofColor(254), ofColor(253)},
    };
    for (const OrientConfCase& c : cases) {
        SCOPED_TRACE(c.name);
        hairView v;
        v.setupView(cellX, cellY, cellW, cellH);
        // The Orientation slot is given the same colours first, so the check at the end can show
        // that setOrientConf does not overwrite it with the weighted product.
        v.setOrientation(solidImage(6, 4, c.orientation));
        v.setOrientConf(solidImage(6, 4, c.orientation), solidImage(6, 4, c.confidence));
        // setOrientConf sets state 3 from state 0, jumping over the states 1 and 2.
        EXPECT_EQ(v.getState(), 3);
        // The product keeps its inputs' 6 x 4 size and has three channels, while its display copy
        // takes the cell size.
        ofImage product = v.getFullImage(8);
        EXPECT_EQ(product.getWidth(), 6);
        EXPECT_EQ(product.getHeight(), 4);
        EXPECT_EQ(product.getPixels().getNumChannels(), 3);
        EXPECT_TRUE(allPixels(product, c.expected)) << product.getColor(0, 0);
        EXPECT_EQ(v.getDisplayImage(8).getWidth(), cellW);
        EXPECT_EQ(v.getDisplayImage(8).getHeight(), cellH);
        // The Orientation slot itself keeps the unweighted colours.
        EXPECT_TRUE(allPixels(v.getOrientation(), c.orientation));
    }
}

// With confidence 255, every byte x gives x x 255 / 255 = x exactly, so a patterned image must
// come through unchanged.
TEST_F(HairViewTest, OrientConfWithFullConfidenceKeepsEveryPixel) {
    const ofImage orientation = patternImage(33, 21, 9);
    view.setOrientConf(orientation, solidImage(33, 21, ofColor(255)));
    EXPECT_TRUE(samePixels(view.getFullImage(8), orientation));
}

// Each refreshDisplayImages call prints exactly one "resize image" line and rebuilds all nine
// copies at the cell size. Slot 5 takes the Argmax grey 31, and slot 1, with no original, stays
// black.
TEST_F(HairViewTest, RefreshDisplayImagesRebuildsTheCopiesAndPrintsOnce) {
    view.setArgmax(solidImage(30, 40, ofColor(31)));
    std::string out;
    {
        consoleCapture capture;
        view.refreshDisplayImages();
        out = capture.text();
    }
    EXPECT_EQ(out, "resize image\n");
    for (int s = 0; s < 9; ++s) {
        EXPECT_EQ(view.getDisplayImage(std::uint8_t(s)).getWidth(), cellW) << s;
        EXPECT_EQ(view.getDisplayImage(std::uint8_t(s)).getHeight(), cellH) << s;
    }
    // (150, 200) lies inside the 302 x 403 cell; a tolerance of 1 covers rounding in the scaling.
    EXPECT_NEAR(view.getDisplayImage(5).getColor(150, 200).r, 31, 1);
    EXPECT_TRUE(allPixels(view.getDisplayImage(1), black));

    // Two calls give two lines: the message comes once per call, not once per slot.
    consoleCapture capture;
    view.refreshDisplayImages();
    view.refreshDisplayImages();
    EXPECT_EQ(capture.text(), "resize image\nresize image\n");
}

// One Argmax colour and the angle that getOrientationAt must return for it.
struct LookupCase {
    ofColor argmax;
    float orientation;
};

// Only the red channel of the Argmax image is read. By these cases the angle is (15 − red) x
// 5.625: red 15 gives 0, red 31 gives (15 − 31) x 5.625 = −90, and red 255 gives −1350. A blue of
// 255 with red 0 still gives 84.375.
TEST_F(HairViewTest, OrientationLookUpReadsTheArgmaxRedChannel) {
    const std::vector<LookupCase> cases = {
        {ofColor(0), 84.375f},        {ofColor(31), -90.0f},      {ofColor(16), -5.625f},
        {ofColor(0, 0, 255), 84.375f}, {ofColor(15), 0.0f},        {ofColor(255), -1350.0f},
    };
    // A 6 x 2 image whose row 1 holds one case per column; row 0 stays black and is never looked
    // up.
    ofImage argmax = solidImage(int(cases.size()), 2, ofColor(0));
    for (std::size_t i = 0; i < cases.size(); ++i) argmax.setColor(int(i), 1, cases[i].argmax);
    view.setArgmax(argmax);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(view.getOrientationAt(int(i), 1), cases[i].orientation) << "case " << i;
    }
}

TEST_F(HairViewTest, ConfidenceAndColourLookUps) {
    ofImage confidence = solidImage(3, 3, ofColor(0));
    confidence.setColor(2, 1, ofColor(77, 10, 20));
    view.setConfidence(confidence);
    EXPECT_EQ(view.getConfidenceAt(2, 1), 77.0f);
    EXPECT_EQ(view.getConfidenceAt(0, 0), 0.0f);

    ofImage orientation = solidImage(3, 3, ofColor(0));
    orientation.setColor(1, 2, ofColor(10, 20, 30));
    view.setOrientation(orientation);
    EXPECT_EQ(view.getColorAt(1, 2), ofColor(10, 20, 30, 255));

    // A grey Argmax image, as a project load reads one back.
    view.setArgmax(solidImage(3, 3, ofColor(16), OF_IMAGE_GRAYSCALE));
    EXPECT_EQ(view.getOrientationAt(2, 2), -5.625f);
}

// With no image loaded, every look-up answers as if it read a white pixel: red 255 gives −1350 for
// the angle, 255 for confidence and white for the colour. This holds even at (300, 500), outside
// any image.
TEST_F(HairViewTest, LookUpsOnEmptyImagesGiveTheWhitePixelValues) {
    EXPECT_EQ(view.getOrientationAt(0, 0), -1350.0f);
    EXPECT_EQ(view.getConfidenceAt(0, 0), 255.0f);
    EXPECT_EQ(view.getColorAt(0, 0), white);
    EXPECT_EQ(view.getOrientationAt(300, 500), -1350.0f);
}

// A screen point and whether hitTest must report it inside the cell.
struct HitCase {
    int x, y;
    bool hit;
};

// A point counts only when it lies strictly between the borders, cellX < x < cellX + cellW and
// cellY < y < cellY + cellH, so every border point and every corner misses. A hit also sets
// selected.
TEST_F(HairViewTest, HitTestIsStrictOnEveryBorder) {
    const std::vector<HitCase> cases = {
        {cellX + 1, cellY + 1, true},
        {cellX + cellW - 1, cellY + cellH - 1, true},
        {cellX + 150, cellY + 200, true},
        {cellX, cellY + 200, false},          // left border
        {cellX + cellW, cellY + 200, false},  // right border
        {cellX + 150, cellY, false},          // top border
        {cellX + 150, cellY + cellH, false},  // bottom border
        {cellX - 1, cellY + 200, false},
        {cellX + 150, cellY + cellH + 40, false},
        {cellX, cellY, false},
    };
    for (const HitCase& c : cases) {
        // Clearing selected before each case lets the second check tell a hit, which sets it,
        // apart from a miss, which leaves it false.
        view.selected = false;
        EXPECT_EQ(view.hitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(view.selected, c.hit) << c.x << ", " << c.y;
    }
}

// hitTest only ever sets selected: a hit keeps an existing selection and a miss does not clear it.
TEST_F(HairViewTest, HitTestKeepsASelectionAndAMissChangesNothing) {
    view.selected = true;
    EXPECT_TRUE(view.hitTest(cellX + 10, cellY + 10));
    EXPECT_TRUE(view.selected);
    EXPECT_FALSE(view.hitTest(cellX, cellY));
    EXPECT_TRUE(view.selected);
}

// --- landmark file -----------------------------------------------------------------------

// Fields 0..n-1 of a detector line with every x field at x and every y field at y, joined
// by ", ", with `tail` after the last comma.
std::string fieldsLine(int n, float x, float y, const std::string& tail = "0") {
    // Fields 16 to 83 are the 68 x columns and fields 84 to 151 the 68 y columns; every other
    // field holds its own index. For example, fieldsLine(26, 555, 0, "tail") ends with x fields 16
    // to 25, the x values of landmarks 0 to 9, then "tail".
    std::ostringstream line;
    for (int i = 0; i < n; ++i) {
        if (i >= 16 && i < 84) line << x;
        else if (i >= 84 && i < 152) line << y;
        else line << i;
        line << ", ";
    }
    // The tail follows the last ", " with no separator after it, so it becomes field n.
    return line.str() + tail;
}

// A line whose field `index` holds `text` (the others as landmarkLine(960, 540) has them).
std::string lineWithField(int index, const std::string& text) {
    // Always writes the full 152 fields, with the single field at `index` replaced by `text` and
    // "0" after the last comma.
    std::ostringstream line;
    for (int i = 0; i < 152; ++i) {
        if (i == index) line << text;
        else if (i >= 16 && i < 84) line << 960;
        else if (i >= 84) line << 540;
        else line << i;
        line << ", ";
    }
    return line.str() + "0";
}

// The mapping of a detector point into the 302 x 403 cell of a 540 x 720 photo: the frame
// centre (960, 540) lands on the cell centre (151, 201.50002 in single precision).
constexpr float centreX = 151.0f;
// By the tests' own numbers, x field 960 + 3i lands on image x 270 + 2i and (555, 0) on (0, 0).
// The frame centre is therefore photo point (270, 360), which the 302/540 and 403/720 scales take
// to 151 and 201.5, and 201.5 comes out as 201.50002 in float.
constexpr float centreY = 201.50002f;

// The exact line printed when no line of the file gives a face; it is printed after "Open file
// Successful".
std::string noFaceLine(const std::string& path) {
    return "The landmark file " + path +
           " holds no complete line of a frame with a face; the landmarks stay as they were\n";
}
// Printed on its own, without the "Open file Successful" line, for a path that exists but is not a
// regular file.
std::string notRegularLine(const std::string& path) {
    return "The landmark file " + path + " is not a regular file; it is not read\n";
}

// The same points to the byte.
bool sameBytes(const std::vector<ofVec2f>& a, const std::vector<ofVec2f>& b) {
    // memcmp compares the float bits, which is stricter than == (for example, −0 against 0). The
    // empty check keeps memcmp away from the data pointers of empty vectors.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ofVec2f)) == 0);
}

// Loads a 540 x 720 photo first, so every landmark is scaled from a photo of that size into the
// cell.
class LandmarkTest : public HairViewTest {
protected:
    void SetUp() override {
        HairViewTest::SetUp();
        view.setOriginal(solidImage(540, 720, black));
    }
    // Writes the lines into the landmark file, loads it into the fixture's view and returns
    // everything printed meanwhile.
    std::string load(const std::vector<std::string>& lines) {
        writeLandmarkFile(path, lines);
        consoleCapture capture;
        view.loadLandmarks(path);
        return capture.text();
    }
    scratchFolder dir;
    // The file sits in a det_face subfolder of the scratch folder, under the name out_of_00.
    std::string path = dir.file("det_face/out_of_00");
};

// writeLandmarkFile still writes its header line, so "Open file Successful" is printed before the
// refusal.
TEST_F(LandmarkTest, AFileWithoutAFaceIsRefusedWithOneLine) {
    // A header and no data line gives no landmarks (not 68 points at the origin).
    std::string out = load({});
    EXPECT_EQ(out, "Open file Successful\n" + noFaceLine(path));
    EXPECT_FALSE(view.getHasLandmarks());
    EXPECT_TRUE(view.getLandmarks().empty());
}

// A missing path prints nothing at all, unlike a path that is not a regular file.
TEST_F(LandmarkTest, MissingFileChangesNothingAndPrintsNothing) {
    consoleCapture capture;
    view.loadLandmarks(dir.file("det_face/none"));
    EXPECT_EQ(capture.text(), "");
    EXPECT_FALSE(view.getHasLandmarks());
    EXPECT_TRUE(view.getLandmarks().empty());
}

// EXPECT_EQ on floats: all 68 landmarks must land exactly on the cell centre floats, not merely
// near them.
TEST_F(LandmarkTest, FrameCentreMapsToTheCellCentre) {
    std::string out = load({landmarkLine(960, 540)});
    EXPECT_EQ(out, "Open file Successful\n");
    EXPECT_TRUE(view.getHasLandmarks());
    ASSERT_EQ(view.getLandmarks().size(), 68u);
    for (const ofVec2f& p : view.getLandmarks()) {
        EXPECT_EQ(p.x, centreX);
        EXPECT_EQ(p.y, centreY);
    }
}

// For example, landmark 5 reads x field 975, which is image x 280 and cell x 302/540 x 280; its y
// stays at the centre.
TEST_F(LandmarkTest, EachLandmarkReadsItsOwnColumns) {
    // Landmark i: x field 960 + 3i (image x 270 + 2i), y field 540 (image y 360).
    std::ostringstream line;
    for (int i = 0; i < 152; ++i) line << (i >= 16 && i < 84 ? 960 + 3 * (i - 16) : i >= 84 ? 540 : i) << ", ";
    load({line.str() + "0"});
    ASSERT_EQ(view.getLandmarks().size(), 68u);
    // The scale is worked out in float, so the expected values are rounded as float values.
    const float sx = 302.0f / 540.0f;
    for (int i = 0; i < 68; ++i) {
        EXPECT_EQ(view.getLandmarks()[i].x, sx * float(270 + 2 * i)) << i;
        EXPECT_EQ(view.getLandmarks()[i].y, centreY) << i;
    }
}

// Only the last line with a face counts, in either order; nothing is averaged or merged.
TEST_F(LandmarkTest, TheLastDataLineWins) {
    // (555, 0) maps to the cell's corner (0, 0).
    load({landmarkLine(555, 0), landmarkLine(960, 540)});
    EXPECT_EQ(view.getLandmarks()[0], ofVec2f(centreX, centreY));
    EXPECT_EQ(view.getLandmarks()[67], ofVec2f(centreX, centreY));
    load({landmarkLine(960, 540), landmarkLine(555, 0)});
    EXPECT_EQ(view.getLandmarks()[0], ofVec2f(0, 0));
    EXPECT_EQ(view.getLandmarks()[67], ofVec2f(0, 0));
}

TEST_F(LandmarkTest, ACutLineOrAFacelessFrameIsNoFrameAndTheLastFaceWins) {
    // The detector's frames without a face: success 0 and zeros everywhere.
    const std::string faceless = withField(landmarkLine(0, 0), landmarkFile::successField, "0");
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        ofVec2f first, last;  // landmarks 0 and 67 afterwards
    };
    const std::vector<Case> cases = {
        {"a faceless frame after a face", {landmarkLine(960, 540), faceless}, {centreX, centreY}, {centreX, centreY}},
        {"a face after a faceless frame", {faceless, landmarkLine(960, 540)}, {centreX, centreY}, {centreX, centreY}},
        // A line that stops at field 25 (x of landmarks 0..9): no coordinates mix from two frames.
        {"a cut line after a face", {landmarkLine(960, 540), fieldsLine(26, 555, 0, "tail")}, {centreX, centreY},
         {centreX, centreY}},
        {"the last of two faces, then a cut line",
         {landmarkLine(960, 540), landmarkLine(555, 0), fieldsLine(100, 960, 540)}, {0, 0}, {0, 0}},
        // The detector's own columns are not read: its success flag neither makes nor unmakes a face.
        {"success written as 1.0", {withField(landmarkLine(555, 0), landmarkFile::successField, "1.0")}, {0, 0}, {0, 0}},
        {"success as text", {withField(landmarkLine(555, 0), landmarkFile::successField, "yes")}, {0, 0}, {0, 0}},
        {"success 0 on a line with a face", {landmarkLine(960, 540), withField(landmarkLine(555, 0), 4, "0")}, {0, 0},
         {0, 0}},
        {"success 1 on a line without a face", {landmarkLine(960, 540), withField(landmarkLine(0, 0), 4, "1")},
         {centreX, centreY}, {centreX, centreY}},
        // One point at the image origin is still a face; only all 68 there is none.
        {"one point at 0", {landmarkLine(960, 540), withField(landmarkLine(555, 0), landmarkFile::firstXField, "0")},
         {float(cellW) / 540.0f * landmarkFile::photoX(0, 540), 0}, {0, 0}},
    };
    // Each case uses a fresh view, so no landmarks carry over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hairView v;
        v.setupView(cellX, cellY, cellW, cellH);
        v.setOriginal(solidImage(540, 720, black));
        writeLandmarkFile(path, c.lines);
        consoleCapture capture;
        v.loadLandmarks(path);
        // Every case has at least one line with a face, so no no-face line may follow.
        EXPECT_EQ(capture.text(), "Open file Successful\n");
        EXPECT_TRUE(v.getHasLandmarks());
        ASSERT_EQ(v.getLandmarks().size(), 68u);
        EXPECT_EQ(v.getLandmarks()[0], c.first);
        EXPECT_EQ(v.getLandmarks()[67], c.last);
    }
}

TEST_F(LandmarkTest, TheTextAfterTheLastCommaIsNeverRead) {
    // Field 152 stands after the line's last comma: not read, whatever it holds.
    load({fieldsLine(152, 960, 540, "not a number")});
    EXPECT_TRUE(view.getHasLandmarks());
    EXPECT_EQ(view.getLandmarks()[67], ofVec2f(centreX, centreY));
    // Field 151 (y of landmark 67) after the last comma leaves the line without it: a cut
    // line, which takes no part.
    for (const std::string& tail : {std::string("540"), std::string("not a number")}) {
        SCOPED_TRACE(tail);
        hairView v;
        v.setupView(cellX, cellY, cellW, cellH);
        v.setOriginal(solidImage(540, 720, black));
        // With 151 fields the y of landmark 67 becomes the tail. The line then counts as cut, and
        // the earlier (555, 0) line supplies every landmark, including 66 and 67 at (0, 0).
        writeLandmarkFile(path, {landmarkLine(555, 0), fieldsLine(151, 960, 540, tail)});
        consoleCapture capture;
        v.loadLandmarks(path);
        EXPECT_EQ(capture.text(), "Open file Successful\n");
        EXPECT_TRUE(v.getHasLandmarks());
        EXPECT_EQ(v.getLandmarks()[66], ofVec2f(0, 0));
        EXPECT_EQ(v.getLandmarks()[67], ofVec2f(0, 0));
    }
}

// Fields 0 to 9 and 152 to 199 hold text, yet the line is taken. Fields 10 to 15 hold numbers
// here, since the bad-field test shows that field 12 is converted.
TEST_F(LandmarkTest, FieldsOutsideTheReadColumnsAreNotConverted) {
    std::ostringstream line;
    for (int i = 0; i < 200; ++i) {
        if (i < 10 || i >= 152) line << "text" << i;
        else if (i < 16) line << 0.5;
        else if (i < 84) line << 960;
        else line << 540;
        line << ", ";
    }
    std::string out = load({line.str() + "end"});
    EXPECT_EQ(out, "Open file Successful\n");
    EXPECT_TRUE(view.getHasLandmarks());
    EXPECT_EQ(view.getLandmarks()[0], ofVec2f(centreX, centreY));
}

// Works the way std::stof does: " 960px" reads as 960, and "5.4e2 " reads as 540, the centre y.
TEST_F(LandmarkTest, ANumberIsReadAsStofReadsIt) {
    // Leading blanks are skipped and trailing text ignored.
    load({lineWithField(16, " 960px")});
    EXPECT_EQ(view.getLandmarks()[0].x, centreX);
    load({lineWithField(84, "5.4e2 ")});
    EXPECT_EQ(view.getLandmarks()[0].y, centreY);
}

// A field starts after its comma and the blank that follows it. A comma alone would cut the
// next field's first character, so such a line is no frame, whatever it holds.
TEST_F(LandmarkTest, ALineWhoseCommasLackTheirBlankIsNotTaken) {
    std::string glued = landmarkLine(960, 540);
    // The 9 stands where the blank after the comma belongs. Skipping two characters without
    // looking would read 960 and take the line, but the line must be refused.
    glued.replace(glued.find(", 960, "), 7, ",9960, ");  // read as 960 if the blank were skipped
    std::string allGlued = landmarkLine(960, 540);
    // Erases the blank after every comma, so no field of the line is preceded by its blank.
    for (std::size_t at; (at = allGlued.find(", ")) != std::string::npos;) allGlued.erase(at + 1, 1);
    std::string inTheFirstColumns = landmarkLine(960, 540);
    // Only the first comma, among columns no landmark uses, lacks its blank, and the line is still
    // refused.
    inTheFirstColumns.replace(inTheFirstColumns.find(", "), 2, ",");
    for (const std::string& bad : {glued, allGlued, inTheFirstColumns}) {
        SCOPED_TRACE(bad.substr(0, 60));
        // Alone: no frame with a face.
        hairView v;
        v.setupView(cellX, cellY, cellW, cellH);
        v.setOriginal(solidImage(540, 720, black));
        writeLandmarkFile(path, {bad});
        {
            consoleCapture capture;
            v.loadLandmarks(path);
            EXPECT_EQ(capture.text(), "Open file Successful\n" + noFaceLine(path));
        }
        EXPECT_FALSE(v.getHasLandmarks());
        // After a good line, and before one: the good lines are the ones used.
        EXPECT_EQ(load({landmarkLine(555, 0), bad}), "Open file Successful\n");
        EXPECT_EQ(view.getLandmarks()[0], ofVec2f(0, 0));
        // Two good lines before the bad one: the later good line, the centre, wins.
        load({landmarkLine(555, 0), landmarkLine(960, 540), bad});
        EXPECT_EQ(view.getLandmarks()[0], ofVec2f(centreX, centreY));
    }
    // The comma after the last y field read needs no blank: what follows it is not read.
    std::string tail = landmarkLine(960, 540);
    // rfind picks the separator before the text after the last comma, so only that comma loses its
    // blank.
    tail.replace(tail.rfind(", "), 2, ",");
    EXPECT_EQ(load({landmarkLine(555, 0), tail}), "Open file Successful\n");
    EXPECT_EQ(view.getLandmarks()[67], ofVec2f(centreX, centreY));
}

// The field to spoil, the text put into it, and the conversion message expected once on the
// console.
struct BadFieldCase {
    const char* name;
    int field;
    const char* text;
    const char* message;
};

// A field that is no number makes its line no frame and prints the conversion's message once;
// the other lines of the file still count.
TEST_F(LandmarkTest, ABadFieldPassesItsLineOverWithTheConversionMessage) {
    // "nan" is reported with the invalid-argument message, and "-inf" and the subnormal 1e-40 with
    // the out-of-range one. 1e39 and −3e40 lie beyond the largest float.
    const std::vector<BadFieldCase> cases = {
        {"not a number in an x column", 20, "abc", "invalid stof argument"},
        {"not a number in an unused pose column", 12, "x1", "invalid stof argument"},
        {"empty field", 100, "", "invalid stof argument"},
        {"beyond the float range", 20, "1e39", "stof argument out of range"},
        {"beyond the float range, negative", 90, "-3e40", "stof argument out of range"},
        {"below the float range", 30, "1e-40", "stof argument out of range"},
        {"NaN", 50, "nan", "invalid stof argument"},
        {"infinity", 140, "-inf", "stof argument out of range"},
    };
    for (const BadFieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = lineWithField(c.field, c.text);
        // After a good line, before one, and twice: the good line is used, one message.
        for (const std::vector<std::string>& lines : {std::vector<std::string>{landmarkLine(555, 0), bad},
                                                      std::vector<std::string>{bad, landmarkLine(555, 0)},
                                                      std::vector<std::string>{bad, landmarkLine(555, 0), bad}}) {
            hairView v;
            v.setupView(cellX, cellY, cellW, cellH);
            v.setOriginal(solidImage(540, 720, black));
            writeLandmarkFile(path, lines);
            consoleCapture capture;
            v.loadLandmarks(path);
            // Even with two bad lines, the message appears only once per load.
            EXPECT_EQ(capture.text(), std::string("Open file Successful\n") + c.message + "\n");
            EXPECT_TRUE(v.getHasLandmarks());
            ASSERT_EQ(v.getLandmarks().size(), 68u);
            EXPECT_EQ(v.getLandmarks()[0], ofVec2f(0, 0));
            EXPECT_EQ(v.getLandmarks()[67], ofVec2f(0, 0));
        }
        // Alone: the view keeps what it had, whether it had landmarks or not.
        for (bool loadedBefore : {false, true}) {
            SCOPED_TRACE(loadedBefore ? "after an earlier read" : "first read");
            hairView v;
            v.setupView(cellX, cellY, cellW, cellH);
            v.setOriginal(solidImage(540, 720, black));
            if (loadedBefore) {
                // (700, 300) gives landmarks unlike any that a bad line could leave behind.
                writeLandmarkFile(path, {landmarkLine(700, 300)});
                consoleCapture quiet;
                v.loadLandmarks(path);
            }
            const std::vector<ofVec2f> before = v.getLandmarks();
            writeLandmarkFile(path, {bad});
            std::string out;
            {
                consoleCapture capture;
                v.loadLandmarks(path);
                out = capture.text();
            }
            EXPECT_EQ(out, std::string("Open file Successful\n") + c.message + "\n" + noFaceLine(path));
            EXPECT_EQ(v.getHasLandmarks(), loadedBefore);
            EXPECT_TRUE(sameBytes(v.getLandmarks(), before));
        }
    }
}

// Files that hold no landmarks, or are no files: after a good read the landmarks stay as
// they were, to the byte, and one line says why.
TEST_F(LandmarkTest, BadFilesKeepTheLandmarksAndSayWhy) {
    // Every coordinate is 0 and success is 0, so there is no face in this line.
    const std::string faceless = withField(landmarkLine(0, 0), landmarkFile::successField, "0");
    // A header with its line end, for cases that write the whole file content themselves.
    const std::string header = "frame, face_id, timestamp, confidence, success\n";
    const std::string good = landmarkLine(960, 540);
    using kind = testsupport::plantKind;
    // The four kinds of thing plant can put at the path: a text file, a folder, a FIFO, and a link
    // to /dev/zero.
    constexpr kind text = kind::text, folder = kind::folder, fifo = kind::fifo, zeroLink = kind::linkToZero;
    struct Case {
        const char* name;
        kind what;
        std::string content;
        // nullptr means that only the not-a-regular-file line is expected; "" means an open line
        // then the no-face line, with no conversion message between them.
        const char* said;  // the conversion's message before the no-face line, or ""
    };
    // 3.5e38 lies beyond the largest float, and cutting at the last ", " leaves the last y field
    // without its comma.
    const std::vector<Case> cases = {
        {"an empty file", text, "", ""},
        {"a header only", text, header, ""},
        {"a header without its line end", text, "frame, face_id", ""},
        {"a cut line", text, header + good.substr(0, 400) + "\n", ""},
        {"a line cut in its last y", text, header + good.substr(0, good.rfind(", ")), ""},
        {"garbage without commas", text, header + "\x01\x02 garbage\nmore garbage\n", ""},
        {"garbage in the fields", text, header + lineWithField(16, "garbage") + "\n", "invalid stof argument"},
        {"faceless frames only", text, header + faceless + "\n" + faceless + "\n", ""},
        {"NaN", text, header + lineWithField(50, "nan") + "\n", "invalid stof argument"},
        {"infinity", text, header + lineWithField(100, "-inf") + "\n", "stof argument out of range"},
        {"out of range", text, header + lineWithField(16, "3.5e38") + "\n", "stof argument out of range"},
        {"a folder", folder, "", nullptr},
        {"a FIFO", fifo, "", nullptr},
        {"a link to /dev/zero", zeroLink, "", nullptr},
    };
    // Each case runs once after a good read and once on a fresh view, checking that both kinds of
    // landmark state survive.
    for (const Case& c : cases) {
        for (bool loadedBefore : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (loadedBefore ? ", after a good read" : ", first read"));
            hairView v;
            v.setupView(cellX, cellY, cellW, cellH);
            v.setOriginal(solidImage(540, 720, black));
            std::error_code ec;
            // The previous case may have left a folder, FIFO or link at the path; the error_code
            // form does not throw when nothing is there.
            std::filesystem::remove_all(path, ec);
            if (loadedBefore) {
                writeLandmarkFile(path, {landmarkLine(700, 300)});
                consoleCapture quiet;
                v.loadLandmarks(path);
                ASSERT_TRUE(v.getHasLandmarks());
                // The good file is removed so that plant can put another kind of thing at the same
                // path.
                std::filesystem::remove(path);
            }
            const std::vector<ofVec2f> before = v.getLandmarks();
            ASSERT_TRUE(testsupport::plant(path, c.what, c.content));
            std::string out;
            {
                consoleCapture capture;
                v.loadLandmarks(path);
                out = capture.text();
            }
            // Picks the expected output from `said`: the not-regular line alone, the open line
            // with the no-face line, or the open line, the conversion message and the no-face
            // line.
            const std::string expected =
                c.said == nullptr ? notRegularLine(path)
                : *c.said == 0    ? "Open file Successful\n" + noFaceLine(path)
                                  : "Open file Successful\n" + std::string(c.said) + "\n" + noFaceLine(path);
            EXPECT_EQ(out, expected);
            EXPECT_EQ(v.getHasLandmarks(), loadedBefore);
            EXPECT_TRUE(sameBytes(v.getLandmarks(), before));
            std::filesystem::remove_all(path, ec);
        }
    }
}

// Without setOriginal the recorded photo size stays 0, yet the file is read and every mapped
// coordinate must still be finite, with no infinity or NaN.
TEST(HairViewLandmarks, AViewWithoutAnOriginalStillReadsTheFile) {
    hairView v;
    v.setupView(cellX, cellY, cellW, cellH);
    scratchFolder dir;
    const std::string path = dir.file("out_of_07");
    writeLandmarkFile(path, {landmarkLine(960, 540)});
    consoleCapture capture;
    v.loadLandmarks(path);
    EXPECT_EQ(capture.text(), "Open file Successful\n");
    EXPECT_TRUE(v.getHasLandmarks());
    ASSERT_EQ(v.getLandmarks().size(), 68u);
    for (const ofVec2f& p : v.getLandmarks()) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
}

}  // namespace
