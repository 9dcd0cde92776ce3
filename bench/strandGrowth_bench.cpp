// Strand growth through a full-size orientation field (540 x 720 views, 67 x 67 x 90 cells):
// a hair shell around a ball-shaped head whose directions run down and around it, and 2000
// roots on the ball with outward normals, as many as a head model's growth mesh holds.
//   BM_GrowStrands/threads   the engine on 1 thread (the sequential order) and on every core
//   BM_SmoothStrands         five smoothing passes over the grown strands
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "strandGrowth.h"

namespace {

constexpr int W = 540, H = 720;
constexpr float s = 8.0f;

struct scene {
    fieldGrid field;
    std::vector<strandRoot> roots;
};

const scene& benchScene() {
    static const scene sc = [] {
        scene r;
        r.field = fieldGrid(H / 8, W / 8, W / 8, ofVec3f());
        const ofVec3f centre(0, 60, 0);
        for (int i = 0; i < r.field.ni(); ++i)
            for (int j = 0; j < r.field.nj(); ++j)
                for (int k = 0; k < r.field.nk(); ++k) {
                    const ofVec3f c((k + 0.5f) * s - W * 0.5f, H * 0.5f - (i + 0.5f) * s, (j + 0.5f) * s - W * 0.5f);
                    const ofVec3f q = c - centre;
                    const float d = q.length();
                    if (d < 100 || d > 200 || c.y < -250) continue;
                    // Down the surface, turning slowly around the vertical axis.
                    ofVec3f dir = ofVec3f(0, -1, 0) + ofVec3f(-q.z, 0, q.x) * 0.002f;
                    dir -= q * (dir.dot(q) / (d * d)) * 0.7f;
                    r.field.at(i, j, k) = dir.getNormalized();
                }
        std::mt19937 rng(3);
        std::normal_distribution<float> g;
        while (r.roots.size() < 2000) {
            ofVec3f n(g(rng), g(rng), g(rng));
            if (n.length() == 0 || n.y < -0.2f) continue;
            n.normalize();
            r.roots.push_back({centre + n * 104.0f, n});
        }
        return r;
    }();
    return sc;
}

void BM_GrowStrands(benchmark::State& state) {
    const scene& sc = benchScene();
    strandGrowthSettings settings;
    settings.threads = int(state.range(0));
    size_t points = 0;
    for (auto _ : state) {
        const strandGrowthResult r = growStrands(sc.field, {W, H, s}, sc.roots, settings);
        points = 0;
        for (const auto& st : r.strands) points += st.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["strands"] = double(sc.roots.size());
    state.counters["points"] = double(points);
}
BENCHMARK(BM_GrowStrands)
    ->Arg(1)
    ->Arg(int(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SmoothStrands(benchmark::State& state) {
    const scene& sc = benchScene();
    const auto strands = growStrands(sc.field, {W, H, s}, sc.roots, {}).strands;
    for (auto _ : state) benchmark::DoNotOptimize(smoothStrands(strands, 5, int(state.range(0))));
}
BENCHMARK(BM_SmoothStrands)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
