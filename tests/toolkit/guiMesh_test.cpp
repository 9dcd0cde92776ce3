// Meshes, primitives and the orbit camera without a display: everything except drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

// Four vertices are averaged, and the repeated one is counted twice: x = (1+3+2+2)/4 = 2, y =
// (2+2+8+8)/4 = 5, z = (3+1-1-1)/4 = 0.5. A mesh with no vertices is expected to give the origin
// rather than a division by a zero count.
TEST(ToolkitMesh, CentroidIsTheMeanOfTheVertices) {
    ofMesh empty;
    EXPECT_EQ(empty.getCentroid(), ofVec3f(0, 0, 0));
    ofMesh m;
    m.addVertex(ofVec3f(1, 2, 3));
    m.addVertex(ofVec3f(3, 2, 1));
    m.addVertex(ofVec3f(2, 8, -1));
    m.addVertex(ofVec3f(2, 8, -1));  // repeated vertices count each time
    EXPECT_EQ(m.getCentroid(), ofVec3f(2, 5, 0.5f));
    EXPECT_EQ(m.getNumVertices(), 4u);
}

// Without indices, a triangle list takes its vertices three at a time. Seven vertices make faces
// {0,1,2} and {3,4,5}, and the seventh vertex belongs to no face.
TEST(ToolkitMesh, UniqueFacesOfATriangleListWithoutIndices) {
    ofMesh m(OF_PRIMITIVE_TRIANGLES);
    for (int i = 0; i < 7; ++i) {  // two whole triangles and one stray corner
        m.addVertex(ofVec3f(float(i), 0, 0));
        m.addNormal(ofVec3f(0, 0, float(i)));
    }
    auto faces = m.getUniqueFaces();
    ASSERT_EQ(faces.size(), 2u);
    // Face 1 starts at vertex 3, so its corners are (3,0,0) to (5,0,0).
    EXPECT_EQ(faces[1].getVertex(0), ofVec3f(3, 0, 0));
    EXPECT_EQ(faces[1].getVertex(2), ofVec3f(5, 0, 0));
    EXPECT_TRUE(faces[1].hasNormals());
    // Each face also carries the normals of its own vertices: corner 1 of face 1 is vertex 4,
    // whose normal is (0,0,4).
    EXPECT_EQ(faces[1].getNormal(1), ofVec3f(0, 0, 4));
}

TEST(ToolkitMesh, UniqueFacesFollowTheIndices) {
    ofMesh m;
    m.addVertex(ofVec3f(0, 0, 0));
    m.addVertex(ofVec3f(1, 0, 0));
    m.addVertex(ofVec3f(0, 1, 0));
    m.addVertex(ofVec3f(1, 1, 0));
    m.addTriangle(0, 1, 2);
    m.addTriangle(1, 3, 2);
    // With four vertices, only indices 0..3 are valid.
    m.addTriangle(2, 3, 9);  // reaches past the vertices: the list ends before it
    auto faces = m.getUniqueFaces();
    ASSERT_EQ(faces.size(), 2u);
    // Face 1 is triangle (1,3,2), so its corner 1 is vertex 3 at (1,1,0).
    EXPECT_EQ(faces[1].getVertex(1), ofVec3f(1, 1, 0));
    EXPECT_FALSE(faces[0].hasNormals());
    // No normals were added, so the face normal comes from the corners. For (0,0,0), (1,0,0),
    // (0,1,0) it is (1,0,0) × (0,1,0) = (0,0,1), because counter-clockwise order faces +z.
    EXPECT_EQ(faces[0].getFaceNormal(), ofVec3f(0, 0, 1));
}

// Colors, texture coordinates and indices are counted on their own and need not match the vertex
// count. clear() empties all of them but keeps the primitive mode.
TEST(ToolkitMesh, AttributesModesAndClear) {
    ofMesh m;
    m.setMode(OF_PRIMITIVE_LINE_STRIP);
    m.addVertices({ofVec3f(0, 0, 0), ofVec3f(1, 1, 1)});
    m.addColor(ofFloatColor(0.5f, 0.25f, 1, 1));
    m.addColor(ofFloatColor(0, 0, 0, 1));
    m.addTexCoord(ofVec2f(0.5f, 1));
    m.addIndex(1);
    // setVertex replaces the vertex at that index and leaves the count at 2.
    m.setVertex(1, ofVec3f(2, 2, 2));
    EXPECT_EQ(m.getMode(), OF_PRIMITIVE_LINE_STRIP);
    EXPECT_EQ(m.getVertex(1), ofVec3f(2, 2, 2));
    EXPECT_EQ(m.getColor(0), ofFloatColor(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(m.getNumColors(), 2u);
    EXPECT_EQ(m.getNumTexCoords(), 1u);
    EXPECT_EQ(m.getNumIndices(), 1u);
    // Without a window, both draw calls are expected to return without effect.
    m.draw();  // no window: nothing happens
    m.drawWireframe();
    m.clear();
    EXPECT_EQ(m.getNumVertices(), 0u);
    EXPECT_EQ(m.getNumColors(), 0u);
    EXPECT_EQ(m.getNumIndices(), 0u);
    EXPECT_EQ(m.getMode(), OF_PRIMITIVE_LINE_STRIP);
}

// Each generated vertex must lie within 1e-3 of the radius, measured from the position that was
// set. This shows the position is already applied to the vertices that getMesh returns.
TEST(ToolkitPrimitives, SphereVerticesLieOnItsSurface) {
    ofSpherePrimitive s;
    s.setRadius(12.5f);
    s.setPosition(ofVec3f(10, -20, 30));
    s.setResolution(8);
    ofMesh m = s.getMesh();
    ASSERT_GT(m.getNumVertices(), 0u);
    for (const ofVec3f& v : m.getVertices()) EXPECT_NEAR(v.distance(ofVec3f(10, -20, 30)), 12.5f, 1e-3f);
    EXPECT_EQ(m.getNumNormals(), m.getNumVertices());
    // For resolution 8, the test expects 8 × 16 × 2 = 256 faces.
    EXPECT_EQ(m.getUniqueFaces().size(), std::size_t(8 * 16 * 2));
}

// A 540 × 720 plane centred on its position spans x -270..270 and y -360..360 at z = -2.
// Resolution 2 × 2 gives one vertex per corner: four vertices and two triangles.
TEST(ToolkitPrimitives, PlaneSpansItsSizeWithTheTextureCorners) {
    ofPlanePrimitive p;
    p.set(540, 720);
    p.setPosition(ofVec3f(0, 0, -2));
    p.setResolution(2, 2);
    ofImage img;
    // The image has the plane's own size, and the test expects texture coordinates from 0 to 1 at
    // opposite corners.
    img.allocate(540, 720, OF_IMAGE_COLOR);
    p.mapTexCoordsFromTexture(img);
    ofMesh m = p.getMesh();
    ASSERT_EQ(m.getNumVertices(), 4u);
    // Vertex 0 is the corner at minimum x and y, and it takes texture coordinate (0,0). Vertex 3
    // is the opposite corner and takes (1,1).
    EXPECT_EQ(m.getVertex(0), ofVec3f(-270, -360, -2));
    EXPECT_EQ(m.getTexCoord(0), ofVec2f(0, 0));
    EXPECT_EQ(m.getVertex(3), ofVec3f(270, 360, -2));
    EXPECT_EQ(m.getTexCoord(3), ofVec2f(1, 1));
    EXPECT_EQ(m.getUniqueFaces().size(), 2u);
}

// With no window, the screen is 1680 × 1050. The default distance is 525 / tan(30°) ≈ 909.33,
// which puts half the screen height (525) at 30° above the view axis at the target's depth. So one
// world unit there covers one pixel, and the target appears at the screen centre (840, 525).
TEST(ToolkitCamera, DefaultViewShowsTheTargetPlaneAtPixelScale) {
    ofEasyCam cam;
    ASSERT_FALSE(ofTest::hasWindow());
    EXPECT_NEAR(cam.getDistance(), 525.0f / std::tan(30 * DEG_TO_RAD), 1e-2f);
    EXPECT_NEAR(cam.getPosition().z, cam.getDistance(), 1e-3f);
    ofVec3f c = cam.worldToScreen(ofVec3f(0, 0, 0));
    EXPECT_NEAR(c.x, 840, 1e-2f);
    EXPECT_NEAR(c.y, 525, 1e-2f);
    // 100 units right and up at the target's depth: 100 pixels right and up (y down).
    ofVec3f p = cam.worldToScreen(ofVec3f(100, 100, 0));
    // x = 840 + 100 = 940, and y = 525 − 100 = 425 because screen y grows downward.
    EXPECT_NEAR(p.x, 940, 1e-2f);
    EXPECT_NEAR(p.y, 425, 1e-2f);
    // Nearer points appear farther from the centre.
    EXPECT_GT(cam.worldToScreen(ofVec3f(100, 0, 200)).x, 940);
    cam.setDistance(2000);
    EXPECT_EQ(cam.getDistance(), 2000);
    // At distance 2000 the camera is farther than the default 909, so the same point falls short
    // of 940.
    EXPECT_LT(cam.worldToScreen(ofVec3f(100, 0, 0)).x, 940);
    // reset() is expected to bring the default distance back.
    cam.reset();
    EXPECT_NEAR(cam.getDistance(), 525.0f / std::tan(30 * DEG_TO_RAD), 1e-2f);
}

TEST(ToolkitCamera, ModelViewAndProjectionAgreeWithTheCameraPosition) {
    ofEasyCam cam;
    cam.setTarget(ofVec3f(10, 20, 30));
    cam.setDistance(500);
    // The model-view matrix moves the eye to the origin of eye space.
    ofVec3f eye = cam.getModelViewMatrix() * cam.getPosition();
    EXPECT_NEAR(eye.length(), 0, 1e-3f);
    ofVec3f t = cam.getModelViewMatrix() * ofVec3f(10, 20, 30);
    // The target lies straight ahead, 500 units down −z.
    EXPECT_NEAR(t.z, -500, 1e-3f);
    ofMatrix4x4 P = cam.getProjectionMatrix();
    // A perspective projection puts −1 in this element, so that w comes from −z.
    EXPECT_EQ(P.m[3][2], -1);
    // m[0][0] is f / aspect and m[1][1] is f, so their ratio is the aspect ratio: 1680 / 1050 =
    // 1.6.
    EXPECT_NEAR(P.m[1][1] / P.m[0][0], 1680.0f / 1050.0f, 1e-5f);
}

// The camera reacts to the mouse only after it has been used by begin()/end(). It stops again
// after disableMouseInput().
TEST(ToolkitCamera, MouseMovesTheCameraOnlyWhileItIsInUse) {
    ofEasyCam cam;
    ofQuaternion start = cam.getOrientation();
    // Never begun: a drag leaves it alone.
    ofTest::mousePressed(100, 100, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseDragged(200, 100, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseReleased(200, 100, OF_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(cam.getOrientation(), start);

    cam.begin();
    cam.end();
    // The middle button pans. The drag is +10 right and −5 up, and at the default distance one
    // unit is one pixel, so the origin moves from (840, 525) to (850, 520).
    ofTest::mousePressed(100, 100, OF_MOUSE_BUTTON_MIDDLE);
    ofTest::mouseDragged(110, 95, OF_MOUSE_BUTTON_MIDDLE);
    ofTest::mouseReleased(110, 95, OF_MOUSE_BUTTON_MIDDLE);
    ofVec3f origin = cam.worldToScreen(ofVec3f(0, 0, 0));
    EXPECT_NEAR(origin.x, 850, 1e-2f) << "the scene follows the pointer one pixel per pixel";
    EXPECT_NEAR(origin.y, 520, 1e-2f);

    float d = cam.getDistance();
    // The right button zooms. Dragging 50 pixels downward should move the camera away from the
    // target.
    ofTest::mousePressed(100, 100, OF_MOUSE_BUTTON_RIGHT);
    ofTest::mouseDragged(100, 150, OF_MOUSE_BUTTON_RIGHT);
    ofTest::mouseReleased(100, 150, OF_MOUSE_BUTTON_RIGHT);
    EXPECT_GT(cam.getDistance(), d);

    // The left button orbits. It changes the orientation but not the distance to the target.
    ofTest::mousePressed(100, 100, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseDragged(150, 100, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseReleased(150, 100, OF_MOUSE_BUTTON_LEFT);
    EXPECT_FALSE(cam.getOrientation() == start);
    // Turning keeps the distance to the target.
    EXPECT_NEAR(cam.getPosition().distance(cam.getTarget()), cam.getDistance(), 1e-2f);

    cam.disableMouseInput();
    ofQuaternion q = cam.getOrientation();
    ofTest::mousePressed(100, 100, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseDragged(180, 100, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseReleased(180, 100, OF_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(cam.getOrientation(), q);
}

// The toggle is drawn first because controls that were never drawn ignore clicks. A press inside
// it should flip the toggle and leave the camera's orientation unchanged.
TEST(ToolkitCamera, ClickTakenByAControlDoesNotTurnTheCamera) {
    ofEasyCam cam;
    cam.begin();
    cam.end();
    ofxToggle t;
    t.setup("Show Model", false);
    t.setPosition(100, 100);
    t.draw();  // no window: records the frame only
    ofQuaternion q = cam.getOrientation();
    ofTest::mousePressed(110, 105, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseDragged(190, 105, OF_MOUSE_BUTTON_LEFT);
    ofTest::mouseReleased(190, 105, OF_MOUSE_BUTTON_LEFT);
    EXPECT_TRUE(bool(t));
    EXPECT_EQ(cam.getOrientation(), q);
}

// A camera behind a panel of a button, a slider and a 3-vector, all drawn every frame (no
// window: drawing records the frame only).
class CameraBehindPanel : public ::testing::Test {
protected:
    // After setUp the panel is moved to (300, 100). frame() runs once so that every control counts
    // as drawn before any test presses the mouse.
    void SetUp() override {
        panel.setup("Menu", "settings.xml", 10, 10);
        panel.add(button.setup("Run"));
        panel.add(slider.setup("Amount", 5, 0, 10));
        position.set("Model Position", ofVec3f(0, 0, 0), ofVec3f(-500), ofVec3f(500));
        panel.add(position);
        panel.setPosition(300, 100);
        // runs counts button triggers, so a test can show that no press fired the button.
        button.addListener(this, &CameraBehindPanel::ran);
        frame();
    }
    // begin()/end() lets the camera take the mouse. The panel is drawn only when showPanel is set.
    // stepFrames advances the frame, which decides whether the panel counts as drawn in the
    // current or the previous frame.
    void frame() {
        cam.begin();
        cam.end();
        if (showPanel) panel.draw();
        ofTest::stepFrames(1);
    }
    void ran() { ++runs; }
    // A drag of `button` from p, 60 pixels right and 40 down; whether the camera moved.
    bool dragMovesCamera(ofVec2f p, int mouseButton) {
        // Orientation, target and distance are all snapshotted, so an orbit, a pan or a zoom each
        // counts as movement.
        const ofQuaternion q = cam.getOrientation();
        const ofVec3f target = cam.getTarget();
        const float distance = cam.getDistance();
        ofTest::mousePressed(int(p.x), int(p.y), mouseButton);
        ofTest::mouseDragged(int(p.x) + 30, int(p.y) + 20, mouseButton);
        ofTest::mouseDragged(int(p.x) + 60, int(p.y) + 40, mouseButton);
        ofTest::mouseReleased(int(p.x) + 60, int(p.y) + 40, mouseButton);
        // frame() runs after the release, so the next case begins with the controls drawn again.
        frame();
        return !(cam.getOrientation() == q) || !(cam.getTarget() == target) || cam.getDistance() != distance;
    }
    ofEasyCam cam;
    ofxPanel panel;
    ofxButton button;
    ofxIntSlider slider;
    ofParameter<ofVec3f> position;
    bool showPanel = true;
    int runs = 0;
};

// The slider starts at 5 with range 0..10. Only the final left-button case may change it, so the
// order of the cases matters.
TEST_F(CameraBehindPanel, PressOnADrawnControlOrPanelNeverReachesTheCamera) {
    auto* vec = dynamic_cast<ofxVec3Slider*>(panel.getControl("Model Position"));
    ASSERT_NE(vec, nullptr);
    const ofRectangle s = slider.getShape(), bt = button.getShape(), p = panel.getShape();
    const ofRectangle rowX = vec->getRowShape(0);
    // In order: the slider's value after each case shows which presses acted on it.
    struct pressCase {
        const char* what;
        ofVec2f at;
        int mouseButton;
        int sliderAfter;
    };
    const pressCase cases[] = {
        {"right on the slider", {s.x + 20, s.y + 9}, OF_MOUSE_BUTTON_RIGHT, 5},
        {"middle on the slider", {s.x + 20, s.y + 9}, OF_MOUSE_BUTTON_MIDDLE, 5},
        {"middle on the button", {bt.x + 20, bt.y + 9}, OF_MOUSE_BUTTON_MIDDLE, 5},
        {"right on a vector row", {rowX.x + 20, rowX.y + 9}, OF_MOUSE_BUTTON_RIGHT, 5},
        {"right on the panel header", {p.x + 20, p.y + 9}, OF_MOUSE_BUTTON_RIGHT, 5},
        {"left on the header, off its icons", {p.x + 20, p.y + 9}, OF_MOUSE_BUTTON_LEFT, 5},
        // The panel's last pixel row, below its last control.
        {"left under the last control", {p.x + 20, p.y + p.height}, OF_MOUSE_BUTTON_LEFT, 5},
        // From 20 to 80 pixels along the slider: 4 of 0..10.
        {"left on the slider", {s.x + 20, s.y + 9}, OF_MOUSE_BUTTON_LEFT, 4},
    };
    for (const pressCase& c : cases) {
        // Every press point must lie inside the panel. This makes the panel, and not a miss, the
        // reason the camera does not move.
        ASSERT_TRUE(p.inside(c.at.x, c.at.y)) << c.what;
        EXPECT_FALSE(dragMovesCamera(c.at, c.mouseButton)) << c.what;
        EXPECT_EQ(int(slider), c.sliderAfter) << c.what;
    }
    // The other buttons reach the control but do nothing there.
    EXPECT_EQ(position.get(), ofVec3f(0, 0, 0));
    EXPECT_EQ(runs, 0);
}

TEST_F(CameraBehindPanel, PressBesideOrOnAHiddenPanelReachesTheCamera) {
    const ofRectangle p = panel.getShape();
    // Presses 2 pixels outside the right, bottom and left edges each use a different mouse button,
    // and all three should reach the camera.
    EXPECT_TRUE(dragMovesCamera({p.x + p.width + 2, p.y + 30}, OF_MOUSE_BUTTON_LEFT)) << "right of the panel";
    EXPECT_TRUE(dragMovesCamera({p.x + 20, p.y + p.height + 2}, OF_MOUSE_BUTTON_RIGHT)) << "below the panel";
    EXPECT_TRUE(dragMovesCamera({p.x - 2, p.y + 30}, OF_MOUSE_BUTTON_MIDDLE)) << "left of the panel";
    // Not drawn in the current or the previous frame: the panel is not there for the mouse.
    showPanel = false;
    // Two frames without drawing leave the panel undrawn in both the current and the previous
    // frame.
    frame();
    frame();
    EXPECT_TRUE(dragMovesCamera({slider.getShape().x + 20, slider.getShape().y + 9}, OF_MOUSE_BUTTON_LEFT));
    // The press went to the camera, so the slider keeps its starting value of 5.
    EXPECT_EQ(int(slider), 5);
}

// Without a window, the light still stores its position, its specular colour and its enabled flag.
TEST(ToolkitLight, KeepsItsSettingsWithoutAWindow) {
    ofLight light;
    light.setPosition(504.3f, 525, 600);
    light.setSpecularColor(ofFloatColor(0.5f, 0.5f, 0.5f, 1));
    light.enable();
    EXPECT_EQ(light.getPosition(), ofVec3f(504.3f, 525, 600));
    EXPECT_EQ(light.getSpecularColor(), ofFloatColor(0.5f, 0.5f, 0.5f, 1));
    EXPECT_TRUE(light.getIsEnabled());
    light.disable();
    EXPECT_FALSE(light.getIsEnabled());
}

}  // namespace
