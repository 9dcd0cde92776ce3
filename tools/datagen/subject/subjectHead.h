#pragma once
// The head of a synthetic subject: the head-model OBJ file read by objects (the first object
// is the scalp, the hair-growth region; the second the whole head), placed into world space
// the way the application places a model without a template fit, and its face-landmark
// template placed the same way. As in the application, the head is centred on the mean of
// the scalp's distinct corners and the scalp with its roots on the mean of its triangle
// corners; the two differ by a few pixels after scaling.
#include <array>
#include <string>
#include <vector>

#include "subjectMath.h"

struct headPlacement {
    float scale = 16.7f;               // "Model Scale"
    v3 position{2.0f, 70.0f, -61.0f};  // "Model Position"
};

struct placedHead {
    // World-space triangles of the scalp (object 0, placed as the growth points) and of the
    // head (object 1, placed as the head meshes), with smooth per-vertex normals.
    std::vector<v3> scalpPoints, scalpNormals;
    std::vector<std::array<int, 3>> scalpTriangles;
    std::vector<v3> headPoints, headNormals;
    std::vector<std::array<int, 3>> headTriangles;
    // Hair roots: every "v" line of the scalp object in file order, with its normal.
    std::vector<v3> rootPoints, rootNormals;
    // The 68 face landmarks in world space (empty when no template was read).
    std::vector<v3> landmarks;
    v3 boxLow, boxHigh;  // bounding box of the head
};

// Reads the OBJ at `objPath` and, when `templatePath` is not empty, the landmark template;
// places both. False with a reason in `error` when the file cannot be read or does not hold
// two objects with triangles.
bool loadPlacedHead(const std::string& objPath, const std::string& templatePath, const headPlacement& placement,
                    placedHead& head, std::string& error);
