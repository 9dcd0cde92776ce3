#include "hairTemplates.h"

#include <fstream>
#include <vector>

namespace {

// Which way a bone's own x axis points: up the body (head, neck, spine), or out to the left or
// the right (clavicles). Collision spheres sit at positions along and beside their bone's x axis,
// so the head's spheres land on the scalp only when its x axis points up.
enum class boneAxis { up, left, right };

struct boneSpec {
    const char* name;
    int parent;
    float x, y, z;  // bind position, model units, z up, the face toward -y
    boneAxis axis;
};

// Rows 0 to 2 of the bind pose are where the bone's x, y and z axes point (a proper rotation).
void bindRotation(boneAxis axis, float* pose) {
    static const float up[9] = {0, 0, 1, 0, -1, 0, 1, 0, 0};      // x up, y to the face
    static const float left[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};   // x to the left
    static const float right[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};  // x to the right
    const float* r = axis == boneAxis::up ? up : axis == boneAxis::left ? left : right;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) pose[4 * row + c] = r[3 * row + c];
}

// Parents as the export's integer tables: male 3, 3, 3, 5, 6, 4, 7, -1; female 2, -1, 1, 2, 2.
const std::vector<boneSpec>& bonesOf(bool male) {
    const boneAxis up = boneAxis::up, left = boneAxis::left, right = boneAxis::right;
    static const std::vector<boneSpec> maleBones = {
        {"head", 3, 0, 0, -13, up},      {"leftClavicle", 3, 5, 0, -27, left}, {"rightClavicle", 3, -5, 0, -27, right},
        {"neck", 5, 0, 0, -22, up},     {"spine1", 6, 0, 0, -45, up},         {"spine2", 4, 0, 0, -35, up},
        {"spine", 7, 0, 0, -55, up},    {"hips", -1, 0, 0, -70, up}};
    static const std::vector<boneSpec> femaleBones = {
        {"head", 2, 0, 0, -13, up},                 {"spine2", -1, 0, 0, -35, up},
        {"neck", 1, 0, 0, -22, up},                {"leftClavicle", 2, 4.5f, 0, -26, left},
        {"rightClavicle", 2, -4.5f, 0, -26, right}};
    return male ? maleBones : femaleBones;
}

}  // namespace

const char* hairTemplateName(bool male) { return male ? "gm_main_korvi.apx" : "gm_main_nelu.apx"; }

apxAsset hairTemplate(bool male) {
    apxAsset a;
    a.sourcePath = hairTemplateName(male);
    for (const boneSpec& b : bonesOf(male)) {
        a.boneNames.push_back(b.name);
        a.boneParents.push_back(b.parent);
        float pose[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, b.x, b.y, b.z, 1};
        bindRotation(b.axis, pose);
        a.bindPoses.insert(a.bindPoses.end(), pose, pose + 16);
    }
    a.material = apxDefaultMaterial();
    if (!male) {
        // Longer, lighter hair: a finer strand and a brighter tip.
        a.material.width = 0.1f;
        a.material.density = 20.0f;
        a.material.tipColor[0] = 0.55f;
        a.material.tipColor[1] = 0.42f;
        a.material.tipColor[2] = 0.28f;
    }
    return a;
}

bool writeHairTemplates(const std::string& dir, std::ostream& log) {
    for (bool male : {true, false}) {
        const std::string path = dir + "/" + hairTemplateName(male);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << apxWrite(hairTemplate(male));
        out.close();
        if (!out) {
            log << "cannot write " << path << "\n";
            return false;
        }
    }
    return true;
}
