// Placement of a 30,000-triangle head: what every change of "Model Position", "Model Scale"
// or "Shape Match Enable" costs while the user drags it (a frame is 16.7 ms at 60 Hz).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtureHead.h"
#include "hairModel.h"
#include "placement.h"

namespace {

fixturehead::shape bigHead() {
    fixturehead::shape s;
    s.rings = 100;
    s.segments = 150;  // 2 x 150 x 100 = 30,000 head triangles
    return s;
}

// A head model loaded from a scratch folder once for all runs.
hairModel& loadedModel() {
    static hairModel* model = [] {
        std::string root = (std::filesystem::temp_directory_path() / ("headPlacement_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(root + "/data");
        fixturehead::write(root + "/data/headModelFemale.obj", fixturehead::objText(bigHead()));
        fixturehead::write(root + "/data/femaleCollisions.txt", fixturehead::colliderText());
        std::string cwd = std::filesystem::current_path().string();
        std::filesystem::current_path(root);
        ofSetDataPathRoot(root + "/data/");
        auto* m = new hairModel();
        std::ostringstream quiet;
        std::streambuf* previous = std::cout.rdbuf(quiet.rdbuf());
        m->setupGui(1430, 100);
        m->loadHeadModel();
        std::cout.rdbuf(previous);
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(root);
        return m;
    }();
    return *model;
}

void BM_updateMeshes(benchmark::State& state) {
    hairModel& model = loadedModel();
    if (model.placedHeadMesh1.getNumVertices() == 0) {
        state.SkipWithError("the head model did not load");
        return;
    }
    ofVec3f position(2, 70, -61);
    for (auto _ : state) {
        model.updateMeshes(position);
        benchmark::DoNotOptimize(model.placedHeadMesh1.getVertices().data());
    }
    state.counters["vertices"] = double(model.placedHeadMesh1.getNumVertices());
    state.counters["triangles"] = double(model.placedHeadMesh1.getNumIndices() / 3);
}
BENCHMARK(BM_updateMeshes)->Unit(benchmark::kMillisecond);

// The placement formulas alone on as many points, for comparison with the copy of the mesh.
void BM_placePoints(benchmark::State& state) {
    const std::size_t n = loadedModel().headMesh1Base.getNumVertices();
    std::vector<point3> in(n), out(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = {float(i % 17), float(i % 13), float(i % 11)};
    placementParams p;
    p.position = {2, 70, -61};
    p.scale = 16.7f;
    for (auto _ : state) {
        placePoints(p, in.data(), n, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_placePoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
