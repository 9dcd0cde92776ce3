#pragma once
// The material fields of HairInstanceDescriptor as the file names them, shared by the writer
// and the reader so the two never disagree.
#include <cstddef>

#include "hairWorksInterface.h"

struct apxMaterialField {
    const char* name;
    const char* type;  // F32, Vec3, Vec4 or Bool
    std::size_t offset;
    int floats;  // 0 for Bool
};

#define APX_FIELD(member, type, n) {#member, type, offsetof(GFSDK_HairInstanceDescriptor, member), n}
constexpr apxMaterialField apxMaterialFields[] = {
    APX_FIELD(width, "F32", 1),        APX_FIELD(widthRootScale, "F32", 1), APX_FIELD(widthTipScale, "F32", 1),
    APX_FIELD(density, "F32", 1),      APX_FIELD(lengthNoise, "F32", 1),    APX_FIELD(clumpScale, "F32", 1),
    APX_FIELD(rootColor, "Vec4", 4),   APX_FIELD(tipColor, "Vec4", 4),      APX_FIELD(diffuseBlend, "F32", 1),
    APX_FIELD(specularPrimary, "F32", 1), APX_FIELD(stiffness, "F32", 1),   APX_FIELD(rootStiffness, "F32", 1),
    APX_FIELD(damping, "F32", 1),      APX_FIELD(friction, "F32", 1),       APX_FIELD(gravityDir, "Vec3", 3),
    APX_FIELD(simulate, "Bool", 0),
};
#undef APX_FIELD
