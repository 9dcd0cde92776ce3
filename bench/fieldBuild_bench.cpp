// The orientation-field build on the 540 x 720 eight-view synthetic subject with its head model, stage by stage
// (hull 0, closing 1, inside test 2, fusion 3, filling 4, smoothing 5, assignment and extension 6) and whole (7),
// on every core (threads 0) against one thread (the sequential order) in the same run. The CPU column is the
// whole process's: against the one-thread time it shows what the threads cost beyond the work itself.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "consoleCapture.h"
#include "hairFilter.h"
#include "ofFileUtils.h"
#include "ofImage.h"
#include "orientationField.h"
#include "subjectProject.h"
#include "visualHull.h"

namespace {

// The synthetic subject's eight 540 x 720 views as the 3D stage reads them: each rendered
// photograph is analysed by the orientation worker over its hair mask, and the Argmax and
// Confidence images are converted as the first "Model Mode" converts them. Its head model is
// placed without a fit at "Model Position" (2, 70, -61).
struct benchBuffers {
    // Eight views of 540 x 720 give 3,110,400 entries. Pixels that convertView leaves unwritten
    // keep argmaxNoOrientationAngle here and 0 confidence.
    std::vector<float> orientation = std::vector<float>(size_t(8) * 540 * 720, argmaxNoOrientationAngle);
    std::vector<std::uint8_t> confidence = std::vector<std::uint8_t>(size_t(8) * 540 * 720, 0);
    // The returned stack only points into this object's vectors, so it is valid only while the
    // buffers live; the subject holding them is a static.
    viewStack stack() const {
        viewStack s;
        s.width = 540;
        s.height = 720;
        s.orientation = orientation.data();
        s.confidence = confidence.data();
        return s;
    }
};

pixelView pixelsOf(const ofImage& image) {
    const ofPixels& p = image.getPixels();
    // An unallocated image gives a default pixelView rather than pointers into pixels that do not
    // exist.
    if (!p.isAllocated()) return pixelView();
    return pixelView{p.getData(), p.getWidth(), p.getHeight(), p.getNumChannels()};
}

void analyseView(const renderedView& r, int v, benchBuffers& buffers) {
    ofImage photo, mask;
    photo.setFromPixels(r.rgb.data(), r.width, r.height, OF_IMAGE_COLOR);
    std::vector<std::uint8_t> maskBytes(r.hairMask.size());
    // The boolean hair mask becomes 0 or 255 bytes, so it can be loaded as a greyscale image for
    // setBinMask.
    for (size_t i = 0; i < maskBytes.size(); ++i) maskBytes[i] = r.hairMask[i] ? 255 : 0;
    mask.setFromPixels(maskBytes.data(), r.width, r.height, OF_IMAGE_GRAYSCALE);
    hairFilter filter;
    // The worker is set up first, then given its mask and photograph, before the analysis runs.
    filter.setupFilter();
    filter.setBinMask(mask);
    filter.setEdited(photo);
    {
        // The capture lives only for this block, so only the analysis's own console output is
        // captured.
        testsupport::consoleCapture quiet;
        filter.processOrientation();
    }
    // Writes view v's slice of the shared orientation and confidence buffers.
    convertView(pixelsOf(filter.getArgmax()), pixelsOf(filter.getConfidence()), v, r.width, r.height,
                buffers.orientation.data(), buffers.confidence.data());
}

struct benchSubject {
    int W = 540, H = 720;
    ofVec3f centre{2.0f, 70.0f, -61.0f};
    benchBuffers views;
    triangleSoup insideMesh;
    headSurface head;

    benchSubject() {
        // The analysis reads its colour wheel from the data folder.
        ofSetDataPathRoot(std::string(DATA_DIR) + "/");
        subjectOptions o;
        o.folder = "unused";
        o.dataFolder = DATA_DIR;
        subject s;
        std::string error;
        // Runs inside a static constructor, so there is no benchmark state to skip with; the whole
        // process exits instead.
        if (!buildSubject(o, s, error)) {
            std::fprintf(stderr, "no synthetic subject: %s\n", error.c_str());
            std::exit(1);
        }
        for (int v = 0; v < 8; ++v) analyseView(s.views[size_t(v)], v, views);
        const v3 P{centre.x, centre.y, centre.z};
        for (const auto& t : s.head.headTriangles)
            for (int c : t) {
                // Each head corner moves 3 % toward the model position: a corner 100 units from it
                // along x ends 97 units away. Corners are stored per triangle, three floats each,
                // with no index sharing.
                const v3 p = P + (s.head.headPoints[size_t(c)] - P) * 0.97f;
                insideMesh.corners.insert(insideMesh.corners.end(), {p.x, p.y, p.z});
            }
        head.modelLoaded = true;
        head.modelOrigin = centre;
        // Scalp corners and their normals are flattened per triangle, so corners.size() / 3 is the
        // triangle count reported later.
        for (const auto& t : s.head.scalpTriangles)
            for (int c : t) {
                const v3 p = s.head.scalpPoints[size_t(c)], n = s.head.scalpNormals[size_t(c)];
                head.corners.emplace_back(p.x, p.y, p.z);
                head.cornerNormals.emplace_back(n.x, n.y, n.z);
            }
    }
};

const benchSubject& subject() {
    // Built on first use and shared by both the stage inputs and every benchmark row.
    static const benchSubject s;
    return s;
}

fusionSettings settings() {
    fusionSettings set;
    set.centre = subject().centre;
    set.rootAngle = 45;
    return set;
}

// The stages in build order; each runs on the output of the one before it, made once and
// copied in outside the timing.
enum benchStage { hullStage, closingStage, insideStage, fusionStage, fillingStage, smoothingStage, extensionStage, wholeBuild };

// Each grid is a copy of the one before it, run through its stage with default threading, so each
// stage's timed input is exactly the previous stage's output.
struct stageInputs {
    fieldGrid hull, closed, outside, fused, filled, smoothed;
    tensorGrid filledTensors, smoothedTensors;
    int passes = 0, iterations = 0;
    stageInputs() {
        const benchSubject& s = subject();
        const viewStack views = s.views.stack();
        const fieldFrame frame(s.W, s.H, 8.0f);
        voteVisualHull(views, frame, s.centre, hull);
        closed = hull;
        closeVolume(closed, 1);
        outside = closed;
        removeCellsInsideMesh(outside, frame, s.insideMesh, s.head.modelOrigin, bvhBuildOptions(), nullptr);
        fused = outside;
        // The fusion log and the marks grid are discarded; only the fused grid is kept.
        std::ostringstream sink;
        fieldGrid marks;
        fuseViews(fused, marks, frame, views, s.head, settings(), sink);
        filled = fused;
        initialTensors(filled, filledTensors);
        // The fill pass count and the smoothing iteration count are kept only for the counters.
        passes = fillHoles(filled, filledTensors);
        smoothed = filled;
        smoothedTensors = filledTensors;
        iterations = smoothTensors(smoothed, smoothedTensors);
    }
};

const stageInputs& inputs() {
    // First reached before the timing loop of the first row, so building every stage input is
    // never timed.
    static const stageInputs in;
    return in;
}

// Counts the cells for which pred returns true.
int countCells(const fieldGrid& g, bool (*pred)(const ofVec3f&)) {
    int n = 0;
    for (const ofVec3f& v : g.cells()) n += pred(v) ? 1 : 0;
    return n;
}

void BM_fieldBuild(benchmark::State& state) {
    const benchStage stage = benchStage(state.range(0));
    const int threads = int(state.range(1));
    const benchSubject& s = subject();
    const stageInputs& in = inputs();
    const viewStack views = s.views.stack();
    const fieldFrame frame(s.W, s.H, 8.0f);
    const bool whole = stage == wholeBuild;
    // One loop serves every stage. A single stage skips the earlier steps, loads that stage's
    // precomputed input with the timer paused, and runs only its own step; the whole build runs
    // every step in order from an empty grid.
    for (auto _ : state) {
        fieldGrid g;
        tensorGrid t;
        std::ostringstream log;
        if (stage == hullStage || whole) voteVisualHull(views, frame, s.centre, g, threads);
        if (stage == closingStage) {
            state.PauseTiming();
            g = in.hull;
            state.ResumeTiming();
        }
        if (stage == closingStage || whole) closeVolume(g, 1, threads);
        if (stage == insideStage) {
            state.PauseTiming();
            g = in.closed;
            state.ResumeTiming();
        }
        if (stage == insideStage || whole)
            removeCellsInsideMesh(g, frame, s.insideMesh, s.head.modelOrigin, bvhBuildOptions(), nullptr, threads);
        if (stage == fusionStage) {
            state.PauseTiming();
            g = in.outside;
            state.ResumeTiming();
        }
        if (stage == fusionStage || whole) {
            fieldGrid m;
            fuseViews(g, m, frame, views, s.head, settings(), log, threads);
        }
        if (stage == fillingStage) {
            state.PauseTiming();
            g = in.fused;
            state.ResumeTiming();
        }
        if (stage == fillingStage || whole) {
            // In the filling stage t starts empty, and initialTensors builds it from the fused
            // grid before the holes are filled.
            initialTensors(g, t, threads);
            fillHoles(g, t, threads);
        }
        if (stage == smoothingStage) {
            state.PauseTiming();
            g = in.filled;
            t = in.filledTensors;
            state.ResumeTiming();
        }
        if (stage == smoothingStage || whole) smoothTensors(g, t, threads);
        if (stage == extensionStage) {
            state.PauseTiming();
            g = in.smoothed;
            t = in.smoothedTensors;
            state.ResumeTiming();
        }
        if (stage == extensionStage || whole) {
            assignFilledDirections(g, t, threads);
            extendField(g, threads);
        }
        // Marks the final grid as used, so the timed steps cannot be optimised away.
        benchmark::DoNotOptimize(g.data());
    }
    // These counters come from the precomputed inputs and the static subject, not from the timed
    // runs, so every row reports the same values.
    state.counters["hull cells"] = countCells(in.hull, isHullCell);
    state.counters["surface triangles"] = double(s.head.corners.size() / 3);
    state.counters["inside triangles"] = double(s.insideMesh.faceCount());
    state.counters["fill passes"] = in.passes;
    state.counters["smooth iterations"] = in.iterations;
}

}  // namespace

// Eight stages times two thread settings give 16 rows. Threads 1 comes before 0, so each stage's
// one-thread row comes just before its every-core row. Process CPU time counts all threads, while
// real time is what gets reported.
BENCHMARK(BM_fieldBuild)
    ->ArgsProduct({{hullStage, closingStage, insideStage, fusionStage, fillingStage, smoothingStage, extensionStage,
                    wholeBuild},
                   {1, 0}})
    ->ArgNames({"stage", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
