#pragma once
// Hair of a synthetic subject, grown by a simple physical rule: out along the root normal,
// then combed by the style's flow and by gravity, kept a few pixels outside the head, with a
// gentle wave. World space (view-image pixels, y up), points about 1 pixel apart.
#include <cstdint>
#include <string>
#include <vector>

#include "headDistance.h"
#include "subjectHead.h"

enum class hairStyle {
    shortCombedBack,       // "short": 4 to 7 cm, combed back over the crown
    shoulderLengthParted,  // "long": to the shoulders, parted on the left
};

// "short" or "long"; false for any other name.
bool hairStyleFromName(const std::string& name, hairStyle& style);
const char* hairStyleName(hairStyle style);

struct hairOptions {
    hairStyle style = hairStyle::shortCombedBack;
    int strands = 6000;  // 2,000 to 10,000
    std::uint64_t seed = 1;
    int threads = 0;  // 0: every core
};

struct grownHair {
    std::vector<std::vector<v3>> strands;  // root first
    std::vector<float> layer;              // per strand, 0 next to the scalp .. 1 outermost
    std::vector<float> tint;               // per strand brightness factor about 1
};

grownHair growHair(const placedHead& head, const headDistance& distance, const hairOptions& options);
