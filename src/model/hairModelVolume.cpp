// The per-view orientation buffers, the visual hull and the orientation field.
#include <algorithm>
#include <iostream>

#include "argmaxCode.h"
#include "hairModel.h"
#include "hairView.h"

void hairModel::loadViewBuffers(const std::vector<hairView*>& views) {
    const std::size_t W = std::size_t(std::max(imageWidth, 0)), H = std::size_t(std::max(imageHeight, 0));
    freeViewBuffers();
    viewOrientation = new float[8 * H * W];
    viewConfidence = new std::uint8_t[8 * H * W];
    std::cout << "start change to pointer" << std::endl;
    for (std::size_t v = 0; v < 8; ++v) {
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
                viewConfidence[i] = inC ? c.getColor(int(x), int(y)).r : 0;
                ofColor p = inA ? a.getColor(int(x), int(y)) : ofColor(argmaxNoneRed, argmaxNoneGreen, argmaxNoneBlue, 255);
                viewOrientation[i] = argmaxHasOrientation(p.r, p.b) ? argmaxOrientation(p.r) : argmaxNoOrientationAngle;
            }
        }
    }
    std::cout << "finished change to pointer" << std::endl;
}

// Built with the volume steps; until then they leave the object as it is.
void hairModel::buildVisualHull() {}
void hairModel::generateTensorField() {}
