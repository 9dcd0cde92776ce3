// The orientation-field build on a 540 x 720 eight-view synthetic head, stage by stage, on
// every core against one thread (the sequential order) in the same run.

#include <benchmark/benchmark.h>

#include <sstream>

#include "fieldFixtures.h"
#include "orientationField.h"
#include "visualHull.h"

namespace {

const syntheticSubject& subject() {
    static const syntheticSubject s(540, 720, 230.0f, 140.0f);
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
    const syntheticSubject& s = subject();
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
