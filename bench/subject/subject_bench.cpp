// Run times of the strand-accuracy measure (10,000 strands of 200 points against a moved
// copy) and of the synthetic-subject generator (hair growth, the eight views).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "headDistance.h"
#include "strandAccuracy.h"
#include "subjectProject.h"

namespace {

// Strands like a head of hair: roots on a sphere of radius 150, 200 points 1 pixel apart,
// bending down; the copy is moved by 1.5 pixels and turned slightly.
void hairLike(int count, int points, std::vector<strandPolyline>& truth, std::vector<strandPolyline>& moved) {
    // The azimuth a spans a full turn and the polar angle b, measured from the +y axis, stops at
    // 1.4 rad, so roots sit on the upper cap; at b = 1.4 the root height is 150 · cos 1.4 ≈ 25.5.
    subjectRandom random(11, 0);
    truth.clear();
    moved.clear();
    for (int s = 0; s < count; ++s) {
        const float a = random.uniform(0, 6.2831853f), b = random.uniform(0.0f, 1.4f);
        v3 p{150 * std::sin(b) * std::cos(a), 150 * std::cos(b), 150 * std::sin(b) * std::sin(a)};
        // The direction starts along the root's position vector, pointing out of the sphere.
        v3 d = normalized(p);
        strandPolyline t, m;
        for (int k = 0; k < points; ++k) {
            t.push_back({p.x, p.y, p.z});
            // The compared copy is shifted 1.5 in x and waved in y with amplitude 0.3, one wave
            // every 2π / 0.1 ≈ 63 points.
            m.push_back({p.x + 1.5f, p.y + 0.3f * std::sin(k * 0.1f), p.z});
            // Each step keeps 97% of the direction and adds 0.03 downward before renormalizing, so
            // strands start outward and curve towards -y.
            d = normalized(d * 0.97f + v3{0, -0.03f, 0});
            p += d;
        }
        truth.push_back(t);
        moved.push_back(m);
    }
}

void BM_StrandAccuracy(benchmark::State& state) {
    std::vector<strandPolyline> truth, moved;
    hairLike(int(state.range(0)), 200, truth, moved);
    strandAccuracyOptions o;
    // The second argument sets the thread count: 1, 4 and 0 in the registrations below.
    o.threads = int(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(measureStrandAccuracy(truth, moved, o));
    // Items are true points: 10,000 strands × 200 points = 2,000,000 per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 200);
}
BENCHMARK(BM_StrandAccuracy)->Args({10000, 1})->Args({10000, 4})->Args({10000, 0})->Unit(benchmark::kMillisecond);

subjectOptions benchOptions(hairStyle style) {
    subjectOptions o;
    o.folder = "unused";
    const char* other = std::getenv("SUBJECT_DATA_DIR");
    // A non-empty SUBJECT_DATA_DIR takes precedence; an unset or empty variable falls back to
    // DATA_DIR.
    o.dataFolder = other && *other ? other : DATA_DIR;
    o.hair.style = style;
    return o;
}

void BM_BuildSubject(benchmark::State& state) {
    const subjectOptions o = benchOptions(state.range(0) ? hairStyle::shoulderLengthParted : hairStyle::shortCombedBack);
    for (auto _ : state) {
        subject s;
        std::string error;
        if (!buildSubject(o, s, error)) {
            state.SkipWithError(error.c_str());
            // The first failed build reports its error and ends the loop, so no later iteration
            // runs.
            break;
        }
        benchmark::DoNotOptimize(s.views[0].rgb.data());
    }
}
// Two builds per style, instead of an iteration count the library chooses.
BENCHMARK(BM_BuildSubject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RenderOneView(benchmark::State& state) {
    const subjectOptions o = benchOptions(state.range(0) ? hairStyle::shoulderLengthParted : hairStyle::shortCombedBack);
    subject s;
    std::string error;
    // The subject is built once outside the timed loop, so only the rendering of view 2 is timed.
    if (!buildSubject(o, s, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(renderSubjectView(s.head, s.hair, 2, renderStyle{}).rgb.data());
}
BENCHMARK(BM_RenderOneView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
