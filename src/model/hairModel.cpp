// The object's members, its reset at set-up and the small entry operations the
// application calls.
#include "hairModel.h"

// The view buffers are the only members that do not free themselves.
hairModel::~hairModel() { freeViewBuffers(); }

// Set-up calls this first. It restores the defaults the panel and the stage build on: voxel scale
// 8, model scale 20, no model or colliders loaded, no landmarks or fit, and modelSex 1, which the
// export treats as the female tables.
void hairModel::reset() {
    tensorField.clear();
    strands.clear();
    voxelScale = 8;
    imageWidth = imageHeight = 0;
    modelLoaded = false;
    collidersLoaded = false;
    modelScale = 20;
    // Eight views: each slot gets a default image and plane, and earlier ones are dropped.
    viewImages.assign(8, ofImage());
    viewPlanes.assign(8, ofPlanePrimitive());
    modelSex = 1;
    landmarksReady = shapeMatched = false;
    strandRoots.clear();
    viewYaw = 0;
}

void hairModel::setImageSize(int w, int h) {
    imageWidth = w;
    imageHeight = h;
    for (ofImage& image : viewImages) image.allocate(w, h, OF_IMAGE_COLOR);
    // The division is on ints before the conversion, so a 1000-pixel window gives sliders 333
    // wide.
    float width = float(ofGetWidth() / 3);
    // The grid sliders range over voxel counts: a 1024-wide image at voxelScale 8 gives 0 to 128.
    // gridZ takes its range from the width too.
    gridX.setup("Grid X", 0, 0, int(float(imageWidth) / voxelScale), width, 18);
    gridY.setup("Grid Y", 0, 0, int(float(imageHeight) / voxelScale), width, 18);
    gridZ.setup("Grid Z", 0, 0, int(float(imageWidth) / voxelScale), width, 18);
}

void hairModel::setViewImage(int index, ofImage image) {
    // An index outside the eight views is ignored without a message.
    if (index < 0 || index >= int(viewImages.size())) return;
    viewImages[index] = std::move(image);
}

void hairModel::freeViewBuffers() {
    // Nulling after each delete[] lets this run twice (the exit handler, then the destructor)
    // without freeing twice.
    delete[] viewOrientation;
    viewOrientation = nullptr;
    delete[] viewConfidence;
    viewConfidence = nullptr;
}

void hairModel::handleKey(int key) {
    // The 'b', 'm' and 'n' keys set the view yaw, 'p' saves the template, and any other key does
    // nothing.
    switch (key) {
        case 'b': viewYaw = -22.5f; break;
        case 'm': viewYaw = 22.5f; break;
        case 'n': viewYaw = 0; break;
        case 'p': saveLandmarkTemplate(); break;
        default: break;
    }
}
