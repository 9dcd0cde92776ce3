// The hair-asset runtime as the export uses it: the factory, the templates' bones and
// material, assets made from descriptors and written as files that hair tools read, and every
// refusal logged with type 0 leaving its outputs and the disk as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "apxAsset.h"
#include "apxFields.h"
#include "hairAssetReader.h"
#include "hairTemplates.h"
#include "runtimeHarness.h"
#include "scratchFolder.h"

using namespace runtimetest;
using testsupport::scratchFolder;
namespace fs = std::filesystem;

namespace {

// Field by field: the padding of the struct is no part of a material.
bool sameMaterial(const GFSDK_HairInstanceDescriptor& a, const GFSDK_HairInstanceDescriptor& b) {
    // Each listed field is compared bytewise at its own offset: f.floats floats, or one bool when
    // floats is 0. Bytes between fields are never read, so padding left uninitialised cannot make
    // two equal materials differ. Because the comparison is bytewise, 0.0f and -0.0f count as
    // different.
    for (const apxMaterialField& f : apxMaterialFields) {
        const std::size_t bytes = f.floats ? f.floats * sizeof(float) : sizeof(bool);
        if (std::memcmp(reinterpret_cast<const char*>(&a) + f.offset, reinterpret_cast<const char*>(&b) + f.offset, bytes))
            return false;
    }
    return true;
}

// Only the names are returned, in the order the directory gives them. Callers that expect more
// than one entry sort them before comparing.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

// Each refusal changes one argument of an otherwise valid call: version 110, a non-null allocator,
// or nonzero flags. Each must log exactly one error that names its cause.
TEST(HairRuntimeFactory, RefusesWhatItDoesNotKnowAndSaysWhy) {
    ofSharedLibrary library;
    ASSERT_TRUE(library.open(libraryPath())) << library.getError();
    auto create = reinterpret_cast<GFSDK_HairWorks_CreateClassInterfaceFn>(library.getSymbol(GFSDK_HAIRWORKS_FACTORY_NAME));
    ASSERT_NE(create, nullptr);
    // The int only supplies a non-null address for the allocator argument; nothing is read from
    // it.
    int allocator = 0;
    struct refusal {
        std::uint32_t version;
        void* allocator;
        std::uint32_t flags;
        const char* phrase;
    };
    for (const refusal& r : {refusal{110, nullptr, 0, "version 110"}, refusal{111, &allocator, 0, "allocator"},
                             refusal{111, nullptr, 1, "flags"}}) {
        SCOPED_TRACE(r.phrase);
        // A fresh log for each case, so the single error counted belongs to that case alone.
        recordingLog log;
        EXPECT_EQ(create(r.version, r.allocator, &log, r.flags), nullptr);
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.errorMentions(r.phrase)) << log.errors()[0];
    }
    recordingLog log;
    // The call that must succeed passes the header's version constant, no allocator and flags 0.
    GFSDK_HairSDK* sdk = create(GFSDK_HAIRWORKS_VERSION, nullptr, &log, 0);
    ASSERT_NE(sdk, nullptr);
    EXPECT_TRUE(log.errors().empty());
    auto release = reinterpret_cast<GFSDK_HairWorks_ReleaseClassInterfaceFn>(library.getSymbol(GFSDK_HAIRWORKS_RELEASE_NAME));
    ASSERT_NE(release, nullptr) << library.getError();
    release(sdk);
}

// The release entry point ends an interface with every asset and instance it holds (a leak
// check over the suite sees what it would leave); other interfaces of the library go on, and a
// null interface is nothing to release.
TEST(HairRuntimeRelease, EndsOneInterfaceAndItsAssets) {
    ofSharedLibrary library;
    ASSERT_TRUE(library.open(libraryPath())) << library.getError();
    auto create = reinterpret_cast<GFSDK_HairWorks_CreateClassInterfaceFn>(library.getSymbol(GFSDK_HAIRWORKS_FACTORY_NAME));
    auto release = reinterpret_cast<GFSDK_HairWorks_ReleaseClassInterfaceFn>(library.getSymbol(GFSDK_HAIRWORKS_RELEASE_NAME));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(release, nullptr) << library.getError();
    recordingLog log;
    // Both interfaces log to the same recorder, so the final check covers every call and both
    // releases.
    GFSDK_HairSDK* first = create(GFSDK_HAIRWORKS_VERSION, nullptr, &log, 0);
    GFSDK_HairSDK* second = create(GFSDK_HAIRWORKS_VERSION, nullptr, &log, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string path = std::string(DATA_DIR) + "/gm_main_korvi.apx";
    GFSDK_HairAssetID loaded = GFSDK_HAIR_INVALID_ID, made = GFSDK_HAIR_INVALID_ID;
    GFSDK_HairInstanceID instance = GFSDK_HAIR_INVALID_ID;
    sampleDescriptor s;
    ASSERT_EQ(first->LoadHairAssetFromFile(path.c_str(), &loaded, nullptr, nullptr), GFSDK_RETURN_OK);
    ASSERT_EQ(first->CreateHairAsset(s.d, &made), GFSDK_RETURN_OK);
    ASSERT_EQ(first->CreateHairInstance(made, &instance), GFSDK_RETURN_OK);
    // From here loaded holds the id that second handed out, and that is the id queried once first
    // is gone.
    ASSERT_EQ(second->LoadHairAssetFromFile(path.c_str(), &loaded, nullptr, nullptr), GFSDK_RETURN_OK);
    // first still holds a loaded asset, a made asset and an instance. Releasing it must end them
    // all and leave second untouched.
    release(first);
    std::uint32_t bones = 0;
    EXPECT_EQ(second->GetNumBones(loaded, &bones), GFSDK_RETURN_OK);
    // gm_main_korvi.apx holds eight bones.
    EXPECT_EQ(bones, 8u);
    release(second);
    // A null interface is released without an error, as the final empty-log check requires.
    release(nullptr);
    EXPECT_TRUE(log.errors().empty());
}

// Tests that need only the fixture's sdk and log.
class HairRuntime : public runtimeFixture {};

// The parameter picks the template: true for the male one with 8 bones, false for the female one
// with 5.
class HairRuntimeTemplate : public runtimeFixture, public testing::WithParamInterface<bool> {};

TEST_P(HairRuntimeTemplate, ReadsBonesBindingAndMaterialOfTheTemplate) {
    const bool male = GetParam();
    const apxAsset made = hairTemplate(male);
    const std::string path = std::string(DATA_DIR) + "/" + hairTemplateName(male);
    GFSDK_HairAssetID id = GFSDK_HAIR_INVALID_ID;
    GFSDK_HairInstanceDescriptor loaded{};
    // The settings ask for z up, right handed and scale 1, and the test expects the bind poses to
    // match the template's numbers exactly, so these settings leave them unchanged.
    const GFSDK_HairConversionSettings settings{GFSDK_HAIR_Z_UP, GFSDK_HAIR_RIGHT_HANDED, nullptr, 1.0f};
    ASSERT_EQ(sdk->LoadHairAssetFromFile(path.c_str(), &id, &loaded, &settings), GFSDK_RETURN_OK) << log.errors().size();
    EXPECT_TRUE(log.errors().empty());

    std::uint32_t bones = 0;
    ASSERT_EQ(sdk->GetNumBones(id, &bones), GFSDK_RETURN_OK);
    EXPECT_EQ(bones, male ? 8u : 5u);
    ASSERT_EQ(bones, made.boneNames.size());
    for (std::uint32_t b = 0; b < bones; ++b) {
        char name[GFSDK_HAIR_BONE_NAME_BYTES];
        // The name is prefilled with 'x'. A runtime that wrote only the name and its terminating 0
        // would leave an 'x' in the last byte, which the check below catches.
        std::memset(name, 'x', sizeof name);
        float pose[16] = {};
        ASSERT_EQ(sdk->GetBoneName(id, b, name), GFSDK_RETURN_OK);
        ASSERT_EQ(sdk->GetBindPose(id, b, pose), GFSDK_RETURN_OK);
        EXPECT_EQ(std::string(name), made.boneNames[b]);
        EXPECT_EQ(name[GFSDK_HAIR_BONE_NAME_BYTES - 1], 0) << "the record is cleared behind the name";
        for (int k = 0; k < 16; ++k) EXPECT_EQ(pose[k], made.bindPoses[b * 16 + k]) << "bone " << b << " element " << k;
    }
    // Bone 0 is the head, so a binding index of 0 in the blocks below means the head bone.
    EXPECT_EQ(made.boneNames[0], "head");

    // The binding blocks bind to the head bone with weight 1; the scene block holds the
    // template's twelve empty texture names.
    std::vector<unsigned char> index(GFSDK_HAIR_BINDING_BLOCK_BYTES, 0xAB), weight(GFSDK_HAIR_BINDING_BLOCK_BYTES, 0xAB),
        scene(GFSDK_HAIR_SCENE_BLOCK_BYTES, 0xAB);
    // The buffers start as 0xAB, so any byte a copy leaves unwritten shows up as nonzero in the
    // checks that follow.
    ASSERT_EQ(sdk->CopyBindingBoneIndices(id, index.data()), GFSDK_RETURN_OK);
    ASSERT_EQ(sdk->CopyBindingBoneWeights(id, weight.data()), GFSDK_RETURN_OK);
    ASSERT_EQ(sdk->CopySceneBlock(id, scene.data()), GFSDK_RETURN_OK);
    float four[4];
    // The first four floats of each binding block form the only record: weights 1, 0, 0, 0 and a
    // first index of 0.0, the head.
    std::memcpy(four, weight.data(), sizeof four);
    EXPECT_EQ(four[0], 1.0f);
    EXPECT_EQ(four[1] + four[2] + four[3], 0.0f);
    std::memcpy(four, index.data(), sizeof four);
    EXPECT_EQ(four[0], 0.0f);
    // From byte 16 on, both blocks must be zero. OR-ing them catches a stray byte in either block
    // with one check.
    for (std::size_t i = 16; i < index.size(); ++i) ASSERT_EQ(index[i] | weight[i], 0) << "byte " << i;
    for (unsigned char c : scene) ASSERT_EQ(c, 0);

    GFSDK_HairInstanceDescriptor copied{};
    ASSERT_EQ(sdk->CopyInstanceDescriptorFromAsset(id, &copied), GFSDK_RETURN_OK);
    // The material copied from the asset and the one the load filled in must both equal the
    // template's. The next check keeps this from being empty: if both templates shared one
    // material, it would prove little.
    EXPECT_TRUE(sameMaterial(copied, made.material));
    EXPECT_TRUE(sameMaterial(loaded, made.material));
    EXPECT_FALSE(sameMaterial(hairTemplate(!male).material, made.material)) << "the two templates differ";
}

// Names the two instances male and female rather than 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothSexes, HairRuntimeTemplate, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "male" : "female"; });

TEST_F(HairRuntime, SavedAssetIsWhatTheDescriptorHeldAsHairToolsReadIt) {
    sampleDescriptor s;
    GFSDK_HairAssetID id = GFSDK_HAIR_INVALID_ID;
    ASSERT_EQ(sdk->CreateHairAsset(s.d, &id), GFSDK_RETURN_OK) << (log.errors().empty() ? "" : log.errors()[0]);
    // 0.75 and 0.3125 are exact binary fractions, so they survive the float-to-text-to-double
    // round trip and can be compared exactly below.
    GFSDK_HairInstanceDescriptor material = apxDefaultMaterial();
    material.width = 0.75f;
    material.tipColor[1] = 0.3125f;
    GFSDK_HairInstanceID instance = GFSDK_HAIR_INVALID_ID;
    ASSERT_EQ(sdk->CreateHairInstance(id, &instance), GFSDK_RETURN_OK);
    ASSERT_EQ(sdk->UpdateInstanceDescriptor(instance, &material), GFSDK_RETURN_OK);
    scratchFolder dir;
    const std::string path = dir.file("asset.apx");
    // The material passed to the save is the one the file's HairInstanceDescriptor must hold, as
    // the width and tipColor checks show.
    ASSERT_EQ(sdk->SaveHairAssetToFile(path.c_str(), id, &material, nullptr, 0), GFSDK_RETURN_OK);
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(testsupport::xmllintAccepts(path));
    // The save works through a temporary file, and that file must be gone once the asset is in
    // place.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"asset.apx"}) << "no temporary file is left";

    testsupport::hairAssetFile f;
    std::string why;
    ASSERT_TRUE(testsupport::readHairAssetFile(path, f, why)) << why;
    // The four objects must appear in exactly this order.
    EXPECT_EQ(f.classes, (std::vector<std::string>{"HairWorksInfo", "HairSceneDescriptor", "HairAssetDescriptor",
                                                   "HairInstanceDescriptor"}));
    EXPECT_EQ(testsupport::consistencyFaults(f), std::vector<std::string>{});
    // Three guides of four vertices each. endIndices holds each guide's last vertex, so vertices 0
    // to 3, 4 to 7 and 8 to 11 give 3, 7, 11.
    EXPECT_EQ(f.number("numGuideHairs"), 3);
    EXPECT_EQ(f.number("numVertices"), 12);
    const std::vector<double>& vertices = f.numbers("vertices");
    EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.end()), s.vertices);
    EXPECT_EQ(f.numbers("endIndices"), (std::vector<double>{3, 7, 11}));
    EXPECT_EQ(f.numbers("faceIndices"), (std::vector<double>{0, 1, 2}));
    // One face over guides 0, 1 and 2. Its UVs are three corners of two numbers each, so 6 zeros.
    EXPECT_EQ(f.numbers("faceUVs"), std::vector<double>(6, 0.0));
    // Four index slots and four weights per guide. Each guide is bound wholly to bone 0 through
    // its first slot.
    EXPECT_EQ(f.numbers("boneIndices"), std::vector<double>(12, 0.0));
    EXPECT_EQ(f.numbers("boneWeights"), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(f.asset.at("boneNameList").strings, (std::vector<std::string>{"head", "neck"}));
    const std::vector<double>& poses = f.numbers("bindPoses");
    // Two bones of 16 floats each make the 32 pose values.
    EXPECT_EQ(std::vector<float>(poses.begin(), poses.end()), std::vector<float>(&s.poses[0][0], &s.poses[0][0] + 32));
    // The head's parent is the neck, and the neck is the root.
    EXPECT_EQ(f.numbers("boneParents"), (std::vector<double>{1, -1}));
    const std::vector<double>& spheres = f.numbers("boneSpheres");
    // Each sphere is five numbers: bone index, radius and a three-part local position.
    ASSERT_EQ(spheres.size(), 10u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Positions are cast to float before comparing. The file holds the shortest decimal that
        // gives the float, and that decimal read as a double is not the widened float, but it
        // rounds back to it.
        EXPECT_EQ(spheres[i * 5], s.spheres[i].boneIndex);
        EXPECT_EQ(float(spheres[i * 5 + 1]), s.spheres[i].radius);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(float(spheres[i * 5 + 2 + k]), s.spheres[i].localPos[k]);
    }
    // One capsule joins sphere 0 and sphere 1.
    EXPECT_EQ(f.numbers("boneCapsuleIndices"), (std::vector<double>{0, 1}));
    EXPECT_EQ(f.number("numPinConstraints"), 0);
    EXPECT_EQ(f.number("sceneUnit"), 1);
    EXPECT_EQ(f.number("upAxis"), 2);
    EXPECT_EQ(f.number("handedness"), 1);
    EXPECT_EQ(f.material.at("width").numbers, std::vector<double>{0.75});
    EXPECT_EQ(f.material.at("tipColor").numbers[1], 0.3125);
    // The sphere records' floats come back as the shortest decimals that give them.
    EXPECT_NE(testsupport::readWholeFile(path).find("0 7.830833 13.798762 1.7442 0, 1 6.8280754 12.15 0.06 0"), std::string::npos);
    EXPECT_NE(testsupport::readWholeFile(path).find("<value name=\"rootColorTexture\" type=\"String\">root.png</value>"), std::string::npos);

    // The runtime reads its own file back to the same asset.
    GFSDK_HairAssetID again = GFSDK_HAIR_INVALID_ID;
    // The asset is read back without a material or conversion settings.
    ASSERT_EQ(sdk->LoadHairAssetFromFile(path.c_str(), &again, nullptr, nullptr), GFSDK_RETURN_OK);
    const std::string second = dir.file("again.apx");
    // With a null material, the second save writes what the read asset holds. Equal files
    // therefore mean the load kept every field, the material included.
    ASSERT_EQ(sdk->SaveHairAssetToFile(second.c_str(), again, nullptr, nullptr, 0), GFSDK_RETURN_OK);
    std::string a = testsupport::readWholeFile(path), b = testsupport::readWholeFile(second);
    // The sourcePath value, from its opening tag up to its closing tag, is cut from both texts
    // because it may differ between the made asset and the read one. Everything else must match
    // byte for byte.
    a.erase(a.find("<value name=\"sourcePath\""), a.find("</value>", a.find("<value name=\"sourcePath\"")) - a.find("<value name=\"sourcePath\""));
    b.erase(b.find("<value name=\"sourcePath\""), b.find("</value>", b.find("<value name=\"sourcePath\"")) - b.find("<value name=\"sourcePath\""));
    EXPECT_EQ(a, b);
}

TEST_F(HairRuntime, AnAssetWithoutGuidesStillWritesEveryArrayWithALineBreak) {
    sampleDescriptor s;
    // Every count that depends on guides is zeroed together. Spheres and capsules are zeroed as
    // well, so every array is empty.
    s.d.numGuideHairs = s.d.numVertices = s.d.numFaces = 0;
    s.d.numBoneSpheres = s.d.numBoneCapsules = 0;
    GFSDK_HairAssetID id = GFSDK_HAIR_INVALID_ID;
    ASSERT_EQ(sdk->CreateHairAsset(s.d, &id), GFSDK_RETURN_OK);
    scratchFolder dir;
    ASSERT_EQ(sdk->SaveHairAssetToFile(dir.file("empty.apx").c_str(), id, nullptr, nullptr, 0), GFSDK_RETURN_OK);
    testsupport::hairAssetFile f;
    std::string why;
    ASSERT_TRUE(testsupport::readHairAssetFile(dir.file("empty.apx"), f, why)) << why;
    EXPECT_EQ(testsupport::consistencyFaults(f), std::vector<std::string>{});
    // An empty array still opens with a line break, so its text is only that break and the six
    // spaces that indent the closing tag.
    EXPECT_EQ(f.asset.at("vertices").text, "\n      ");
    EXPECT_TRUE(testsupport::xmllintAccepts(dir.file("empty.apx")));
}

// One way to spoil a valid sample descriptor. The name becomes the test instance name, and the
// phrase must appear in the one error logged.
struct descriptorFault {
    const char* name;
    std::function<void(sampleDescriptor&)> spoil;
    const char* phrase;
};

class HairRuntimeRefusal : public runtimeFixture, public testing::WithParamInterface<descriptorFault> {};

TEST_P(HairRuntimeRefusal, RefusesTheDescriptorAndLogsWhy) {
    sampleDescriptor s;
    GetParam().spoil(s);
    // 4242 is a marker: any write to id by a refused call would change it.
    GFSDK_HairAssetID id = 4242;
    EXPECT_NE(sdk->CreateHairAsset(s.d, &id), GFSDK_RETURN_OK);
    EXPECT_EQ(id, 4242u) << "a refused asset hands out no id";
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.errorMentions(GetParam().phrase)) << log.errors()[0];
    // Nothing was made: a save of the id that would have been given is refused too.
    scratchFolder dir;
    EXPECT_NE(sdk->SaveHairAssetToFile(dir.file("x.apx").c_str(), 0, nullptr, nullptr, 0), GFSDK_RETURN_OK);
    // The refused save leaves the folder empty, without even a temporary file.
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

// Each case breaks one rule of the three-guide, two-bone sample. faces[2] = 3 names a fourth
// guide. ends[1] = 3 equals ends[0], so guide 1 owns no vertex. Ends of 3, 7, 10 leave vertex 11
// after the last guide, and endIndices is set again so the descriptor points at the new ends. A
// 5.0f written into the first binding index binds guide 0 to bone 5.
const descriptorFault kFaults[] = {
    {"FaceNamesAMissingGuide", [](sampleDescriptor& s) { s.faces[2] = 3; }, "names guide 3, the asset has 3 guides"},
    {"NegativeFaceIndex", [](sampleDescriptor& s) { s.faces[0] = -1; }, "names guide -1"},
    {"NineBones", [](sampleDescriptor& s) { s.d.numBones = 9; }, "9 bones, at most 8"},
    {"EndsThatDoNotRise", [](sampleDescriptor& s) { s.ends[1] = 3; }, "guide 1 has no vertex of its own"},
    {"VerticesAfterTheLastGuide", [](sampleDescriptor& s) { s.ends = {3, 7, 10}; s.d.endIndices = s.ends.data(); }, "after the last guide"},
    {"NotANumber", [](sampleDescriptor& s) { s.vertices[5] = std::nanf(""); }, "not a finite number"},
    {"BlankInABoneName", [](sampleDescriptor& s) { std::strcpy(s.names[1], "left neck"); }, "holds a blank"},
    {"NameWithoutItsEnd", [](sampleDescriptor& s) { std::memset(s.names[1], 'a', GFSDK_HAIR_BONE_NAME_BYTES); }, "not 0-ended"},
    {"ParentThatIsNoBone", [](sampleDescriptor& s) { s.parents[0] = 2; }, "parent 2"},
    {"SphereOnAMissingBone", [](sampleDescriptor& s) { s.spheres[1].boneIndex = 2; }, "sphere 1 is on bone 2"},
    {"CapsuleOfAMissingSphere", [](sampleDescriptor& s) { s.capsules[1] = 2; }, "names sphere 2"},
    {"GuidesWithoutVertices", [](sampleDescriptor& s) { s.d.vertices = nullptr; }, "without a vertex"},
    {"PinConstraints", [](sampleDescriptor& s) { s.d.numPinConstraints = 1; }, "pin constraints"},
    {"BindingToAMissingBone", [](sampleDescriptor& s) { const float i = 5; std::memcpy(s.bindIndex.data(), &i, sizeof i); }, "bound to a bone"},
    {"NoUpAxis", [](sampleDescriptor& s) { s.d.upAxis = 0; }, "up axis"},
    {"ZeroSceneUnit", [](sampleDescriptor& s) { s.d.sceneUnit = 0; }, "scene unit"},
};

// Instance names come from the case names.
INSTANTIATE_TEST_SUITE_P(Descriptors, HairRuntimeRefusal, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Bone parents as every way in takes them (the check, a descriptor, a file): each bone's chain
// of parents ends at a root, -1.
struct parentCase {
    // The name of the case; it also becomes the test instance name.
    const char* name;
    // One parent per bone, where -1 marks a root.
    std::vector<std::int32_t> parents;
    const char* refusal;  // null: taken
};

// Prints a case by its name, so failure output does not dump the whole vector.
void PrintTo(const parentCase& c, std::ostream* os) { *os << c.name; }

class HairRuntimeBoneParents : public runtimeFixture, public testing::WithParamInterface<parentCase> {};

// An asset of as many bones as the case has parents, and no guides.
apxAsset bonesOnly(const std::vector<std::int32_t>& parents) {
    // Every bone gets an identity bind pose and a numbered name. The asset has no guides, so only
    // the parents can make it fail.
    apxAsset a;
    for (std::size_t b = 0; b < parents.size(); ++b) {
        a.boneNames.push_back("bone" + std::to_string(b));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        a.bindPoses.insert(a.bindPoses.end(), identity, identity + 16);
    }
    a.boneParents = parents;
    a.material = apxDefaultMaterial();
    return a;
}

TEST_P(HairRuntimeBoneParents, EveryChainOfParentsEndsAtARoot) {
    const parentCase& c = GetParam();
    // apxCheck returns an empty string for an acceptable asset and the reason otherwise.
    const std::string why = apxCheck(bonesOnly(c.parents));
    if (c.refusal)
        EXPECT_NE(why.find(c.refusal), std::string::npos) << "refused: \"" << why << "\"";
    else
        EXPECT_EQ(why, "");

    // A file holding these parents, written from a chain of as many bones.
    std::vector<std::int32_t> chain(c.parents.size());
    // A chain of -1, 0, 1, and so on is always acceptable, so apxWrite has an asset it will write.
    // The case's parents are then put into the text.
    for (std::size_t b = 0; b < chain.size(); ++b) chain[b] = std::int32_t(b) - 1;
    std::string text = apxWrite(bonesOnly(chain));
    // The exact opening of the boneParents array, up to and including its line break, as the
    // writer emits it for this many bones.
    const std::string head = "<array name=\"boneParents\" size=\"" + std::to_string(chain.size()) + "\" type=\"I32\">\n";
    std::string list;
    for (std::size_t b = 0; b < c.parents.size(); ++b) list += (b ? ", " : "") + std::to_string(c.parents[b]);
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    // The whole line after the array head is replaced with the case's list. For three bones, the
    // written "-1, 0, 1" becomes, say, "1, 2, 0".
    text.replace(at + head.size(), text.find('\n', at + head.size()) - at - head.size(), list);
    apxAsset read;
    std::string error;
    // apxRead must succeed exactly when the case expects no refusal.
    EXPECT_EQ(apxRead(text, read, error), c.refusal == nullptr) << error;
    if (c.refusal) EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    else EXPECT_EQ(read.boneParents, c.parents);

    // A descriptor with these parents, no spheres and no capsules.
    sampleDescriptor s;
    // Only the first numBones entries are set. Spheres and capsules are dropped so that no sphere
    // can name a bone the case lacks.
    for (std::size_t b = 0; b < c.parents.size(); ++b) s.parents[b] = c.parents[b];
    s.d.numBones = std::uint32_t(c.parents.size());
    s.d.numBoneSpheres = s.d.numBoneCapsules = 0;
    GFSDK_HairAssetID id = 4242;
    EXPECT_EQ(sdk->CreateHairAsset(s.d, &id) == GFSDK_RETURN_OK, c.refusal == nullptr);
    if (c.refusal) {
        EXPECT_EQ(id, 4242u);
        EXPECT_TRUE(log.errorMentions(c.refusal)) << (log.errors().empty() ? "no error" : log.errors()[0]);
    } else {
        EXPECT_TRUE(log.errors().empty());
    }
}

// Bones may be listed in any order. In MaleExportTable, bone 7 is the root, and bones 0, 1 and 2
// reach it through 3, 5, 4 and 6. A bone that is its own parent is reported as naming no other
// bone rather than as a cycle. In ChainIntoACircle, bone 0 walks 1, 2, 3 and back to 2, and the
// cycle is reported at bone 2.
const parentCase kParentCases[] = {
    {"OneRoot", {-1}, nullptr},
    {"Chain", {-1, 0, 1, 2}, nullptr},
    {"ChainListedFromItsEnd", {1, 2, 3, -1}, nullptr},
    {"TwoRoots", {-1, 0, -1, 2}, nullptr},
    {"MaleExportTable", {3, 3, 3, 5, 6, 4, 7, -1}, nullptr},
    {"FemaleExportTable", {2, -1, 1, 2, 2}, nullptr},
    {"OwnParent", {-1, 1}, "bone 1 has parent 1, which is no other bone"},
    {"EachTheOthersParent", {1, 0}, "the parents of bone 0 form a cycle"},
    {"ThreeInACircle", {1, 2, 0}, "the parents of bone 0 form a cycle"},
    {"CircleBesideARoot", {-1, 0, 3, 2}, "the parents of bone 2 form a cycle"},
    {"ChainIntoACircle", {1, 2, 3, 2}, "the parents of bone 2 form a cycle"},
    {"EveryBoneInOneCircle", {1, 2, 3, 4, 5, 6, 7, 0}, "the parents of bone 0 form a cycle"},
    {"ParentPastTheLastBone", {-1, 2}, "bone 1 has parent 2, which is no other bone"},
};

// Instance names come from the case names.
INSTANTIATE_TEST_SUITE_P(Parents, HairRuntimeBoneParents, testing::ValuesIn(kParentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that breaks one thing a reader relies on, made from the sound template text.
struct fileFault {
    // The name of the case; it also becomes the test instance name.
    const char* name;
    // Takes the sound template text and returns the spoiled text to write.
    std::function<std::string(std::string)> spoil;
    // Text that the single logged error must contain.
    const char* phrase;
};

// Replaces the first occurrence only. If the text is absent, it returns a message naming that text
// in place of the file, so the case is not run on an unchanged template.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return "the case no longer applies: " + from;
    return text.replace(at, from.size(), to);
}

class HairRuntimeBadFile : public runtimeFixture, public testing::WithParamInterface<fileFault> {};

TEST_P(HairRuntimeBadFile, RefusesTheFileAndLogsWhy) {
    scratchFolder dir;
    // The male template, written by apxWrite, is the sound text that every case spoils.
    const std::string sound = apxWrite(hairTemplate(true));
    const std::string path = dir.file("bad.apx");
    testsupport::writeTextFile(path, GetParam().spoil(sound));
    GFSDK_HairAssetID id = 4242;
    GFSDK_HairInstanceDescriptor material{};
    // The width is preset to 9, so any write by a refused load would show.
    material.width = 9;
    EXPECT_NE(sdk->LoadHairAssetFromFile(path.c_str(), &id, &material, nullptr), GFSDK_RETURN_OK);
    EXPECT_EQ(id, 4242u);
    EXPECT_EQ(material.width, 9.0f) << "a refused file fills no descriptor";
    ASSERT_EQ(log.errors().size(), 1u);
    // The error must name both the file and what is wrong with it.
    EXPECT_TRUE(log.errorMentions(path)) << log.errors()[0];
    EXPECT_TRUE(log.errorMentions(GetParam().phrase)) << log.errors()[0];
}

// Each case breaks one thing in the male template. BoneCountOffItsArrays leaves 8 names under a
// count of 7. WordThatIsNoNumber puts a word into the bone parents list.
// NamesThatDoNotSpellTheList changes one code in the name characters so they no longer match the
// bone name list.
const fileFault kFileFaults[] = {
    {"NotXml", [](std::string) { return std::string("<NvParameters><value"); }, "not an XML file"},
    {"Empty", [](std::string) { return std::string(); }, "not an XML file"},
    {"OtherRoot", [](std::string t) { return replaced(replaced(t, "<NvParameters ", "<Other "), "</NvParameters>", "</Other>"); }, "no NvParameters root"},
    {"InfoNotFirst", [](std::string t) { return replaced(t, "className=\"HairWorksInfo\"", "className=\"Other\""); }, "first object"},
    {"NoAssetObject", [](std::string t) { return replaced(t, "className=\"HairAssetDescriptor\"", "className=\"Other\""); }, "no HairAssetDescriptor"},
    {"BoneCountOffItsArrays", [](std::string t) { return replaced(t, "<value name=\"numBones\" type=\"U32\">8</value>", "<value name=\"numBones\" type=\"U32\">7</value>"); }, "bone name list does not hold one name per bone"},
    {"WordThatIsNoNumber", [](std::string t) { return replaced(t, "3, 3, 3, 5, 6, 4, 7, -1", "3, 3, 3, five, 6, 4, 7, -1"); }, "no number"},
    {"MissingField", [](std::string t) { return replaced(t, "<value name=\"upAxis\" type=\"U32\">2</value>", ""); }, "upAxis is missing"},
    {"FaceNamingAMissingGuide", [](std::string t) {
         // The template has no guides and no faces. The count, the indices and the UVs change
         // together, so the only fault left is a face naming guide 0 of none.
         t = replaced(t, "<value name=\"numFaces\" type=\"U32\">0</value>", "<value name=\"numFaces\" type=\"U32\">1</value>");
         t = replaced(t, "<array name=\"faceIndices\" size=\"0\" type=\"U32\">\n", "<array name=\"faceIndices\" size=\"3\" type=\"U32\">\n0, 1, 2\n");
         return replaced(t, "<array name=\"faceUVs\" size=\"0\" type=\"Vec2\">\n", "<array name=\"faceUVs\" size=\"3\" type=\"Vec2\">\n0 0, 0 0, 0 0\n");
     }, "face 0 names guide 0, the asset has 0 guides"},
    {"NamesThatDoNotSpellTheList", [](std::string t) { return replaced(t, "104, 101, 97, 100, 0", "104, 101, 97, 101, 0"); }, "do not spell"},
};

INSTANTIATE_TEST_SUITE_P(Files, HairRuntimeBadFile, testing::ValuesIn(kFileFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HairRuntime, MissingOrUnreadableTemplatesAreLogged) {
    scratchFolder dir;
    // A path that does not exist, and a folder, which exists but cannot be read as a file.
    for (const std::string& path : {dir.file("missing.apx"), dir.path()}) {
        SCOPED_TRACE(path);
        // The log is shared across passes, so it is cleared to count only this path's error.
        log.messages.clear();
        GFSDK_HairAssetID id = 4242;
        EXPECT_NE(sdk->LoadHairAssetFromFile(path.c_str(), &id, nullptr, nullptr), GFSDK_RETURN_OK);
        EXPECT_EQ(id, 4242u);
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.errorMentions(path));
    }
}

TEST_F(HairRuntime, TemplateWithMoreBonesThanFitIsReadButNoAssetIsMadeOfIt) {
    scratchFolder dir;
    apxAsset nine = hairTemplate(true);
    // The ninth bone hangs from bone 0 and copies bone 0's bind pose, so only the count breaks the
    // eight-bone rule.
    nine.boneNames.push_back("jaw");
    nine.boneParents.push_back(0);
    nine.bindPoses.insert(nine.bindPoses.end(), nine.bindPoses.begin(), nine.bindPoses.begin() + 16);
    testsupport::writeTextFile(dir.file("nine.apx"), apxWrite(nine));
    GFSDK_HairAssetID id = GFSDK_HAIR_INVALID_ID;
    ASSERT_EQ(sdk->LoadHairAssetFromFile(dir.file("nine.apx").c_str(), &id, nullptr, nullptr), GFSDK_RETURN_OK);
    std::uint32_t bones = 0;
    ASSERT_EQ(sdk->GetNumBones(id, &bones), GFSDK_RETURN_OK);
    EXPECT_EQ(bones, 9u) << "the caller learns the count and can refuse it";
    // Saving it as it stands is refused: a written asset holds at most eight bones.
    EXPECT_NE(sdk->SaveHairAssetToFile(dir.file("out.apx").c_str(), id, nullptr, nullptr, 0), GFSDK_RETURN_OK);
    EXPECT_TRUE(log.errorMentions("9 bones, at most 8"));
    // The refused save leaves no file under the target name.
    EXPECT_FALSE(testsupport::pathExists(dir.file("out.apx")));
}

TEST_F(HairRuntime, ConversionSettingsTurnScaleAndMirrorTheBindPoses) {
    const std::string path = std::string(DATA_DIR) + "/gm_main_nelu.apx";
    const apxAsset made = hairTemplate(false);
    struct conversion {
        GFSDK_HairConversionSettings settings;
        float x, y, z;  // where the file's (x, y, z) goes
        float scale;
    };
    // The 100 sits in element 12, the x of the translation row, so this transform moves every bone
    // 100 along x.
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
    // A zero field leaves that part of the conversion alone. The case with a unit of 2 expects
    // every position halved, and the other three cases keep scale 1.
    for (const conversion& c : {conversion{{GFSDK_HAIR_Y_UP, 0, nullptr, 0}, 0, 0, 0, 1},
                                conversion{{0, GFSDK_HAIR_LEFT_HANDED, nullptr, 0}, 0, 0, 0, 1},
                                conversion{{0, 0, nullptr, 2.0f}, 0, 0, 0, 0.5f},
                                conversion{{0, 0, shift, 0}, 100, 0, 0, 1}}) {
        GFSDK_HairAssetID id = GFSDK_HAIR_INVALID_ID;
        ASSERT_EQ(sdk->LoadHairAssetFromFile(path.c_str(), &id, nullptr, &c.settings), GFSDK_RETURN_OK);
        for (std::uint32_t b = 0; b < made.boneNames.size(); ++b) {
            float pose[16];
            ASSERT_EQ(sdk->GetBindPose(id, b, pose), GFSDK_RETURN_OK);
            // Only each bone's translation, elements 12 to 14, is checked. For example, bone (x,
            // y, z) with a unit of 2 becomes (x/2, y/2, z/2).
            const float x = made.bindPoses[b * 16 + 12], y = made.bindPoses[b * 16 + 13], z = made.bindPoses[b * 16 + 14];
            float want[3] = {x * c.scale + c.x, y * c.scale + c.y, z * c.scale + c.z};
            if (c.settings.targetUpAxisHint == GFSDK_HAIR_Y_UP) {  // z up to y up: (x, y, z) -> (x, z, -y)
                want[1] = z;
                want[2] = -y;
            }
            if (c.settings.targetHandednessHint == GFSDK_HAIR_LEFT_HANDED) want[1] = -y;  // z up: y mirrored
            EXPECT_EQ(pose[12], want[0]) << b;
            EXPECT_EQ(pose[13], want[1]) << b;
            EXPECT_EQ(pose[14], want[2]) << b;
            EXPECT_EQ(pose[15], 1.0f);
        }
    }
    EXPECT_TRUE(log.errors().empty());
}

// The sample asset made, and a scratch folder to save it in.
class HairRuntimeSave : public runtimeFixture {
protected:
    // The base SetUp runs first. If it failed fatally, no asset is made through an sdk it did not
    // set up.
    void SetUp() override {
        runtimeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(sdk->CreateHairAsset(s.d, &id), GFSDK_RETURN_OK);
    }
    sampleDescriptor s;
    GFSDK_HairAssetID id = GFSDK_HAIR_INVALID_ID;
    scratchFolder dir;
};

TEST_F(HairRuntimeSave, FailedSavesLeaveNoFileAndNoHalfWrittenFile) {
    // A folder named "taken" stands where one save would have to put its file, and earlier.apx
    // holds text that no refused save may replace.
    fs::create_directories(dir.file("taken"));
    testsupport::writeTextFile(dir.file("earlier.apx"), "earlier");
    struct failing {
        std::string path;
        GFSDK_HairAssetID id;
        std::uint32_t format;
        const char* phrase;
    };
    // The four failures: a folder that does not exist, a target that is a folder, format 1, and an
    // id seven past the one made.
    for (const failing& f : {failing{dir.file("no/such/folder/a.apx"), id, 0, "cannot create a file"},
                             failing{dir.file("taken"), id, 0, "cannot put the file in place"},
                             failing{dir.file("earlier.apx"), id, 1, "format 1"},
                             failing{dir.file("earlier.apx"), id + 7, 0, "no asset"}}) {
        SCOPED_TRACE(f.phrase);
        log.messages.clear();
        EXPECT_NE(sdk->SaveHairAssetToFile(f.path.c_str(), f.id, nullptr, nullptr, f.format), GFSDK_RETURN_OK);
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.errorMentions(f.phrase)) << log.errors()[0];
        // After every refusal the folder holds only the two entries made above. A temporary file
        // written before the final move failed must be gone as well.
        auto entries = folderEntries(dir.path());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"earlier.apx", "taken"}));
        EXPECT_TRUE(fs::is_directory(dir.file("taken")));
        EXPECT_EQ(testsupport::readWholeFile(dir.file("earlier.apx")), "earlier");
    }
    // A save that succeeds replaces the earlier file whole.
    ASSERT_EQ(sdk->SaveHairAssetToFile(dir.file("earlier.apx").c_str(), id, nullptr, nullptr, 0), GFSDK_RETURN_OK);
    EXPECT_TRUE(testsupport::xmllintAccepts(dir.file("earlier.apx")));
}

// A save named through links writes the file they lead to, or would lead to, and every link
// stays as it was; the temporary file goes beside that file, so nothing else is left in either
// folder. A name that leads to something no save may replace (a FIFO, a device, a loop of
// links) is refused, and that thing stays.
TEST_F(HairRuntimeSave, SavesThroughLinksIntoTheFileTheyLeadTo) {
    fs::create_directories(dir.file("names"));
    fs::create_directories(dir.file("files"));
    const auto link = [&](const std::string& to, const std::string& name) { fs::create_symlink(to, dir.file("names/" + name)); };
    // The links cover an absolute target, a relative target, a link to a link, a target that does
    // not exist yet, a bare name resolved in the links' own folder, a FIFO, a device, and two
    // links pointing at each other.
    link(dir.file("files/old.apx"), "absolute");
    link("../files/old.apx", "relative");
    link("relative", "chain");
    link("../files/new.apx", "dangling");
    link("fresh.apx", "bare");  // beside the link
    ASSERT_EQ(mkfifo(dir.file("files/fifo").c_str(), 0600), 0);
    link("../files/fifo", "toFifo");
    link("/dev/null", "toDevice");
    link("loop2", "loop1");
    link("loop1", "loop2");

    struct linkCase {
        const char* name;
        const char* writtenTo;  // null: refused
        const char* refusal;
    };
    const linkCase cases[] = {
        {"absolute", "files/old.apx", nullptr},  {"relative", "files/old.apx", nullptr},
        {"chain", "files/old.apx", nullptr},     {"dangling", "files/new.apx", nullptr},
        {"bare", "names/fresh.apx", nullptr},    {"toFifo", nullptr, "is not a regular file"},
        {"toDevice", nullptr, "/dev/null is not a regular file"}, {"loop1", nullptr, "too many links"},
    };
    for (const linkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts the same way: old.apx holds "earlier", and the files a save may create
        // are removed.
        testsupport::writeTextFile(dir.file("files/old.apx"), "earlier");
        fs::remove(dir.file("files/new.apx"));
        fs::remove(dir.file("names/fresh.apx"));
        const std::string name = dir.file(std::string("names/") + c.name);
        // The target is recorded before the save, to prove afterwards that the link still points
        // there.
        const fs::path pointsAt = fs::read_symlink(name);
        log.messages.clear();
        const GFSDK_HAIR_RETURNCODES result = sdk->SaveHairAssetToFile(name.c_str(), id, nullptr, nullptr, 0);
        std::error_code ec;
        EXPECT_TRUE(fs::is_symlink(name)) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(name, ec), pointsAt);
        if (c.writtenTo) {
            EXPECT_EQ(result, GFSDK_RETURN_OK) << (log.errors().empty() ? "" : log.errors()[0]);
            testsupport::hairAssetFile f;
            std::string why;
            ASSERT_TRUE(testsupport::readHairAssetFile(dir.file(c.writtenTo), f, why)) << why;
            EXPECT_EQ(f.number("numGuideHairs"), 3);
            // Reading through the link gives exactly the file written at the target.
            EXPECT_EQ(testsupport::readWholeFile(name), testsupport::readWholeFile(dir.file(c.writtenTo)));
        } else {
            EXPECT_NE(result, GFSDK_RETURN_OK);
            ASSERT_EQ(log.errors().size(), 1u);
            EXPECT_TRUE(log.errorMentions(c.refusal)) << log.errors()[0];
            EXPECT_EQ(testsupport::readWholeFile(dir.file("files/old.apx")), "earlier");
        }
        // Neither the FIFO nor /dev/null may be replaced by any pass.
        EXPECT_TRUE(fs::is_fifo(dir.file("files/fifo")));
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
    // The FIFO named itself.
    log.messages.clear();
    // The FIFO's own name is refused the same way as a link to it.
    EXPECT_NE(sdk->SaveHairAssetToFile(dir.file("files/fifo").c_str(), id, nullptr, nullptr, 0), GFSDK_RETURN_OK);
    EXPECT_TRUE(log.errorMentions("fifo is not a regular file"));
    EXPECT_TRUE(fs::is_fifo(dir.file("files/fifo")));
    std::vector<std::string> left;
    for (const char* folder : {"names", "files"})
        for (const std::string& e : folderEntries(dir.file(folder))) left.push_back(folder + ("/" + e));
    std::sort(left.begin(), left.end());
    // new.apx and fresh.apx are absent because every pass removes them first, and the last pass,
    // loop1, writes nothing. No temporary file may be left in either folder.
    EXPECT_EQ(left, (std::vector<std::string>{"files/fifo", "files/old.apx", "names/absolute", "names/bare", "names/chain",
                                              "names/dangling", "names/loop1", "names/loop2", "names/relative",
                                              "names/toDevice", "names/toFifo"}));
}

// A bare relative name, of a file that does not exist yet or of a link, is saved beside
// itself in the working folder, with no temporary file left there.
TEST_F(HairRuntimeSave, ARelativeNameIsSavedInTheWorkingFolder) {
    const fs::path previous = fs::current_path();
    // The working folder changes for the rest of the process. The loop uses only EXPECT, so the
    // restore below always runs.
    fs::current_path(dir.path());
    // The link is relative and its target does not exist, so the save must create target.apx
    // beside it.
    fs::create_symlink("target.apx", "link.apx");
    for (const char* name : {"plain.apx", "link.apx"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sdk->SaveHairAssetToFile(name, id, nullptr, nullptr, 0), GFSDK_RETURN_OK)
            << (log.errors().empty() ? "" : log.errors()[0]);
    }
    fs::current_path(previous);
    auto entries = folderEntries(dir.path());
    std::sort(entries.begin(), entries.end());
    // target.apx was made through the link, and link.apx is still a link.
    EXPECT_EQ(entries, (std::vector<std::string>{"link.apx", "plain.apx", "target.apx"}));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.apx")));
    for (const char* written : {"plain.apx", "target.apx"}) EXPECT_TRUE(testsupport::xmllintAccepts(dir.file(written))) << written;
}

TEST_F(HairRuntime, OperationsOnUnknownIdsAreLoggedAndFillNothing) {
    // 77 is an asset id these tests never create.
    const GFSDK_HairAssetID unknown = 77;
    std::uint32_t bones = 5;
    char name[GFSDK_HAIR_BONE_NAME_BYTES] = "kept";
    float pose[16] = {3};
    // One block serves all three copy calls. Any of them writing would change its first byte from
    // 9.
    std::vector<unsigned char> block(GFSDK_HAIR_SCENE_BLOCK_BYTES, 9);
    GFSDK_HairInstanceDescriptor material{};
    material.width = 2;
    GFSDK_HairInstanceID instance = 4242;
    // UpdateInstanceDescriptor receives the same unknown number, here as an instance id.
    const std::vector<std::function<GFSDK_HAIR_RETURNCODES()>> calls = {
        [&] { return sdk->GetNumBones(unknown, &bones); },
        [&] { return sdk->GetBoneName(unknown, 0, name); },
        [&] { return sdk->GetBindPose(unknown, 0, pose); },
        [&] { return sdk->CopySceneBlock(unknown, block.data()); },
        [&] { return sdk->CopyBindingBoneIndices(unknown, block.data()); },
        [&] { return sdk->CopyBindingBoneWeights(unknown, block.data()); },
        [&] { return sdk->CopyInstanceDescriptorFromAsset(unknown, &material); },
        [&] { return sdk->CreateHairInstance(unknown, &instance); },
        [&] { return sdk->UpdateInstanceDescriptor(unknown, &material); },
    };
    // The log is cleared before each call, so each call must log exactly one error of its own.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        log.messages.clear();
        EXPECT_NE(calls[i](), GFSDK_RETURN_OK) << "call " << i;
        EXPECT_EQ(log.errors().size(), 1u) << "call " << i;
    }
    // Every output keeps its preset value, so no refused call wrote anything.
    EXPECT_EQ(bones, 5u);
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(pose[0], 3.0f);
    EXPECT_EQ(block[0], 9);
    EXPECT_EQ(material.width, 2.0f);
    EXPECT_EQ(instance, 4242u);
}

TEST_F(HairRuntime, BoneReadsPastTheLastBoneAreRefused) {
    GFSDK_HairAssetID id = GFSDK_HAIR_INVALID_ID;
    const std::string path = std::string(DATA_DIR) + "/gm_main_nelu.apx";
    // gm_main_nelu.apx holds five bones, 0 to 4, so bone 5 is the first index past the end.
    ASSERT_EQ(sdk->LoadHairAssetFromFile(path.c_str(), &id, nullptr, nullptr), GFSDK_RETURN_OK);
    char name[GFSDK_HAIR_BONE_NAME_BYTES] = "kept";
    float pose[16] = {3};
    EXPECT_NE(sdk->GetBoneName(id, 5, name), GFSDK_RETURN_OK);
    EXPECT_NE(sdk->GetBindPose(id, 5, pose), GFSDK_RETURN_OK);
    EXPECT_TRUE(log.errorMentions("no bone 5"));
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(pose[0], 3.0f);
}

}  // namespace

namespace {

// A source path holding control characters (a user may pick any file name) still gives an XML
// file: hair tools and our own reader both refuse a file holding such a character.
TEST(ApxText, ControlCharactersInTheSourcePathKeepTheFileXml) {
    scratchFolder dir;
    apxAsset asset = hairTemplate(false);
    // The literal is split after each hex escape, because "\x01b" would otherwise be read as a
    // single escape. The path holds two control characters, a tab, and the XML markup characters.
    asset.sourcePath = std::string("a\x01" "b\x1f" "c\td&<e>\"f");
    const std::string path = dir.file("odd.apx");
    testsupport::writeTextFile(path, apxWrite(asset));
    EXPECT_TRUE(testsupport::xmllintAccepts(path));
    apxAsset back;
    std::string error;
    ASSERT_TRUE(apxRead(apxWrite(asset), back, error)) << error;
    // The two control characters come back as '?'. The tab, the ampersand, the angle brackets and
    // the quote come back as they were.
    EXPECT_EQ(back.sourcePath, "a?b?c\td&<e>\"f");
    EXPECT_EQ(back.boneNames, asset.boneNames);
}

}  // namespace
