#pragma once
// The 68-point face template of a head: the usual 68-landmark layout (jaw line 0-16, brows
// 17-26, nose 27-35, eyes 36-47, mouth 48-67), point 0 on the face's right (-x), each point
// put onto the head mesh.
#include <string>
#include <vector>

#include "headShape.h"

std::vector<Vec3> faceLandmarks(const HeadBuild& build, const TriMesh& head);

// Line 1 the template origin, then one point per line: three numbers in the default
// float form, one blank apart.
std::string landmarkTemplateText(const Vec3& origin, const std::vector<Vec3>& points);
