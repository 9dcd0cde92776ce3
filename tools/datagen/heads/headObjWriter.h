#pragma once
// The head model file: the scalp as the first object ("v", then "vt", then "vn", then
// "f v/vt/vn" triangles), the whole head as the second. Every vertex has its own texture
// coordinate and normal of the same number. No comment lines: a reader that takes the
// file word by word would act on a "v" inside one.
#include <string>
#include <vector>

#include "headVec.h"

struct ObjObject {
    std::string name;
    TriMesh mesh;
    std::vector<Vec3> normals;  // one per vertex, unit length
};

std::string headObjText(const std::vector<ObjObject>& objects);
