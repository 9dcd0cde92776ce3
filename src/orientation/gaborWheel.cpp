/*
 * Builds a square colour image in which each pixel's hue is twice its angle about the centre, so
 * two opposite directions get the same colour and a turn of 180 degrees runs through every hue
 * once. hueColor turns a hue into a fully saturated RGB colour, and orientationWheelUsable checks
 * that a loaded image is allocated and at least 81 pixels on a side.
 */
#include "gaborWheel.h"

#include <cmath>

#include "constants.h"

namespace {

ofColor hueColor(double hueDegrees) {
    // HSV with full saturation and value.
    double h = std::fmod(hueDegrees, 360.0);
    // fmod keeps the sign of its argument, so negative hues are moved into [0, 360).
    if (h < 0) h += 360.0;
    const double sector = h / 60.0;
    // A tiny negative hue plus 360 can round to exactly 360, giving sector 6; the modulo maps it
    // to sector 0.
    const int i = int(sector) % 6;
    const double f = sector - std::floor(sector);
    const double rising = f, falling = 1.0 - f;
    double r = 0, g = 0, b = 0;
    switch (i) {
        case 0: r = 1; g = rising; b = 0; break;
        case 1: r = falling; g = 1; b = 0; break;
        case 2: r = 0; g = 1; b = rising; break;
        case 3: r = 0; g = falling; b = 1; break;
        case 4: r = rising; g = 0; b = 1; break;
        default: r = 1; g = 0; b = falling; break;
    }
    // lround rounds halves away from zero: f = 0.5 gives 127.5 and then 128.
    auto byte = [](double v) { return static_cast<unsigned char>(std::lround(v * 255.0)); };
    return ofColor(byte(r), byte(g), byte(b), 255);
}

}  // namespace

ofImage makeOrientationWheel(int size) {
    ofImage wheel;
    wheel.allocate(size, size, OF_IMAGE_COLOR);
    const double centre = size * 0.5;
    const double degrees = 180.0 / kPi;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            // atan2 spans -180 to 180 degrees, so the doubled hue spans -720 to 720. A pixel to
            // the right of centre is red, one below it cyan.
            wheel.setColor(x, y, hueColor(2.0 * std::atan2(dy, dx) * degrees));
        }
    }
    return wheel;
}

bool orientationWheelUsable(const ofImage& wheel) {
    return wheel.isAllocated() && wheel.getWidth() >= 81 && wheel.getHeight() >= 81;
}
