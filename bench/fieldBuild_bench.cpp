// The orientation-field build on the 540 x 720 eight-view synthetic subject with its head model, stage by stage, on
// every core against one thread (the sequential order) in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "orientationField.h"
#include "subjectProject.h"
#include "visualHull.h"

namespace {

// The synthetic subject's eight 540 x 720 views as the 3D stage reads them: its hair pixels
// hold the drawn direction on the nearest Argmax level with a confidence of 200, and its head
// model is placed without a fit at "Model Position" (2, 70, -61).
struct benchBuffers {
    std::vector<float> orientation = std::vector<float>(size_t(8) * 540 * 720, argmaxNoOrientationAngle);
    std::vector<std::uint8_t> confidence = std::vector<std::uint8_t>(size_t(8) * 540 * 720, 0);
    void set(int x, int y, int v, float angle, int conf) {
        const size_t i = (size_t(v) * 720 + size_t(y)) * 540 + size_t(x);
        orientation[i] = angle;
        confidence[i] = std::uint8_t(conf);
    }
    viewStack stack() const {
        viewStack s;
        s.width = 540;
        s.height = 720;
        s.orientation = orientation.data();
        s.confidence = confidence.data();
        return s;
    }
};

struct benchSubject {
    int W = 540, H = 720;
    ofVec3f centre{2.0f, 70.0f, -61.0f};
    benchBuffers views;
    triangleSoup insideMesh;
    headSurface head;

    benchSubject() {
        subjectOptions o;
        o.folder = "unused";
        o.dataFolder = DATA_DIR;
        subject s;
        std::string error;
        if (!buildSubject(o, s, error)) {
            std::fprintf(stderr, "no synthetic subject: %s\n", error.c_str());
            std::exit(1);
        }
        for (int v = 0; v < 8; ++v) {
            const renderedView& r = s.views[size_t(v)];
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const size_t i = size_t(y) * size_t(W) + size_t(x);
                    if (!r.hairMask[i] || r.hairDirection[i] < 0) continue;
                    views.set(x, y, v, argmaxOrientation(argmaxIndexOf(r.hairDirection[i])), 200);
                }
        }
        const v3 P{centre.x, centre.y, centre.z};
        for (const auto& t : s.head.headTriangles)
            for (int c : t) {
                const v3 p = P + (s.head.headPoints[size_t(c)] - P) * 0.97f;
                insideMesh.corners.insert(insideMesh.corners.end(), {p.x, p.y, p.z});
            }
        head.modelLoaded = true;
        head.modelOrigin = centre;
        for (const auto& t : s.head.scalpTriangles)
            for (int c : t) {
                const v3 p = s.head.scalpPoints[size_t(c)], n = s.head.scalpNormals[size_t(c)];
                head.corners.emplace_back(p.x, p.y, p.z);
                head.cornerNormals.emplace_back(n.x, n.y, n.z);
            }
    }
};

const benchSubject& subject() {
    static const benchSubject s;
    return s;
}

fusionSettings settings() {
    fusionSettings set;
    set.centre = subject().centre;
    set.rootAngle = 45;
    return set;
}

// Stage 0 hull, 1 closing, 2 inside test, 3 fusion, 4 filling to extension, 5 the whole build.
void BM_fieldBuild(benchmark::State& state) {
    const int stage = int(state.range(0)), threads = int(state.range(1));
    const benchSubject& s = subject();
    const viewStack views = s.views.stack();
    const fieldFrame frame(s.W, s.H, 8.0f);
    // The input of each stage, made once outside the timing.
    fieldGrid hull, closed, outside, fused, marks;
    voteVisualHull(views, frame, s.centre, hull);
    closed = hull;
    closeVolume(closed, 1);
    outside = closed;
    removeCellsInsideMesh(outside, frame, s.insideMesh, s.head.modelOrigin, bvhBuildOptions(), nullptr);
    fused = outside;
    std::ostringstream sink;
    fuseViews(fused, marks, frame, views, s.head, settings(), sink);
    for (auto _ : state) {
        fieldGrid g;
        std::ostringstream log;
        if (stage == 0 || stage == 5) voteVisualHull(views, frame, s.centre, g, threads);
        if (stage == 1) g = hull;
        if (stage == 1 || stage == 5) closeVolume(g, 1, threads);
        if (stage == 2) g = closed;
        if (stage == 2 || stage == 5)
            removeCellsInsideMesh(g, frame, s.insideMesh, s.head.modelOrigin, bvhBuildOptions(), nullptr, threads);
        if (stage == 3) g = outside;
        if (stage == 3 || stage == 5) {
            fieldGrid m;
            fuseViews(g, m, frame, views, s.head, settings(), log, threads);
        }
        if (stage == 4) g = fused;
        if (stage == 4 || stage == 5) {
            tensorGrid t;
            initialTensors(g, t, threads);
            fillHoles(g, t, threads);
            state.counters["smooth iterations"] = smoothTensors(g, t, threads);
            assignFilledDirections(g, t, threads);
            extendField(g, threads);
        }
        benchmark::DoNotOptimize(g.data());
    }
}


}  // namespace

BENCHMARK(BM_fieldBuild)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}})
    ->ArgNames({"stage", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
