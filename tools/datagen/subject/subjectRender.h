#pragma once
// Software rendering of a synthetic subject into one view: the world turned by -45 x view
// degrees about +y, orthographic along the view's -z, the world point (x', y') at the pixel
// position (W div 2 + x', H div 2 - y'); pixel (i, j) is sampled at its centre
// (i + 0.5, j + 0.5). The head is shaded as skin with a z-buffer, the scalp under the hair
// darker; the strands are thin anti-aliased lines with lit-hair shading, blended from the
// back to the front and hidden where the head is in front of them; plain background.
#include <cstdint>
#include <vector>

#include "hairGrowth.h"
#include "subjectHead.h"

struct renderStyle {
    int width = 540, height = 720;
    std::uint8_t background[3] = {188, 196, 204};
    float skin[3] = {222, 170, 138};
    float hair[3] = {96, 64, 38};
    float lineWidth = 1.0f;
};

struct renderedView {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;       // W x H x 3, row 0 at the top
    std::vector<std::uint8_t> hairMask;  // W x H, 1 where hair covers at least half the pixel
    // W x H: direction of the frontmost strand drawn over the pixel, in degrees [0, 180)
    // counterclockwise from the image's x axis with y up; -1 where no strand is drawn.
    std::vector<float> hairDirection;
};

renderedView renderSubjectView(const placedHead& head, const grownHair& hair, int view, const renderStyle& style);

// The view-image position of a world point in view v (not rounded).
void projectToView(v3 world, int view, int width, int height, float& x, float& y);
