// The model screen's camera and its controls under the X server's own pointer: the pointer is
// moved and pressed through the XTEST extension, so the events reach the window through its
// real callbacks as a hand's would. A drag that starts on a control moves only that control;
// a drag that starts in the open 3D view turns the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "modelScreenWindow.h"

// After the application's headers: Xlib's macros (None, Status, ...) clash with OpenCV's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace appGui;

// The X server's pointer, in window coordinates.
class xPointer {
public:
    xPointer() : display(XOpenDisplay(nullptr)) {}
    ~xPointer() {
        if (display) XCloseDisplay(display);
    }
    xPointer(const xPointer&) = delete;
    xPointer& operator=(const xPointer&) = delete;

    // Whether the server takes synthetic input; finds where the window's origin is on screen.
    bool ready() {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
        const int sx = 400, sy = 300;
        XTestFakeMotionEvent(display, -1, sx, sy, CurrentTime);
        XSync(display, False);
        for (int i = 0; i < 500; ++i) {
            ofTest::stepFrames(1);
            if (ofGetMouseX() != 0 || ofGetMouseY() != 0) {
                offsetX = sx - ofGetMouseX();
                offsetY = sy - ofGetMouseY();
                return true;
            }
        }
        return false;
    }
    // Queued until the next settle().
    void moveTo(int x, int y) { XTestFakeMotionEvent(display, -1, x + offsetX, y + offsetY, CurrentTime); }
    void button(bool down) { XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime); }
    // Sends what is queued, then runs frames until the window has seen the pointer at (x, y)
    // with the left button held or not.
    bool settle(int x, int y, bool held) {
        XSync(display, False);
        for (int i = 0; i < 500; ++i) {
            ofTest::stepFrames(1);
            if (ofGetMouseX() == x && ofGetMouseY() == y && ofGetMousePressed(OF_MOUSE_BUTTON_LEFT) == held) return true;
        }
        return false;
    }
    // A left-button drag through `path` as a hand makes it: the pointer is already moving
    // when the button goes down, so the press and the first motion reach the window together.
    void drag(const std::vector<ofVec2f>& path) {
        ASSERT_GE(path.size(), 3u);
        moveTo(int(path[0].x), int(path[0].y));
        ASSERT_TRUE(settle(int(path[0].x), int(path[0].y), false));
        button(true);
        moveTo(int(path[1].x), int(path[1].y));
        ASSERT_TRUE(settle(int(path[1].x), int(path[1].y), true));
        for (std::size_t i = 2; i < path.size(); ++i) {
            moveTo(int(path[i].x), int(path[i].y));
            ASSERT_TRUE(settle(int(path[i].x), int(path[i].y), true));
        }
        button(false);
        ASSERT_TRUE(settle(int(path.back().x), int(path.back().y), false));
    }

private:
    Display* display;
    int offsetX = 0, offsetY = 0;
};

struct cameraPose {
    ofQuaternion orientation;
    ofVec3f position, target;
    float distance;
};

cameraPose poseOf(const ofEasyCam& c) { return {c.getOrientation(), c.getPosition(), c.getTarget(), c.getDistance()}; }

void expectSamePose(const cameraPose& a, const cameraPose& b, const std::string& what) {
    EXPECT_EQ(a.orientation, b.orientation) << what;
    EXPECT_EQ(a.position, b.position) << what;
    EXPECT_EQ(a.target, b.target) << what;
    EXPECT_EQ(a.distance, b.distance) << what;
}

class AppModelCamera : public ModelScreenWindowTest {
protected:
    AppModelCamera() : ModelScreenWindowTest("app_model_camera", 700, 800) {}
    void SetUp() override {
        ModelScreenWindowTest::SetUp();
        toMainScreen();
        clickControl(app->modelModeButton);
        ASSERT_EQ(app->imageState, ofApp::modelScreen);
        ofTest::stepFrames(2);
        ASSERT_TRUE(pointer.ready()) << "the X server takes no synthetic input";
    }
    xPointer pointer;
};

TEST_F(AppModelCamera, DragStartedOnAControlMovesOnlyThatControl) {
    hairModel& m = app->model;
    ofxPanel& panel = m.getPanel();
    ofxBaseGui* wireframe = panel.getControl("Show Wireframe");
    auto* position = dynamic_cast<ofxVec3Slider*>(panel.getControl("Model Position"));
    ASSERT_NE(wireframe, nullptr);
    ASSERT_NE(position, nullptr);
    const int W = ofGetWidth(), H = ofGetHeight();

    struct dragCase {
        std::string what;
        ofRectangle on;                           // where the drag starts
        float firstDx, firstDy;                   // the motion that arrives with the press
        std::function<bool()> changedAsExpected;  // the control's value at the end
    };
    const ofRectangle light = m.lightRotateSlider.getShape(), vertices = m.verticesSlider.getShape();
    const ofRectangle positionY = position->getRowShape(1), selector = m.strandSelector.getShape();
    const std::vector<dragCase> cases = {
        // Dragged past the end of the slider, out of the panel, then on upwards.
        {"Light Rotate to its maximum", light, light.width + 40, 0, [&] { return float(m.lightRotateSlider) == 180.0f; }},
        {"Vertices to its minimum", vertices, -vertices.width - 40, 0, [&] { return int(m.verticesSlider) == 0; }},
        {"Model Position y to its maximum", positionY, positionY.width + 40, 0,
         [&] { return m.modelPosition.get().y == 500.0f; }},
        {"Strand Selector to its maximum", selector, selector.width + 40, 0, [&] { return int(m.strandSelector) == 561; }},
        // A press on the toggle that slides off it.
        {"Show Wireframe", wireframe->getShape(), -60, 30, [&] { return m.showWireframe.get(); }},
    };
    ASSERT_LT(selector.y + selector.height, float(H));
    for (const dragCase& c : cases) {
        const cameraPose before = poseOf(m.camera);
        const ofVec2f start(c.on.x + c.on.width / 4, c.on.y + c.on.height / 2);
        const ofVec2f first(std::clamp(start.x + c.firstDx, 5.f, W - 5.f), start.y + c.firstDy);
        pointer.drag({start, first, first + ofVec2f(0, -25), first + ofVec2f(0, -40)});
        EXPECT_TRUE(c.changedAsExpected()) << c.what;
        expectSamePose(poseOf(m.camera), before, c.what);
    }
}

TEST_F(AppModelCamera, DragStartedInTheOpenViewTurnsTheCamera) {
    hairModel& m = app->model;
    // Left of the panel, above the sliders along the bottom, below the mode buttons.
    const ofVec2f start(700, 500);
    ASSERT_FALSE(m.getPanel().getShape().inside(start.x, start.y));
    const ofQuaternion before = m.camera.getOrientation();
    const float distance = m.camera.getDistance();
    pointer.drag({start, start + ofVec2f(20, 0), start + ofVec2f(60, 10), start + ofVec2f(100, 20)});
    EXPECT_FALSE(m.camera.getOrientation() == before);
    // Turning keeps the camera on its sphere around the target.
    EXPECT_NEAR(m.camera.getPosition().distance(m.camera.getTarget()), distance, 1e-2f * distance);
}

}  // namespace
