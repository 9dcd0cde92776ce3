// Screen drawing and the pixel inspector.
#include <cmath>

#include "constants.h"
#include "ofApp.h"

namespace {
// Draws each point as a circle of radius 2 in one colour; whether the circles are filled depends
// on the fill mode the caller set, and drawSegmentationScreen sets ofFill first.
void drawPointList(const std::vector<ofVec2f>& points, const ofColor& color) {
    ofSetColor(color);
    for (const ofVec2f& p : points) ofDrawCircle(p.x, p.y, 2);
}

// ofEndShape(false) leaves each polygon's last vertex unjoined to its first; each polygon is its
// own shape, so separate polygons are never connected.
void drawPolygons(const std::vector<std::vector<ofVec2f>>& polygons, const ofColor& color) {
    ofSetColor(color);
    for (const std::vector<ofVec2f>& polygon : polygons) {
        ofBeginShape();
        for (const ofVec2f& p : polygon) ofVertex(p.x, p.y);
        ofEndShape(false);
    }
}
}  // namespace

// Picks what to draw from the screen byte; a value that is none of the four screens draws nothing.
void ofApp::draw() {
    switch (imageState) {
        case startScreen:
            newProjectButton.draw();
            loadProjectButton.draw();
            exitButton.draw();
            break;
        case segmentationScreen: drawSegmentationScreen(); break;
        case mainScreen: drawMainScreen(); break;
        case modelScreen:
            model.drawScene();
            imageModeButton.draw();
            modelModeButton.draw();
            break;
        default: break;
    }
}

void ofApp::drawSegmentationScreen() {
    ofSetColor(255, 255, 255, 255);
    workingImage.draw(segmentOriginX, segmentOriginY);
    brightnessSlider.draw();
    contrastSlider.draw();
    // The GrabCut result and its overlay exist only after one GrabCut run; the result goes right
    // of the working image and the overlay covers the working image at the same origin.
    if (grabCutInitialised) {
        segmentedImage.draw(segmentOriginX + workingImage.getWidth(), segmentOriginY);
        overlayImage.draw(segmentOriginX, segmentOriginY);
    }
    ofNoFill();
    // The rectangle shows while it is dragged (1) and after release (2); its width or height is
    // negative when it was dragged up or left, and it is still drawn between the two corners.
    if (rectState == 1 || rectState == 2) {
        ofEnableAlphaBlending();
        ofSetColor(0, 0, 0, 127);
        ofDrawRectangle(rectCorners[0], rectCorners[1], rectCorners[2] - rectCorners[0], rectCorners[3] - rectCorners[1]);
        // Blending is left off from here on, so the later marks draw opaque.
        ofDisableAlphaBlending();
    }
    ofFill();
    drawPointList(fgStroke, ofColor(0, 100, 255, 225));
    drawPointList(bgStroke, ofColor(255, 0, 0, 225));
    drawPointList(fgFill, ofColor(0, 190, 255, 225));
    drawPointList(bgFill, ofColor(255, 190, 0, 225));
    drawPolygons(fgPolygons, ofColor(0, 190, 255, 225));
    drawPolygons(bgPolygons, ofColor(255, 190, 0, 225));
    segmentTools.draw();
    okButton.draw();
    backButton.draw();
}

void ofApp::drawMainScreen() {
    const int W = ofGetWidth();
    // Either the grid of all eight views or the current view enlarged, with the pixel inspector
    // beside it.
    if (!largerSize) {
        for (int i = 0; i < 8; ++i) views[i]->drawCell(displayMode, viewName(i), show2DLandmark);
    } else {
        ofImage image = views[currentView]->getFullImage(displayMode);
        const float lw = image.getWidth();
        // Centres the image in the window, with W halved in integers first: for W = 1001 and a
        // 600-wide image, X = 500 - 300 = 200.
        const float X = float(W / 2) - lw / 2;
        image.draw(X, 200);
        if (show2DLandmark) views[currentView]->drawLandmarks(X, 200);
        ofSetColor(0, 0, 0, 255);
        // The inspector column starts 25 pixels right of the image's right edge.
        const float T = float(W / 2) + lw / 2 + 25;
        std::string text = "At pixel : " + std::to_string(inspectPixel[0]) + ", " + std::to_string(inspectPixel[1]) +
                           " \n " + "Orientation : " + ofToString(inspectOrientation, 6) + " \n " +
                           "Confidence : " + ofToString(inspectConfidence, 6) + " \n ";
        ofDrawBitmapString(text, T, 200);
        ofFill();
        ofSetColor(inspectColor);
        ofDrawRectangle(T, 250, 20, 20);
        // Darkens the pixel's colour by the confidence, taken as 0 to 255: a channel of 200 at
        // confidence 51 gives int(200 * 51 / 255) = 40.
        auto scaled = [&](unsigned char channel) { return int(float(channel) * inspectConfidence / 255.0f); };
        ofSetColor(scaled(inspectColor.r), scaled(inspectColor.g), scaled(inspectColor.b), 255);
        ofDrawRectangle(T + 25, 250, 20, 20);
        const int grey = int(inspectConfidence);
        ofSetColor(grey, grey, grey, 255);
        ofDrawRectangle(T + 50, 250, 20, 20);
        ofNoFill();
        // The circle's alpha is the confidence, so a direction with low confidence fades out.
        ofSetColor(0, 0, 0, grey);
        ofDrawCircle(T + 40, 350, 40);
        const float C = float(int(T) + 40);
        const float dx = inspectDirection[0], dy = inspectDirection[1];
        // A diameter of the 40-pixel circle along the inspected direction, so it shows the
        // orientation as an undirected line.
        ofDrawLine(C - 40 * dx, 350 - 40 * dy, C + 40 * dx, 350 + 40 * dy);
        ofFill();
        ofSetColor(255, 255, 255, 255);
    }
    imageModeButton.draw();
    modelModeButton.draw();
    imagePanel.draw();
    // The landmark panel shows only for views that have a landmark file slot.
    if (landmarkFile::indexOfView(currentView) >= 0) landmarkPanel.draw();
    gaborPanel.draw();
}

void ofApp::mouseMoved(int x, int y) {
    // Inspection runs only on the main screen with the enlarged view; otherwise the last values
    // stay.
    if (imageState != mainScreen || !largerSize) return;
    const int W = ofGetWidth();
    ofImage image = views[currentView]->getFullImage(displayMode);
    const int lw = int(image.getWidth()), lh = int(image.getHeight());
    // Uses the same centring as drawMainScreen, so that a screen point maps to a pixel of the
    // shown image.
    const int left = W / 2 - lw / 2;
    // A point outside the drawn image leaves every inspector value as it was.
    if (!(left <= x && x < W / 2 + lw / 2 && 200 <= y && y < 200 + lh)) return;
    inspectPixel[0] = x - left;
    inspectPixel[1] = y - 200;
    const hairView* view = views[currentView];
    inspectOrientation = view->getOrientationAt(inspectPixel[0], inspectPixel[1]);
    inspectConfidence = view->getConfidenceAt(inspectPixel[0], inspectPixel[1]);
    inspectColor = view->getColorAt(inspectPixel[0], inspectPixel[1]);
    // Turns the orientation in degrees into a unit direction, with y negated because screen y
    // grows downwards: 90 degrees gives (0, -1), a line pointing up.
    const double t = double(inspectOrientation) * kPi / 180;
    inspectDirection[0] = float(std::cos(t));
    inspectDirection[1] = float(-std::sin(t));
}
