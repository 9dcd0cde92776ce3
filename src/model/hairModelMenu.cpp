// The "Model Menu", the sliders outside it, and the listeners that live with the panel.
#include "hairModel.h"

// reset() runs before anything else. Listeners are then attached before the set and setup calls
// below, so each value listener fires as its control gets its first value.
void hairModel::setupGui(int x, int y) {
    reset();

    // Listeners first, so the value listeners run once as the controls get their values.
    loadTensorButton.addListener(this, &hairModel::loadTensorField, 200);
    loadStrandsButton.addListener(this, &hairModel::loadStrands, 200);
    saveTensorButton.addListener(this, &hairModel::saveTensorField, 200);
    saveStrandsButton.addListener(this, &hairModel::saveStrands, 200);
    generateTensorsButton.addListener(this, &hairModel::generateTensorField, 200);
    generateStrandsButton.addListener(this, &hairModel::generateStrands, 200);
    exportButton.addListener(this, &hairModel::exportToHairWorks, 200);
    // The scale listener copies the slider into modelScale and re-places the head. The position
    // listener is updateMeshes itself, which returns early while no model is loaded.
    modelScaleSlider.addListener(this, &hairModel::modelScaleChanged, 200);
    modelPosition.addListener(this, &hairModel::updateMeshes, 200);
    maleModelButton.addListener(this, &hairModel::maleModelPressed, 200);
    femaleModelButton.addListener(this, &hairModel::femaleModelPressed, 200);
    faceLandmarkButton.addListener(this, &hairModel::autoAdjustModel, 200);
    shapeMatchingButton.addListener(this, &hairModel::shapeMatching, 200);
    allProcessButton.addListener(this, &hairModel::allProcessPressed, 200);
    shapeMatchEnable.addListener(this, &hairModel::shapeMatchEnableChanged, 200);
    // Both cut sliders share one listener, so a change to either runs the same code.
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

    // The panel is built at (10,10) and moved to (x,y) only after every control has been added.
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
    // Each axis of the position is limited to the range -500 to 500.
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

    // The window size is read once here: the strand selector is W-240 wide and sits 40 above the
    // bottom edge. The section grid is given a size but no position.
    int W = ofGetWidth(), H = ofGetHeight();
    strandSelector.setup("Strand Selector", 0, 0, 561, float(W - 240), 18);
    strandSelector.setPosition(20, H - 40);
    sectionGrid.setup("Section Grid", 0, 0, 135, float(W - 240), 18);
}

// setup moves the slider, so its old position is saved and restored. The range stays 1 to 30
// whatever the value.
void hairModel::resetTargetVertices(int value) {
    ofVec2f position = targetVerticesSlider.getPosition();
    targetVerticesSlider.setup("Target Vertices", value, 1, 30, 200, 18);
    targetVerticesSlider.setPosition(position.x, position.y);
}

namespace {

// The sex selects the head, its colliders, the landmark template and the hair-asset template
// alike, so a head that is refused must not leave the other sex selected over the kept one.
bool loadHeadOfSex(hairModel& model, int sex) {
    // loadHeadModel reads modelSex, so the new sex is set before the load and the kept one is put
    // back on refusal.
    const int kept = model.modelSex;
    model.modelSex = sex;
    if (model.loadHeadModel()) return true;
    model.modelSex = kept;
    return false;
}

}  // namespace

// "Target Vertices" goes with the sex too: set up again only when the head was taken.
void hairModel::maleModelPressed() {
    // The male head sets Target Vertices to 8 and the female head to 10.
    if (loadHeadOfSex(*this, 0)) resetTargetVertices(8);
}

void hairModel::femaleModelPressed() {
    if (loadHeadOfSex(*this, 1)) resetTargetVertices(10);
}

// Each step runs even when the one before it stopped early. Shape matching then works from the
// landmarks of the last complete run.
void hairModel::allProcessPressed() {
    autoAdjustModel();
    shapeMatching();
    generateTensorField();
    generateStrands();
}
