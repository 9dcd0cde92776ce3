// Saving and loading the two text files at full size: a 90 x 67 x 67 field (about 400,000
// lines) and 10,000 strands of 200 points, through the engines and real files, the way the
// file actions do it (the save through the all-or-nothing writer, the load from a file stream).
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

#include "fieldFile.h"
#include "sampleField.h"
#include "ofFileUtils.h"
#include "scratchFolder.h"
#include "strandFile.h"

namespace {


// These are 10,000 strands of 200 points each, with coordinates uniform in [-300, 300) from a
// generator seeded with 9, so every run and both strand benchmarks use the same values.
std::vector<strandPolyline3> manyStrands() {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-300, 300);
    std::vector<strandPolyline3> strands(10000, strandPolyline3(200));
    for (strandPolyline3& s : strands)
        for (ofVec3f& p : s) p = ofVec3f(u(rng), u(rng), u(rng));
    return strands;
}

// The reader checks the file against views of 540 × 720 at voxel scale 8, the same scale that
// writeFieldFile is given below.
fieldFileExpectation usualViews() {
    fieldFileExpectation e;
    e.width = 540;
    e.height = 720;
    e.voxelScale = 8;
    return e;
}

// The produce callback writes the whole content to the stream. The result is true when
// ofWriteFileAtomically reports that the file was written.
bool save(const std::string& path, const std::function<void(std::ostream&)>& produce) {
    return ofWriteFileAtomically(path, produce);
}

void BM_SaveField(benchmark::State& state) {
    testsupport::scratchFolder dir;
    // The field is built once, outside the timed loop, so only writing is measured.
    const fieldGrid g = sampleFullField();
    for (auto _ : state) {
        // Every iteration writes to the same path, so from the second iteration on each save
        // replaces the file the previous one left.
        if (!save(dir.file("field.txt"), [&](std::ostream& out) { writeFieldFile(out, 8, g); }))
            state.SkipWithError("the field was not saved");
    }
}
BENCHMARK(BM_SaveField)->Unit(benchmark::kMillisecond);

void BM_LoadField(benchmark::State& state) {
    testsupport::scratchFolder dir;
    const fieldGrid g = sampleFullField();
    // The result is not checked; a failed save shows up as a load failure in the loop.
    save(dir.file("field.txt"), [&](std::ostream& out) { writeFieldFile(out, 8, g); });
    for (auto _ : state) {
        // A fresh stream each iteration means every read starts at the beginning of the file and
        // includes opening it.
        std::ifstream in(dir.file("field.txt"), std::ios::binary);
        fieldFileContent f = readFieldFile(in, usualViews());
        // Only a refusal or a grid of another shape counts as failure; the cell values are not
        // compared.
        if (!f.refusal.empty() || !f.grid.sameShape(g)) state.SkipWithError("the field did not load");
        benchmark::DoNotOptimize(f.grid.data());
    }
}
BENCHMARK(BM_LoadField)->Unit(benchmark::kMillisecond);

void BM_SaveStrands(benchmark::State& state) {
    testsupport::scratchFolder dir;
    const std::vector<strandPolyline3> strands = manyStrands();
    for (auto _ : state) {
        if (!save(dir.file("strands.txt"), [&](std::ostream& out) { writeStrandFile(out, {2, 70, -61}, strands); }))
            state.SkipWithError("the strands were not saved");
    }
}
BENCHMARK(BM_SaveStrands)->Unit(benchmark::kMillisecond);

void BM_LoadStrands(benchmark::State& state) {
    testsupport::scratchFolder dir;
    const std::vector<strandPolyline3> strands = manyStrands();
    save(dir.file("strands.txt"), [&](std::ostream& out) { writeStrandFile(out, {2, 70, -61}, strands); });
    for (auto _ : state) {
        std::ifstream in(dir.file("strands.txt"), std::ios::binary);
        strandFileContent f = readStrandFile(in);
        // Only the strand count is checked, not the points.
        if (f.strands.size() != strands.size()) state.SkipWithError("the strands did not load");
        benchmark::DoNotOptimize(f.strands.data());
    }
}
BENCHMARK(BM_LoadStrands)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
