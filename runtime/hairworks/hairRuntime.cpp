// Our hair-asset runtime: assets made from descriptors or read from .apx files, their
// instances, and .apx files written whole or not at all. Every failure is reported through the
// log handler with type 0 and changes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apxAsset.h"
#include "hairWorksInterface.h"
#include "regularFile.h"

namespace {

struct instanceRecord {
    GFSDK_HairAssetID asset;
    GFSDK_HairInstanceDescriptor material;
};

// The folder a path names its file in: "." for a bare name.
std::string folderOf(const std::string& path) {
    // "/a.apx" gives "/", "a/b.apx" gives "a", and "b.apx" gives ".".
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The file a save of `path` replaces: through links, so the link stays (regularfile::
// writeTarget). A missing file or a folder is left to the write to report; a FIFO or a device
// is refused, as a rename would put a plain file in its place. The reason when there is none.
std::string saveTarget(const std::string& path, std::string& target) {
    mode_t mode = 0;
    std::string why;
    switch (regularfile::writeTarget(path, target, mode, why)) {
        case regularfile::outcome::ok: return "";
        // A folder returns "", so the write is what reports it.
        case regularfile::outcome::notRegular: return S_ISDIR(mode) ? "" : target + " is not a regular file";
        case regularfile::outcome::cannotOpen: break;
    }
    return why;
}

// Writes the whole text beside the file `path` leads to and renames it into place; the reason
// on failure.
std::string writeWhole(const std::string& path, const std::string& text) {
    std::string target;
    // The link is resolved first, so the temporary file sits in the target's folder and the rename
    // replaces the file in place without crossing file systems.
    if (std::string why = saveTarget(path, target); !why.empty()) return why;
    const std::string folder = folderOf(target);
    std::string temp = folder + "/.apx-XXXXXX";
    // mkstemp rewrites the six X characters in place and creates the file exclusively, so it needs
    // a writable copy of the name.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return "cannot create a file in " + folder + ": " + std::strerror(errno);
    // `temp` takes the generated name so a failure can unlink it.
    temp = name.data();
    std::size_t done = 0;
    std::string why;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write cut short by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that reports zero bytes is given ENOSPC as its reason.
            why = std::string("writing failed: ") + std::strerror(n < 0 ? errno : ENOSPC);
            break;
        }
        done += std::size_t(n);
    }
    // The contents reach disk before the rename, so the name never leads to a partly written file.
    if (why.empty() && ::fsync(fd) != 0) why = std::string("writing failed: ") + std::strerror(errno);
    // mkstemp makes the file private; an asset is an ordinary document, readable by others.
    if (why.empty()) ::fchmod(fd, 0644);
    if (::close(fd) != 0 && why.empty()) why = std::string("closing failed: ") + std::strerror(errno);
    // rename swaps the new file in at once: a reader sees either the old file or the new one.
    if (why.empty() && std::rename(temp.c_str(), target.c_str()) != 0)
        why = "cannot put the file in place: " + std::string(std::strerror(errno));
    // On any failure the temporary file is removed and the target keeps its old contents.
    if (!why.empty()) ::unlink(temp.c_str());
    return why;
}

// Column-major 4 x 4 (translation in 12..14): out = a b.
void multiply(const float* a, const float* b, float* out) {
    // Element (row, column) is at column * 4 + row. The result goes through r, so out may be a or
    // b, as convert uses it.
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// Assets and instances live in vectors, and their ids are their indices; nothing in this class
// removes one. An unknown id returns GFSDK_RETURN_INVALID_PARAMETER after asset() logs it, while
// other bad arguments return GFSDK_RETURN_FAIL through fail.
class hairRuntime final : public GFSDK_HairSDK {
public:
    explicit hairRuntime(GFSDK_HAIR_LogHandler* handler) : log(handler) {}

    GFSDK_HAIR_RETURNCODES CreateHairAsset(const GFSDK_HairAssetDescriptor& d, GFSDK_HairAssetID* assetId) override {
        if (!assetId) return fail("CreateHairAsset: no place for the asset id", __LINE__);
        apxAsset a;
        std::string why = fromDescriptor(d, a);
        // apxCheck runs only when the descriptor could be copied at all.
        if (why.empty()) why = apxCheck(a);
        if (!why.empty()) return fail("CreateHairAsset: the descriptor is refused: " + why, __LINE__);
        // The asset is appended only once both steps pass, so a refused descriptor leaves no entry
        // behind.
        assets.push_back(std::move(a));
        *assetId = GFSDK_HairAssetID(assets.size() - 1);
        info("created asset " + std::to_string(*assetId) + " with " + std::to_string(d.numGuideHairs) + " guides");
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES LoadHairAssetFromFile(const char* path, GFSDK_HairAssetID* assetId,
                                                 GFSDK_HairInstanceDescriptor* instanceDesc,
                                                 const GFSDK_HairConversionSettings* settings) override {
        if (!path || !assetId) return fail("LoadHairAssetFromFile: no path or no place for the asset id", __LINE__);
        // Only a regular file: a FIFO or a device in the template's place would never end.
        std::string text, why;
        switch (regularfile::readWhole(path, text, &why)) {
            case regularfile::outcome::ok: break;
            case regularfile::outcome::notRegular:
                return fail(std::string("LoadHairAssetFromFile: ") + path + ": " + why, __LINE__);
            case regularfile::outcome::cannotOpen:
                return fail(std::string("LoadHairAssetFromFile: cannot open ") + path, __LINE__);
        }
        apxAsset a;
        if (!apxRead(text, a, why)) return fail(std::string("LoadHairAssetFromFile: ") + path + ": " + why, __LINE__);
        // The conversion happens after apxRead's check, on the asset that is then stored.
        if (settings) convert(a, *settings);
        // The caller gets the file's material, with defaults for fields the file left out.
        if (instanceDesc) *instanceDesc = a.material;
        assets.push_back(std::move(a));
        *assetId = GFSDK_HairAssetID(assets.size() - 1);
        info(std::string("loaded ") + path + " as asset " + std::to_string(*assetId));
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES SaveHairAssetToFile(const char* path, GFSDK_HairAssetID assetId,
                                               const GFSDK_HairInstanceDescriptor* instanceDesc, const void* sceneBlock,
                                               std::uint32_t format) override {
        if (!path || !*path) return fail("SaveHairAssetToFile: no path", __LINE__);
        const apxAsset* found = asset(assetId, "SaveHairAssetToFile");
        if (!found) return GFSDK_RETURN_INVALID_PARAMETER;
        if (format != 0) return fail("SaveHairAssetToFile: format " + std::to_string(format) + " is not known; 0 is XML", __LINE__);
        // The changes are made on a copy, so the stored asset keeps its own material and textures
        // and only this file gets the overrides.
        apxAsset a = *found;
        if (instanceDesc) a.material = *instanceDesc;
        if (sceneBlock) {
            const std::string why = texturesFromBlock(sceneBlock, a);
            if (!why.empty()) return fail("SaveHairAssetToFile: " + why, __LINE__);
        }
        // The file records the path it is saved to.
        a.sourcePath = path;
        if (const std::string unsound = apxCheck(a); !unsound.empty())
            return fail(std::string("SaveHairAssetToFile: the asset cannot be written: ") + unsound, __LINE__);
        const std::string why = writeWhole(path, apxWrite(a));
        if (!why.empty()) return fail(std::string("SaveHairAssetToFile: ") + path + ": " + why, __LINE__);
        info(std::string("saved asset ") + std::to_string(assetId) + " to " + path);
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES CopyInstanceDescriptorFromAsset(GFSDK_HairAssetID assetId,
                                                           GFSDK_HairInstanceDescriptor* instanceDesc) override {
        const apxAsset* a = asset(assetId, "CopyInstanceDescriptorFromAsset");
        if (!a) return GFSDK_RETURN_INVALID_PARAMETER;
        if (!instanceDesc) return fail("CopyInstanceDescriptorFromAsset: no descriptor to fill", __LINE__);
        *instanceDesc = a->material;
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES CreateHairInstance(GFSDK_HairAssetID assetId, GFSDK_HairInstanceID* instanceId) override {
        const apxAsset* a = asset(assetId, "CreateHairInstance");
        if (!a) return GFSDK_RETURN_INVALID_PARAMETER;
        if (!instanceId) return fail("CreateHairInstance: no place for the instance id", __LINE__);
        // The instance keeps its own copy of the material, so later updates never touch the asset.
        instances.push_back({assetId, a->material});
        *instanceId = GFSDK_HairInstanceID(instances.size() - 1);
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES UpdateInstanceDescriptor(GFSDK_HairInstanceID instanceId,
                                                    const GFSDK_HairInstanceDescriptor* instanceDesc) override {
        if (instanceId >= instances.size())
            return fail("UpdateInstanceDescriptor: there is no instance " + std::to_string(instanceId), __LINE__);
        if (!instanceDesc) return fail("UpdateInstanceDescriptor: no descriptor", __LINE__);
        instances[instanceId].material = *instanceDesc;
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES CopySceneBlock(GFSDK_HairAssetID assetId, void* block) override {
        const apxAsset* a = asset(assetId, "CopySceneBlock");
        if (!a) return GFSDK_RETURN_INVALID_PARAMETER;
        if (!block) return fail("CopySceneBlock: no block", __LINE__);
        std::string packed;
        // Each texture name is followed by a 0. Names "a" and "" pack as 'a', 0, 0, the layout
        // texturesFromBlock reads back.
        for (const std::string& t : a->textures) packed += t + '\0';
        // When the names do not fit, the block is left untouched.
        if (packed.size() > GFSDK_HAIR_SCENE_BLOCK_BYTES) return fail("CopySceneBlock: the texture names do not fit", __LINE__);
        // The block is zeroed first, so the bytes after the last name are 0.
        std::memset(block, 0, GFSDK_HAIR_SCENE_BLOCK_BYTES);
        std::memcpy(block, packed.data(), packed.size());
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES GetNumBones(GFSDK_HairAssetID assetId, std::uint32_t* numBones) override {
        const apxAsset* a = asset(assetId, "GetNumBones");
        if (!a) return GFSDK_RETURN_INVALID_PARAMETER;
        if (!numBones) return fail("GetNumBones: no place for the count", __LINE__);
        *numBones = std::uint32_t(a->boneNames.size());
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES GetBoneName(GFSDK_HairAssetID assetId, std::uint32_t index, char* record) override {
        const apxAsset* a = bone(assetId, index, record, "GetBoneName");
        if (!a) return GFSDK_RETURN_INVALID_PARAMETER;
        // The zeroed record supplies the 0 after the name.
        std::memset(record, 0, GFSDK_HAIR_BONE_NAME_BYTES);
        std::memcpy(record, a->boneNames[index].data(), a->boneNames[index].size());  // shorter than 128, checked
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES GetBindPose(GFSDK_HairAssetID assetId, std::uint32_t index, float* record) override {
        const apxAsset* a = bone(assetId, index, record, "GetBindPose");
        if (!a) return GFSDK_RETURN_INVALID_PARAMETER;
        // Bone b's pose is the 16 floats starting at b * 16.
        std::memcpy(record, a->bindPoses.data() + std::size_t(index) * 16, 16 * sizeof(float));
        return GFSDK_RETURN_OK;
    }

    GFSDK_HAIR_RETURNCODES CopyBindingBoneIndices(GFSDK_HairAssetID assetId, void* block) override {
        return binding(assetId, block, true, "CopyBindingBoneIndices");
    }

    GFSDK_HAIR_RETURNCODES CopyBindingBoneWeights(GFSDK_HairAssetID assetId, void* block) override {
        return binding(assetId, block, false, "CopyBindingBoneWeights");
    }

    // The caller passes its own line number, so the log points at the check that failed.
    GFSDK_HAIR_RETURNCODES fail(const std::string& why, int line) {
        if (log) log->logMessage(GFSDK_HAIR_LOG_ERROR, why.c_str(), __FILE__, line);
        return GFSDK_RETURN_FAIL;
    }

private:
    void info(const std::string& text) {
        if (log) log->logMessage(GFSDK_HAIR_LOG_INFO, text.c_str(), __FILE__, __LINE__);
    }

    // Logs the unknown id; callers turn the null into GFSDK_RETURN_INVALID_PARAMETER.
    const apxAsset* asset(GFSDK_HairAssetID id, const char* operation) {
        if (id < assets.size()) return &assets[id];
        fail(std::string(operation) + ": there is no asset " + std::to_string(id), __LINE__);
        return nullptr;
    }

    // Checks the id, then the record, then the bone index, each logging its own message; null
    // means a log entry was already made.
    const apxAsset* bone(GFSDK_HairAssetID id, std::uint32_t index, const void* record, const char* operation) {
        const apxAsset* a = asset(id, operation);
        if (!a) return nullptr;
        if (!record) {
            fail(std::string(operation) + ": no record to fill", __LINE__);
            return nullptr;
        }
        if (index >= a->boneNames.size()) {
            fail(std::string(operation) + ": the asset has no bone " + std::to_string(index), __LINE__);
            return nullptr;
        }
        return a;
    }

    // The head bone: the bone named "head", else the first one; an asset without bones binds
    // nothing (weights 0).
    GFSDK_HAIR_RETURNCODES binding(GFSDK_HairAssetID id, void* block, bool indices, const char* operation) {
        const apxAsset* a = asset(id, operation);
        if (!a) return GFSDK_RETURN_INVALID_PARAMETER;
        if (!block) return fail(std::string(operation) + ": no block", __LINE__);
        // Stays 0 when no bone is named "head".
        float head = 0;
        for (std::size_t b = 0; b < a->boneNames.size(); ++b)
            if (a->boneNames[b] == "head") {
                head = float(b);
                break;
            }
        // The first four floats of the block. With bones {"root", "head"}, the indices block gets
        // {1, 0, 0, 0} and the weights block gets {1, 0, 0, 0}; with no bones the weights block is
        // all 0. This is the four-float layout fromDescriptor copies from its binding blocks.
        const float four[4] = {indices ? head : (a->boneNames.empty() ? 0.0f : 1.0f), 0, 0, 0};
        // The rest of the block is zero.
        std::memset(block, 0, GFSDK_HAIR_BINDING_BLOCK_BYTES);
        std::memcpy(block, four, sizeof four);
        return GFSDK_RETURN_OK;
    }

    static std::string texturesFromBlock(const void* block, apxAsset& a) {
        const char* p = static_cast<const char*>(block);
        const char* end = p + GFSDK_HAIR_SCENE_BLOCK_BYTES;
        for (std::string& t : a.textures) {
            // The search never passes the block's end. Once p reaches end the length is 0, memchr
            // finds nothing, and the read fails.
            const void* zero = std::memchr(p, 0, std::size_t(end - p));
            if (!zero) return "the scene block's texture names are not 0-ended";
            t.assign(p, static_cast<const char*>(zero));
            p = static_cast<const char*>(zero) + 1;
        }
        return "";
    }

    // The descriptor's words into an asset; the reason when a pointer its counts need is null.
    static std::string fromDescriptor(const GFSDK_HairAssetDescriptor& d, apxAsset& a) {
        // Every pointer the counts need is checked before anything is copied, so a null array is
        // never read.
        if (d.numGuideHairs && (!d.vertices || !d.endIndices)) return "guides without a vertex or end-index array";
        if (d.numVertices && !d.vertices) return "vertices without a vertex array";
        if (d.numFaces && !d.faceIndices) return "faces without a face-index array";
        // Here the limit is GFSDK_HAIR_MAX_BONES, while apxRead checks with SIZE_MAX.
        if (d.numBones > GFSDK_HAIR_MAX_BONES)
            return "the descriptor has " + std::to_string(d.numBones) + " bones, at most " +
                   std::to_string(GFSDK_HAIR_MAX_BONES) + " are supported";
        if (d.numBones && (!d.boneNames || !d.bindPoses || !d.boneParents)) return "bones without names, poses or parents";
        if (d.numBoneSpheres && !d.boneSpheres) return "spheres without a sphere array";
        if (d.numBoneCapsules && !d.boneCapsuleIndices) return "capsules without an index array";
        if (d.numPinConstraints) return "pin constraints are not supported";
        if (d.vertices) a.vertices.assign(d.vertices, d.vertices + std::size_t(d.numVertices) * 3);
        if (d.endIndices) a.endIndices.assign(d.endIndices, d.endIndices + d.numGuideHairs);
        for (std::size_t i = 0; i < std::size_t(d.numFaces) * 3; ++i) {
            // The descriptor's indices are signed; negatives are refused here, and indices past
            // the last guide are refused by apxCheck.
            if (d.faceIndices[i] < 0)
                return "face " + std::to_string(i / 3) + " names guide " + std::to_string(d.faceIndices[i]) + ", which does not exist";
            a.faceIndices.push_back(std::uint32_t(d.faceIndices[i]));
        }
        // The descriptor carries no UVs; each corner gets (0, 0).
        a.faceUVs.assign(a.faceIndices.size() * 2, 0.0f);
        for (std::uint32_t b = 0; b < d.numBones; ++b) {
            // Names are fixed records of GFSDK_HAIR_BONE_NAME_BYTES each, and each must hold its 0
            // within its own record.
            const char* record = d.boneNames + std::size_t(b) * GFSDK_HAIR_BONE_NAME_BYTES;
            const void* zero = std::memchr(record, 0, GFSDK_HAIR_BONE_NAME_BYTES);
            if (!zero) return "the name of bone " + std::to_string(b) + " is not 0-ended within its record";
            a.boneNames.emplace_back(record, static_cast<const char*>(zero));
        }
        if (d.bindPoses) a.bindPoses.assign(d.bindPoses, d.bindPoses + std::size_t(d.numBones) * 16);
        if (d.boneParents) a.boneParents.assign(d.boneParents, d.boneParents + d.numBones);
        if (d.boneSpheres) a.boneSpheres.assign(d.boneSpheres, d.boneSpheres + d.numBoneSpheres);
        for (std::size_t i = 0; i < std::size_t(d.numBoneCapsules) * 2; ++i) {
            if (d.boneCapsuleIndices[i] < 0) return "a capsule names sphere " + std::to_string(d.boneCapsuleIndices[i]);
            a.boneCapsuleIndices.push_back(std::uint32_t(d.boneCapsuleIndices[i]));
        }
        // Every guide gets the binding of the template blocks, or none without them.
        float index[4] = {0, 0, 0, 0}, weight[4] = {0, 0, 0, 0};
        // Only the first four floats of each block are read.
        if (d.bindingBoneIndices) std::memcpy(index, d.bindingBoneIndices, sizeof index);
        if (d.bindingBoneWeights) std::memcpy(weight, d.bindingBoneWeights, sizeof weight);
        for (std::uint32_t g = 0; g < d.numGuideHairs; ++g) {
            a.boneIndices.insert(a.boneIndices.end(), index, index + 4);
            a.boneWeights.insert(a.boneWeights.end(), weight, weight + 4);
        }
        a.material = apxDefaultMaterial();
        if (d.sceneBlock) {
            const std::string why = texturesFromBlock(d.sceneBlock, a);
            if (!why.empty()) return why;
        }
        // These three are taken as given; apxCheck refuses an invalid unit, axis or handedness.
        a.sceneUnit = d.sceneUnit;
        a.handedness = d.handedness;
        a.upAxis = d.upAxis;
        return "";
    }

    // The asset's geometry taken into the settings' frame: the up axis, the handedness, the
    // unit, then the extra matrix.
    static void convert(apxAsset& a, const GFSDK_HairConversionSettings& s) {
        // m gathers the whole transform. apply(c) sets m = c m, so each step acts after the
        // earlier ones.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        auto apply = [&](const float* c) { multiply(c, m, m); };
        // A hint of 0, an unknown value or the asset's own axis leaves the axis unchanged.
        if (s.targetUpAxisHint && s.targetUpAxisHint != a.upAxis &&
            (s.targetUpAxisHint == GFSDK_HAIR_Y_UP || s.targetUpAxisHint == GFSDK_HAIR_Z_UP)) {
            // y up to z up: (x, y, z) -> (x, -z, y); back: (x, y, z) -> (x, z, -y).
            const float toZ[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
            const float toY[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
            apply(s.targetUpAxisHint == GFSDK_HAIR_Z_UP ? toZ : toY);
            a.upAxis = s.targetUpAxisHint;
        }
        if (s.targetHandednessHint && s.targetHandednessHint != a.handedness &&
            (s.targetHandednessHint == GFSDK_HAIR_RIGHT_HANDED || s.targetHandednessHint == GFSDK_HAIR_LEFT_HANDED)) {
            // Mirror the axis that is neither x nor up.
            float mirror[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            // Index 5 is the y diagonal and 10 the z diagonal. The up axis here is the one already
            // converted above.
            mirror[a.upAxis == GFSDK_HAIR_Z_UP ? 5 : 10] = -1;
            apply(mirror);
            a.handedness = s.targetHandednessHint;
        }
        float scale = 1;
        if (std::isfinite(s.targetSceneUnit) && s.targetSceneUnit > 0) {
            // For example, sceneUnit 1 and a target of 0.01 give a scale of 100, so a coordinate
            // of 2 becomes 200.
            scale = a.sceneUnit / s.targetSceneUnit;
            const float k[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1};
            apply(k);
            a.sceneUnit = s.targetSceneUnit;
        }
        if (s.conversionMatrix) apply(s.conversionMatrix);
        // Each bind pose becomes m times the pose.
        for (std::size_t b = 0; b * 16 < a.bindPoses.size(); ++b) multiply(m, a.bindPoses.data() + b * 16, a.bindPoses.data() + b * 16);
        for (std::size_t v = 0; v * 3 < a.vertices.size(); ++v) {
            float* p = a.vertices.data() + v * 3;
            const float x = p[0], y = p[1], z = p[2];
            // Vertices are points, so the translation in m[12..14] is added.
            for (int r = 0; r < 3; ++r) p[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
        }
        // Spheres get only the unit scale, not the axis change, the mirror or the extra matrix.
        for (GFSDK_HairBoneSphere& sp : a.boneSpheres) {
            sp.radius *= scale;
            for (float& c : sp.localPos) c *= scale;
        }
    }

    // May be null; every logging call checks it first.
    GFSDK_HAIR_LogHandler* log;
    std::vector<apxAsset> assets;
    std::vector<instanceRecord> instances;
};

}  // namespace

// Refuses an unexpected version, any custom allocator and nonzero flags, logging the reason when a
// handler is given and returning null.
extern "C" __attribute__((visibility("default"))) GFSDK_HairSDK* GFSDK_HairWorks_CreateClassInterface(
    std::uint32_t version, void* allocator, GFSDK_HAIR_LogHandler* logHandler, std::uint32_t flags) {
    auto refuse = [&](const std::string& why) -> GFSDK_HairSDK* {
        if (logHandler) logHandler->logMessage(GFSDK_HAIR_LOG_ERROR, why.c_str(), __FILE__, __LINE__);
        return nullptr;
    };
    if (version != GFSDK_HAIRWORKS_VERSION)
        return refuse("GFSDK_HairWorks_CreateClassInterface: version " + std::to_string(version) + " is not " +
                      std::to_string(GFSDK_HAIRWORKS_VERSION));
    if (allocator) return refuse("GFSDK_HairWorks_CreateClassInterface: a custom allocator is not supported");
    if (flags) return refuse("GFSDK_HairWorks_CreateClassInterface: flags must be 0");
    // Freed by GFSDK_HairWorks_ReleaseClassInterface.
    return new hairRuntime(logHandler);
}

extern "C" __attribute__((visibility("default"))) void GFSDK_HairWorks_ReleaseClassInterface(GFSDK_HairSDK* sdk) {
    // Every interface this library hands out is a hairRuntime.
    delete static_cast<hairRuntime*>(sdk);
}
