// The committed hair templates: what the generator makes, byte for byte, read as hair tools
// read them, with the skeleton the export's tables describe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hairAssetReader.h"
#include "scratchFolder.h"
#include "hairTemplates.h"

namespace fs = std::filesystem;

namespace {

TEST(HairTemplates, GeneratorRebuildsTheCommittedFilesByteForByte) {
    const fs::path dir = fs::temp_directory_path() / ("hairTemplates_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ostringstream log;
    ASSERT_TRUE(writeHairTemplates(dir.string(), log)) << log.str();
    for (bool male : {true, false}) {
        SCOPED_TRACE(hairTemplateName(male));
        const std::string made = testsupport::readWholeFile((dir / hairTemplateName(male)).string());
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == testsupport::readWholeFile(std::string(DATA_DIR) + "/" + hairTemplateName(male)))
            << "regenerate with makeHairTemplates data";
    }
    fs::remove_all(dir);
}

TEST(HairTemplates, ReportsAnUnwritableFolder) {
    std::ostringstream log;
    EXPECT_FALSE(writeHairTemplates("/nonexistent-folder/templates", log));
    EXPECT_NE(log.str().find("cannot write /nonexistent-folder/templates/gm_main_korvi.apx"), std::string::npos);
}

struct templateCase {
    bool male;
    std::vector<double> parents;  // the export's integer table of the sex
    std::vector<double> sphereBones;
};

class HairTemplateFile : public testing::TestWithParam<templateCase> {};

TEST_P(HairTemplateFile, HoldsAHeadSkeletonWithoutGuidesAsHairToolsReadIt) {
    const std::string path = std::string(DATA_DIR) + "/" + hairTemplateName(GetParam().male);
    EXPECT_TRUE(testsupport::xmllintAccepts(path));
    testsupport::hairAssetFile f;
    std::string why;
    ASSERT_TRUE(testsupport::readHairAssetFile(path, f, why)) << why;
    EXPECT_EQ(testsupport::consistencyFaults(f), std::vector<std::string>{});
    EXPECT_EQ(f.number("numGuideHairs"), 0);
    EXPECT_EQ(f.number("numFaces"), 0);
    EXPECT_EQ(f.number("numBones"), double(GetParam().parents.size()));
    EXPECT_EQ(f.numbers("boneParents"), GetParam().parents);
    // The spheres of the export's tables sit on the head bone or on its parent.
    const std::vector<std::string>& names = f.asset.at("boneNameList").strings;
    for (double b : GetParam().sphereBones) {
        const std::string& name = names.at(std::size_t(b));
        EXPECT_TRUE(name == "head" || name == "neck") << name;
    }
    EXPECT_EQ(names.at(0), "head");
    EXPECT_EQ(names.at(std::size_t(GetParam().parents[0])), "neck");
    // Bind poses: proper turns (orthonormal rows, determinant 1), the head's x axis up the z-up
    // frame so that the spheres placed along it sit on the scalp, the bones one above another
    // with the head on top.
    const std::vector<double>& poses = f.numbers("bindPoses");
    EXPECT_EQ(std::vector<double>(poses.begin() + 0, poses.begin() + 3), (std::vector<double>{0, 0, 1}));
    for (std::size_t b = 0; b < names.size(); ++b) {
        SCOPED_TRACE(names[b]);
        const double* m = &poses[b * 16];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const double dot = m[4 * r] * m[4 * c] + m[4 * r + 1] * m[4 * c + 1] + m[4 * r + 2] * m[4 * c + 2];
                EXPECT_EQ(dot, r == c ? 1 : 0) << "rows " << r << ", " << c;
            }
        const double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                           m[2] * (m[4] * m[9] - m[5] * m[8]);
        EXPECT_EQ(det, 1);
        EXPECT_EQ(m[15], 1);
        if (b) {
            EXPECT_LT(poses[b * 16 + 14], poses[14]) << names[b] << " below the head";
        }
    }
    EXPECT_EQ(f.number("upAxis"), 2);
    EXPECT_EQ(f.number("handedness"), 1);
    EXPECT_EQ(f.number("sceneUnit"), 1);
    for (const char* field : {"width", "density", "rootColor", "tipColor", "stiffness"}) {
        ASSERT_TRUE(f.material.count(field)) << field;
        for (double v : f.material.at(field).numbers) EXPECT_GT(v, 0) << field;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSexes, HairTemplateFile,
                         testing::Values(templateCase{true, {3, 3, 3, 5, 6, 4, 7, -1}, {0, 3}},
                                         templateCase{false, {2, -1, 1, 2, 2}, {0, 2}}),
                         [](const auto& info) { return info.param.male ? "male" : "female"; });

}  // namespace
