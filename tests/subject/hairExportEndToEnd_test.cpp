// The hair-asset export end to end on the synthetic subject of each sex: load and analyse the
// project, the head of the subject's sex, "All Process", "Generate Strands", then "Export to
// HairWorks" through the runtime in the run folder. The exported file is kept under
// TEST_OUTPUT_DIR (hair_export_<sex>.apx) and read back as hair tools read it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "appHarness.h"
#include "hairAssetExport.h"
#include "hairAssetReader.h"
#include "subjectProject.h"
#include "subjectRun.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

class HairExportEndToEnd : public testing::TestWithParam<bool> {};

TEST_P(HairExportEndToEnd, ExportsTheGrownStrandsOfTheSubject) {
    const bool male = GetParam();
    scratchFolder dir;
    subjectOptions o = subjectrun::endToEndSubject(dir.file("project"), hairStyle::shortCombedBack);
    o.female = !male;
    subject s;
    AppHarness h;
    std::string console;
    {
        subjectrun::inDataParent cwd;
        ASSERT_TRUE(cwd.ok);
        subjectrun::loadAndAnalyse(o, s, h, console);
        if (HasFatalFailure()) return;
        hairModel& model = h.app.model;
        consoleCapture out;
        if (male) model.maleModelButton.triggerEvent.notify();
        model.allProcessButton.triggerEvent.notify();
        model.generateStrandsButton.triggerEvent.notify();
        console = out.text();
    }
    hairModel& model = h.app.model;
    ASSERT_TRUE(model.modelLoaded) << console;
    ASSERT_EQ(model.getModelSex(), male ? 0 : 1);
    ASSERT_EQ(model.strands.size(), model.objVertices.size());

    // The export reads its template from the working folder's data/ and writes its runtime
    // log there; a scratch working folder keeps both out of the sources.
    fs::create_directories(dir.file("run/data"));
    const char* templateName = male ? "gm_main_korvi.apx" : "gm_main_nelu.apx";
    fs::copy_file(std::string(DATA_DIR) + "/" + templateName, dir.file(std::string("run/data/") + templateName));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.file("run").c_str()), 0);
    hairWorks.libraryFolder = RUN_DIR;
    fs::create_directories(TEST_OUTPUT_DIR);
    const std::string kept = std::string(TEST_OUTPUT_DIR) + "/hair_export_" + (male ? "male" : "female") + ".apx";
    fs::remove(kept);
    h.dialogs->push(kept);
    {
        consoleCapture out;
        model.exportButton.triggerEvent.notify();
        console = out.text();
    }
    ASSERT_EQ(chdir(previous), 0);
    hairWorks.libraryFolder.clear();
    EXPECT_NE(console.find(male ? "export male hair" : "export female hair"), std::string::npos) << console;
    ASSERT_NE(console.find("Exporting to APEX file is Successful"), std::string::npos) << console;

    EXPECT_TRUE(testsupport::xmllintAccepts(kept));
    testsupport::hairAssetFile f;
    std::string why;
    ASSERT_TRUE(testsupport::readHairAssetFile(kept, f, why)) << why;
    EXPECT_EQ(testsupport::consistencyFaults(f), std::vector<std::string>{});
    const double guides = double(model.objVertices.size()), n = double(int(model.targetVerticesSlider));
    EXPECT_EQ(n, 8) << "the set-up value; only the sex buttons set it up again (the male one with 8)";
    EXPECT_EQ(f.number("numGuideHairs"), guides);
    EXPECT_EQ(f.number("numVertices"), guides * n);
    EXPECT_EQ(f.number("numFaces"), double(model.objFaceIndices.size() / 3));
    EXPECT_EQ(f.number("numBones"), male ? 8 : 5);
    // Carried back into the head model's own frame: every root is its growth-mesh vertex,
    // written (x, -z, y).
    const std::vector<double>& v = f.numbers("vertices");
    double worst = 0;
    for (std::size_t g = 0; g < model.objVertices.size(); ++g) {
        const ofVec3f& root = model.objVertices[g];
        const double* p = &v[std::size_t(g * n) * 3];
        worst = std::max({worst, std::abs(p[0] - root.x), std::abs(p[1] + root.z), std::abs(p[2] - root.y)});
    }
    EXPECT_LT(worst, 1e-3) << "the largest distance of a root from its vertex";
    // The head bone's collision spheres, placed by its bind pose as hair tools place them, have
    // their centres within the box of the roots (the scalp), so that they hold hair off the head
    // rather than beside it.
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (std::size_t g = 0; g < model.objVertices.size(); ++g)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[std::size_t(g * n) * 3 + c]);
            hi[c] = std::max(hi[c], v[std::size_t(g * n) * 3 + c]);
        }
    const std::vector<double>& spheres = f.numbers("boneSpheres");
    const std::vector<double>& poses = f.numbers("bindPoses");
    int onHead = 0;
    for (std::size_t s = 0; s + 5 <= spheres.size(); s += 5) {
        if (spheres[s] != 0) continue;
        ++onHead;
        const double* m = &poses[0];
        for (int c = 0; c < 3; ++c) {
            const double centre = spheres[s + 2] * m[c] + spheres[s + 3] * m[4 + c] + spheres[s + 4] * m[8 + c] + m[12 + c];
            EXPECT_GE(centre, lo[c]) << "sphere " << s / 5 << ", axis " << c;
            EXPECT_LE(centre, hi[c]) << "sphere " << s / 5 << ", axis " << c;
        }
    }
    EXPECT_GE(onHead, 4);
    std::printf("%s subject: %.0f guides of %.0f points exported to %s\n", male ? "male" : "female", guides, n, kept.c_str());
}

INSTANTIATE_TEST_SUITE_P(BothSexes, HairExportEndToEnd, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "male" : "female"; });

}  // namespace
