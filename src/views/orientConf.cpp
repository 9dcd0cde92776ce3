/*
 * Builds the OrientConf image by visiting every pixel of the orientation image and scaling its
 * three colour bytes by the matching confidence bytes. The products go into a fresh three-channel
 * buffer, which is copied into the returned image.
 */
#include "orientConf.h"

ofImage makeOrientConf(const ofImage& orientation, const ofImage& confidence) {
    ofImage result;
    const ofPixels& o = orientation.getPixels();
    if (!o.isAllocated()) return result;
    const ofPixels& c = confidence.getPixels();
    const int w = o.getWidth(), h = o.getHeight();
    const int och = o.getNumChannels();
    const int cch = c.isAllocated() ? c.getNumChannels() : 0;
    const int cw = c.isAllocated() ? c.getWidth() : 0;
    const int chh = c.isAllocated() ? c.getHeight() : 0;

    ofPixels out;
    out.allocate(w, h, 3);
    unsigned char* dst = out.getData();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* op = o.getData() + o.getPixelIndex(x, y);
            // Pixels outside the confidence image's size never index it. An unallocated confidence
            // image has size 0, so every pixel takes confidence 0.
            const bool hasConf = x < cw && y < chh;
            const unsigned char* cp = hasConf ? c.getData() + c.getPixelIndex(x, y) : nullptr;
            for (int j = 0; j < 3; ++j) {
                // A one-channel image gives the same byte for j = 0, 1, 2. For example,
                // orientation 200 and confidence 128 give 200 x 128 / 255 = 100.39, stored as 100.
                const double ov = op[och == 1 ? 0 : j];
                const double cv = hasConf ? cp[cch == 1 ? 0 : j] : 0.0;
                *dst++ = static_cast<unsigned char>(ov * cv / 255.0);
            }
        }
    }
    result.setFromPixels(out);
    return result;
}
