#pragma once
// The interface of our hair-asset runtime, shared by the runtime library and the program that
// loads it at run time. Everything crosses as plain data: the descriptors are structs of fixed
// layout, the runtime is an abstract class whose virtual operations keep the order below, and
// the factory is one C symbol. README.md beside this file says what every descriptor field
// means and how the asset files are laid out.
//
// Threads: one interface object belongs to the thread that created it. Errors: every
// operation returns a code and, on failure, reports why through the log handler with type
// GFSDK_HAIR_LOG_ERROR; an operation that fails leaves its outputs unchanged.
#include <cstddef>
#include <cstdint>

enum GFSDK_HAIR_LOG_TYPES : int {
    GFSDK_HAIR_LOG_ERROR = 0,
    GFSDK_HAIR_LOG_INFO = 1,
    GFSDK_HAIR_LOG_WARNING = 2,
};

// Receives the runtime's messages. Slots: the destructor, then logMessage.
class GFSDK_HAIR_LogHandler {
public:
    virtual ~GFSDK_HAIR_LogHandler() = default;
    // One message of the runtime; file and line name where in the runtime it was raised.
    virtual void logMessage(GFSDK_HAIR_LOG_TYPES type, const char* text, const char* file, int line) = 0;
};

enum GFSDK_HAIR_RETURNCODES : int {
    GFSDK_RETURN_OK = 0,
    GFSDK_RETURN_FAIL = 1,
    GFSDK_RETURN_INVALID_PARAMETER = 2,
};

using GFSDK_HairAssetID = std::uint32_t;
using GFSDK_HairInstanceID = std::uint32_t;
constexpr std::uint32_t GFSDK_HAIR_INVALID_ID = 0xFFFFFFFFu;

// The version the factory accepts.
constexpr std::uint32_t GFSDK_HAIRWORKS_VERSION = 111;

// Sizes of the blocks the program hands over.
constexpr std::size_t GFSDK_HAIR_SCENE_BLOCK_BYTES = 16000;   // texture names
constexpr std::size_t GFSDK_HAIR_BINDING_BLOCK_BYTES = 8000;  // guide binding: bone indices, weights
constexpr std::size_t GFSDK_HAIR_BONE_NAME_BYTES = 128;
constexpr std::size_t GFSDK_HAIR_BIND_POSE_FLOATS = 16;
constexpr std::uint32_t GFSDK_HAIR_MAX_BONES = 8;

// Up axis and handedness codes of assets and conversion settings.
constexpr std::uint32_t GFSDK_HAIR_Y_UP = 1, GFSDK_HAIR_Z_UP = 2;
constexpr std::uint32_t GFSDK_HAIR_RIGHT_HANDED = 1, GFSDK_HAIR_LEFT_HANDED = 2;

// A collision sphere: an int and four floats.
struct GFSDK_HairBoneSphere {
    std::int32_t boneIndex;
    float radius;
    float localPos[3];
};
static_assert(sizeof(GFSDK_HairBoneSphere) == 20, "a sphere record is an int and four floats");

// The asset descriptor. Its fields follow the descriptor's words in order; pointers take
// their native width, so the struct is the word table with 8-byte pointers on this platform.
struct GFSDK_HairAssetDescriptor {
    std::uint32_t numGuideHairs;                // 0: strands (= end indices)
    std::uint32_t numVertices;                  // 1: strand vertices
    const float* vertices;                      // 2: 3 floats per vertex, strand after strand, root first
    const std::uint32_t* endIndices;            // 3: per strand the index of its last vertex
    std::uint32_t numFaces;                     // 4: triangles
    const std::int32_t* faceIndices;            // 5: 3 per triangle, 0-based indices of guides (root vertices)
    const void* sceneBlock;                     // 6: 16,000 bytes, the template's texture names
    std::uint32_t numBones;                     // 7
    const void* bindingBoneIndices;             // 8: 8,000 bytes, first four floats used
    const void* bindingBoneWeights;             // 9: 8,000 bytes, first four floats used
    const char* boneNames;                      // 10: numBones records of 128 bytes, each a 0-ended name
    const float* bindPoses;                     // 11: numBones records of 16 floats (64 bytes)
    const std::int32_t* boneParents;            // 12: numBones ints, -1 for the root
    std::uint32_t numBoneSpheres;               // 13
    const GFSDK_HairBoneSphere* boneSpheres;    // 14
    std::uint32_t numBoneCapsules;              // 15
    const std::int32_t* boneCapsuleIndices;     // 16: 2 sphere indices per capsule
    std::uint32_t numPinConstraints;            // 17: must be 0 (pins are not supported)
    std::uint32_t reserved18;                   // 18
    std::uint32_t reserved19;                   // 19
    float sceneUnit;                            // 20: length of one unit in centimetres
    std::uint32_t handedness;                   // 21: GFSDK_HAIR_RIGHT_HANDED or _LEFT_HANDED
    std::uint32_t upAxis;                       // 22: GFSDK_HAIR_Y_UP or GFSDK_HAIR_Z_UP
};

// How an asset being loaded is converted: four words (the pointer at native width).
struct GFSDK_HairConversionSettings {
    std::uint32_t targetUpAxisHint;        // GFSDK_HAIR_Y_UP, GFSDK_HAIR_Z_UP, 0 keeps the file's
    std::uint32_t targetHandednessHint;    // GFSDK_HAIR_RIGHT_HANDED, _LEFT_HANDED, 0 keeps the file's
    const float* conversionMatrix;         // 16 floats applied to the bind poses after the hints, or null
    float targetSceneUnit;                 // the unit to scale into, 0 keeps the file's
};

// Per-instance shading and simulation settings: one material.
struct GFSDK_HairInstanceDescriptor {
    float width;             // strand width at the root, in scene units
    float widthRootScale;
    float widthTipScale;
    float density;           // strands drawn per guide
    float lengthNoise;
    float clumpScale;
    float rootColor[4];
    float tipColor[4];
    float diffuseBlend;
    float specularPrimary;
    float stiffness;
    float rootStiffness;
    float damping;
    float friction;
    float gravityDir[3];
    bool simulate;
};

// The runtime: the twelve operations in this order and nothing more, so that any runtime made
// to them serves. Freeing an interface is no operation of it: see the release entry point below.
class GFSDK_HairSDK {
public:
    // A new asset from a descriptor; the descriptor's arrays are copied.
    virtual GFSDK_HAIR_RETURNCODES CreateHairAsset(const GFSDK_HairAssetDescriptor& desc, GFSDK_HairAssetID* assetId) = 0;
    // An asset read from an .apx file; instanceDesc, when not null, receives its material.
    virtual GFSDK_HAIR_RETURNCODES LoadHairAssetFromFile(const char* path, GFSDK_HairAssetID* assetId,
                                                         GFSDK_HairInstanceDescriptor* instanceDesc,
                                                         const GFSDK_HairConversionSettings* settings) = 0;
    // Writes the asset with the given material (null: its own) as an .apx file. sceneBlock,
    // when not null, gives the texture names (else the asset's own); format 0 is XML, the only
    // one. The file appears whole or not at all.
    virtual GFSDK_HAIR_RETURNCODES SaveHairAssetToFile(const char* path, GFSDK_HairAssetID assetId,
                                                       const GFSDK_HairInstanceDescriptor* instanceDesc,
                                                       const void* sceneBlock, std::uint32_t format) = 0;
    virtual GFSDK_HAIR_RETURNCODES CopyInstanceDescriptorFromAsset(GFSDK_HairAssetID assetId,
                                                                   GFSDK_HairInstanceDescriptor* instanceDesc) = 0;
    virtual GFSDK_HAIR_RETURNCODES CreateHairInstance(GFSDK_HairAssetID assetId, GFSDK_HairInstanceID* instanceId) = 0;
    virtual GFSDK_HAIR_RETURNCODES UpdateInstanceDescriptor(GFSDK_HairInstanceID instanceId,
                                                            const GFSDK_HairInstanceDescriptor* instanceDesc) = 0;
    // The asset's texture names into a block of GFSDK_HAIR_SCENE_BLOCK_BYTES.
    virtual GFSDK_HAIR_RETURNCODES CopySceneBlock(GFSDK_HairAssetID assetId, void* block) = 0;
    virtual GFSDK_HAIR_RETURNCODES GetNumBones(GFSDK_HairAssetID assetId, std::uint32_t* numBones) = 0;
    // Bone `index`'s name into a record of GFSDK_HAIR_BONE_NAME_BYTES, 0-ended.
    virtual GFSDK_HAIR_RETURNCODES GetBoneName(GFSDK_HairAssetID assetId, std::uint32_t index, char* record) = 0;
    // Bone `index`'s bind pose, 16 floats, translation in elements 12 to 14.
    virtual GFSDK_HAIR_RETURNCODES GetBindPose(GFSDK_HairAssetID assetId, std::uint32_t index, float* record) = 0;
    // The guide binding of the asset's head bone into blocks of GFSDK_HAIR_BINDING_BLOCK_BYTES:
    // four floats of bone indices, four floats of weights, the rest zero.
    virtual GFSDK_HAIR_RETURNCODES CopyBindingBoneIndices(GFSDK_HairAssetID assetId, void* block) = 0;
    virtual GFSDK_HAIR_RETURNCODES CopyBindingBoneWeights(GFSDK_HairAssetID assetId, void* block) = 0;

protected:
    // An interface is never deleted through this class; a runtime may free it through its
    // release entry point.
    ~GFSDK_HairSDK() = default;
};

// The factory, looked up by name: version must be GFSDK_HAIRWORKS_VERSION; allocator must be
// null (the runtime allocates with the C++ allocator); the handler receives every message and
// must outlive the interface; flags must be 0. Null when the interface cannot be made.
extern "C" GFSDK_HairSDK* GFSDK_HairWorks_CreateClassInterface(std::uint32_t version, void* allocator,
                                                               GFSDK_HAIR_LogHandler* logHandler, std::uint32_t flags);
using GFSDK_HairWorks_CreateClassInterfaceFn = GFSDK_HairSDK* (*)(std::uint32_t, void*, GFSDK_HAIR_LogHandler*,
                                                                   std::uint32_t);
constexpr const char* GFSDK_HAIRWORKS_FACTORY_NAME = "GFSDK_HairWorks_CreateClassInterface";

// The release entry point, looked up by name beside the factory. A runtime need not have it;
// one that has it frees with it an interface its factory made, with every asset and instance
// the interface holds, and nothing of that interface may be used afterwards; null does
// nothing. Call it before the library is closed. Without it an interface, and so its
// library, stays for the rest of the run.
extern "C" void GFSDK_HairWorks_ReleaseClassInterface(GFSDK_HairSDK* sdk);
using GFSDK_HairWorks_ReleaseClassInterfaceFn = void (*)(GFSDK_HairSDK*);
constexpr const char* GFSDK_HAIRWORKS_RELEASE_NAME = "GFSDK_HairWorks_ReleaseClassInterface";
// The library's file name in the run folder.
constexpr const char* GFSDK_HAIRWORKS_LIBRARY_NAME = "GFSDK_HairWorks.so";
