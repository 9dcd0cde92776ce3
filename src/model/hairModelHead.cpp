// Loading the head model and its colliders, and placing the model.
#include "hairModel.h"

// Built with the head model; until then it leaves the object as it is.
void hairModel::loadHeadModel() {}

void hairModel::modelScaleChanged(float&) {
    modelScale = modelScaleSlider;
    ofVec3f position = modelPosition.get();
    updateMeshes(position);
}

// Built with the placement; until then they leave the object as it is.
void hairModel::updateMeshes(ofVec3f&) {}
void hairModel::shapeMatchEnableChanged(bool&) {}
