#pragma once
#include "ofImage.h"

// The orientation colours weighted by their confidence, shown as the OrientConf image.
// Each red, green and blue byte of the result is o x c / 255 truncated, o and c the bytes
// of the orientation and confidence images at the same pixel and channel; for two
// three-channel images of one size this is the byte-wise product of their pixel data.
// The result is always three-channel, of the orientation image's size. A grey image reads
// as (v, v, v); an alpha channel is not part of the product; where the confidence image
// has no pixel (it is smaller) the confidence counts as 0. An empty orientation image
// gives an empty result.
ofImage makeOrientConf(const ofImage& orientation, const ofImage& confidence);
