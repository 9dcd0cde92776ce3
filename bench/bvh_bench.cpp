// Build and ray-cast speed of bvhAccel over a head-sized mesh of about 100,000 triangles, and
// the same rays through Embree 3 for comparison (when built with it).
//
// Rays: origin in and around the head, unit direction, t in (0, 1e30), nearest hit.

#include "bvhAccel.h"
#include "bvhBenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#ifdef HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

// rayCount also sizes the hit and prim vectors in every traversal benchmark, while the cast
// functions loop over rays().size(); the two agree only because rays() is made with this same
// count.
const int meshResolution = 91;  // 99,372 triangles
const size_t rayCount = 1000000;

// Function-local static: the mesh is built on first call and shared by every benchmark, so the
// pointers that meshView and Embree's shared buffers take into its arrays stay valid for the rest
// of the program.
const benchMesh& headMesh() {
    static const benchMesh mesh = makeHeadMesh(meshResolution);
    return mesh;
}

const std::vector<benchRay>& rays() {
    // The fixed seed means every benchmark and every run casts the same million rays, so hit
    // shares and the agreement counters can be compared across runs.
    static const std::vector<benchRay> r = makeRays(headMesh(), rayCount, 12345);
    return r;
}

// The returned view points into headMesh()'s static arrays rather than owning them.
bvhTriangleMesh meshView() {
    const benchMesh& m = headMesh();
    return bvhTriangleMesh(m.vertices.data(), m.faces.data(), 12);
}

const bvhAccel& builtAccel() {
    // Built once on first use by an immediately invoked lambda, so the traversal benchmarks time
    // only the casts and never the build.
    static const bvhAccel accel = [] {
        bvhAccel a;
        const bvhTriangleMesh view = meshView();
        bvhSplitTest split(view);
        a.build(headMesh().triangleCount(), view, split, bvhBuildOptions());
        return a;
    }();
    return accel;
}

// Casts every ray; hit[i] := 1 when ray i hits, prim[i] := the primitive hit.
void castOurs(const bvhAccel& accel, std::vector<uint8_t>& hit, std::vector<unsigned int>& prim) {
    const std::vector<benchRay>& rs = rays();
    for (size_t i = 0; i < rs.size(); ++i) {
        // A fresh ray and hit for each index; minT 0 and maxT 1e30 match tnear and tfar in
        // castEmbree, so both searches cover the same interval.
        bvhRay ray;
        for (int a = 0; a < 3; ++a) {
            ray.org[a] = rs[i].org[a];
            ray.dir[a] = rs[i].dir[a];
        }
        ray.minT = 0.0f;
        ray.maxT = 1e30f;
        bvhHit h;
        hit[i] = accel.traverse(ray, h);
        // prim[i] is stored even on a miss, so it only has meaning where hit[i] is 1;
        // BM_bvhVersusEmbree compares primitives only where both casts hit.
        prim[i] = h.primitive;
    }
}

void BM_bvhBuild(benchmark::State& state) {
    const bvhTriangleMesh view = meshView();
    const unsigned int n = headMesh().triangleCount();
    bvhStatistics stats;
    // Every iteration builds a new hierarchy from scratch; the statistics reported are those of
    // the last build, and each build gets the same input.
    for (auto _ : state) {
        bvhAccel accel;
        bvhSplitTest split(view);
        benchmark::DoNotOptimize(accel.build(n, view, split, bvhBuildOptions()));
        stats = accel.getStatistics();
    }
    state.counters["triangles"] = n;
    state.counters["leaves"] = stats.numLeafNodes;
    state.counters["inner_nodes"] = stats.numBranchNodes;
    state.counters["max_depth"] = stats.maxTreeDepth;
}
BENCHMARK(BM_bvhBuild)->Unit(benchmark::kMillisecond);

void BM_bvhTraverse(benchmark::State& state) {
    const bvhAccel& accel = builtAccel();
    std::vector<uint8_t> hit(rayCount);
    std::vector<unsigned int> prim(rayCount);
    for (auto _ : state) {
        castOurs(accel, hit, prim);
        // Forces the writes into hit and prim to count as observed, so the cast loop cannot be
        // dropped as dead work.
        benchmark::ClobberMemory();
    }
    size_t hits = 0;
    // The hits are counted from the last iteration's results; since the rays never change, every
    // iteration gives the same count.
    for (uint8_t h : hit) hits += h;
    state.counters["rays_per_second"] =
        benchmark::Counter(double(rayCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["hit_share"] = double(hits) / rayCount;
}
BENCHMARK(BM_bvhTraverse)->Unit(benchmark::kMillisecond);

#ifdef HAVE_EMBREE

// Embree on one thread, like the hierarchy, with robust (not the fastest) arithmetic so that
// it too does not lose rays through shared edges.
struct embreeScene {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;

    embreeScene() {
        const benchMesh& m = headMesh();
        // One worker thread, so both accelerators are compared single-threaded.
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
        rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // The vertex count drops the trailing padding float: a mesh of 3 vertices holds 10 floats,
        // and (10 - 1) / 3 gives 3. Shared buffers are read in place, so the static mesh must
        // outlive the scene.
        rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m.vertices.data(), 0,
                                   3 * sizeof(float), (m.vertices.size() - 1) / 3);
        rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, m.faces.data(), 0,
                                   3 * sizeof(unsigned int), m.triangleCount());
        rtcCommitGeometry(geom);
        rtcAttachGeometry(scene, geom);
        // The scene holds its own reference after attaching, so the local handle can be released
        // before the commit.
        rtcReleaseGeometry(geom);
        rtcCommitScene(scene);
    }
    ~embreeScene() {
        // Released scene first, then the device it was created on.
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    // Copying is deleted because the destructor releases both handles, and a copy would release
    // them twice.
    embreeScene(const embreeScene&) = delete;
    embreeScene& operator=(const embreeScene&) = delete;
};

const embreeScene& builtEmbree() {
    static const embreeScene s;
    return s;
}

void castEmbree(RTCScene scene, std::vector<uint8_t>& hit, std::vector<unsigned int>& prim) {
    const std::vector<benchRay>& rs = rays();
    RTCIntersectContext context;
    // One context is initialised and reused for every ray of the pass.
    rtcInitIntersectContext(&context);
    for (size_t i = 0; i < rs.size(); ++i) {
        RTCRayHit rh;
        rh.ray.org_x = rs[i].org[0];
        rh.ray.org_y = rs[i].org[1];
        rh.ray.org_z = rs[i].org[2];
        rh.ray.dir_x = rs[i].dir[0];
        rh.ray.dir_y = rs[i].dir[1];
        rh.ray.dir_z = rs[i].dir[2];
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = 1e30f;
        rh.ray.time = 0.0f;
        rh.ray.mask = ~0u;
        rh.ray.id = 0;
        rh.ray.flags = 0;
        // Embree overwrites geomID only on a hit, so presetting it to the invalid id is what lets
        // the comparison below detect a miss.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        hit[i] = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        prim[i] = rh.hit.primID;
    }
}

void BM_embreeBuild(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration creates and releases a whole device and scene, so this time includes
        // device setup and is not the same measure as BM_bvhBuild.
        embreeScene s;
        benchmark::DoNotOptimize(s.scene);
    }
    state.counters["triangles"] = headMesh().triangleCount();
}
BENCHMARK(BM_embreeBuild)->Unit(benchmark::kMillisecond);

void BM_embreeTraverse(benchmark::State& state) {
    const embreeScene& s = builtEmbree();
    std::vector<uint8_t> hit(rayCount);
    std::vector<unsigned int> prim(rayCount);
    for (auto _ : state) {
        castEmbree(s.scene, hit, prim);
        benchmark::ClobberMemory();
    }
    state.counters["rays_per_second"] =
        benchmark::Counter(double(rayCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_embreeTraverse)->Unit(benchmark::kMillisecond);

// Both casts of the same rays timed side by side in each iteration (the reported time is
// ours): the share of rays on which the two agree about hit or miss, the share of hits on
// the same triangle, and our rays per second over Embree's.
void BM_bvhVersusEmbree(benchmark::State& state) {
    const bvhAccel& accel = builtAccel();
    const embreeScene& s = builtEmbree();
    std::vector<uint8_t> ourHit(rayCount), embreeHit(rayCount);
    std::vector<unsigned int> ourPrim(rayCount), embreePrim(rayCount);
    double ourSeconds = 0.0, embreeSeconds = 0.0;
    using clock = std::chrono::steady_clock;
    // Both casts run back to back on identical rays. Only our time goes to SetIterationTime, so
    // with UseManualTime the reported time excludes Embree's.
    for (auto _ : state) {
        const auto t0 = clock::now();
        castOurs(accel, ourHit, ourPrim);
        const auto t1 = clock::now();
        castEmbree(s.scene, embreeHit, embreePrim);
        const auto t2 = clock::now();
        const double ours = std::chrono::duration<double>(t1 - t0).count();
        ourSeconds += ours;
        embreeSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(ours);
    }
    // The agreement counts come from the last iteration's arrays; the rays are fixed, so every
    // iteration would give the same counts.
    size_t agree = 0, bothHit = 0, samePrim = 0;
    for (size_t i = 0; i < rayCount; ++i) {
        agree += ourHit[i] == embreeHit[i];
        if (ourHit[i] && embreeHit[i]) {
            ++bothHit;
            samePrim += ourPrim[i] == embreePrim[i];
        }
    }
    const double iterations = double(state.iterations());
    state.counters["hit_miss_agreement"] = double(agree) / rayCount;
    // Guarded so that when no ray hits in both casts the share is 0 and not a division by zero.
    state.counters["same_triangle_share"] = bothHit ? double(samePrim) / bothHit : 0.0;
    state.counters["our_rays_per_second"] = iterations * rayCount / ourSeconds;
    state.counters["embree_rays_per_second"] = iterations * rayCount / embreeSeconds;
    // Above 1 means ours is faster; for example, 6 s for Embree against 3 s for ours gives 2.
    state.counters["speed_ratio"] = embreeSeconds / ourSeconds;
}
// Three iterations of two million-ray casts each; manual time makes the reported time ours alone.
BENCHMARK(BM_bvhVersusEmbree)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

#endif  // HAVE_EMBREE

}  // namespace

BENCHMARK_MAIN();
