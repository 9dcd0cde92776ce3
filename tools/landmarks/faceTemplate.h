#pragma once
// The 3D face that the pose is fitted to: the 68-point landmark template of the generated
// female head (the run folder's data/landmark3d_female.txt), turned into camera axes.
#include <array>
#include <string>

namespace detector {

struct point3 {
    double x = 0, y = 0, z = 0;
};

using face3d = std::array<point3, 68>;

// The template beside the program: <program folder>/../data/landmark3d_female.txt, the
// program being <run folder>/OpenFace/FeatureExtraction.
std::string defaultTemplatePath();

// Reads a template file: a first line (the template's origin, not used here), then 68
// lines of three numbers. The points are turned from the head's axes (x to the image's
// right, y up, the face looking along +z) into camera axes (x right, y down, z away from
// the camera): (x, -y, -z). False, with the reason, when the file cannot be read or holds
// fewer than 68 points.
bool readFaceTemplate(const std::string& path, face3d& face, std::string& error);

}  // namespace detector
