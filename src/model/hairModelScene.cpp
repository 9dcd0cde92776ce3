// The model screen: the only part of the 3D stage that draws.
#include "hairModel.h"

void hairModel::drawScene() {
    gui.draw();
    int H = ofGetHeight();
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
