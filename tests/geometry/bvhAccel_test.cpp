#include "bumpyEllipsoid.h"
#include "bvhAccel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Mesh {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<unsigned int> faces;

    unsigned int triangleCount() const { return unsigned(faces.size() / 3); }
    bvhTriangleMesh view() const { return bvhTriangleMesh(vertices.data(), faces.data(), 12); }

    unsigned int addVertex(float x, float y, float z) {
        vertices.insert(vertices.end(), {x, y, z});
        return unsigned(vertices.size() / 3 - 1);
    }
    void addTriangle(const float a[3], const float b[3], const float c[3]) {
        const unsigned int i = addVertex(a[0], a[1], a[2]);
        addVertex(b[0], b[1], b[2]);
        addVertex(c[0], c[1], c[2]);
        faces.insert(faces.end(), {i, i + 1, i + 2});
    }
};

// A hierarchy together with what it was built from.
struct Built {
    Mesh mesh;
    bvhTriangleMesh view;
    bvhAccel accel;
    bool result = false;

    explicit Built(Mesh m, const bvhBuildOptions& options = bvhBuildOptions()) : mesh(std::move(m)) {
        view = mesh.view();
        bvhSplitTest split(view);
        result = accel.build(mesh.triangleCount(), view, split, options);
    }
    Built(const Built&) = delete;  // the view points into mesh
    Built& operator=(const Built&) = delete;
};

// The box [lo, hi] as 12 triangles, two per face; triangles 2k and 2k + 1 lie in face k.
Mesh makeBox(const float lo[3], const float hi[3]) {
    Mesh m;
    for (int i = 0; i < 8; ++i) m.addVertex(i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]);
    const unsigned int quads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& q : quads) m.faces.insert(m.faces.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return m;
}

Mesh makeBumpySphere(int k, float radius) {
    Mesh m;
    m.faces = makeBumpyEllipsoid(k, {radius, 0.05, {5, 7, 3}}, [&](float x, float y, float z) { m.addVertex(x, y, z); });
    return m;
}

bvhRay makeRay(const float o[3], const float d[3], float minT = 0.0f, float maxT = 1e30f) {
    bvhRay r;
    for (int a = 0; a < 3; ++a) {
        r.org[a] = o[a];
        r.dir[a] = d[a];
    }
    r.minT = minT;
    r.maxT = maxT;
    return r;
}

// Every hit found by testing each triangle with the hierarchy's own triangle test.
struct TriangleHit {
    unsigned int primitive;
    float t, u, v;
};

std::vector<TriangleHit> allHits(const bvhTriangleMesh& mesh, unsigned int n, const bvhRay& ray) {
    bvhTriangleIntersector isect(mesh);
    isect.prepareRay(ray);
    std::vector<TriangleHit> hits;
    for (unsigned int f = 0; f < n; ++f) {
        float t = ray.maxT, u, v;
        if (isect.intersect(f, t, u, v) && t > ray.minT && t < ray.maxT) hits.push_back({f, t, u, v});
    }
    return hits;
}

// The hierarchy must report exactly (primitive, t, u, v) of one of the nearest triangle hits.
// Among triangles hit at exactly the same t it may report any: that depends on its traversal
// order. With slackUlps > 0 it may also report a hit up to that many float steps behind the
// nearest one: where several triangles meet in a vertex their t differ by rounding, and the
// box test (which widens only the far side) may skip the box whose triangle rounds nearer.
void expectSameAsBruteForce(const Built& b, const bvhRay& ray, bool* hitOut = nullptr, int slackUlps = 0) {
    const std::vector<TriangleHit> hits = allHits(b.view, b.mesh.triangleCount(), ray);
    bvhHit hit;
    const bool got = b.accel.traverse(ray, hit);
    if (hitOut) *hitOut = got;
    ASSERT_EQ(got, !hits.empty());
    if (!got) return;
    float nearest = hits[0].t;
    for (const TriangleHit& h : hits) nearest = std::min(nearest, h.t);
    float limit = nearest;
    for (int i = 0; i < slackUlps; ++i) limit = std::nextafter(limit, std::numeric_limits<float>::infinity());
    const auto same = [&](const TriangleHit& h) {
        return h.primitive == hit.primitive && h.t == hit.t && h.u == hit.u && h.v == hit.v;
    };
    const auto it = std::find_if(hits.begin(), hits.end(), same);
    ASSERT_NE(it, hits.end()) << "reported primitive " << hit.primitive << " t " << hit.t
                              << " is not what the triangle test gives";
    EXPECT_LE(hit.t, limit) << "nearest hit at t " << nearest;
}

float centroidSum(const bvhTriangleMesh& m, unsigned int f, int axis) {
    return (m.corner(f, 1)[axis] + m.corner(f, 0)[axis]) + m.corner(f, 2)[axis];
}

// Walks the node array and checks what every user of the hierarchy relies on: the node
// order (inner node, then its lower subtree, then its upper one), leaves owning consecutive
// runs of the index array in that order, exact boxes, leaf sizes, the split side of each
// inner node, and statistics that match the tree.
class StructureCheck {
public:
    explicit StructureCheck(const Built& b) : b(b), nodes(b.accel.getNodes()) {}

    void run() {
        const unsigned int n = b.mesh.triangleCount();
        ASSERT_FALSE(nodes.empty());
        unsigned int begin = 0, end = 0;
        ASSERT_EQ(walk(0, 0, begin, end), nodes.size());
        EXPECT_EQ(begin, 0u);
        EXPECT_EQ(end, n);
        std::vector<unsigned int> sorted = b.accel.getIndices();
        std::sort(sorted.begin(), sorted.end());
        for (unsigned int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i) << "index array is not a permutation";
        EXPECT_EQ(b.accel.getStatistics().maxTreeDepth, maxDepth);
        EXPECT_EQ(b.accel.getStatistics().numLeafNodes, leaves);
        EXPECT_EQ(b.accel.getStatistics().numBranchNodes, inner);
    }

    int maxDepth = 0, leaves = 0, inner = 0;

private:
    // Returns the number of nodes in the subtree at i; [begin, end) := its index positions.
    size_t walk(unsigned int i, int depth, unsigned int& begin, unsigned int& end) {
        if (i >= nodes.size()) {
            ADD_FAILURE() << "node " << i << " out of range";
            return 0;
        }
        const bvhNode& node = nodes[i];
        maxDepth = std::max(maxDepth, depth);
        size_t size = 1;
        if (node.flag == 1) {
            ++leaves;
            EXPECT_EQ(node.data[1], nextPosition) << "leaf " << i;
            EXPECT_GE(node.data[0], 1u);
            if (depth < int(b.accel.getOptions().depthLimit)) {
                EXPECT_LE(node.data[0], b.accel.getOptions().leafSize) << "leaf " << i;
            }
            begin = node.data[1];
            end = node.data[1] + node.data[0];
            nextPosition = end;
        } else {
            EXPECT_EQ(node.flag, 0);
            ++inner;
            EXPECT_EQ(node.data[0], i + 1) << "lower child must follow its parent";
            unsigned int lb, le, ub, ue;
            const size_t lowerSize = walk(node.data[0], depth + 1, lb, le);
            EXPECT_EQ(node.data[1], i + 1 + lowerSize) << "upper child must follow the lower subtree";
            size += lowerSize + walk(node.data[1], depth + 1, ub, ue);
            EXPECT_EQ(le, ub);
            begin = lb;
            end = ue;
            // A plane split puts every lower centroid below every upper one on the node's axis;
            // otherwise the range was halved.
            const int axis = node.axis;
            EXPECT_TRUE(axis >= 0 && axis <= 2);
            float lowMax = -std::numeric_limits<float>::infinity();
            float upMin = std::numeric_limits<float>::infinity();
            for (unsigned int p = lb; p < le; ++p) lowMax = std::max(lowMax, centroidSum(b.view, b.accel.getIndices()[p], axis));
            for (unsigned int p = ub; p < ue; ++p) upMin = std::min(upMin, centroidSum(b.view, b.accel.getIndices()[p], axis));
            EXPECT_TRUE(lowMax < upMin || le - lb == (ue - lb) / 2) << "inner node " << i;
        }
        float lo[3], hi[3];
        rangeBox(begin, end, lo, hi);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(node.bmin[a], lo[a]) << "node " << i;
            EXPECT_EQ(node.bmax[a], hi[a]) << "node " << i;
        }
        return size;
    }

    void rangeBox(unsigned int begin, unsigned int end, float lo[3], float hi[3]) const {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::numeric_limits<float>::infinity();
            hi[a] = -std::numeric_limits<float>::infinity();
        }
        for (unsigned int p = begin; p < end; ++p)
            for (int j = 0; j < 3; ++j)
                for (int a = 0; a < 3; ++a) {
                    const float x = b.view.corner(b.accel.getIndices()[p], j)[a];
                    lo[a] = std::min(lo[a], x);
                    hi[a] = std::max(hi[a], x);
                }
    }

    const Built& b;
    const std::vector<bvhNode>& nodes;
    unsigned int nextPosition = 0;
};

// Triangles that all have their centroid exactly at (5, -3, 2): integer corners a, b and
// -(a + b) around it, so every centroid sum is exact.
Mesh coincidentCentroids(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> c(-8, 8);
    Mesh m;
    for (int i = 0; i < n; ++i) {
        const float a[3] = {float(c(rng)), float(c(rng)), float(c(rng))};
        const float b[3] = {float(c(rng)), float(c(rng)), float(c(rng))};
        const float p0[3] = {5 + a[0], -3 + a[1], 2 + a[2]};
        const float p1[3] = {5 + b[0], -3 + b[1], 2 + b[2]};
        const float p2[3] = {5 - a[0] - b[0], -3 - a[1] - b[1], 2 - a[2] - b[2]};
        m.addTriangle(p0, p1, p2);
    }
    return m;
}

// A small triangle with its corner at p, spanning +-e along the three axes.
void addCornerTriangle(Mesh& m, const float p[3], const float e[3]) {
    const float a[3] = {p[0] + e[0], p[1], p[2]};
    const float b[3] = {p[0], p[1] + e[1], p[2]};
    const float c[3] = {p[0], p[1], p[2] + e[2]};
    m.addTriangle(a, b, c);
}

std::vector<float> randomUnit(std::mt19937& rng) {
    std::normal_distribution<float> g;
    float d[3];
    float len = 0.0f;
    do {
        for (float& x : d) x = g(rng);
        len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    } while (len < 1e-3f);
    return {d[0] / len, d[1] / len, d[2] / len};
}

}  // namespace

TEST(bvhAccel, upToFourTrianglesMakeOneLeaf) {
    for (unsigned int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(::testing::Message() << n << " triangles");
        Mesh m;
        for (unsigned int i = 0; i < n; ++i) {
            const float p[3] = {10.0f * i, float(i), -2.0f * i};
            const float e[3] = {1, 1, 1};
            addCornerTriangle(m, p, e);
        }
        Built b(m);
        ASSERT_TRUE(b.result);
        EXPECT_EQ(b.accel.getStatistics().maxTreeDepth, 0);
        EXPECT_EQ(b.accel.getStatistics().numLeafNodes, 1);
        EXPECT_EQ(b.accel.getStatistics().numBranchNodes, 0);
        ASSERT_EQ(b.accel.getNodes().size(), 1u);
        const bvhNode& root = b.accel.getNodes()[0];
        EXPECT_EQ(root.flag, 1);
        EXPECT_EQ(root.data[0], n);
        EXPECT_EQ(root.data[1], 0u);
        EXPECT_EQ(root.bmin[0], 0.0f);
        EXPECT_EQ(root.bmax[0], 10.0f * (n - 1) + 1.0f);
        EXPECT_EQ(root.bmin[2], -2.0f * (n - 1));
        StructureCheck(b).run();
    }
    // A fifth triangle forces a split.
    Mesh m;
    for (int i = 0; i < 5; ++i) {
        const float p[3] = {10.0f * i, 0, 0};
        const float e[3] = {1, 1, 1};
        addCornerTriangle(m, p, e);
    }
    Built b(m);
    EXPECT_EQ(b.accel.getStatistics().numBranchNodes, 1);
    EXPECT_EQ(b.accel.getStatistics().numLeafNodes, 2);
    StructureCheck(b).run();
}

TEST(bvhAccel, noTrianglesBuildNothingAndNeverHit) {
    const float o[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    bvhHit hit;
    hit.t = 42.0f;
    hit.primitive = 7;

    bvhAccel fresh;
    EXPECT_FALSE(fresh.traverse(makeRay(o, d), hit));

    // An empty build after a real one drops the old hierarchy.
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    Mesh box = makeBox(lo, hi);
    Built b(box);
    ASSERT_TRUE(b.accel.traverse(makeRay(o, d), hit));
    hit.t = 42.0f;
    hit.primitive = 7;
    bvhSplitTest split(b.view);
    EXPECT_FALSE(b.accel.build(0, b.view, split));
    EXPECT_TRUE(b.accel.getNodes().empty());
    EXPECT_EQ(b.accel.getStatistics().maxTreeDepth, 0);
    EXPECT_EQ(b.accel.getStatistics().numLeafNodes, 0);
    EXPECT_EQ(b.accel.getStatistics().numBranchNodes, 0);
    EXPECT_FALSE(b.accel.traverse(makeRay(o, d), hit));
    EXPECT_EQ(hit.t, 42.0f);
    EXPECT_EQ(hit.primitive, 7u);
}

TEST(bvhAccel, aSecondBuildStartsFromScratch) {
    Built b(makeBumpySphere(12, 100.0f));
    ASSERT_GT(b.accel.getStatistics().numBranchNodes, 100);
    bvhSplitTest split(b.view);
    ASSERT_TRUE(b.accel.build(3, b.view, split));
    EXPECT_EQ(b.accel.getNodes().size(), 1u);
    EXPECT_EQ(b.accel.getIndices().size(), 3u);
    EXPECT_EQ(b.accel.getStatistics().maxTreeDepth, 0);
    EXPECT_EQ(b.accel.getStatistics().numLeafNodes, 1);
    EXPECT_EQ(b.accel.getStatistics().numBranchNodes, 0);
}

TEST(bvhAccel, nodeOrderBoxesAndStatisticsHoldOnLargerMeshes) {
    {
        SCOPED_TRACE("closed surface");
        StructureCheck(Built(makeBumpySphere(20, 150.0f))).run();
    }
    {
        SCOPED_TRACE("overlapping triangle soup");
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-50.0f, 50.0f), size(-6.0f, 6.0f);
        Mesh m;
        for (int i = 0; i < 3000; ++i) {
            const float a[3] = {pos(rng), pos(rng) * 0.2f, pos(rng)};
            const float b[3] = {a[0] + size(rng), a[1] + size(rng), a[2] + size(rng)};
            const float c[3] = {a[0] + size(rng), a[1] + size(rng), a[2] + size(rng)};
            m.addTriangle(a, b, c);
        }
        StructureCheck(Built(m)).run();
    }
}

// A build on several threads splits the top of the tree on one and the subtrees below it on
// all: it must lay out the very hierarchy the one-thread build makes, node for node.
TEST(bvhAccel, aBuildOnSeveralThreadsMakesTheSameHierarchy) {
    struct buildCase {
        const char* name;
        Mesh mesh;
        unsigned int depthLimit;
    };
    std::vector<buildCase> cases;
    cases.push_back({"closed surface", makeBumpySphere(40, 150.0f), 256});
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> pos(-50.0f, 50.0f), size(-6.0f, 6.0f);
        Mesh m;
        for (int i = 0; i < 5000; ++i) {
            const float a[3] = {pos(rng), pos(rng) * 0.2f, pos(rng)};
            const float b[3] = {a[0] + size(rng), a[1] + size(rng), a[2] + size(rng)};
            const float c[3] = {a[0] + size(rng), a[1] + size(rng), a[2] + size(rng)};
            m.addTriangle(a, b, c);
        }
        cases.push_back({"triangle soup", m, 256});
        cases.push_back({"soup cut at depth 3", m, 3});
    }
    {
        // Coincident centroids: no plane divides a range, every range is halved.
        Mesh m;
        const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
        for (int i = 0; i < 1500; ++i) m.addTriangle(a, b, c);
        cases.push_back({"coincident centroids", m, 256});
    }
    for (const buildCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.mesh.triangleCount(), 1000u);  // large enough to be split over threads
        bvhBuildOptions one;
        one.depthLimit = c.depthLimit;
        const Built expected(c.mesh, one);
        ASSERT_TRUE(expected.result);
        for (int threads : {2, 5, 0}) {
            SCOPED_TRACE(threads);
            bvhBuildOptions many = one;
            many.threads = threads;
            const Built got(c.mesh, many);
            ASSERT_TRUE(got.result);
            const std::vector<bvhNode>& a = got.accel.getNodes();
            const std::vector<bvhNode>& e = expected.accel.getNodes();
            ASSERT_EQ(a.size(), e.size());
            EXPECT_EQ(0, std::memcmp(a.data(), e.data(), a.size() * sizeof(bvhNode)));
            EXPECT_EQ(got.accel.getIndices(), expected.accel.getIndices());
            EXPECT_EQ(got.accel.getStatistics().maxTreeDepth, expected.accel.getStatistics().maxTreeDepth);
            EXPECT_EQ(got.accel.getStatistics().numLeafNodes, expected.accel.getStatistics().numLeafNodes);
            EXPECT_EQ(got.accel.getStatistics().numBranchNodes, expected.accel.getStatistics().numBranchNodes);
            StructureCheck(got).run();
        }
    }
}

TEST(bvhAccel, vertexStrideIsHonoured) {
    // The same surface with each vertex followed by a normal and a padding float.
    const Mesh plain = makeBumpySphere(10, 80.0f);
    std::vector<float> interleaved;
    for (size_t v = 0; v < plain.vertices.size() / 3; ++v) {
        interleaved.insert(interleaved.end(), plain.vertices.begin() + 3 * v, plain.vertices.begin() + 3 * v + 3);
        interleaved.insert(interleaved.end(), {-1.0f, 1e9f, std::nanf(""), 0.0f});
    }
    const bvhTriangleMesh wide(interleaved.data(), plain.faces.data(), 7 * sizeof(float));
    bvhAccel accel;
    bvhSplitTest split(wide);
    ASSERT_TRUE(accel.build(plain.triangleCount(), wide, split));
    const Built reference(plain);

    ASSERT_EQ(accel.getNodes().size(), reference.accel.getNodes().size());
    EXPECT_EQ(accel.getIndices(), reference.accel.getIndices());
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        const std::vector<float> d = randomUnit(rng);
        const float o[3] = {d[1] * 20.0f, d[2] * 20.0f, d[0] * 20.0f};
        bvhHit h1, h2;
        ASSERT_TRUE(accel.traverse(makeRay(o, d.data()), h1));
        ASSERT_TRUE(reference.accel.traverse(makeRay(o, d.data()), h2));
        EXPECT_EQ(h1.primitive, h2.primitive);
        EXPECT_EQ(h1.t, h2.t);
    }
}

TEST(bvhAccel, clearlySeparatedClustersSplitBetweenThem) {
    // Triangles 0, 2, 4, 6 near x = 10 and 1, 3, 5, 7 near x = 0: one split on x, the
    // triangles near x = 0 in the lower leaf.
    Mesh m;
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {i % 2 ? 0.0f : 10.0f, 0.3f * i, -0.2f * i};
        const float e[3] = {0.5f, 0.5f, 0.5f};
        addCornerTriangle(m, p, e);
    }
    Built b(m);
    ASSERT_EQ(b.accel.getNodes().size(), 3u);
    const bvhNode& root = b.accel.getNodes()[0];
    EXPECT_EQ(root.flag, 0);
    EXPECT_EQ(root.axis, 0);
    EXPECT_EQ(b.accel.getStatistics().maxTreeDepth, 1);
    const bvhNode& lower = b.accel.getNodes()[root.data[0]];
    ASSERT_EQ(lower.flag, 1);
    ASSERT_EQ(lower.data[0], 4u);
    std::set<unsigned int> lowerSet;
    for (unsigned int p = lower.data[1]; p < lower.data[1] + 4; ++p) lowerSet.insert(b.accel.getIndices()[p]);
    EXPECT_EQ(lowerSet, (std::set<unsigned int>{1, 3, 5, 7}));
    StructureCheck(b).run();
}

TEST(bvhAccel, equalSplitCostsKeepTheLowerAxis) {
    // One small triangle in each corner of a cube, the set unchanged by any swap of the axes:
    // all three axes cost exactly the same, and the split goes along x.
    Mesh m;
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {i & 1 ? 10.0f : 0.0f, i & 2 ? 10.0f : 0.0f, i & 4 ? 10.0f : 0.0f};
        const float e[3] = {i & 1 ? -1.0f : 1.0f, i & 2 ? -1.0f : 1.0f, i & 4 ? -1.0f : 1.0f};
        addCornerTriangle(m, p, e);
    }
    Built b(m);
    ASSERT_EQ(b.accel.getNodes().size(), 3u);
    EXPECT_EQ(b.accel.getNodes()[0].axis, 0);
    StructureCheck(b).run();
}

// With a single bin there is no split candidate: every axis is tried at the centre of the
// node box, x first, and each attempt that leaves all centroids on one side passes to the next.
TEST(bvhAccel, aFailedPartitionTriesTheNextAxis) {
    struct Case {
        const char* name;
        float shift[3];  // triangles 1, 3, 5, 7 are moved by this much
        int axis;
        bool halved;
    };
    const Case cases[] = {
        {"x divides", {200, 0, 0}, 0, false},
        {"only y divides", {0, 200, 0}, 1, false},
        {"only z divides", {0, 0, 200}, 2, false},
        {"nothing divides", {0, 0, 0}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each triangle reaches 90 further along every axis than its other corners, so its
        // centroid lies below the box centre unless the shift lifts it above.
        Mesh m;
        for (int i = 0; i < 8; ++i) {
            float o[3];
            for (int a = 0; a < 3; ++a) o[a] = 0.01f * i + (i % 2 ? c.shift[a] : 0.0f);
            const float p0[3] = {o[0], o[1], o[2]};
            const float p1[3] = {o[0] + 1, o[1] + 2, o[2]};
            const float p2[3] = {o[0] + 90, o[1] + 90, o[2] + 90};
            m.addTriangle(p0, p1, p2);
        }
        bvhBuildOptions options;
        options.binCount = 1;
        Built b(m, options);
        ASSERT_EQ(b.accel.getNodes().size(), 3u);
        const bvhNode& root = b.accel.getNodes()[0];
        EXPECT_EQ(root.axis, c.axis);
        const bvhNode& lower = b.accel.getNodes()[root.data[0]];
        ASSERT_EQ(lower.data[0], 4u);
        std::set<unsigned int> lowerSet;
        for (unsigned int p = lower.data[1]; p < lower.data[1] + 4; ++p) lowerSet.insert(b.accel.getIndices()[p]);
        if (c.halved) {
            EXPECT_EQ(lowerSet, (std::set<unsigned int>{0, 1, 2, 3}));
        } else {
            EXPECT_EQ(lowerSet, (std::set<unsigned int>{0, 2, 4, 6}));
        }
        StructureCheck(b).run();
    }
}

TEST(bvhAccel, coincidentCentroidsAreHalvedDownToSmallLeaves) {
    struct Case {
        int triangles;
        unsigned int depthLimit;
        int depth, leaves, inner;
        unsigned int smallestLeaf, largestLeaf;
    };
    const Case cases[] = {
        {100, 256, 5, 32, 31, 3, 4},  // 100 -> 50 -> 25 -> 12, 13 -> 6, 7 -> 3, 4
        {5, 256, 1, 2, 1, 2, 3},
        {100, 3, 3, 8, 7, 12, 13},  // the depth limit ends the halving early
        {100, 0, 0, 1, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.triangles << " triangles, depth limit " << c.depthLimit);
        bvhBuildOptions options;
        options.depthLimit = c.depthLimit;
        Built b(coincidentCentroids(c.triangles, 5), options);
        EXPECT_EQ(b.accel.getStatistics().maxTreeDepth, c.depth);
        EXPECT_EQ(b.accel.getStatistics().numLeafNodes, c.leaves);
        EXPECT_EQ(b.accel.getStatistics().numBranchNodes, c.inner);
        unsigned int smallest = ~0u, largest = 0;
        for (const bvhNode& node : b.accel.getNodes()) {
            if (node.flag != 1) continue;
            smallest = std::min(smallest, node.data[0]);
            largest = std::max(largest, node.data[0]);
        }
        EXPECT_EQ(smallest, c.smallestLeaf);
        EXPECT_EQ(largest, c.largestLeaf);
        StructureCheck(b).run();

        // However it is split, the hierarchy finds what testing every triangle finds.
        std::mt19937 rng(c.triangles);
        std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
        int hits = 0;
        for (int i = 0; i < 200; ++i) {
            const std::vector<float> d = randomUnit(rng);
            const float o[3] = {5 - 30 * d[0] + jitter(rng), -3 - 30 * d[1] + jitter(rng), 2 - 30 * d[2] + jitter(rng)};
            bool hit = false;
            expectSameAsBruteForce(b, makeRay(o, d.data()), &hit);
            hits += hit;
        }
        EXPECT_GT(hits, 100);
    }
}

TEST(bvhAccel, raysFromInsideAClosedBoxAlwaysLeaveThroughOneFace) {
    const float lo[3] = {-1.0f, -0.5f, 0.0f}, hi[3] = {2.0f, 3.0f, 1.5f};
    Built b(makeBox(lo, hi));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> t(0.0f, 1.0f);

    std::vector<std::vector<float>> origins = {{0.5f, 1.25f, 0.75f}};
    for (int i = 0; i < 20; ++i)
        origins.push_back({lo[0] + 3.0f * t(rng), lo[1] + 3.5f * t(rng), lo[2] + 1.5f * t(rng)});

    for (const auto& o : origins) {
        // Straight at every corner, edge midpoint and face centre, along the axes, and at random.
        std::vector<std::vector<float>> dirs;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                for (int z = 0; z < 3; ++z) {
                    if (x == 1 && y == 1 && z == 1) continue;
                    const float target[3] = {x == 0 ? lo[0] : x == 2 ? hi[0] : 0.5f * (lo[0] + hi[0]),
                                             y == 0 ? lo[1] : y == 2 ? hi[1] : 0.5f * (lo[1] + hi[1]),
                                             z == 0 ? lo[2] : z == 2 ? hi[2] : 0.5f * (lo[2] + hi[2])};
                    dirs.push_back({target[0] - o[0], target[1] - o[1], target[2] - o[2]});
                    dirs.push_back({float(x - 1), float(y - 1), float(z - 1)});
                    // Zero components with the sign bit set must not flip a slab.
                    dirs.push_back({x == 1 ? -0.0f : x - 1.0f, y == 1 ? -0.0f : y - 1.0f, z == 1 ? -0.0f : z - 1.0f});
                }
        for (int i = 0; i < 50; ++i) dirs.push_back(randomUnit(rng));

        for (const auto& d : dirs) {
            SCOPED_TRACE(::testing::Message() << "origin " << o[0] << " " << o[1] << " " << o[2] << " dir "
                                              << d[0] << " " << d[1] << " " << d[2]);
            bvhHit hit;
            ASSERT_TRUE(b.accel.traverse(makeRay(o.data(), d.data()), hit));
            double exitT = 1e30;
            for (int a = 0; a < 3; ++a) {
                if (d[a] > 0) exitT = std::min(exitT, (double(hi[a]) - o[a]) / d[a]);
                if (d[a] < 0) exitT = std::min(exitT, (double(lo[a]) - o[a]) / d[a]);
            }
            EXPECT_NEAR(hit.t, exitT, 1e-6 + 1e-5 * exitT);
            // The reported triangle lies in a face that the exit point lies in.
            ASSERT_LT(hit.primitive, 12u);
            const unsigned int face = hit.primitive / 2;
            const int axis = face / 2;
            const double plane = face % 2 ? hi[axis] : lo[axis];
            EXPECT_NEAR(o[axis] + exitT * d[axis], plane, 1e-5);
            EXPECT_GE(hit.u, 0.0f);
            EXPECT_GE(hit.v, 0.0f);
            EXPECT_LE(hit.u + hit.v, 1.0f + 1e-6f);
        }
    }
}

TEST(bvhAccel, raysFromOutsideAClosedBoxHitTheNearerFaceOrNothing) {
    const float lo[3] = {-1.0f, -0.5f, 0.0f}, hi[3] = {2.0f, 3.0f, 1.5f};
    Built b(makeBox(lo, hi));
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> t(0.05f, 0.95f);
    int through = 0;
    for (int i = 0; i < 500; ++i) {
        // An origin outside the box and a target inside it.
        std::vector<float> out = randomUnit(rng);
        const float o[3] = {0.5f + 6 * out[0], 1.25f + 6 * out[1], 0.75f + 6 * out[2]};
        const float target[3] = {lo[0] + 3.0f * t(rng), lo[1] + 3.5f * t(rng), lo[2] + 1.5f * t(rng)};
        const float toward[3] = {target[0] - o[0], target[1] - o[1], target[2] - o[2]};
        const float away[3] = {-toward[0], -toward[1], -toward[2]};

        bvhHit hit;
        hit.t = -5.0f;
        hit.primitive = 99;
        EXPECT_FALSE(b.accel.traverse(makeRay(o, away), hit));
        EXPECT_EQ(hit.t, -5.0f);
        EXPECT_EQ(hit.primitive, 99u);

        ASSERT_TRUE(b.accel.traverse(makeRay(o, toward), hit));
        double entryT = 0.0;
        for (int a = 0; a < 3; ++a) {
            if (toward[a] > 0) entryT = std::max(entryT, (double(lo[a]) - o[a]) / toward[a]);
            if (toward[a] < 0) entryT = std::max(entryT, (double(hi[a]) - o[a]) / toward[a]);
        }
        EXPECT_NEAR(hit.t, entryT, 1e-5);
        ++through;
    }
    EXPECT_EQ(through, 500);
}

TEST(bvhAccel, raysThroughSharedEdgesAndVerticesHit) {
    // A folded pair of triangles sharing the edge from (0, 0, 0) to (4, 4, 0), and a fan of
    // six triangles around the vertex (0, 0, 1).
    Mesh m;
    const float e0[3] = {0, 0, 0}, e1[3] = {4, 4, 0}, left[3] = {0, 4, 1}, right[3] = {4, 0, -1};
    m.addTriangle(e0, e1, left);
    m.addTriangle(e0, right, e1);
    const float apex[3] = {10, 10, 1};
    float ring[6][3];
    for (int j = 0; j < 6; ++j) {
        const double a = j * 3.14159265358979323846 / 3;
        ring[j][0] = float(10 + 3 * std::cos(a));
        ring[j][1] = float(10 + 3 * std::sin(a));
        ring[j][2] = j % 2 ? -0.2f : 0.3f;
    }
    for (int j = 0; j < 6; ++j) m.addTriangle(apex, ring[j], ring[(j + 1) % 6]);
    Built b(m);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> s(0.01f, 0.99f), tilt(-2.0f, 2.0f);
    for (int i = 0; i < 2000; ++i) {
        // Aim at a point of the shared edge, or at the shared vertex, from above or below.
        const float k = s(rng);
        const float target[3] = {i % 2 ? 4 * k : 10.0f, i % 2 ? 4 * k : 10.0f, i % 2 ? 0.0f : 1.0f};
        const float up = i % 4 < 2 ? 1.0f : -1.0f;
        const float d[3] = {tilt(rng), tilt(rng), -up * 3.0f};
        const float o[3] = {target[0] - d[0], target[1] - d[1], target[2] - d[2]};
        bvhHit hit;
        ASSERT_TRUE(b.accel.traverse(makeRay(o, d), hit)) << "ray " << i;
        EXPECT_NEAR(hit.t, 1.0f, 1e-5f);
        EXPECT_EQ(hit.primitive < 2, i % 2 == 1);
    }
}

TEST(bvhAccel, aRayJustBesideASharedEdgeHitsOnlyTheTriangleOnItsSide) {
    // The edge from b to c passes a hair's breadth beside the ray (0, 0, 1) + t (0, 0, -1):
    // exactly, the ray lies inside triangle 0 and outside triangle 1. In single precision the
    // ray's edge function for b-c rounds to exactly 0 in both triangles, which would let both
    // accept it; the recomputation in double precision settles it. Triangle 1 comes later, so
    // a double hit would report it.
    const float b[3] = {1.7711505889892578f, 0.7015463709831238f, 0.0f};
    const float c[3] = {-2.914715051651001f, -1.154508113861084f, 0.0f};
    const float inside[3] = {1.0f, -2.0f, 0.0f}, beyond[3] = {-1.0f, 2.0f, 0.0f};
    Mesh m;
    m.addTriangle(inside, b, c);
    m.addTriangle(beyond, b, c);
    Built bt(m);
    const float o[3] = {0, 0, 1}, d[3] = {0, 0, -1};
    bvhHit hit;
    ASSERT_TRUE(bt.accel.traverse(makeRay(o, d), hit));
    EXPECT_EQ(hit.primitive, 0u);
    EXPECT_EQ(hit.t, 1.0f);

    bvhTriangleIntersector isect(bt.view);
    isect.prepareRay(makeRay(o, d));
    float t = 1e30f, u, v;
    EXPECT_FALSE(isect.intersect(1, t, u, v));
}

TEST(bvhAccel, hitsAtTheRayLimitsAreNotReported) {
    // Two parallel triangles crossed at t = 2 and t = 4, and one behind the origin at t = -2.
    Mesh m;
    for (float z : {0.0f, -2.0f, 4.0f}) {
        const float a[3] = {0, 0, z}, b[3] = {4, 0, z}, c[3] = {0, 4, z};
        m.addTriangle(a, b, c);
    }
    Built b(m);
    const float o[3] = {1, 1, 2}, d[3] = {0, 0, -1};

    struct Case {
        float minT, maxT;
        bool hit;
        float t;
        unsigned int primitive;
    };
    const float two = 2.0f, four = 4.0f;
    const Case cases[] = {
        {0.0f, 1e30f, true, 2.0f, 0},
        {two, 1e30f, true, 4.0f, 1},  // at the minimum: ignored, the farther one is found
        {std::nextafter(two, 0.0f), 1e30f, true, 2.0f, 0},
        {0.0f, two, false, 0.0f, 0},  // at the maximum: not reported
        {0.0f, std::nextafter(two, 3.0f), true, 2.0f, 0},
        {two, four, false, 0.0f, 0},
        {0.0f, 1.5f, false, 0.0f, 0},
        {-3.0f, 1e30f, true, -2.0f, 2},  // a negative lower limit admits the triangle behind
        {-10.0f, 1.0f, true, -2.0f, 2},
        {-10.0f, -2.0f, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t in (" << c.minT << ", " << c.maxT << ")");
        bvhHit hit;
        hit.t = 77.0f;
        EXPECT_EQ(b.accel.traverse(makeRay(o, d, c.minT, c.maxT), hit), c.hit);
        if (c.hit) {
            EXPECT_EQ(hit.t, c.t);
            EXPECT_EQ(hit.primitive, c.primitive);
            EXPECT_EQ(hit.u, 0.25f);
            EXPECT_EQ(hit.v, 0.25f);
        } else {
            EXPECT_EQ(hit.t, 77.0f);
        }
    }
    // With the default lower limit of 0 the triangle behind the origin is never reported.
    const float back[3] = {0, 0, 1};
    bvhHit hit;
    EXPECT_TRUE(b.accel.traverse(makeRay(o, back), hit));
    EXPECT_EQ(hit.primitive, 2u);
    const float o2[3] = {1, 1, 5};
    EXPECT_FALSE(b.accel.traverse(makeRay(o2, back), hit));
}

TEST(bvhAccel, ofEquallyDistantTrianglesTheOneTestedLaterWins) {
    {
        SCOPED_TRACE("one leaf");
        Mesh m;
        const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 4, 0}, c2[3] = {-4, 0, 0};
        m.addTriangle(a, b, c);
        m.addTriangle(a, b, c);   // the same triangle again
        m.addTriangle(c2, a, c);  // shares the edge x = 0
        Built bt(m);
        const float o[3] = {1, 1, 2}, d[3] = {0, 0, -1};
        bvhHit hit;
        ASSERT_TRUE(bt.accel.traverse(makeRay(o, d), hit));
        EXPECT_EQ(hit.primitive, 1u);
        const float onEdge[3] = {0, 1, 2};
        ASSERT_TRUE(bt.accel.traverse(makeRay(onEdge, d), hit));
        EXPECT_EQ(hit.primitive, 2u);
    }
    {
        // 50 copies of one triangle: every range is halved without reordering, and the near
        // child goes first, so a ray along +x, +y, +z tests the copies in order and a ray
        // along -x, -y, -z tests the leaves in reverse; the first leaf holds copies 0 .. 2.
        SCOPED_TRACE("halved copies");
        Mesh m;
        const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 4, 1};
        for (int i = 0; i < 50; ++i) m.addTriangle(a, b, c);
        Built bt(m);
        ASSERT_EQ(bt.accel.getStatistics().numLeafNodes, 16);
        const float o[3] = {0.5f, 0.5f, -2}, d[3] = {0.1f, 0.1f, 1};
        bvhHit hit;
        ASSERT_TRUE(bt.accel.traverse(makeRay(o, d), hit));
        EXPECT_EQ(hit.primitive, 49u);
        const float o2[3] = {1.5f, 1.5f, 3}, d2[3] = {-0.1f, -0.1f, -1};
        ASSERT_TRUE(bt.accel.traverse(makeRay(o2, d2), hit));
        EXPECT_EQ(hit.primitive, 2u);
    }
}

// Thousands of random rays from inside and around a closed surface of a few thousand
// triangles: the hierarchy reports exactly the nearest hit that testing every triangle finds,
// and no ray from inside escapes.
TEST(bvhAccel, randomRaysMatchTestingEveryTriangle) {
    Built b(makeBumpySphere(20, 150.0f));
    ASSERT_EQ(b.mesh.triangleCount(), 4800u);
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> inner(-75.0f, 75.0f), around(-400.0f, 400.0f);
    std::uniform_int_distribution<unsigned int> vertex(0, unsigned(b.mesh.vertices.size() / 3 - 1));
    int insideHits = 0, outsideHits = 0, outsideMisses = 0;
    for (int i = 0; i < 4000; ++i) {
        const bool inside = i % 2 == 0;
        float o[3];
        for (float& x : o) x = inside ? inner(rng) : around(rng);
        std::vector<float> d = randomUnit(rng);
        if (i % 5 == 0) {
            // Straight at a vertex, where several triangles meet.
            const float* p = &b.mesh.vertices[3 * vertex(rng)];
            for (int a = 0; a < 3; ++a) d[a] = p[a] - o[a];
        }
        SCOPED_TRACE(::testing::Message() << "ray " << i);
        bool hit = false;
        expectSameAsBruteForce(b, makeRay(o, d.data()), &hit, i % 5 == 0 ? 2 : 0);
        if (inside) {
            EXPECT_TRUE(hit);
            insideHits += hit;
        } else {
            (hit ? outsideHits : outsideMisses)++;
        }
    }
    EXPECT_EQ(insideHits, 2000);
    EXPECT_GT(outsideHits, 200);
    EXPECT_GT(outsideMisses, 200);
}

// Options the build cannot use are refused with one line, leaving no nodes; the limits
// themselves are accepted.
TEST(bvhAccel, unusableBuildOptionsAreRefusedBeforeAnythingIsBuilt) {
    struct Case {
        const char* name;
        unsigned int binCount, depthLimit;
        float boxCost;
        bool accepted;
    };
    const Case cases[] = {
        {"no bins", 0, 256, 0.2f, false},
        {"one bin", 1, 256, 0.2f, true},
        {"deepest the stack holds", 64, 511, 0.2f, true},
        {"deeper than the stack holds", 64, 512, 0.2f, false},
        {"far deeper", 64, ~0u, 0.2f, false},
        {"negative box cost", 64, 256, -0.5f, false},
        {"NaN box cost", 64, 256, std::numeric_limits<float>::quiet_NaN(), false},
        {"box cost 1", 64, 256, 1.0f, true},
    };
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bvhBuildOptions options;
        options.binCount = c.binCount;
        options.depthLimit = c.depthLimit;
        options.boxCost = c.boxCost;
        std::string why;
        EXPECT_EQ(bvhAccel::validOptions(options, why), c.accepted) << why;
        EXPECT_EQ(why.empty(), c.accepted);
        testing::internal::CaptureStdout();
        Built b(coincidentCentroids(50, 3), options);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(b.result, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(said, "");
            StructureCheck(b).run();
        } else {
            EXPECT_EQ(said, "bvhAccel: build options refused: " + why + "\n");
            EXPECT_TRUE(b.accel.getNodes().empty());
            const float o[3] = {0, 0, 0}, d[3] = {1, 0.1f, 0.2f};
            bvhHit hit;
            EXPECT_FALSE(b.accel.traverse(makeRay(o, d), hit));
        }
    }
    // With a single bin the box still splits and rays still find the nearest face.
    bvhBuildOptions one;
    one.binCount = 1;
    Built box(makeBox(lo, hi), one);
    ASSERT_TRUE(box.result);
    const float o[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    bvhHit hit;
    ASSERT_TRUE(box.accel.traverse(makeRay(o, d), hit));
    EXPECT_FLOAT_EQ(hit.t, 1.0f);
}
// --- splits worked out by hand ------------------------------------------------------------

struct ExpectedNode {
    int flag;
    int axis;  // inner nodes only
    unsigned int data0, data1;
    float lo[3], hi[3];
};

void expectTree(const Built& b, const std::vector<ExpectedNode>& want, const std::vector<unsigned int>& indices) {
    const std::vector<bvhNode>& nodes = b.accel.getNodes();
    ASSERT_EQ(nodes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "node " << i);
        EXPECT_EQ(nodes[i].flag, want[i].flag);
        if (want[i].flag == 0) {
            EXPECT_EQ(nodes[i].axis, want[i].axis);
        }
        EXPECT_EQ(nodes[i].data[0], want[i].data0);
        EXPECT_EQ(nodes[i].data[1], want[i].data1);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(nodes[i].bmin[a], want[i].lo[a]) << "axis " << a;
            EXPECT_EQ(nodes[i].bmax[a], want[i].hi[a]) << "axis " << a;
        }
    }
    EXPECT_EQ(b.accel.getIndices(), indices);
}

// A triangle whose corners lie at u0, u1, u2 along `axis` and span [0, 1] on the other two.
void addSpanningTriangle(Mesh& m, int axis, float u0, float u1, float u2) {
    float p[3][3];
    const float u[3] = {u0, u1, u2};
    const float side[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int j = 0; j < 3; ++j) {
        p[j][axis] = u[j];
        p[j][(axis + 1) % 3] = side[j][0];
        p[j][(axis + 2) % 3] = side[j][1];
    }
    m.addTriangle(p[0], p[1], p[2]);
}

// The split lies at the centre of a bin, not at its edge. Along the split axis the node box
// is [o, o + 64 s], so bin b covers [o + b s, o + (b + 1) s). Triangles 0..4 lie wholly in
// bin 0 and 5..7 wholly in bin 63; across the axis every triangle spans the whole box, so
// the other two axes never separate anything. Every candidate b = 0..62 then has 5
// triangles on the left and 3 on the right, and the cost grows with the position, so
// the first candidate wins: the centre of bin 0, o + 0.5 s. Triangle 4 lies in bin 0 with
// its centroid at o + 0.79 s, above that centre: it goes up with 5..7. A split at either
// edge of bin 0 would give no split at all (o) or put triangle 4 below (o + s).
TEST(bvhAccel, theSplitLiesAtTheCentreOfItsBin) {
    struct Case {
        int axis;
        float s, o;
    };
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, 1, 0}, Case{0, 2, -32}, Case{2, 0.5f, 7}}) {
        SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " scale " << c.s << " offset " << c.o);
        const auto at = [&](float x) { return c.o + c.s * x; };
        Mesh m;
        for (int i = 0; i < 4; ++i) addSpanningTriangle(m, c.axis, at(0), at(0.25f), at(0.125f * i));
        addSpanningTriangle(m, c.axis, at(0.625f), at(0.875f), at(0.875f));
        for (int j = 0; j < 3; ++j) addSpanningTriangle(m, c.axis, at(63), at(64), at(63.25f + 0.25f * j));
        Built b(m);
        ASSERT_TRUE(b.result);

        const auto box = [&](float lo, float hi) {
            ExpectedNode n{};
            for (int a = 0; a < 3; ++a) {
                n.lo[a] = a == c.axis ? lo : 0.0f;
                n.hi[a] = a == c.axis ? hi : 1.0f;
            }
            return n;
        };
        ExpectedNode root = box(at(0), at(64)), lower = box(at(0), at(0.375f)), upper = box(at(0.625f), at(64));
        root.flag = 0;
        root.axis = c.axis;
        root.data0 = 1;
        root.data1 = 2;
        lower.flag = upper.flag = 1;
        lower.data0 = upper.data0 = 4;
        lower.data1 = 0;
        upper.data1 = 4;
        expectTree(b, {root, lower, upper}, {0, 1, 2, 3, 4, 5, 6, 7});
        StructureCheck(b).run();
    }
}

// The box cost enters every candidate's cost as the term 2c between the two area terms, in
// single precision. Unit corner triangles at x = 1, 4, 1, 10, 2 (boxes [1, 2], [4, 5],
// [1, 2], [10, 11], [2, 3]; node box [1, 11] x [0, 1] x [0, 1], S = 42, 64 bins of 0.15625):
//   bin 12, p = 2.953125: 3 left, 2 right; area terms 3 (4p - 2) + 2 (46 - 4p) = 97.8125
//   bin 25, p = 4.984375: 4 left, 1 right; area terms 4 (4p - 2) + (46 - 4p) = 97.8125
// and every other candidate costs more. The two tie in exact arithmetic; in single precision
// with 2c = 0.4 between the terms bin 25 costs 2.26309514 and bin 12 2.26309538, so the split
// lies at 4.984375 and only triangle 3 (centroid 10.33) goes up. (With c = 0.2 in that place
// bin 12 would round lower and the split would give 3 and 2.)
TEST(bvhAccel, theBoxCostTermDecidesBetweenSplitsOfEqualArea) {
    Mesh m;
    for (float x : {1.0f, 4.0f, 1.0f, 10.0f, 2.0f}) {
        const float p[3] = {x, 0, 0};
        const float e[3] = {1, 1, 1};
        addCornerTriangle(m, p, e);
    }
    Built b(m);
    ASSERT_TRUE(b.result);
    expectTree(b,
               {{0, 0, 1, 2, {1, 0, 0}, {11, 1, 1}},
                {1, 0, 4, 0, {1, 0, 0}, {5, 1, 1}},
                {1, 0, 1, 4, {10, 0, 0}, {11, 1, 1}}},
               {0, 1, 2, 4, 3});
    StructureCheck(b).run();
}
