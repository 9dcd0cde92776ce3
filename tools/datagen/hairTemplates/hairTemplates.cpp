#include "hairTemplates.h"

#include <fstream>
#include <vector>

namespace {

struct boneSpec {
    const char* name;
    int parent;
    float x, y, z;  // bind position, model units, z up
};

// Parents as the export's integer tables: male 3, 3, 3, 5, 6, 4, 7, -1; female 2, -1, 1, 2, 2.
const std::vector<boneSpec>& bonesOf(bool male) {
    static const std::vector<boneSpec> maleBones = {
        {"head", 3, 0, 0, -4},          {"leftClavicle", 3, 5, 0, -27},  {"rightClavicle", 3, -5, 0, -27},
        {"neck", 5, 0, 0, -20},         {"spine1", 6, 0, 0, -45},        {"spine2", 4, 0, 0, -35},
        {"spine", 7, 0, 0, -55},        {"hips", -1, 0, 0, -70}};
    static const std::vector<boneSpec> femaleBones = {
        {"head", 2, 0, 0, -4}, {"spine2", -1, 0, 0, -35}, {"neck", 1, 0, 0, -20},
        {"leftClavicle", 2, 4.5f, 0, -26}, {"rightClavicle", 2, -4.5f, 0, -26}};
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
        const float pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, b.x, b.y, b.z, 1};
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
