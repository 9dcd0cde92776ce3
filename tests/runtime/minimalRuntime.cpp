// The smallest hair runtime the program must get along with: the factory and the twelve
// operations, in their order, and nothing else (no release entry point). It is written to the
// operation list alone, not to our runtime's header, so that a call the program makes beyond
// the twelve lands outside its table as it would in any such runtime.
//
// It checks nothing of what it is given. Its interfaces live in static storage for the run,
// as a runtime that is never released keeps them. The environment variable
// MINIMAL_HAIR_RUNTIME_REFUSES names one operation ("CreateHairAsset" or
// "SaveHairAssetToFile") that then fails; a template is loaded only when its file opens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

struct GFSDK_HairAssetDescriptor;
struct GFSDK_HairConversionSettings;
struct GFSDK_HairInstanceDescriptor;
class GFSDK_HAIR_LogHandler;

namespace {
constexpr int kOk = 0, kFail = 1;
constexpr std::size_t kSceneBlockBytes = 16000, kBindingBlockBytes = 8000;
}  // namespace

// The twelve operations, in the order the program relies on.
class GFSDK_HairSDK {
public:
    virtual int CreateHairAsset(const GFSDK_HairAssetDescriptor& desc, std::uint32_t* assetId) = 0;
    virtual int LoadHairAssetFromFile(const char* path, std::uint32_t* assetId, GFSDK_HairInstanceDescriptor* instanceDesc,
                                      const GFSDK_HairConversionSettings* settings) = 0;
    virtual int SaveHairAssetToFile(const char* path, std::uint32_t assetId, const GFSDK_HairInstanceDescriptor* instanceDesc,
                                    const void* sceneBlock, std::uint32_t format) = 0;
    virtual int CopyInstanceDescriptorFromAsset(std::uint32_t assetId, GFSDK_HairInstanceDescriptor* instanceDesc) = 0;
    virtual int CreateHairInstance(std::uint32_t assetId, std::uint32_t* instanceId) = 0;
    virtual int UpdateInstanceDescriptor(std::uint32_t instanceId, const GFSDK_HairInstanceDescriptor* instanceDesc) = 0;
    virtual int CopySceneBlock(std::uint32_t assetId, void* block) = 0;
    virtual int GetNumBones(std::uint32_t assetId, std::uint32_t* numBones) = 0;
    virtual int GetBoneName(std::uint32_t assetId, std::uint32_t index, char* record) = 0;
    virtual int GetBindPose(std::uint32_t assetId, std::uint32_t index, float* record) = 0;
    virtual int CopyBindingBoneIndices(std::uint32_t assetId, void* block) = 0;
    virtual int CopyBindingBoneWeights(std::uint32_t assetId, void* block) = 0;

protected:
    ~GFSDK_HairSDK() = default;
};

namespace {

bool refuses(const char* operation) {
    const char* named = std::getenv("MINIMAL_HAIR_RUNTIME_REFUSES");
    return named && std::strcmp(named, operation) == 0;
}

class minimalRuntime final : public GFSDK_HairSDK {
public:
    int CreateHairAsset(const GFSDK_HairAssetDescriptor&, std::uint32_t* assetId) override {
        if (refuses("CreateHairAsset")) return kFail;
        *assetId = assets++;
        return kOk;
    }
    int LoadHairAssetFromFile(const char* path, std::uint32_t* assetId, GFSDK_HairInstanceDescriptor*,
                              const GFSDK_HairConversionSettings*) override {
        std::FILE* f = std::fopen(path, "rb");
        if (!f) return kFail;
        std::fclose(f);
        *assetId = assets++;
        return kOk;
    }
    int SaveHairAssetToFile(const char* path, std::uint32_t assetId, const GFSDK_HairInstanceDescriptor*, const void*,
                            std::uint32_t) override {
        if (refuses("SaveHairAssetToFile")) return kFail;
        std::FILE* f = std::fopen(path, "wb");
        if (!f) return kFail;
        const bool written = std::fprintf(f, "minimal hair runtime: asset %u\n", unsigned(assetId)) > 0;
        return std::fclose(f) == 0 && written ? kOk : kFail;
    }
    int CopyInstanceDescriptorFromAsset(std::uint32_t, GFSDK_HairInstanceDescriptor*) override { return kOk; }
    int CreateHairInstance(std::uint32_t, std::uint32_t* instanceId) override {
        *instanceId = instances++;
        return kOk;
    }
    int UpdateInstanceDescriptor(std::uint32_t, const GFSDK_HairInstanceDescriptor*) override { return kOk; }
    int CopySceneBlock(std::uint32_t, void* block) override {
        std::memset(block, 0, kSceneBlockBytes);
        return kOk;
    }
    int GetNumBones(std::uint32_t, std::uint32_t* numBones) override {
        *numBones = 0;
        return kOk;
    }
    int GetBoneName(std::uint32_t, std::uint32_t, char*) override { return kFail; }
    int GetBindPose(std::uint32_t, std::uint32_t, float*) override { return kFail; }
    int CopyBindingBoneIndices(std::uint32_t, void* block) override {
        std::memset(block, 0, kBindingBlockBytes);
        return kOk;
    }
    int CopyBindingBoneWeights(std::uint32_t, void* block) override {
        std::memset(block, 0, kBindingBlockBytes);
        return kOk;
    }

private:
    std::uint32_t assets = 0, instances = 0;
};

std::vector<std::unique_ptr<minimalRuntime>> made;

}  // namespace

extern "C" __attribute__((visibility("default"))) GFSDK_HairSDK* GFSDK_HairWorks_CreateClassInterface(
    std::uint32_t, void*, GFSDK_HAIR_LogHandler*, std::uint32_t) {
    made.push_back(std::make_unique<minimalRuntime>());
    return made.back().get();
}
