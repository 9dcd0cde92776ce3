#pragma once
// A full orientation field for 540 x 720 views at 8 pixels a cell (90 x 67 x 67): empty cells,
// hull cells and unit directions in a fixed random mix. Shared by the file tests and benchmark.
#include <random>

#include "fieldGrid.h"

inline fieldGrid sampleFullField() {
    fieldGrid g(90, 67, 67, ofVec3f(0, 0, 0));
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (ofVec3f& c : g.cells()) {
        const int kind = int(rng() % 3);
        if (kind == 1) c = ofVec3f(1, 1, 1);
        if (kind == 2) c = ofVec3f(u(rng), u(rng), u(rng)).getNormalized();
    }
    return g;
}
