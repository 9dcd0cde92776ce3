#pragma once
// The state of the hair-asset export, one of each for the whole run, and the log handler the
// runtime reports through. Read by the export (hairModelExport.cpp) and by its tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hairWorksInterface.h"
#include "ofSharedLibrary.h"

// Writes the runtime's messages to the debugger output (debug-output.log), never the console:
// "GFSDK_HAIR: ERROR: ", "GFSDK_HAIR: INFO: " or "GFSDK_HAIR: WARN: " by type (nothing for
// another type), the text, then a line end. Its destruction at exit is written the same way.
class CustomLogHandler : public GFSDK_HAIR_LogHandler {
public:
    ~CustomLogHandler() override;
    // file and line are not used.
    void logMessage(GFSDK_HAIR_LOG_TYPES type, const char* text, const char* file, int line) override;
};

// The one owner of a runtime interface and of the library it came from, until the owner goes,
// is reset or is given another. Then, with the runtime's release entry point, the interface
// (with every asset and instance it holds) is released and the library closed after it.
// Without one, interface and library are kept, the library open, for the rest of the run:
// the runtime may still be using what it made. GUI thread only.
class hairRuntimeOwner {
public:
    hairRuntimeOwner() = default;
    // `release` may be null: a runtime without the release entry point.
    hairRuntimeOwner(std::unique_ptr<ofSharedLibrary> library, GFSDK_HairSDK* sdk,
                     GFSDK_HairWorks_ReleaseClassInterfaceFn release);
    ~hairRuntimeOwner() { reset(); }
    hairRuntimeOwner(hairRuntimeOwner&& other) noexcept;
    hairRuntimeOwner& operator=(hairRuntimeOwner&& other) noexcept;
    hairRuntimeOwner(const hairRuntimeOwner&) = delete;
    hairRuntimeOwner& operator=(const hairRuntimeOwner&) = delete;

    GFSDK_HairSDK* get() const { return sdk; }
    GFSDK_HairSDK* operator->() const { return sdk; }
    explicit operator bool() const { return sdk != nullptr; }
    // Lets the interface and the library go as said above; nothing when empty.
    void reset();

private:
    std::unique_ptr<ofSharedLibrary> library;
    GFSDK_HairSDK* sdk = nullptr;
    GFSDK_HairWorks_ReleaseClassInterfaceFn release = nullptr;
};

struct hairWorksState {
    // The interface of the asset build [0] and the one of the export step [1]. Each export
    // lets both go when it ends: with a runtime that can release them, nothing of the runtime
    // outlives the export.
    hairRuntimeOwner hairSDK[2];
    GFSDK_HairAssetDescriptor hairAssetDescriptor{};
    GFSDK_HairInstanceDescriptor hairInstanceDescriptor{};
    GFSDK_HairAssetID templateAssetId = GFSDK_HAIR_INVALID_ID;
    GFSDK_HairAssetID hairAssetId = GFSDK_HAIR_INVALID_ID;
    GFSDK_HairInstanceID hairInstanceId = GFSDK_HAIR_INVALID_ID;
    // Template buffers the runtime fills.
    std::vector<unsigned char> sceneBlock = std::vector<unsigned char>(GFSDK_HAIR_SCENE_BLOCK_BYTES);
    std::vector<unsigned char> bindingIndices = std::vector<unsigned char>(GFSDK_HAIR_BINDING_BLOCK_BYTES);
    std::vector<unsigned char> bindingWeights = std::vector<unsigned char>(GFSDK_HAIR_BINDING_BLOCK_BYTES);
    // Bone records, room for GFSDK_HAIR_MAX_BONES bones.
    float bindPoses[GFSDK_HAIR_MAX_BONES][GFSDK_HAIR_BIND_POSE_FLOATS] = {};
    char boneNames[GFSDK_HAIR_MAX_BONES][GFSDK_HAIR_BONE_NAME_BYTES] = {};
    std::uint32_t boneCount = 0;
    // The per-sex tables.
    std::int32_t integerTable[8] = {};
    std::vector<GFSDK_HairBoneSphere> sphereRecords;
    std::vector<std::int32_t> spherePairs;  // two per pair
    // The arrays the descriptor points to, replaced by each build.
    std::vector<float> vertices;
    std::vector<std::uint32_t> endIndices;
    std::vector<std::int32_t> faceIndices;
    // The folder the runtime library is opened from; empty: the executable's folder.
    std::string libraryFolder;
};

extern hairWorksState hairWorks;
extern CustomLogHandler hairLogHandler;

// The runtime library's path: the library folder (or the executable's) and its file name.
std::string hairWorksLibraryPath();
