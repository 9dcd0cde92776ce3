#pragma once
// A hair asset as our .apx files hold it, with the file's writer and reader. The layout is the
// public XML one hair-asset tools read: an NvParameters root with the objects HairWorksInfo,
// HairSceneDescriptor, HairAssetDescriptor and HairInstanceDescriptor, in that order (README.md).
// Used by the runtime library and by the template generator; plain C++ over pugixml.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hairWorksInterface.h"

// The HairSceneDescriptor's texture fields, in file order.
constexpr std::array<const char*, 12> apxTextureFields = {
    "densityTexture",   "rootColorTexture",      "tipColorTexture",   "widthTexture",
    "stiffnessTexture", "rootStiffnessTexture",  "clumpScaleTexture", "clumpRoundnessTexture",
    "waveScaleTexture", "waveFreqTexture",       "strandTexture",     "lengthTexture"};

struct apxAsset {
    std::vector<float> vertices;              // 3 per vertex
    std::vector<std::uint32_t> endIndices;    // per guide
    std::vector<std::uint32_t> faceIndices;   // 3 per face, guide indices
    std::vector<float> faceUVs;               // 2 per face corner
    std::vector<float> boneIndices;           // 4 per guide
    std::vector<float> boneWeights;           // 4 per guide
    std::vector<std::string> boneNames;       // no blanks, not empty
    std::vector<float> bindPoses;             // 16 per bone, translation in 12..14
    std::vector<std::int32_t> boneParents;    // per bone, -1 for the root
    std::vector<GFSDK_HairBoneSphere> boneSpheres;
    std::vector<std::uint32_t> boneCapsuleIndices;  // 2 per capsule
    float sceneUnit = 1.0f;
    std::uint32_t upAxis = GFSDK_HAIR_Z_UP;
    std::uint32_t handedness = GFSDK_HAIR_RIGHT_HANDED;
    std::array<std::string, apxTextureFields.size()> textures;
    GFSDK_HairInstanceDescriptor material{};
    std::string toolVersion = "hair reconstruction hair-asset runtime 1.0";
    std::string sourcePath;

    std::size_t numGuides() const { return endIndices.size(); }
};

// Why an asset cannot be written or used; empty when it is sound: counts that match, end
// indices rising to the last vertex, faces that name existing guides, bones with valid names
// and parents whose chains end at a root (no cycle), spheres on existing bones, capsules of existing spheres, finite numbers.
// At most `maxBones` bones.
std::string apxCheck(const apxAsset& asset, std::size_t maxBones = GFSDK_HAIR_MAX_BONES);

// The whole file's text. The asset must pass apxCheck.
std::string apxWrite(const apxAsset& asset);

// Reads the file's text into `asset`; false with the reason in `error` (the asset is then
// left as it was). The result passes apxCheck, except that it may hold more bones than an
// asset in use may have: the file is read as it stands and its users refuse it.
bool apxRead(const std::string& text, apxAsset& asset, std::string& error);

// A plausible hair material, the one new assets start from.
GFSDK_HairInstanceDescriptor apxDefaultMaterial();
