/*
 * Holds the hair-modelling stage's state and its control panel. setupGui resets all fields,
 * attaches handlers to the buttons and parameters, and lays out the panel. setImageSize must then
 * run before loadViewBuffers, because that method sizes its arrays from imageWidth and imageHeight
 * and would otherwise allocate nothing. loadViewBuffers flattens each view's argmax and confidence
 * images into two raw arrays that this object owns until freeViewBuffers. drawScene renders the
 * head and the panels every frame, and the keys change viewYaw, which both the light and the model
 * follow.
 */
#include "hairModel.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "hairView.h"

void hairModel::setupGui(int x, int y) {
    // Reset of the object.
    tensorField.clear();
    strands.clear();
    // voxelScale divides the image size into the ranges of the grid sliders in setImageSize.
    voxelScale = 8;
    imageWidth = imageHeight = 0;
    modelLoaded = false;
    collidersLoaded = false;
    modelScale = 20;
    // One image and one plane slot per view; the eight slots match the eight views that
    // loadViewBuffers reads.
    viewImages.assign(8, ofImage());
    viewPlanes.assign(8, ofPlanePrimitive());
    modelSex = 1;
    landmarksReady = shapeMatched = false;
    strandRoots.clear();
    viewYaw = 0;

    // Listeners first, so the value listeners run once as the controls get their values.
    loadTensorButton.addListener(this, &hairModel::loadTensorField, 200);
    loadStrandsButton.addListener(this, &hairModel::loadStrands, 200);
    saveTensorButton.addListener(this, &hairModel::saveTensorField, 200);
    saveStrandsButton.addListener(this, &hairModel::saveStrands, 200);
    generateTensorsButton.addListener(this, &hairModel::generateTensorField, 200);
    generateStrandsButton.addListener(this, &hairModel::generateStrands, 200);
    exportButton.addListener(this, &hairModel::exportToHairWorks, 200);
    modelScaleSlider.addListener(this, &hairModel::modelScaleChanged, 200);
    modelPosition.addListener(this, &hairModel::updateMeshes, 200);
    maleModelButton.addListener(this, &hairModel::maleModelPressed, 200);
    femaleModelButton.addListener(this, &hairModel::femaleModelPressed, 200);
    faceLandmarkButton.addListener(this, &hairModel::autoAdjustModel, 200);
    shapeMatchingButton.addListener(this, &hairModel::shapeMatching, 200);
    allProcessButton.addListener(this, &hairModel::allProcessPressed, 200);
    shapeMatchEnable.addListener(this, &hairModel::shapeMatchEnableChanged, 200);
    // Both strand-cut sliders share one handler.
    gravityRootSlider.addListener(this, &hairModel::strandCutSliderChanged, 200);
    scoreFilterSlider.addListener(this, &hairModel::strandCutSliderChanged, 200);

    showAllImages.set("Show All Images", true);
    showModel.set("Show Model", false);
    showWireframe.set("Show Wireframe", false);
    showColliders.set("Show Colliders", false);
    showFaceLandmark.set("Show Face Landmark", true);
    showRootNormal.set("Show Root Normal", false);
    showVisualHull.set("Show Visual Hull", true);
    showTensorFieldZ.set("Show Tensor Field Z", false);
    showTensorFieldX.set("Show Tensor Field X", false);
    selectGrid.set("Select Grid", false);
    showMarkedField.set("Show Marked Field", false);
    showSmoothName.set("Show Smooth Name", true);
    shapeMatchEnable.set("Shape Match Enable", false);

    gui.setup("Model Menu", "settings.xml", 10, 10);
    gui.add(loadTensorButton.setup("Load Tensor"));
    gui.add(loadStrandsButton.setup("Load Strands 3D"));
    gui.add(saveTensorButton.setup("Save Tensor"));
    gui.add(saveStrandsButton.setup("Save Strands 3D"));
    gui.add(showAllImages);
    gui.add(verticesSlider.setup("Vertices", 200, 0, 200));
    gui.add(showModel);
    gui.add(maleModelButton.setup("Male Model"));
    gui.add(femaleModelButton.setup("Female Model"));
    // The arguments are the value, the minimum and the maximum for each axis.
    modelPosition.set("Model Position", ofVec3f(2, 70, -61), ofVec3f(-500, -500, -500), ofVec3f(500, 500, 500));
    gui.add(modelPosition);
    gui.add(modelScaleSlider.setup("Model Scale", 16.7f, 0.0f, 20.0f));
    gui.add(lightRotateSlider.setup("Light Rotate", -40.0f, -180.0f, 180.0f));
    gui.add(showWireframe);
    gui.add(showColliders);
    gui.add(showFaceLandmark);
    gui.add(showRootNormal);
    gui.add(showVisualHull);
    gui.add(showTensorFieldZ);
    gui.add(showTensorFieldX);
    gui.add(selectGrid);
    gui.add(showMarkedField);
    gui.add(showSmoothName);
    gui.add(shapeMatchEnable);
    gui.add(smoothIterateSlider.setup("Smooth Iterate", 5, 0, 50));
    gui.add(rootAngleSlider.setup("Root Angle", 45, -90, 90));
    gui.add(gravityRootSlider.setup("Gravity Root", 1.0f, 0.0f, 2.0f));
    gui.add(scoreFilterSlider.setup("Score Filter", 0.3f, 0.0f, 1.1f));
    gui.add(accelThresholdSlider.setup("Accel Threshold", -0.5f, -2.0f, 0.0f));
    gui.add(targetVerticesSlider.setup("Target Vertices", 8, 1, 30));
    gui.add(nPointSlider.setup("nPoint", 0, 0, 67));
    gui.add(faceLandmarkButton.setup("3D Face Landmark"));
    gui.add(shapeMatchingButton.setup("Shape Matching"));
    gui.add(generateTensorsButton.setup("Generate Tensors"));
    gui.add(generateStrandsButton.setup("Generate Strands"));
    gui.add(allProcessButton.setup("All Process"));
    gui.add(exportButton.setup("Export to HairWorks"));
    gui.setPosition(x, y);

    // The strand selector spans 0..561 and the section grid spans 0..135; both are as wide as the
    // window less 240.
    int W = ofGetWidth(), H = ofGetHeight();
    strandSelector.setup("Strand Selector", 0, 0, 561, float(W - 240), 18);
    strandSelector.setPosition(20, H - 40);
    sectionGrid.setup("Section Grid", 0, 0, 135, float(W - 240), 18);
}

void hairModel::setImageSize(int w, int h) {
    imageWidth = w;
    imageHeight = h;
    for (ofImage& image : viewImages) image.allocate(w, h, OF_IMAGE_COLOR);
    // The window width is divided as an integer before conversion, so a width of 1000 gives 333.
    float width = float(ofGetWidth() / 3);
    // Slider maxima are the image size over voxelScale, truncated; with 640x480 images and a scale
    // of 8, Grid X and Grid Z run to 80 and Grid Y to 60. Grid Z uses the width, like Grid X.
    gridX.setup("Grid X", 0, 0, int(float(imageWidth) / voxelScale), width, 18);
    gridY.setup("Grid Y", 0, 0, int(float(imageHeight) / voxelScale), width, 18);
    gridZ.setup("Grid Z", 0, 0, int(float(imageWidth) / voxelScale), width, 18);
}

void hairModel::setViewImage(int index, ofImage image) {
    // An index outside the eight slots is ignored.
    if (index < 0 || index >= int(viewImages.size())) return;
    viewImages[index] = std::move(image);
}

void hairModel::freeViewBuffers() {
    // Nulling the pointers after delete[] lets this method run again, as loadViewBuffers does
    // before each allocation.
    delete[] viewOrientation;
    viewOrientation = nullptr;
    delete[] viewConfidence;
    viewConfidence = nullptr;
}

void hairModel::handleKey(int key) {
    switch (key) {
        // The yaw is in degrees, the unit that drawScene passes to ofRotateDeg.
        case 'b': viewYaw = -22.5f; break;
        case 'm': viewYaw = 22.5f; break;
        case 'n': viewYaw = 0; break;
        default: break;
    }
}

void hairModel::loadViewBuffers(const std::vector<hairView*>& views) {
    // A negative size is clamped to 0, which gives empty arrays instead of a huge allocation.
    const std::size_t W = std::size_t(std::max(imageWidth, 0)), H = std::size_t(std::max(imageHeight, 0));
    freeViewBuffers();
    // The layout is view, then row, then column: index (v H + y) W + x, so with W = 640 and H =
    // 480, view 1 at row 2 and column 3 is element 308483.
    viewOrientation = new float[8 * H * W];
    viewConfidence = new std::uint8_t[8 * H * W];
    std::cout << "start change to pointer" << std::endl;
    for (std::size_t v = 0; v < 8; ++v) {
        // A missing or null view gives an empty image, so every pixel of that view takes the
        // defaults below.
        ofImage argmax = v < views.size() && views[v] ? views[v]->getArgmax() : ofImage();
        ofImage confidence = v < views.size() && views[v] ? views[v]->getConfidence() : ofImage();
        std::cout << "change to pointer : image " << v << std::endl;
        const ofPixels& a = argmax.getPixels();
        const ofPixels& c = confidence.getPixels();
        for (std::size_t y = 0; y < H; ++y) {
            for (std::size_t x = 0; x < W; ++x) {
                std::size_t i = (v * H + y) * W + x;
                // A view whose images are smaller than the stage's size reads as no
                // orientation and no confidence there.
                bool inA = x < std::size_t(a.getWidth()) && y < std::size_t(a.getHeight());
                bool inC = x < std::size_t(c.getWidth()) && y < std::size_t(c.getHeight());
                // The red channel alone carries the confidence.
                viewConfidence[i] = inC ? c.getColor(int(x), int(y)).r : 0;
                ofColor p = inA ? a.getColor(int(x), int(y)) : ofColor(0, 0, 255, 255);
                // Only pixels with equal red and blue are converted to an orientation; the default
                // colour (0, 0, 255) fails this test, so out-of-range pixels get -1000.
                viewOrientation[i] = p.r == p.b ? hairView::orientationFromArgmax(p.r) : -1000.0f;
            }
        }
    }
    std::cout << "finished change to pointer" << std::endl;
}

void hairModel::drawScene() {
    const int W = ofGetWidth(), H = ofGetHeight();
    // Everything up to camera.end is drawn in the 3D camera's space; the panels after it are drawn
    // in screen space.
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
        // The model turns by the same viewYaw as the light frame, so the lighting stays fixed
        // relative to the head.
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
    // The section grid is repositioned every frame to follow the window height, while the strand
    // selector keeps the place it was given in setupGui.
    sectionGrid.setPosition(20, H - 60);
    sectionGrid.draw();
    // The grid sliders are drawn only after setImageSize has set a size.
    if (imageWidth > 0 || imageHeight > 0) {
        gridX.setPosition(20, H - 120);
        gridY.setPosition(20, H - 100);
        gridZ.setPosition(20, H - 80);
        gridX.draw();
        gridY.draw();
        gridZ.draw();
    }
}

void hairModel::resetTargetVertices(int value) {
    ofVec2f position = targetVerticesSlider.getPosition();
    // setup rebuilds the slider at a width of 200 and moves it, so the saved position is restored
    // afterwards.
    targetVerticesSlider.setup("Target Vertices", value, 1, 30, 200, 18);
    targetVerticesSlider.setPosition(position.x, position.y);
}

void hairModel::maleModelPressed() {
    modelSex = 0;
    // The target vertex count is reset before the head model loads: 8 for the male model and 10
    // for the female one.
    resetTargetVertices(8);
    loadHeadModel();
}

void hairModel::femaleModelPressed() {
    modelSex = 1;
    resetTargetVertices(10);
    loadHeadModel();
}

void hairModel::allProcessPressed() {
    // Runs the four steps in the same order as pressing their buttons one after another.
    autoAdjustModel();
    shapeMatching();
    generateTensorField();
    generateStrands();
}

// The landmark fit, volume, strand and file steps below are
// built with the 3D stage; until then they leave the object as it is.
void hairModel::buildVisualHull() {}
void hairModel::generateTensorField() {}
void hairModel::generateStrands() {}
void hairModel::loadTensorField() {}
void hairModel::loadStrands() {}
void hairModel::saveTensorField() {}
void hairModel::saveStrands() {}
void hairModel::exportToHairWorks() {}
void hairModel::autoAdjustModel() {}
void hairModel::shapeMatching() {}
void hairModel::strandCutSliderChanged(float&) {}
