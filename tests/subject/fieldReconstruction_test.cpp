// The hull and the orientation field of a synthetic subject, end to end through the
// application: load the project, let the analysis run, the first "Model Mode", then
// "Generate Tensors"; the result is compared with the true strands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "appHarness.h"
#include "headDistance.h"
#include "subjectProject.h"
#include "subjectRun.h"

using namespace apptest;

namespace {

// What the true strands say about the cells of a grid: which cells they pass through and,
// per cell, the sum of the outer products of their unit segment directions.
struct strandCells {
    fieldFrame frame;
    std::vector<char> touched;
    std::vector<std::array<double, 9>> tensor;
    int ni = 0, nj = 0, nk = 0;

    strandCells(const fieldFrame& f, const std::vector<std::vector<v3>>& strands) : frame(f) {
        ni = f.ni(), nj = f.nj(), nk = f.nk();
        touched.assign(size_t(ni) * nj * nk, 0);
        tensor.assign(touched.size(), {});
        for (const auto& strand : strands)
            for (size_t p = 1; p < strand.size(); ++p) {
                const v3 a = strand[p - 1], b = strand[p];
                const v3 d = normalized(b - a);
                // Segments are about a pixel long, an eighth of a cell: the midpoint places each.
                const long n = cellOf(a + (b - a) * 0.5f);
                if (n < 0) continue;
                touched[size_t(n)] = 1;
                const double u[3] = {d.x, d.y, d.z};
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) tensor[size_t(n)][size_t(3 * r + c)] += u[r] * u[c];
            }
    }
    long cellOf(v3 p) const {
        const float s = frame.scale;
        const int k = int(std::floor((p.x + frame.width * 0.5f) / s));
        const int i = int(std::floor((frame.height * 0.5f - p.y) / s));
        const int j = int(std::floor((p.z + frame.width * 0.5f) / s));
        if (i < 0 || j < 0 || k < 0 || i >= ni || j >= nj || k >= nk) return -1;
        return (long(i) * nj + j) * nk + k;
    }
    // The principal direction of a cell's strand directions, by power iteration.
    v3 direction(size_t n) const {
        const auto& T = tensor[n];
        double v[3] = {0.577, 0.577, 0.577};
        for (int it = 0; it < 100; ++it) {
            double w[3];
            for (int r = 0; r < 3; ++r) w[r] = T[3 * r] * v[0] + T[3 * r + 1] * v[1] + T[3 * r + 2] * v[2];
            const double l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            if (l == 0) break;
            for (int r = 0; r < 3; ++r) v[r] = w[r] / l;
        }
        return {float(v[0]), float(v[1]), float(v[2])};
    }
};

struct styleBounds {
    hairStyle style;
    double hullKeepsFloor;      // cells the strands pass through that the hull keeps
    double hullExcessCeiling;   // hull cells no strand passes through
    double within20Floor;       // strand cells whose field direction is within 20 degrees
};

class FieldReconstruction : public subjectrun::analysedSubjectTest<styleBounds> {};

TEST_P(FieldReconstruction, HullAndFieldFollowTheTrueHair) {
    const styleBounds bounds = GetParam();
    hairModel& model = run.h.app.model;
    ASSERT_EQ(model.tensorField.ni(), 90);
    ASSERT_EQ(model.tensorField.nj(), 67);
    const fieldGrid hull = model.tensorField;
    {
        consoleCapture out;
        model.generateTensorsButton.triggerEvent.notify();
        run.console = out.text();
    }
    ASSERT_NE(run.console.find("num face = "), std::string::npos) << "the inside test did not run";
    ASSERT_NE(run.console.find("finish all processes"), std::string::npos);
    const fieldGrid& field = model.tensorField;
    ASSERT_TRUE(field.sameShape(hull));

    const fieldFrame frame(540, 720, 8.0f);
    const strandCells truth(frame, run.s.hair.strands);
    size_t strandCellCount = 0, kept = 0, hullCount = 0, hullWithoutHair = 0, within = 0, fieldKept = 0;
    const float cos20 = float(std::cos(20.0 * 0.017453292519943295));
    for (size_t n = 0; n < hull.size(); ++n) {
        const bool inHull = !isEmptyCell(hull.cells()[n]);
        hullCount += inHull;
        hullWithoutHair += inHull && !truth.touched[n];
        if (!truth.touched[n]) continue;
        ++strandCellCount;
        kept += inHull;
        const ofVec3f f = field.cells()[n];
        if (isEmptyCell(f)) continue;
        ++fieldKept;
        const v3 t = truth.direction(n);
        const float l = f.length();
        within += std::fabs((f.x * t.x + f.y * t.y + f.z * t.z) / l) >= cos20;
    }
    ASSERT_GT(strandCellCount, 1000u);
    ASSERT_GT(hullCount, 0u);
    const double keeps = double(kept) / strandCellCount, excess = double(hullWithoutHair) / hullCount,
                 aligned = double(within) / strandCellCount;
    std::printf("%s hair: %zu cells hold true hair; the hull keeps %.3f of them, the field %.3f; "
                "%.3f of the %zu hull cells hold no true hair; %.3f of the hair cells have a field "
                "direction within 20 degrees\n",
                hairStyleName(bounds.style), strandCellCount, keeps, double(fieldKept) / strandCellCount, excess,
                hullCount, aligned);
    EXPECT_GE(keeps, bounds.hullKeepsFloor);
    EXPECT_LE(excess, bounds.hullExcessCeiling);
    EXPECT_GE(aligned, bounds.within20Floor);

    // No cell inside the shrunk head stays. The extension then gives the empty cells next to
    // the field a direction once, so the finished field reaches at most one cell edge into the
    // shrunk head (and a quarter cell more: this distance grid and the build's ray test meet the
    // surface a pixel or two apart); the hull itself reached far deeper.
    std::vector<v3> shrunk = run.s.head.headPoints;
    const v3 P{2.0f, 70.0f, -61.0f};  // the placement of the subject and of the app's head, no fit
    for (v3& p : shrunk) p = P + (p - P) * 0.97f;
    const headDistance inside(shrunk, run.s.head.headTriangles, 2.0f, 24.0f);
    size_t deepHull = 0, deepKept = 0;
    float deepest = 0;
    for (int i = 0; i < field.ni(); ++i)
        for (int j = 0; j < field.nj(); ++j)
            for (int k = 0; k < field.nk(); ++k) {
                const ofVec3f c = frame.centre(i, j, k);
                const float d = inside.distance(v3{c.x, c.y, c.z});
                const size_t n = field.index(i, j, k);
                deepHull += d < -frame.scale && !isEmptyCell(hull.cells()[n]);
                if (isEmptyCell(field.cells()[n])) continue;
                deepest = std::min(deepest, d);
                deepKept += d < -1.25f * frame.scale;
            }
    // Next to the scalp the build gives cells the head's surface normal on purpose; away from it
    // the field comes from the views alone.
    size_t far = 0, farWithin = 0;
    for (size_t n = 0; n < field.size(); ++n) {
        if (!truth.touched[n] || isEmptyCell(field.cells()[n])) continue;
        const int i = int(n / field.strideI()), j = int(n / field.strideJ()) % field.nj(), k = int(n % field.strideJ());
        const ofVec3f c = frame.centre(i, j, k);
        if (inside.distance(v3{c.x, c.y, c.z}) <= 3 * frame.scale) continue;
        ++far;
        const ofVec3f f = field.cells()[n];
        const v3 t = truth.direction(n);
        farWithin += std::fabs((f.x * t.x + f.y * t.y + f.z * t.z) / f.length()) >= cos20;
    }
    std::printf("%zu hair cells lie more than three cells off the shrunk head; %.3f of them within 20 degrees\n", far,
                far ? double(farWithin) / far : 0.0);
    std::printf("%zu hull cells lay more than a cell inside the shrunk head; the deepest field cell lies %.2f "
                "pixels inside\n", deepHull, -deepest);
    EXPECT_GT(deepHull, 100u);
    EXPECT_EQ(deepKept, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothStyles, FieldReconstruction,
                         // Measured: short 0.642, 0.590, 0.148; long 0.817, 0.500, 0.485.
                         testing::Values(styleBounds{hairStyle::shortCombedBack, 0.62, 0.61, 0.13},
                                         styleBounds{hairStyle::shoulderLengthParted, 0.80, 0.52, 0.46}),
                         [](const testing::TestParamInfo<styleBounds>& info) {
                             return std::string(hairStyleName(info.param.style));
                         });

}  // namespace
