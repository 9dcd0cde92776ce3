// The view cells on the main screen, read back from a grab of the real window: the four
// state boxes beside each cell (green up to the view's state, red after it, at the offsets
// 0, 100, 201 and 302 of a 403-pixel cell) and the white "Processing..." veil over a cell
// whose view is being analysed. The grab is kept as app_cell_states.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "appGuiHelpers.h"
#include "ofApp.h"
#include "ofMain.h"

namespace {

using namespace appGui;

const ofColor done(0, 255, 50, 255), pending(255, 0, 50, 255);
const ofColor photoColour(40, 90, 160, 255);

class AppCellDrawing : public AppWindowTest {
protected:
    AppCellDrawing() : AppWindowTest("app_cell_drawing") {}
};

bool near(const ofColor& a, const ofColor& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The colour of c under the veil (white at alpha 100).
ofColor veiled(const ofColor& c) {
    auto blend = [](int v) { return (unsigned char)((v * 155 + 255 * 100) / 255); };
    return ofColor(blend(c.r), blend(c.g), blend(c.b), 255);
}

ofImage photo() {
    ofImage image;
    image.allocate(60, 80, OF_IMAGE_COLOR);
    image.setColor(photoColour);
    return image;
}

struct cellCase {
    const char* name;
    int state;
    bool processing;
    bool photo;
    int stateAfter;  // what one draw leaves: 3 becomes 4 once the view is no longer analysed
};

}  // namespace

TEST_F(AppCellDrawing, stateBoxesAndTheProcessingVeil) {
    toMainScreen();
    // Nothing may be handed to the orientation worker while the cells are looked at.
    app->filter->setState(0);
    const cellCase table[8] = {
        {"empty", 0, false, false, 0},
        {"Original stored", 1, false, true, 1},
        {"queued", 2, false, true, 2},
        {"queued and being analysed", 2, true, true, 2},
        {"results stored, still marked as analysed", 3, true, true, 3},
        {"results stored", 3, false, true, 4},
        {"display copies refreshed", 4, false, true, 4},
        {"empty, marked as analysed", 0, true, false, 0},
    };
    for (int i = 0; i < 8; ++i) {
        if (table[i].photo) app->views[i]->setOriginal(photo());
        app->views[i]->state = std::uint8_t(table[i].state);
        app->views[i]->setProcessing(table[i].processing);
    }
    ofTest::stepFrames(2);
    ASSERT_TRUE(ofTest::grabToPng(artifact("app_cell_states.png")));
    const ofImage grab = grabWindow();
    ASSERT_TRUE(grab.isAllocated());
    const ofColor background = grab.getColor(40, 1030);

    const int offsets[4] = {0, 100, 201, 302};
    for (int i = 0; i < 8; ++i) {
        const cellCase& c = table[i];
        SCOPED_TRACE(c.name);
        const int x = 100 + 322 * (i % 4), y = 120 + 443 * (i / 4);
        EXPECT_EQ(int(app->views[i]->getState()), c.stateAfter);

        // Boxes: 5 pixels wide right of the cell, 100 high, done ones first.
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(::testing::Message() << "box " << j);
            const ofColor want = j < c.stateAfter ? done : pending;
            for (int bx : {x + 302, x + 306}) {
                EXPECT_EQ(grab.getColor(bx, y + offsets[j]), want) << "first row";
                EXPECT_EQ(grab.getColor(bx, y + offsets[j] + 99), want) << "last row";
            }
            EXPECT_EQ(grab.getColor(x + 307, y + offsets[j] + 50), background) << "right of the box";
        }
        // The rows between boxes 1 and 2 and between 2 and 3 stay empty.
        EXPECT_EQ(grab.getColor(x + 304, y + 200), background);
        EXPECT_EQ(grab.getColor(x + 304, y + 301), background);
        EXPECT_EQ(grab.getColor(x + 304, y + 402), background);

        // The picture, veiled while the view is being analysed.
        const ofColor picture = c.photo ? photoColour : ofColor(0, 0, 0, 255);
        const ofColor body = grab.getColor(x + 40, y + 60);
        EXPECT_TRUE(near(body, c.processing ? veiled(picture) : picture))
            << "cell body " << body << ", picture " << picture;
        EXPECT_TRUE(near(grab.getColor(x + 300, y + 400), c.processing ? veiled(picture) : picture));

        // The black label box at (x + 81, y + 181), 115 x 20, with white text in it.
        const ofColor labelCorner = grab.getColor(x + 82, y + 182);
        int white = 0;
        for (int ty = y + 181; ty < y + 201; ++ty)
            for (int tx = x + 81; tx < x + 196; ++tx) white += near(grab.getColor(tx, ty), ofColor(255, 255, 255), 40);
        if (c.processing) {
            EXPECT_EQ(labelCorner, ofColor(0, 0, 0, 255));
            EXPECT_EQ(grab.getColor(x + 195, y + 200), ofColor(0, 0, 0, 255));
            EXPECT_GT(white, 40) << "the text \"Processing...\"";
            EXPECT_TRUE(near(grab.getColor(x + 79, y + 190), veiled(picture))) << "left of the label box";
        } else {
            EXPECT_TRUE(near(labelCorner, picture));
            EXPECT_EQ(white, 0);
        }
    }
}
