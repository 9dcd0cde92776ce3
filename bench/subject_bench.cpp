// Run times of the strand-accuracy measure (10,000 strands of 200 points against a moved
// copy) and of the synthetic-subject generator (hair growth, the eight views).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "headDistance.h"
#include "strandAccuracy.h"
#include "subjectProject.h"

namespace {

// Strands like a head of hair: 10,000 roots spread evenly over the top of a sphere of
// radius 150, each strand 200 points 1 pixel apart, lying in a layer up to 15 pixels above
// the sphere and combed down its side; the copy is moved by 1.5 pixels and waved slightly.
void hairLike(int count, int points, std::vector<strandPolyline>& truth, std::vector<strandPolyline>& moved) {
    subjectRandom random(11, 0);
    truth.clear();
    moved.clear();
    for (int s = 0; s < count; ++s) {
        const float a = random.uniform(0, 6.2831853f);
        const float b = std::acos(random.uniform(std::cos(1.4f), 1.0f));
        const float radius = 150 + random.uniform(0, 15);
        strandPolyline t, m;
        for (int k = 0; k < points; ++k) {
            const float polar = b + float(k) / radius;  // one pixel further down the meridian
            const v3 p{radius * std::sin(polar) * std::cos(a), radius * std::cos(polar),
                       radius * std::sin(polar) * std::sin(a)};
            t.push_back({p.x, p.y, p.z});
            m.push_back({p.x + 1.5f, p.y + 0.3f * std::sin(k * 0.1f), p.z});
        }
        truth.push_back(t);
        moved.push_back(m);
    }
}

void BM_StrandAccuracy(benchmark::State& state) {
    std::vector<strandPolyline> truth, moved;
    hairLike(int(state.range(0)), 200, truth, moved);
    strandAccuracyOptions o;
    o.threads = int(state.range(1));
    std::size_t compared = 0;
    for (auto _ : state) {
        const strandAccuracyReport r = measureStrandAccuracy(truth, moved, o);
        compared = r.comparedPoints;
        benchmark::DoNotOptimize(r.scores.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 200);
    // Work, which a shared machine does not blur: point pairs compared per true point.
    state.counters["compared/point"] = double(compared) / (double(state.range(0)) * 200);
}
BENCHMARK(BM_StrandAccuracy)->Args({10000, 1})->Args({10000, 4})->Args({10000, 0})->Unit(benchmark::kMillisecond);

subjectOptions benchOptions(hairStyle style) {
    subjectOptions o;
    o.folder = "unused";
    o.dataFolder = DATA_DIR;
    o.hair.style = style;
    return o;
}

void BM_BuildSubject(benchmark::State& state) {
    const subjectOptions o =
        benchOptions(state.range(0) ? hairStyle::shoulderLengthParted : hairStyle::shortCombedBack);
    for (auto _ : state) {
        subject s;
        std::string error;
        if (!buildSubject(o, s, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(s.views[0].rgb.data());
    }
}
BENCHMARK(BM_BuildSubject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RenderOneView(benchmark::State& state) {
    const subjectOptions o =
        benchOptions(state.range(0) ? hairStyle::shoulderLengthParted : hairStyle::shortCombedBack);
    subject s;
    std::string error;
    if (!buildSubject(o, s, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(renderSubjectView(s.head, s.hair, 2, renderStyle{}).rgb.data());
}
BENCHMARK(BM_RenderOneView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
