// "Export to HairWorks": the smoothed strands cut, resampled and carried into the head model's
// own frame, the growth mesh's faces and the template's bones handed to the hair-asset runtime,
// which the export loads from the run folder and which writes the .apx file.
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chosenName.h"
#include "hairAssetArrays.h"
#include "hairAssetExport.h"
#include "hairModel.h"
#include "ofDebugOutput.h"
#include "ofSharedLibrary.h"

// Shared by buildHairAsset and exportToHairWorks: both runtime slots, the template and asset ids,
// and the arrays the descriptor points into, which must outlive the runtime's use of it.
hairWorksState hairWorks;
// Passed to each runtime at creation and used by logError. Everything it receives goes to the
// debugger output, not the console.
CustomLogHandler hairLogHandler;

namespace {

// Why the export ended early, on the console where the user looks.
void ended(const std::string& why) { std::cout << "Export to HairWorks ended: " << why << std::endl; }

void logError(const std::string& text) { hairLogHandler.logMessage(GFSDK_HAIR_LOG_ERROR, text.c_str(), __FILE__, __LINE__); }

// Loads the runtime library and makes an interface; empty, logged, when there is none.
hairRuntimeOwner obtainRuntime() {
    // Held by unique_ptr, so every early return below closes the library if it opened.
    auto library = std::make_unique<ofSharedLibrary>();
    void* factory = nullptr;
    // The factory is looked up only in an opened library. A library that opens without the symbol
    // takes the same failing path as one that does not open.
    if (library->open(hairWorksLibraryPath())) factory = library->getSymbol(GFSDK_HAIRWORKS_FACTORY_NAME);
    if (!factory) {
        const std::string why = library->getError();
        logError("HairWorks dll file not found");
        hairLogHandler.logMessage(GFSDK_HAIR_LOG_INFO, why.c_str(), __FILE__, __LINE__);
        ended(std::string("no hair runtime at ") + hairWorksLibraryPath() + " (see " + ofDebugOutputFileName + ")");
        return {};  // the library, if it opened, closes with `library`
    }
    // If the factory returns no interface, the function returns empty and the library closes when
    // `library` goes out of scope.
    GFSDK_HairSDK* sdk = reinterpret_cast<GFSDK_HairWorks_CreateClassInterfaceFn>(factory)(
        GFSDK_HAIRWORKS_VERSION, nullptr, &hairLogHandler, 0);
    if (!sdk) {
        ended(std::string("the hair runtime made no interface (see ") + ofDebugOutputFileName + ")");
        return {};
    }
    // Optional: a runtime made to the twelve operations alone has none.
    auto release = reinterpret_cast<GFSDK_HairWorks_ReleaseClassInterfaceFn>(library->getSymbol(GFSDK_HAIRWORKS_RELEASE_NAME));
    return hairRuntimeOwner(std::move(library), sdk, release);
}

// Runtimes that cannot release their interfaces, kept for the rest of the run: their libraries
// are never closed, and what they made stays reachable. Never destroyed, not even at exit,
// when the runtime may still hold something of ours in use.
struct keptRuntime {
    std::unique_ptr<ofSharedLibrary> library;
    GFSDK_HairSDK* sdk;
};
std::vector<keptRuntime>& keptRuntimes() {
    // Allocated with new and never deleted, so no static destructor closes these libraries at
    // exit.
    static auto* kept = new std::vector<keptRuntime>;
    return *kept;
}

// The per-sex tables.
struct sexTables {
    std::vector<std::int32_t> integers;
    std::vector<GFSDK_HairBoneSphere> spheres;
    std::vector<std::int32_t> pairs;
};

// modelSex 0 selects the male tables, and any other value the female ones. Both feed the
// descriptor: integers as boneParents, spheres as boneSpheres, and pairs read two at a time as
// capsules (14 male entries give 7, 10 female give 5).
const sexTables& tablesOf(int sex) {
    static const sexTables male{
        {3, 3, 3, 5, 6, 4, 7, -1},
        {{0, 7.830833f, {13.798762f, 1.7442f, 0.0f}},
         {3, 6.8280754f, {12.15f, 0.06f, 0.0f}},
         {0, 6.598624f, {5.5653825f, 7.418714f, 0.0f}},
         {0, 7.0689254f, {12.967055f, 4.429126f, 0.0f}},
         {3, 7.0378785f, {2.28f, 0.45100003f, 0.0f}},
         {0, 7.581124f, {10.45795f, -3.0972f, 0.0f}},
         {0, 7.8507886f, {13.74642f, -2.9883933f, 0.0f}}},
        {2, 3, 1, 4, 0, 3, 6, 0, 6, 5, 2, 5, 1, 5}};
    static const sexTables female{
        {2, -1, 1, 2, 2},
        {{0, 8.176339f, {12.807033f, 2.9150062f, 0.0f}},
         {2, 5.1574306f, {1.649f, 0.8652f, 0.0f}},
         {0, 6.32462f, {4.5f, 7.25f, 0.0f}},
         {2, 5.24433f, {10.936942f, -0.97f, 0.0f}},
         {0, 6.977876f, {6.7303596f, 2.23f, 0.0f}},
         {0, 8.389009f, {13.70266f, -1.5928237f, 0.0f}}},
        {1, 3, 0, 2, 4, 2, 4, 0, 0, 5}};
    return sex == 0 ? male : female;
}

}  // namespace

hairRuntimeOwner::hairRuntimeOwner(std::unique_ptr<ofSharedLibrary> lib, GFSDK_HairSDK* interface,
                                   GFSDK_HairWorks_ReleaseClassInterfaceFn releaseFn)
    : library(std::move(lib)), sdk(interface), release(releaseFn) {}

// The source is left with null sdk and release, so its own reset or destruction does nothing.
hairRuntimeOwner::hairRuntimeOwner(hairRuntimeOwner&& other) noexcept
    : library(std::move(other.library)), sdk(std::exchange(other.sdk, nullptr)),
      release(std::exchange(other.release, nullptr)) {}

// The held runtime is reset first, released or kept, before this one takes the other's, so nothing
// is lost on overwrite. A self-move changes nothing.
hairRuntimeOwner& hairRuntimeOwner::operator=(hairRuntimeOwner&& other) noexcept {
    if (this != &other) {
        reset();
        library = std::move(other.library);
        sdk = std::exchange(other.sdk, nullptr);
        release = std::exchange(other.release, nullptr);
    }
    return *this;
}

// There are three cases: no interface closes the library; an interface with a release function is
// released before the library closes; one without is moved, library and all, into keptRuntimes.
void hairRuntimeOwner::reset() {
    if (sdk && !release) {
        keptRuntimes().push_back({std::move(library), sdk});
    } else if (sdk) {
        // The release code lives in the library: released first, closed after.
        release(sdk);
    }
    sdk = nullptr;
    release = nullptr;
    // After a keep, `library` has already been moved out, so this reset closes nothing.
    library.reset();
}

// An empty libraryFolder means the executable's folder. A '/' is appended unless one ends it, so
// "/opt/app" gives "/opt/app/" plus the library name; an empty folder leaves the bare name.
std::string hairWorksLibraryPath() {
    std::string folder = hairWorks.libraryFolder.empty() ? ofGetExecutableDirectory() : hairWorks.libraryFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + GFSDK_HAIRWORKS_LIBRARY_NAME;
}

CustomLogHandler::~CustomLogHandler() { ofDebugOutput("GFSDK_HAIR_SAMPLE: log handler destroyed\n"); }

// A type outside the three known ones prints its text without a prefix, and a null text prints an
// empty line.
void CustomLogHandler::logMessage(GFSDK_HAIR_LOG_TYPES type, const char* text, const char*, int) {
    switch (type) {
        case GFSDK_HAIR_LOG_ERROR: ofDebugOutput("GFSDK_HAIR: ERROR: "); break;
        case GFSDK_HAIR_LOG_INFO: ofDebugOutput("GFSDK_HAIR: INFO: "); break;
        case GFSDK_HAIR_LOG_WARNING: ofDebugOutput("GFSDK_HAIR: WARN: "); break;
        default: break;
    }
    ofDebugOutput(text ? text : "");
    ofDebugOutput("\n");
}

void hairModel::trimStrands() { cutStrands = cutStrandsAt(smoothStrands, strandCutIndex); }

ofVec3f hairModel::samplePolyline(const std::vector<ofVec3f>& polyline, int n, int j) const {
    return samplePolylinePoint(polyline, n, j);
}

bool hairModel::buildHairAsset(GFSDK_HairAssetDescriptor& descriptor) {
    // Assigning to slot 0 move-assigns, so a runtime left there by an earlier export is reset
    // before this one is stored.
    hairWorks.hairSDK[0] = obtainRuntime();
    GFSDK_HairSDK* sdk = hairWorks.hairSDK[0].get();
    if (!sdk) return false;

    const char* templatePath = modelSex == 0 ? "data/gm_main_korvi.apx" : "data/gm_main_nelu.apx";
    std::cout << (modelSex == 0 ? "export male hair" : "export female hair") << std::endl;
    const GFSDK_HairConversionSettings settings{GFSDK_HAIR_Z_UP, GFSDK_HAIR_RIGHT_HANDED, nullptr, 1.0f};
    if (sdk->LoadHairAssetFromFile(templatePath, &hairWorks.templateAssetId, nullptr, &settings) != GFSDK_RETURN_OK) {
        // Without its bones the asset would be written without a skeleton; the runtime logged why.
        ended(std::string("the hair template ") + templatePath + " did not load (see " + ofDebugOutputFileName + ")");
        return false;
    }

    {
        // Refused before any array the descriptor points into is rebuilt, so a descriptor kept
        // from an earlier export still points at its own data.
        std::uint32_t templateBones = 0;
        sdk->GetNumBones(hairWorks.templateAssetId, &templateBones);
        // The bind poses and names below are written per bone into fixed arrays, so a template
        // with more bones than they hold is refused here.
        if (templateBones > GFSDK_HAIR_MAX_BONES) {
            const std::string why = std::string("the hair template ") + templatePath + " has " +
                                    std::to_string(templateBones) + " bones, at most " +
                                    std::to_string(GFSDK_HAIR_MAX_BONES) + " fit";
            logError(why);
            ended(why);
            return false;
        }
    }

    trimStrands();
    std::cout << "re arrange the length" << std::endl;

    // n is the point count of each exported strand.
    const int n = targetVerticesSlider;
    // Without a loaded model count is 0: no strands and no faces are exported. Strands beyond the
    // growth-mesh vertex count are dropped.
    const std::size_t count = modelLoaded ? objVertices.size() : 0;
    if (cutStrands.size() < count) {
        // Every face names its corners' strands: a missing strand would leave faces without guides.
        ended(std::to_string(cutStrands.size()) + " strands for " + std::to_string(count) +
              " growth-mesh vertices; grow or load one strand per vertex first");
        return false;
    }
    exportStrands.assign(count, {});
    std::vector<ofVec3f> roots;  // placed roots, for strands with nothing left to sample
    std::size_t emptyStrands = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<ofVec3f>& strand = cutStrands[i];
        if (strand.empty()) {
            // Roots are placed once, on the first empty strand. With a model loaded,
            // placedGrowthPoints gives one point per objVertices entry, so roots[i] exists.
            if (roots.empty()) roots = placedGrowthPoints(objVertices);
            // An empty strand gets n copies of its root, at least one: n = 0 still gives one
            // point.
            exportStrands[i].assign(std::size_t(std::max(n, 1)), roots[i]);
            ++emptyStrands;
            continue;
        }
        for (int j = 0; j < n; ++j) exportStrands[i].push_back(samplePolyline(strand, n, j));
        // With n below 1 the loop adds nothing, so the strand is exported as its first point
        // alone.
        if (n < 1) exportStrands[i].push_back(strand.front());
    }
    if (emptyStrands)
        std::cout << emptyStrands << " empty strands exported as guides of zero length at their roots" << std::endl;
    std::cout << "Rearranging Finished" << std::endl;

    // Without a model the frame keeps its defaults.
    exportFrameParams frame;
    if (modelLoaded) {
        frame.matchEnabled = shapeMatchEnable;
        frame.fitMade = shapeMatched;
        frame.position = modelPosition.get();
        frame.sliderScale = modelScaleSlider;
        frame.matchScale = matchScale;
        frame.rotation = mat_R;
        frame.templateCentroid = templateCentroid;
        frame.landmarkCentroid = landmarkCentroid;
        if (headModel.getMeshCount() > 0) frame.meshTransform = headModel.getMeshTransform(0);
        frame.growthCentroid = growthMesh.getCentroid();
    }
    std::vector<unsigned> ends;
    // Each point of exportStrands is flattened into vertices as three floats, which is why
    // numVertices is size / 3; ends receives each strand's end index.
    strandArrays(exportStrands, exportFrame(frame), hairWorks.vertices, ends);
    hairWorks.endIndices.assign(ends.begin(), ends.end());
    std::cout << "Save Strands Successful" << std::endl;

    hairWorks.faceIndices.clear();
    if (modelLoaded)
        for (int index : objFaceIndices) hairWorks.faceIndices.push_back(index - 1);
    std::cout << "Save Fece Indices Successful" << std::endl;

    const sexTables& tables = tablesOf(modelSex);
    // Only as many integerTable entries as the sex's table has are written; later entries keep
    // whatever they held.
    for (std::size_t i = 0; i < tables.integers.size(); ++i) hairWorks.integerTable[i] = tables.integers[i];
    hairWorks.sphereRecords = tables.spheres;
    hairWorks.spherePairs = tables.pairs;
    const GFSDK_HairAssetID id = hairWorks.templateAssetId;
    // The scene block and the binding indices and weights come from the template asset into arrays
    // sized in advance, since the runtime writes into .data().
    sdk->CopySceneBlock(id, hairWorks.sceneBlock.data());
    sdk->CopyBindingBoneIndices(id, hairWorks.bindingIndices.data());
    sdk->CopyBindingBoneWeights(id, hairWorks.bindingWeights.data());
    std::uint32_t bones = 0;
    sdk->GetNumBones(id, &bones);
    hairWorks.boneCount = bones;
    // The bound check above lets each bone index fit bindPoses and boneNames.
    for (std::uint32_t b = 0; b < bones; ++b) {
        sdk->GetBindPose(id, b, hairWorks.bindPoses[b]);
        sdk->GetBoneName(id, b, hairWorks.boneNames[b]);
    }

    // The descriptor is cleared and then pointed into hairWorks' arrays, so it stays valid only
    // while those arrays are not rebuilt.
    descriptor = GFSDK_HairAssetDescriptor{};
    descriptor.numGuideHairs = std::uint32_t(hairWorks.endIndices.size());
    descriptor.numVertices = std::uint32_t(hairWorks.vertices.size() / 3);
    descriptor.vertices = hairWorks.vertices.data();
    descriptor.endIndices = hairWorks.endIndices.data();
    // Three indices per triangle: 300 indices give 100 faces.
    descriptor.numFaces = std::uint32_t(hairWorks.faceIndices.size() / 3);
    descriptor.faceIndices = hairWorks.faceIndices.data();
    descriptor.sceneBlock = hairWorks.sceneBlock.data();
    descriptor.numBones = hairWorks.boneCount;
    descriptor.bindingBoneIndices = hairWorks.bindingIndices.data();
    descriptor.bindingBoneWeights = hairWorks.bindingWeights.data();
    descriptor.boneNames = &hairWorks.boneNames[0][0];
    descriptor.bindPoses = &hairWorks.bindPoses[0][0];
    descriptor.boneParents = hairWorks.integerTable;
    descriptor.numBoneSpheres = std::uint32_t(hairWorks.sphereRecords.size());
    descriptor.boneSpheres = hairWorks.sphereRecords.data();
    descriptor.numBoneCapsules = std::uint32_t(hairWorks.spherePairs.size() / 2);
    descriptor.boneCapsuleIndices = hairWorks.spherePairs.data();
    descriptor.numPinConstraints = 0;
    descriptor.sceneUnit = 1.0f;
    descriptor.handedness = 1;
    descriptor.upAxis = 2;
    return true;
}

void hairModel::exportToHairWorks() {
    // However the export ends, both interfaces go with it, released where the runtime can
    // release them (their template and asset copies, the instance, and the library).
    struct releaseRuntimes {
        // This runs on every return below, including a failed build, and resets both slots.
        ~releaseRuntimes() {
            for (hairRuntimeOwner& runtime : hairWorks.hairSDK) runtime.reset();
        }
    } atEnd;

    // A failed build has already printed why, so this returns quietly.
    if (!buildHairAsset(hairWorks.hairAssetDescriptor)) return;
    // The asset is created in a second interface; slot 0 keeps the template runtime, whose asset
    // id is still needed below.
    hairWorks.hairSDK[1] = obtainRuntime();
    GFSDK_HairSDK* sdk = hairWorks.hairSDK[1].get();
    if (!sdk) return;

    if (sdk->CreateHairAsset(hairWorks.hairAssetDescriptor, &hairWorks.hairAssetId) != GFSDK_RETURN_OK) {
        ended(std::string("the hair runtime refused the asset (see ") + ofDebugOutputFileName + ")");
        return;
    }
    // The instance settings come from the template asset through its own runtime, so the saved
    // file carries the template's instance descriptor.
    hairWorks.hairSDK[0]->CopyInstanceDescriptorFromAsset(hairWorks.templateAssetId, &hairWorks.hairInstanceDescriptor);
    sdk->CreateHairInstance(hairWorks.hairAssetId, &hairWorks.hairInstanceId);
    sdk->UpdateInstanceDescriptor(hairWorks.hairInstanceId, &hairWorks.hairInstanceDescriptor);

    // The dialog comes after the asset and instance exist; a cancel writes nothing, and atEnd
    // still releases both runtimes.
    const ofFileDialogResult result = ofSystemSaveDialog("Save Tensor Field", "message Name Test");
    if (!result.bSuccess) {
        ofLogVerbose() << "User hit cancel";
        return;
    }
    ofLogVerbose() << "User selected a file";
    // The chosen path is passed through pathWithSuffix with ".apx".
    const std::string path = pathWithSuffix(result.getPath(), result.getName(), ".apx");
    if (sdk->SaveHairAssetToFile(path.c_str(), hairWorks.hairAssetId, &hairWorks.hairInstanceDescriptor, nullptr, 0) !=
        GFSDK_RETURN_OK) {
        std::cout << "Exporting to APEX file failed, nothing written (see " << ofDebugOutputFileName << ")" << std::endl;
        return;
    }
    std::cout << "Exporting to APEX file is Successful" << std::endl;
}
