// Draws a small scene of every kind of shape and checks chosen pixels of the window grab.
// The grab is kept under TEST_OUTPUT_DIR as toolkit_screenshot.png for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ofMain.h"
#include "ofTestSeams.h"

namespace fs = std::filesystem;

namespace {

// Redraws the same scene each frame. setup builds three small images whose every pixel colour the
// checks know.
class SceneApp : public ofBaseApp {
public:
    ofImage rgb, grey, rgba;
    ofEasyCam cam;
    ofLight light;
    ofImage regionGrab;

    void setup() override {
        rgb.allocate(4, 2, OF_IMAGE_COLOR);
        // Pixel i goes to column i % 4, row i / 4. The top row is red, green, blue, yellow; the
        // bottom row is cyan, magenta and two greys. So (0,0) is red, (3,0) yellow, (0,1) cyan and
        // (3,1) is (240,230,220).
        const ofColor cols[8] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                                 {0, 255, 255}, {255, 0, 255}, {10, 20, 30}, {240, 230, 220}};
        for (int i = 0; i < 8; ++i) rgb.setColor(i % 4, i / 4, cols[i]);
        grey.allocate(3, 3, OF_IMAGE_GRAYSCALE);
        // Every pixel is grey 90; the image is drawn stretched to 30 x 30 at x 900, so x 915 is
        // inside and x 935 outside.
        grey.setColor(ofColor(90));
        rgba.allocate(2, 2, OF_IMAGE_COLOR_ALPHA);
        // Black at alpha 128, drawn over a white square: 255 * 127 / 255 gives about 127 per
        // channel.
        rgba.setColor(ofColor(0, 0, 0, 128));
    }

    void draw() override {
        ofFill();
        ofSetColor(255, 0, 0);
        ofDrawRectangle(20, 20, 100, 60);
        ofNoFill();
        ofSetColor(0, 0, 255);
        ofDrawRectangle(150, 20, 100, 60);
        ofFill();
        ofSetColor(0, 160, 0);
        // A negative width and height extend the rectangle left and up from (400,80), covering
        // 300..400 by 20..80: x 350 is green and x 405 is background.
        ofDrawRectangle(400, 80, -100, -60);  // extends left and up
        ofSetColor(255, 255, 0);
        ofDrawCircle(500, 50, 30);

        // A "U": its notch must stay empty.
        ofSetColor(128, 0, 128);
        // Concave outline. The notch spans 620..680 by 40..80, so (650,60) must stay background
        // while the arms and the top bar are filled.
        ofBeginShape();
        const float u[8][2] = {{600, 20}, {700, 20}, {700, 80}, {680, 80}, {680, 40}, {620, 40}, {620, 80}, {600, 80}};
        for (auto& p : u) ofVertex(p[0], p[1]);
        ofEndShape();

        // Half-transparent red over white, with and without blending.
        ofSetColor(255, 255, 255);
        ofDrawRectangle(20, 200, 200, 40);
        ofSetColor(255, 0, 0, 127);
        // Blended over white, the left half gives red 255 and green and blue of about 255 * (1 -
        // 127/255) = 128.
        ofDrawRectangle(20, 200, 100, 40);
        ofDisableAlphaBlending();
        // With blending off the same colour writes pure red. Blending is turned back on for
        // everything drawn after it.
        ofDrawRectangle(120, 200, 100, 40);
        ofEnableAlphaBlending();

        ofSetColor(0, 0, 0);
        // The y given is the baseline of the first line; the second line starts about 13 pixels
        // lower.
        ofDrawBitmapString("Hello\nWorld", 20, 150);

        ofSetColor(255, 255, 255);
        rgb.draw(800, 20);
        grey.draw(900, 20, 30, 30);
        ofDrawRectangle(1000, 20, 40, 40);
        rgba.draw(1000, 20, 40, 40);

        // A 3-pixel line centred on y 300 covers rows 299..301; row 304 stays background.
        ofSetLineWidth(3);
        ofSetColor(0, 0, 0);
        ofDrawLine(20, 300, 220, 300);
        ofSetLineWidth(1);

        ofPushMatrix();
        ofTranslate(300, 300);
        // After translating to (300,300) and turning 90 degrees about z, the 60 x 10 rectangle
        // covers x 290..300 and y 300..360. So (295,330) is orange and (330,305) is background.
        ofRotate(90, 0, 0, 1);  // the rectangle's x now runs down the screen
        ofSetColor(255, 128, 0);
        ofDrawRectangle(0, 0, 60, 10);
        ofPopMatrix();

        // Meshes in window pixels: a coloured line strip, a filled and an outlined
        // indexed quad, a textured plane and a sphere.
        ofMesh strip(OF_PRIMITIVE_LINE_STRIP);
        // The per-vertex colours give a red segment (x 20..120, y 400), a one-pixel step, then a
        // blue segment (x 120..220, y 401). They replace the drawing colour for the strip only.
        strip.addVertex(ofVec3f(20, 400, 0));
        strip.addColor(ofFloatColor(1, 0, 0, 1));
        strip.addVertex(ofVec3f(120, 400, 0));
        strip.addColor(ofFloatColor(1, 0, 0, 1));
        strip.addVertex(ofVec3f(120, 401, 0));
        strip.addColor(ofFloatColor(0, 0, 1, 1));
        strip.addVertex(ofVec3f(220, 401, 0));
        strip.addColor(ofFloatColor(0, 0, 1, 1));
        ofSetLineWidth(4);
        ofSetColor(0, 128, 255);
        strip.draw();
        ofSetLineWidth(1);
        ofDrawRectangle(250, 390, 20, 20);  // the drawing colour survives the colour array

        ofMesh quad(OF_PRIMITIVE_TRIANGLES);
        // Two triangles fill 20..80 by 450..510. The wireframe copy, translated by 100, has its
        // left edge at x 120 and an empty inside at (165,470).
        quad.addVertices({ofVec3f(20, 450, 0), ofVec3f(80, 450, 0), ofVec3f(80, 510, 0), ofVec3f(20, 510, 0)});
        quad.addTriangle(0, 1, 2);
        quad.addTriangle(0, 2, 3);
        ofSetColor(0, 200, 100);
        quad.draw();
        ofPushMatrix();
        ofTranslate(100, 0);
        ofSetColor(0, 0, 0);
        quad.drawWireframe();
        ofPopMatrix();

        ofPlanePrimitive plane;
        // The 80 x 40 plane centred at (260,480) spans 220..300 by 460..500. The 4 x 2 texture
        // puts red at its top-left and (240,230,220) at its bottom-right.
        plane.set(80, 40);
        plane.setPosition(ofVec3f(260, 480, 0));
        plane.setResolution(2, 2);
        plane.mapTexCoordsFromTexture(rgb);
        ofSetColor(255, 255, 255);
        plane.draw(rgb);

        ofSpherePrimitive sphere;
        // Radius 25 around (60,600), so (60,632) lies outside.
        sphere.setRadius(25);
        sphere.setPosition(ofVec3f(60, 600, 0));
        ofSetColor(255, 0, 255);
        sphere.draw();
        ofSetColor(0, 0, 0);
        ofDrawArrow(ofVec3f(120, 600, 0), ofVec3f(220, 600, 0), 20);

        // A lit box through the camera, turned so that two faces show.
        cam.begin();
        // Depth test and lighting are enabled and disabled inside the camera block, so they affect
        // only the box.
        ofEnableDepthTest();
        light.setPosition(0, 0, 1000);
        light.enable();
        ofEnableLighting();
        ofSetColor(0, 0, 255);
        ofPushMatrix();
        // A 30-degree turn about y aims the front face 30 degrees and the left face 60 degrees
        // away from a light on the z axis. The left face is lit about cos 60 / cos 30, roughly
        // 0.58 as much.
        ofRotate(30, 0, 1, 0);
        ofDrawBox(0, 0, 0, 200);
        ofPopMatrix();
        ofDisableLighting();
        ofDisableDepthTest();
        cam.end();

        // Grabbed at the end of draw, before the buffers swap, so it holds the filled red
        // rectangle at 20..120 by 20..80 exactly.
        regionGrab.grabScreen(20, 20, 100, 60);
    }
};

class ScreenshotTest : public ::testing::Test {
protected:
    // Two frames are drawn, then one grab is saved as PNG and loaded back. Every test reads that
    // single saved picture.
    void SetUp() override {
        ASSERT_TRUE(ofTest::openWindow(1680, 1050)) << "no display";
        ofTest::startApp(&app);
        ofTest::stepFrames(2);
        fs::create_directories(TEST_OUTPUT_DIR);
        png = std::string(TEST_OUTPUT_DIR) + "/toolkit_screenshot.png";
        ASSERT_TRUE(ofTest::grabToPng(png));
        ASSERT_TRUE(shot.load(png));
    }
    void TearDown() override { ofTest::stopApp(); }
    ofColor at(float x, float y) const { return shot.getColor(int(x), int(y)); }
    // Dark pixels (any channel below 100) in the half-open box.
    int darkIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                ofColor c = shot.getColor(x, y);
                if (c.r < 100 && c.g < 100 && c.b < 100) ++n;
            }
        return n;
    }
    SceneApp app;
    std::string png;
    ofImage shot;
};

// The window's clear grey, seen wherever nothing is drawn.
const ofColor kBackground(200, 200, 200);

TEST_F(ScreenshotTest, ShapesFillOutlineAndNegativeSizes) {
    ASSERT_EQ(shot.getWidth(), 1680);
    ASSERT_EQ(shot.getHeight(), 1050);
    EXPECT_EQ(at(70, 50), ofColor(255, 0, 0));
    EXPECT_EQ(at(10, 10), kBackground);
    EXPECT_EQ(at(200, 50), kBackground) << "outline rectangles are not filled";
    bool edge = false;
    // Rows 17..23 are scanned because the one-pixel outline at y 20 may land a pixel or two off.
    for (int y = 17; y <= 23; ++y) edge = edge || at(200, y) == ofColor(0, 0, 255);
    EXPECT_TRUE(edge) << "the outline's top edge";
    EXPECT_EQ(at(350, 50), ofColor(0, 160, 0));
    EXPECT_EQ(at(405, 50), kBackground);
    EXPECT_EQ(at(500, 50), ofColor(255, 255, 0));
    EXPECT_EQ(at(500, 76), ofColor(255, 255, 0));
    EXPECT_EQ(at(500 + 33, 50), kBackground);
    // (523,73) is sqrt(23² + 23²), about 32.5, from the centre: outside radius 30 but inside a
    // 60-pixel square.
    EXPECT_EQ(at(500 + 23, 50 + 23), kBackground) << "a circle, not a square";
}

TEST_F(ScreenshotTest, ConcaveShapeIsFilledWithoutItsNotch) {
    EXPECT_EQ(at(650, 30), ofColor(128, 0, 128));
    EXPECT_EQ(at(610, 70), ofColor(128, 0, 128));
    EXPECT_EQ(at(690, 70), ofColor(128, 0, 128));
    EXPECT_EQ(at(650, 60), kBackground);
}

TEST_F(ScreenshotTest, BlendingMixesAlphaOnlyWhileOn) {
    ofColor blended = at(70, 220), opaque = at(170, 220);
    EXPECT_EQ(blended.r, 255);
    EXPECT_NEAR(blended.g, 128, 2);
    EXPECT_NEAR(blended.b, 128, 2);
    EXPECT_EQ(opaque, ofColor(255, 0, 0));
}

TEST_F(ScreenshotTest, TextSitsAboveItsBaselineAndBreaksLines) {
    // "Hello" has no descenders: its ink lies above y = 150; "World" on the next line.
    EXPECT_GT(darkIn(20, 138, 60, 151), 20);
    // Rows 151 and 152 lie between the two text lines and hold no ink; "World" starts at row 153.
    EXPECT_EQ(darkIn(20, 151, 60, 153), 0);
    EXPECT_GT(darkIn(20, 153, 60, 164), 20);
    // Five characters of 8 pixels each.
    EXPECT_EQ(darkIn(62, 130, 120, 170), 0);
    EXPECT_GT(darkIn(52, 138, 60, 151), 0) << "the fifth character";
}

TEST_F(ScreenshotTest, ImagesDrawAtOwnOrGivenSize) {
    EXPECT_EQ(at(800, 20), ofColor(255, 0, 0));
    EXPECT_EQ(at(803, 20), ofColor(255, 255, 0));
    EXPECT_EQ(at(800, 21), ofColor(0, 255, 255));
    EXPECT_EQ(at(803, 21), ofColor(240, 230, 220));
    EXPECT_EQ(at(804, 20), kBackground);
    EXPECT_EQ(at(915, 35), ofColor(90, 90, 90)) << "grey images draw grey";
    EXPECT_EQ(at(935, 35), kBackground);
    ofColor half = at(1020, 40);
    EXPECT_NEAR(half.r, 127, 2) << "RGBA draws with its alpha";
}

TEST_F(ScreenshotTest, LineWidthAndTransforms) {
    EXPECT_EQ(at(120, 299), ofColor(0, 0, 0));
    EXPECT_EQ(at(120, 301), ofColor(0, 0, 0)) << "three pixels wide";
    EXPECT_EQ(at(120, 304), kBackground);
    EXPECT_EQ(at(295, 330), ofColor(255, 128, 0));
    EXPECT_EQ(at(330, 305), kBackground);
}

TEST_F(ScreenshotTest, MeshesDrawWithTheirColoursModesAndTextures) {
    ofColor red = at(60, 400), blue = at(180, 401);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.b, 60);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 60);
    EXPECT_EQ(at(260, 400), ofColor(0, 128, 255));
    EXPECT_EQ(at(50, 480), ofColor(0, 200, 100));
    EXPECT_EQ(at(165, 470), kBackground) << "the wireframe leaves the inside empty";
    int edge = 0;
    for (int x = 117; x <= 123; ++x) edge += at(float(x), 480) == ofColor(0, 0, 0);
    EXPECT_GT(edge, 0) << "the wireframe's left edge";
    // The 4 x 2 image across the plane: left column red on top in window pixels.
    ofColor topLeft = at(225, 465), bottomRight = at(295, 495);
    EXPECT_GT(topLeft.r, 200);
    EXPECT_LT(topLeft.g, 60);
    EXPECT_GT(bottomRight.r, 200);
    EXPECT_GT(bottomRight.g, 200);
    EXPECT_EQ(at(60, 600), ofColor(255, 0, 255));
    EXPECT_EQ(at(60, 632), kBackground);
    EXPECT_EQ(at(170, 600), ofColor(0, 0, 0));
    EXPECT_EQ(at(215, 600), ofColor(0, 0, 0)) << "the arrow head";
    EXPECT_EQ(at(215, 585), kBackground);
}

TEST_F(ScreenshotTest, LitBoxThroughTheCamera) {
    // Front face turned 30 degrees from the light, the left face 60 degrees.
    ofVec3f front = app.cam.worldToScreen(ofVec3f(50, 0, 86.6f));
    ofVec3f left = app.cam.worldToScreen(ofVec3f(-86.6f, 0, 50));
    EXPECT_NEAR(front.y, 525, 1);
    EXPECT_GT(front.x, 840);
    EXPECT_LT(left.x, 840);
    ofColor f = at(front.x, front.y), l = at(left.x, left.y);
    EXPECT_EQ(f.r, 0);
    EXPECT_EQ(f.g, 0);
    EXPECT_GT(f.b, 230);
    EXPECT_EQ(l.r, 0);
    EXPECT_GT(l.b, 120);
    // The left face, turned further from the light, must be at least 40 levels darker in blue.
    EXPECT_LT(l.b, int(f.b) - 40) << "the face turned further from the light is darker";
    EXPECT_EQ(at(840, 200), kBackground);
}

TEST_F(ScreenshotTest, GrabbedRegionHasTopLeftOrigin) {
    ASSERT_EQ(app.regionGrab.getWidth(), 100);
    ASSERT_EQ(app.regionGrab.getHeight(), 60);
    EXPECT_EQ(app.regionGrab.getImageType(), OF_IMAGE_COLOR);
    EXPECT_EQ(app.regionGrab.getColor(0, 0), ofColor(255, 0, 0));
    EXPECT_EQ(app.regionGrab.getColor(99, 59), ofColor(255, 0, 0));
    // The app's face keys grab 540 x 720 around the window's centre.
    ofImage centre;
    // 540 x 720 around the centre covers x 570..1110 and y 165..885. Its corner is background,
    // while its centre is the window centre, where the box is.
    centre.grabScreen(1680 / 2 - 270, 1050 / 2 - 360, 540, 720);
    ASSERT_EQ(centre.getWidth(), 540);
    ASSERT_EQ(centre.getHeight(), 720);
    EXPECT_EQ(centre.getColor(0, 0), kBackground);
    EXPECT_GT(int(centre.getColor(270, 360).b), 200) << "the box at the centre";
}

}  // namespace
