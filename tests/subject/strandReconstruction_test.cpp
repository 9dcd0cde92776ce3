// Strands of a synthetic subject, end to end through the application: load the project, let
// the analysis run, the first "Model Mode", "All Process" without landmark files, then
// "Generate Strands"; the grown strands are scored against the true strands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "appHarness.h"
#include "strandAccuracy.h"
#include "subjectProject.h"
#include "subjectRun.h"

using namespace apptest;

namespace {

struct styleFloors {
    hairStyle style;
    double precisionFloor, recallFloor;  // at 4 pixels, the shown strands
};

std::vector<strandPolyline> polylines(const std::vector<std::vector<ofVec3f>>& strands, const std::vector<int>* cuts) {
    std::vector<strandPolyline> out;
    out.reserve(strands.size());
    for (std::size_t i = 0; i < strands.size(); ++i) {
        std::size_t n = strands[i].size();
        if (cuts && i < cuts->size()) n = std::min<std::size_t>(n, std::size_t(std::max((*cuts)[i] + 1, 0)));
        strandPolyline p;
        for (std::size_t k = 0; k < n; ++k) p.push_back({strands[i][k].x, strands[i][k].y, strands[i][k].z});
        out.push_back(std::move(p));
    }
    return out;
}

class StrandReconstruction : public testing::TestWithParam<styleFloors> {};

TEST_P(StrandReconstruction, GrownStrandsFollowTheTrueHair) {
    const styleFloors floors = GetParam();
    scratchFolder dir;
    const subjectOptions o = subjectrun::endToEndSubject(dir.path(), floors.style);
    subject s;
    subjectrun::inDataParent cwd;
    ASSERT_TRUE(cwd.ok);
    AppHarness h;
    std::string console;
    subjectrun::loadAndAnalyse(o, s, h, console);
    if (HasFatalFailure()) return;
    hairModel& model = h.app.model;
    ASSERT_TRUE(model.modelLoaded) << console;
    {
        consoleCapture out;
        model.allProcessButton.triggerEvent.notify();
        model.generateStrandsButton.triggerEvent.notify();
        console = out.text();
    }
    ASSERT_NE(console.find("finish all processes"), std::string::npos);
    ASSERT_NE(console.find("Tracking Strands Process time: "), std::string::npos);
    ASSERT_FALSE(model.shapeMatched);  // no landmark files: the default placement
    ASSERT_EQ(model.strands.size(), model.objVertices.size());
    ASSERT_EQ(model.strandCutIndex.size(), model.strands.size());

    std::vector<strandPolyline> truth;
    for (const auto& t : s.hair.strands) {
        strandPolyline p;
        for (const v3& q : t) p.push_back({q.x, q.y, q.z});
        truth.push_back(std::move(p));
    }
    strandAccuracyOptions options;
    options.distances = {4.0f};
    const strandAccuracyReport raw = measureStrandAccuracy(truth, polylines(model.strands, nullptr), options);
    const strandAccuracyReport shown =
        measureStrandAccuracy(truth, polylines(model.smoothStrands, &model.strandCutIndex), options);
    std::printf("%s hair, %zu strands grown: at 4 px raw precision %.3f recall %.3f; smoothed and cut "
                "precision %.3f recall %.3f; followed %.3f of the true strands\n",
                hairStyleName(floors.style), model.strands.size(), raw.scores[0].precision, raw.scores[0].recall,
                shown.scores[0].precision, shown.scores[0].recall, shown.followedShare);
    EXPECT_GE(shown.scores[0].precision, floors.precisionFloor);
    EXPECT_GE(shown.scores[0].recall, floors.recallFloor);
}

INSTANTIATE_TEST_SUITE_P(BothStyles, StrandReconstruction,
                         // Measured, smoothed and cut: short 0.265, 0.187; long 0.486, 0.357.
                         testing::Values(styleFloors{hairStyle::shortCombedBack, 0.25, 0.17},
                                         styleFloors{hairStyle::shoulderLengthParted, 0.47, 0.34}),
                         [](const testing::TestParamInfo<styleFloors>& info) {
                             return std::string(hairStyleName(info.param.style));
                         });

}  // namespace
