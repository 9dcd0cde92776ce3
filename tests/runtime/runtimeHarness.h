/*
 * Opens the hair-asset runtime library from the run folder, resolves its factory and release entry
 * points, and creates one interface per test whose log output goes into a recorder the test can
 * query. SetUp stops at the first step that fails, in this order: open the library, find the
 * factory, find the release entry point, create the interface. TearDown releases the interface
 * before the fixture's members, the library among them, are destroyed. sampleDescriptor builds an
 * asset descriptor whose pointers all refer to the object's own members.
 */
#pragma once
// The hair-asset runtime opened from the run folder the way the export opens it, with a log
// handler that keeps every message, and a small sound descriptor to start cases from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hairWorksInterface.h"
#include "ofSharedLibrary.h"

namespace runtimetest {

class recordingLog : public GFSDK_HAIR_LogHandler {
public:
    void logMessage(GFSDK_HAIR_LOG_TYPES type, const char* text, const char*, int) override {
        // A null text is stored as an empty string, so errors() and errorMentions() never meet a
        // null; the type is kept as a plain int.
        messages.emplace_back(int(type), text ? text : "");
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& m : messages)
            if (m.first == GFSDK_HAIR_LOG_ERROR) out.push_back(m.second);
        return out;
    }
    // Substring match over error messages only, so warnings never count; with no errors it returns
    // false.
    bool errorMentions(const std::string& phrase) const {
        for (const std::string& e : errors())
            if (e.find(phrase) != std::string::npos) return true;
        return false;
    }
    std::vector<std::pair<int, std::string>> messages;
};

inline std::string libraryPath() { return std::string(RUN_DIR) + "/" + GFSDK_HAIRWORKS_LIBRARY_NAME; }

// A descriptor of three guides of four points, one face, two bones (the first named "head"),
// two spheres and one capsule; every array it points to lives in the object.
struct sampleDescriptor {
    std::vector<float> vertices;
    std::vector<std::uint32_t> ends{3, 7, 11};
    std::vector<std::int32_t> faces{0, 1, 2};
    std::vector<unsigned char> scene = std::vector<unsigned char>(GFSDK_HAIR_SCENE_BLOCK_BYTES);
    std::vector<unsigned char> bindIndex = std::vector<unsigned char>(GFSDK_HAIR_BINDING_BLOCK_BYTES);
    std::vector<unsigned char> bindWeight = std::vector<unsigned char>(GFSDK_HAIR_BINDING_BLOCK_BYTES);
    // MAX_BONES + 1 rows, because the constructor's loop writes index MAX_BONES; rows past the two
    // bones d declares still get names, parents and poses.
    char names[GFSDK_HAIR_MAX_BONES + 1][GFSDK_HAIR_BONE_NAME_BYTES] = {};
    float poses[GFSDK_HAIR_MAX_BONES + 1][16] = {};
    // Bone 1 is the root (-1) and bone 0 hangs from it; the constructor sets every bone from 2 on
    // to parent 1.
    std::int32_t parents[GFSDK_HAIR_MAX_BONES + 1] = {1, -1};
    std::vector<GFSDK_HairBoneSphere> spheres{{0, 7.830833f, {13.798762f, 1.7442f, 0}}, {1, 6.8280754f, {12.15f, 0.06f, 0}}};
    std::vector<std::int32_t> capsules{0, 1};
    GFSDK_HairAssetDescriptor d{};

    sampleDescriptor() {
        // Three guides of four points give twelve vertices, and ends 3, 7 and 11 are each guide's
        // last vertex index. For example, guide 1, point 2 is (0.6, -0.5, 7.001).
        for (int g = 0; g < 3; ++g)
            for (int k = 0; k < 4; ++k) {
                vertices.push_back(0.5f * g + 0.1f);
                vertices.push_back(-0.25f * k);
                vertices.push_back(10.0f - 1.5f * k + 0.001f * g);
            }
        std::strcpy(names[0], "head");
        std::strcpy(names[1], "neck");
        for (int b = 0; b <= int(GFSDK_HAIR_MAX_BONES); ++b) {
            if (b > 1) {
                std::strcpy(names[b], ("bone" + std::to_string(b)).c_str());
                parents[b] = 1;
            }
            // Elements 0, 5, 10 and 15 make the identity diagonal; 12 and 14 become b and -4b, so
            // bone 2 gets 2 and -8.
            for (int i = 0; i < 4; ++i) poses[b][i * 5] = 1;
            poses[b][12] = float(b);
            poses[b][14] = -4.0f * float(b);
        }
        const char texture[] = "root.png";
        // sizeof includes the terminator, so nine bytes are written starting at offset 1.
        std::memcpy(scene.data() + 1, texture, sizeof texture);  // the second texture field
        // The first binding slot goes wholly to bone 0 (weight 1); the rest of both blocks stays
        // zero.
        const float index[4] = {0, 0, 0, 0}, weight[4] = {1, 0, 0, 0};
        std::memcpy(bindIndex.data(), index, sizeof index);
        std::memcpy(bindWeight.data(), weight, sizeof weight);
        d.numGuideHairs = 3;
        d.numVertices = 12;
        d.vertices = vertices.data();
        d.endIndices = ends.data();
        d.numFaces = 1;
        d.faceIndices = faces.data();
        d.sceneBlock = scene.data();
        d.numBones = 2;
        d.bindingBoneIndices = bindIndex.data();
        d.bindingBoneWeights = bindWeight.data();
        d.boneNames = &names[0][0];
        d.bindPoses = &poses[0][0];
        d.boneParents = parents;
        d.numBoneSpheres = 2;
        d.boneSpheres = spheres.data();
        d.numBoneCapsules = 1;
        d.boneCapsuleIndices = capsules.data();
        d.sceneUnit = 1.0f;
        d.handedness = GFSDK_HAIR_RIGHT_HANDED;
        d.upAxis = GFSDK_HAIR_Z_UP;
    }
    // A copy would keep d pointing into the source object's arrays.
    sampleDescriptor(const sampleDescriptor&) = delete;
    sampleDescriptor& operator=(const sampleDescriptor&) = delete;
};

// The runtime library and one interface of it.
class runtimeFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.open(libraryPath())) << library.getError();
        auto factory = reinterpret_cast<GFSDK_HairWorks_CreateClassInterfaceFn>(library.getSymbol(GFSDK_HAIRWORKS_FACTORY_NAME));
        ASSERT_NE(factory, nullptr) << library.getError();
        create = factory;
        release = reinterpret_cast<GFSDK_HairWorks_ReleaseClassInterfaceFn>(library.getSymbol(GFSDK_HAIRWORKS_RELEASE_NAME));
        ASSERT_NE(release, nullptr) << library.getError();
        // The runtime gets the address of log, so log must outlive sdk; TearDown releases sdk
        // first.
        sdk = factory(GFSDK_HAIRWORKS_VERSION, nullptr, &log, 0);
        ASSERT_NE(sdk, nullptr);
    }
    // The interface goes before its library closes.
    void TearDown() override {
        // release stays null when SetUp stopped before resolving it, and then nothing is released.
        if (release) release(sdk);
        sdk = nullptr;
    }
    ofSharedLibrary library;
    GFSDK_HairWorks_CreateClassInterfaceFn create = nullptr;
    GFSDK_HairWorks_ReleaseClassInterfaceFn release = nullptr;
    GFSDK_HairSDK* sdk = nullptr;
    recordingLog log;
};

}  // namespace runtimetest
