// Strands of a synthetic subject, end to end through the application: load the project, let
// the analysis run, the first "Model Mode", "All Process" without landmark files, then
// "Generate Strands"; the 2D directions the 3D stage reads from each view and the grown
// strands are scored against the true hair.
#include <gtest/gtest.h>

#include <cmath>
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
    double agreementFloor[8];            // per view, the 2D directions within 15 degrees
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

// The share of a view's hair pixels whose direction, as the 3D stage reads it from the view's
// buffer, lies within 15 degrees of the drawn one (directions are lines: 180 degrees apart is
// the same direction). Pixels without a drawn direction or without an orientation are left out.
double agreementIn2d(const hairModel& model, const renderedView& view, int v, std::size_t& counted) {
    const int W = view.width, H = view.height;
    const float* orientation = model.getViewOrientation() + std::size_t(v) * W * H;
    std::size_t close = 0;
    counted = 0;
    for (std::size_t i = 0; i < std::size_t(W) * H; ++i) {
        if (!view.hairMask[i] || view.hairDirection[i] < 0 || orientation[i] == -1000.0f) continue;
        ++counted;
        const double d = std::fmod(std::fabs(double(orientation[i]) - view.hairDirection[i]), 180.0);
        close += std::min(d, 180.0 - d) < 15;
    }
    return counted ? double(close) / counted : 0;
}

class StrandReconstruction : public subjectrun::analysedSubjectTest<styleFloors> {};

TEST_P(StrandReconstruction, GrownStrandsFollowTheTrueHair) {
    const styleFloors floors = GetParam();
    hairModel& model = run.h.app.model;
    ASSERT_NE(model.getViewOrientation(), nullptr);
    for (int v = 0; v < 8; ++v) {
        std::size_t counted = 0;
        const double share = agreementIn2d(model, run.s.views[v], v, counted);
        std::printf("%s hair, view %d: %zu hair pixels, %.3f read within 15 degrees of the drawn direction\n",
                    hairStyleName(floors.style), v, counted, share);
        EXPECT_GT(counted, 10000u) << "view " << v;
        EXPECT_GE(share, floors.agreementFloor[v]) << "view " << v;
    }
    {
        consoleCapture out;
        model.allProcessButton.triggerEvent.notify();
        model.generateStrandsButton.triggerEvent.notify();
        run.console = out.text();
    }
    ASSERT_NE(run.console.find("finish all processes"), std::string::npos);
    ASSERT_NE(run.console.find("Tracking Strands Process time: "), std::string::npos);
    ASSERT_FALSE(model.shapeMatched);  // no landmark files: the default placement
    ASSERT_EQ(model.strands.size(), model.objVertices.size());
    ASSERT_EQ(model.strandCutIndex.size(), model.strands.size());

    std::vector<strandPolyline> truth;
    for (const auto& t : run.s.hair.strands) {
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
                         // Measured, smoothed and cut: short 0.314, 0.225; long 0.558, 0.491. In 2D,
                         // views 0 to 7: short 0.559 0.613 0.672 0.696 0.679 0.696 0.683 0.627;
                         // long 0.702 0.695 0.678 0.681 0.691 0.691 0.686 0.714.
                         testing::Values(styleFloors{hairStyle::shortCombedBack, 0.29, 0.20,
                                                     {0.54, 0.59, 0.65, 0.67, 0.66, 0.67, 0.66, 0.60}},
                                         styleFloors{hairStyle::shoulderLengthParted, 0.53, 0.47,
                                                     {0.68, 0.67, 0.66, 0.66, 0.67, 0.67, 0.66, 0.69}}),
                         [](const testing::TestParamInfo<styleFloors>& info) {
                             return std::string(hairStyleName(info.param.style));
                         });

}  // namespace
