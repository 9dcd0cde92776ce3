// The "Model Menu" after set-up, the sliders outside it, the sex buttons, and the small entry
// operations of the head-model object.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "headModelFolder.h"

using testsupport::consoleCapture;
using HeadModelMenu = headModelFolder;

namespace {

enum kind { button, toggle, intSlider, floatSlider, vec3 };

struct row {
    kind k;
    const char* label;
    double value, min, max;  // toggles: value 0 or 1; buttons: unused
};

// The panel from top to bottom.
const row menu[] = {
    {button, "Load Tensor", 0, 0, 0},
    {button, "Load Strands 3D", 0, 0, 0},
    {button, "Save Tensor", 0, 0, 0},
    {button, "Save Strands 3D", 0, 0, 0},
    {toggle, "Show All Images", 1, 0, 0},
    {intSlider, "Vertices", 200, 0, 200},
    {toggle, "Show Model", 0, 0, 0},
    {button, "Male Model", 0, 0, 0},
    {button, "Female Model", 0, 0, 0},
    {vec3, "Model Position", 0, -500, 500},
    {floatSlider, "Model Scale", 16.7, 0, 20},
    {floatSlider, "Light Rotate", -40, -180, 180},
    {toggle, "Show Wireframe", 0, 0, 0},
    {toggle, "Show Colliders", 0, 0, 0},
    {toggle, "Show Face Landmark", 1, 0, 0},
    {toggle, "Show Root Normal", 0, 0, 0},
    {toggle, "Show Visual Hull", 1, 0, 0},
    {toggle, "Show Tensor Field Z", 0, 0, 0},
    {toggle, "Show Tensor Field X", 0, 0, 0},
    {toggle, "Select Grid", 0, 0, 0},
    {toggle, "Show Marked Field", 0, 0, 0},
    {toggle, "Show Smooth Name", 1, 0, 0},
    {toggle, "Shape Match Enable", 0, 0, 0},
    {intSlider, "Smooth Iterate", 5, 0, 50},
    {intSlider, "Root Angle", 45, -90, 90},
    {floatSlider, "Gravity Root", 1, 0, 2},
    {floatSlider, "Score Filter", 0.3, 0, 1.1},
    {floatSlider, "Accel Threshold", -0.5, -2, 0},
    {intSlider, "Target Vertices", 8, 1, 30},
    {intSlider, "nPoint", 0, 0, 67},
    {button, "3D Face Landmark", 0, 0, 0},
    {button, "Shape Matching", 0, 0, 0},
    {button, "Generate Tensors", 0, 0, 0},
    {button, "Generate Strands", 0, 0, 0},
    {button, "All Process", 0, 0, 0},
    {button, "Export to HairWorks", 0, 0, 0},
};

void expectShape(const ofRectangle& r, float x, float y, float w, float h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

}  // namespace

// Walks the menu table in order, so row i must be the i-th panel control; inserting a control
// shifts every later row. The ASSERT on the count stops the loop before getControl could be asked
// for an index the panel lacks.
TEST_F(HeadModelMenu, PanelControlsLabelsValuesAndRanges) {
    ofxPanel& panel = model.getPanel();
    EXPECT_EQ(panel.getName(), "Model Menu");
    EXPECT_EQ(panel.getPosition(), ofVec2f(1430, 100));
    ASSERT_EQ(panel.getNumControls(), std::size(menu));
    for (std::size_t i = 0; i < std::size(menu); ++i) {
        const row& r = menu[i];
        ofxBaseGui* c = panel.getControl(i);
        // Every failure inside the loop is labelled with the row's label.
        SCOPED_TRACE(r.label);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getName(), r.label);
        switch (r.k) {
            case button:
                // Buttons are checked for type and a 200 x 18 size only. Toggles and the vec3
                // control are not size-checked.
                EXPECT_NE(dynamic_cast<ofxButton*>(c), nullptr);
                EXPECT_EQ(c->getWidth(), 200);
                EXPECT_EQ(c->getHeight(), 18);
                break;
            case toggle: {
                auto* t = dynamic_cast<ofxToggle*>(c);
                ASSERT_NE(t, nullptr);
                // A toggle row stores its expected state as 0 or 1 in value, compared here as a
                // bool.
                EXPECT_EQ(bool(*t), r.value != 0);
                break;
            }
            case intSlider: {
                auto* s = dynamic_cast<ofxIntSlider*>(c);
                ASSERT_NE(s, nullptr);
                // The int rows hold whole numbers in doubles, so the int casts are exact.
                EXPECT_EQ(int(*s), int(r.value));
                EXPECT_EQ(s->getMin(), int(r.min));
                EXPECT_EQ(s->getMax(), int(r.max));
                EXPECT_EQ(c->getWidth(), 200);
                EXPECT_EQ(c->getHeight(), 18);
                break;
            }
            case floatSlider: {
                auto* s = dynamic_cast<ofxFloatSlider*>(c);
                ASSERT_NE(s, nullptr);
                // FLOAT_EQ tolerates a few ulps because the table holds doubles such as 16.7,
                // which are not exact in float.
                EXPECT_FLOAT_EQ(float(*s), float(r.value));
                EXPECT_FLOAT_EQ(s->getMin(), float(r.min));
                EXPECT_FLOAT_EQ(s->getMax(), float(r.max));
                EXPECT_EQ(c->getWidth(), 200);
                EXPECT_EQ(c->getHeight(), 18);
                break;
            }
            case vec3: {
                auto* v = dynamic_cast<ofxVec3Slider*>(c);
                ASSERT_NE(v, nullptr);
                // The vec3 row's own numbers are not read. The expected value and its -500..500
                // corners are written out here.
                EXPECT_EQ(v->getParameter().get(), ofVec3f(2, 70, -61));
                EXPECT_EQ(v->getParameter().getMin(), ofVec3f(-500, -500, -500));
                EXPECT_EQ(v->getParameter().getMax(), ofVec3f(500, 500, 500));
                break;
            }
        }
    }
    // Set-up ran the "Model Scale" listener with its initial value.
    EXPECT_FLOAT_EQ(model.modelScale, 16.7f);
    // modelScale must equal both the literal and the slider's current value. That shows the
    // listener copied the slider rather than holding a separate default.
    EXPECT_FLOAT_EQ(model.modelScale, float(model.modelScaleSlider));
    // These defaults hold only straight after set-up, before any sex button or load has run.
    EXPECT_EQ(model.modelSex, 1);
    EXPECT_EQ(model.voxelScale, 8);
    EXPECT_FALSE(model.modelLoaded);
}

// The shapes derive from the 1680 x 1050 size. For example, the selector's y is 1050 - 40 = 1010
// and its width is 1680 - 240 = 1440.
TEST_F(HeadModelMenu, SlidersOutsideThePanel) {
    // Without a window the toolkit reports the requested 1680 x 1050.
    EXPECT_EQ(model.strandSelector.getName(), "Strand Selector");
    EXPECT_EQ(int(model.strandSelector), 0);
    EXPECT_EQ(model.strandSelector.getMin(), 0);
    EXPECT_EQ(model.strandSelector.getMax(), 561);
    expectShape(model.strandSelector.getShape(), 20, 1050 - 40, 1680 - 240, 18);
    EXPECT_EQ(model.sectionGrid.getName(), "Section Grid");
    EXPECT_EQ(model.sectionGrid.getMax(), 135);
    EXPECT_EQ(model.sectionGrid.getWidth(), 1680 - 240);
    EXPECT_EQ(model.sectionGrid.getHeight(), 18);
    // Neither is in the panel.
    EXPECT_EQ(model.getPanel().getControl("Strand Selector"), nullptr);
    EXPECT_EQ(model.getPanel().getControl("Section Grid"), nullptr);
}

// Set-up leaves the female head (sex 1), so the first male press is a real switch. The female
// press switches back, and the second male press repeats the switch from female.
TEST_F(HeadModelMenu, SexButtonsReloadAndSetTargetVertices) {
    const ofVec2f place = model.targetVerticesSlider.getPosition();
    struct Case {
        ofxButton* b;
        int sex, target;
    } cases[] = {{&model.maleModelButton, 0, 8}, {&model.femaleModelButton, 1, 10}, {&model.maleModelButton, 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sex);
        // Setting 23 before every press proves the 8 or 10 comes from the button, not from a value
        // left over.
        model.targetVerticesSlider = 23;  // whatever it showed before
        std::string out;
        {
            consoleCapture capture;
            // Notifying the trigger event runs the button's listeners without any mouse input.
            c.b->triggerEvent.notify();
            // The text is read inside the block while the capture still exists.
            out = capture.text();
        }
        EXPECT_EQ(model.modelSex, c.sex);
        EXPECT_EQ(int(model.targetVerticesSlider), c.target);
        EXPECT_EQ(model.targetVerticesSlider.getMin(), 1);
        EXPECT_EQ(model.targetVerticesSlider.getMax(), 30);
        // The slider keeps the position it had before the press and comes back at 200 x 18.
        expectShape(model.targetVerticesSlider.getShape(), place.x, place.y, 200, 18);
        // Exactly one success line per press, so the load must not run twice.
        EXPECT_EQ(testsupport::countOf(out, "load model success"), 1);
        // The model of that sex: the stand-in female head is the narrower one.
        float widest = 0;
        // widest is the largest vertex x and starts at 0. It is compared against the fixture
        // radius of the expected sex.
        for (const ofVec3f& v : model.headMesh.getVertices()) widest = std::max(widest, v.x);
        EXPECT_NEAR(widest, c.sex == 0 ? male.rx : female.rx, 0.1f);
        // The male collider file yields three spheres and the female one yields one.
        EXPECT_EQ(model.colliders.size(), c.sex == 0 ? 3u : 1u);
    }
}

// A sex button whose head is refused leaves the sex with the head that stays, and
// "Target Vertices" as it was: the template fit and the export read the sex.
TEST_F(HeadModelMenu, ARefusedHeadKeepsTheSexOfTheHeadThatStays) {
    {
        // Switching to the female head first lets the refused male load be checked against female
        // state.
        consoleCapture quiet;
        model.femaleModelButton.triggerEvent.notify();
    }
    ASSERT_EQ(model.modelSex, 1);
    const ofRectangle shape = model.targetVerticesSlider.getShape();
    struct Case {
        const char* name;
        const char* file;  // the male file that is broken
        std::string content;
    } cases[] = {
        {"head file with a NaN vertex", "data/headModelMale.obj", "v nan 0 0\n" + fixturehead::objText(male)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The original file is read first and written back at the end of the loop. No ASSERT sits
        // in the loop body, so the restore runs even after failures.
        const std::string kept = testsupport::readWholeFile(c.file);
        testsupport::writeTextFile(c.file, c.content);
        model.targetVerticesSlider = 23;  // the user's own choice for the female head
        std::string out;
        {
            consoleCapture capture;
            model.maleModelButton.triggerEvent.notify();
            out = capture.text();
        }
        // The streamed out prints the whole capture when the count is wrong.
        EXPECT_EQ(testsupport::countOf(out, "refused"), 1) << out;
        EXPECT_EQ(model.modelSex, 1);
        // The field and the getter must agree.
        EXPECT_EQ(model.getModelSex(), 1);
        // The user's 23 survives the refused switch.
        EXPECT_EQ(int(model.targetVerticesSlider), 23);
        expectShape(model.targetVerticesSlider.getShape(), shape.x, shape.y, shape.width, shape.height);
        // Still the female stand-in, the narrower head, with its one collider.
        float widest = 0;
        for (const ofVec3f& v : model.headMesh.getVertices()) widest = std::max(widest, v.x);
        EXPECT_NEAR(widest, female.rx, 0.1f);
        EXPECT_EQ(model.colliders.size(), 1u);
        // Restoring the male file lets the next press succeed.
        testsupport::writeTextFile(c.file, kept);
    }
    // Once the male files are whole again the button switches as before.
    {
        consoleCapture quiet;
        model.maleModelButton.triggerEvent.notify();
    }
    EXPECT_EQ(model.modelSex, 0);
    EXPECT_EQ(int(model.targetVerticesSlider), 8);
    EXPECT_EQ(model.colliders.size(), 3u);
    // A bad collider file is no bad head: the switch goes on, without the spheres it lacks.
    testsupport::writeTextFile("data/femaleCollisions.txt", "pos\n-3\n0 0 0\n");
    {
        consoleCapture quiet;
        model.femaleModelButton.triggerEvent.notify();
    }
    EXPECT_EQ(model.modelSex, 1);
    // The head still switches, but no collider is read from the bad file.
    EXPECT_TRUE(model.colliders.empty());
}

// Repeated 'b' stays at -22.5, so each key sets the yaw instead of adding to it. Upper and lower
// case act alike, 'm' and 'x' both give 22.5, and 'n' returns to 0.
TEST_F(HeadModelMenu, KeysTurnTheHead) {
    struct Case {
        int key;
        float yaw;
    } cases[] = {{'b', -22.5f}, {'b', -22.5f}, {'B', -22.5f}, {'m', 22.5f}, {'x', 22.5f}, {'n', 0}, {'N', 0}};
    for (const Case& c : cases) {
        model.handleKey(c.key);
        EXPECT_EQ(model.viewYaw, c.yaw) << char(c.key);
    }
}

// The expected maxima equal integer division by 8, for example 540 / 8 → 67 and 17 / 8 → 2. X and
// Z take theirs from the width, Y from the height. A 0 x 0 size gives maxima of 0.
TEST_F(HeadModelMenu, ImageSizeSetsTheGridSliders) {
    struct Case {
        int w, h, x, y;
    } cases[] = {{540, 720, 67, 90}, {0, 0, 0, 0}, {17, 9, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        model.setImageSize(c.w, c.h);
        EXPECT_EQ(model.imageWidth, c.w);
        EXPECT_EQ(model.imageHeight, c.h);
        // Each size change resets all three grid sliders to 0 and rebuilds them 1680 / 3 = 560
        // wide.
        for (ofxIntSlider* s : {&model.gridX, &model.gridY, &model.gridZ}) {
            EXPECT_EQ(int(*s), 0);
            EXPECT_EQ(s->getMin(), 0);
            EXPECT_EQ(s->getWidth(), 1680 / 3);
            EXPECT_EQ(s->getHeight(), 18);
        }
        EXPECT_EQ(model.gridX.getMax(), c.x);
        EXPECT_EQ(model.gridZ.getMax(), c.x);
        EXPECT_EQ(model.gridY.getMax(), c.y);
        // The eight view images are resized with the grid. An image is allocated only when both
        // sides are above zero.
        ASSERT_EQ(model.viewImages.size(), 8u);
        for (const ofImage& im : model.viewImages) {
            EXPECT_EQ(int(im.getWidth()), c.w);
            EXPECT_EQ(int(im.getHeight()), c.h);
            EXPECT_EQ(im.isAllocated(), c.w > 0 && c.h > 0);
        }
    }
    EXPECT_EQ(model.gridX.getName(), "Grid X");
    EXPECT_EQ(model.gridY.getName(), "Grid Y");
    EXPECT_EQ(model.gridZ.getName(), "Grid Z");
}

TEST_F(HeadModelMenu, ViewImagesProjectPathAndBuffers) {
    model.setImageSize(540, 720);
    ofImage small = testsupport::patternImage(30, 40, 3);
    // setViewImage keeps the given image's own 30 x 40 size instead of scaling it to 540 x 720,
    // and leaves the other slots at the size set above.
    model.setViewImage(5, small);
    EXPECT_TRUE(testsupport::samePixels(model.viewImages[5], small));  // at its own size
    EXPECT_EQ(int(model.viewImages[4].getWidth()), 540);
    model.setProjectPath("/some/where/");
    EXPECT_EQ(model.projectPath, "/some/where/");
    // Releasing before any buffer exists, and twice, does nothing.
    model.freeViewBuffers();
    model.freeViewBuffers();
    EXPECT_EQ(model.viewOrientation, nullptr);
    EXPECT_EQ(model.viewConfidence, nullptr);
}
