// The model screen: the only part of the 3D stage that draws.
#include "hairModel.h"

#include <cmath>

void hairModel::drawScene() {
    const int W = ofGetWidth(), H = ofGetHeight();
    camera.begin();
    // The light is fixed in a frame turned by "Light Rotate" plus the head's yaw.
    ofPushMatrix();
    ofTranslate(0, 0, 20);
    ofRotateDeg(float(lightRotateSlider) + viewYaw, 0, 1, 0);
    const double lightX = 0.3 * W;
    light.setPosition(float(lightX + std::cos(lightX)), float(H / 2), 600);
    ofEnableLighting();
    light.enable();
    ofMesh marker(OF_PRIMITIVE_LINE_STRIP);
    marker.addVertex(ofVec3f(0, 50, 0));
    marker.addVertex(ofVec3f(0, 0, 0));
    marker.addVertex(ofVec3f(50, 0, 0));
    marker.draw();
    ofPopMatrix();

    ofPushMatrix();
    ofTranslate(0, 0, 20);
    ofEnableDepthTest();
    ofDisableLighting();
    ofEnableLighting();
    if (modelLoaded && showModel) {
        ofPushMatrix();
        ofSetColor(255, 255, 255, 255);
        ofRotateDeg(viewYaw, 0, 1, 0);
        if (showWireframe) {
            ofSetColor(0, 0, 0, 255);
            placedHeadMesh1.drawWireframe();
        } else {
            placedHeadMesh1.draw();
        }
        ofPopMatrix();
    }
    ofDisableDepthTest();
    ofPopMatrix();

    ofPushMatrix();
    ofTranslate(0, 0, 20);
    ofSetColor(255, 255, 255);
    ofNoFill();
    ofPopMatrix();
    ofDisableLighting();
    ofFill();
    camera.end();

    gui.draw();
    strandSelector.draw();
    sectionGrid.setPosition(20, H - 60);
    sectionGrid.draw();
    if (imageWidth > 0 || imageHeight > 0) {
        gridX.setPosition(20, H - 120);
        gridY.setPosition(20, H - 100);
        gridZ.setPosition(20, H - 80);
        gridX.draw();
        gridY.draw();
        gridZ.draw();
    }
}
