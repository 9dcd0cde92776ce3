#pragma once
// Bounding-volume hierarchy over a triangle list, for nearest-hit ray casts.
//
// Built once with a binned surface-area heuristic, then queried any number of times; queries
// do not change the hierarchy and allocate nothing, so they may run concurrently. The
// hierarchy works on the caller's float arrays and never copies triangle data.

#include <cstddef>
#include <string>
#include <vector>

// The triangle source. Borrowed: the caller keeps the arrays alive while the hierarchy is
// built and queried.
struct bvhTriangleMesh {
    // Vertex k starts k * stride bytes after vertices and holds x, y, z as floats.
    const float* vertices = nullptr;
    // Triangle f uses the vertices faces[3f], faces[3f + 1], faces[3f + 2].
    const unsigned int* faces = nullptr;
    size_t stride = 3 * sizeof(float);

    bvhTriangleMesh() = default;
    bvhTriangleMesh(const float* vertices, const unsigned int* faces, size_t stride)
        : vertices(vertices), faces(faces), stride(stride) {}

    const float* vertex(unsigned int k) const {
        return reinterpret_cast<const float*>(reinterpret_cast<const char*>(vertices) + k * stride);
    }
    // Corner j (0, 1, 2) of triangle f.
    const float* corner(unsigned int f, int j) const { return vertex(faces[3 * f + j]); }
};

// Decides on which side of a split plane a triangle goes: left when its centroid lies below
// the plane. The build sets the axis and the position for each node it divides.
class bvhSplitTest {
public:
    explicit bvhSplitTest(const bvhTriangleMesh& mesh) : mesh(mesh) {}

    void set(int axis, float position) {
        this->axis = axis;
        this->position = position;
    }

    bool operator()(unsigned int f) const {
        // Three times the centroid, compared without dividing by 3.
        const float sum = (mesh.corner(f, 1)[axis] + mesh.corner(f, 0)[axis]) + mesh.corner(f, 2)[axis];
        return 3.0 * double(position) > double(sum);
    }

    const bvhTriangleMesh& mesh;
    int axis = 0;
    float position = 0.0f;
};

struct bvhBuildOptions {
    float boxCost = 0.2f;     // a box test relative to a triangle test, which costs 1 - boxCost
    unsigned int leafSize = 4;      // a range of at most this many triangles becomes a leaf
    unsigned int depthLimit = 256;  // a node this deep (root 0) becomes a leaf whatever its size
    unsigned int binCount = 64;     // bins per axis in the split search
    // Threads the build may use (0: every core). The hierarchy is the same whatever the number.
    int threads = 1;
};

// One node of the hierarchy. The nodes form one array: the root at 0, each inner node
// before its lower subtree, which precedes its upper subtree.
struct bvhNode {
    float bmin[3];
    float bmax[3];
    int flag;  // 1 leaf, 0 inner node
    int axis;  // inner node: split axis, 0 x, 1 y, 2 z
    // Inner node: data[0] the lower child (centroids below the split), data[1] the upper one.
    // Leaf: data[0] the number of triangles, data[1] the first position in the index array.
    unsigned int data[2];
};

struct bvhStatistics {
    int maxTreeDepth = 0;  // deepest level reached, root 0
    int numLeafNodes = 0;
    int numBranchNodes = 0;
};

// Points on the ray are org + t dir; dir need not be unit length.
struct bvhRay {
    float org[3] = {0.0f, 0.0f, 0.0f};
    float dir[3] = {0.0f, 0.0f, 0.0f};
    float minT = 0.0f;
    float maxT = 1e30f;
};

// The hit point is (1 - u - v) corner 0 + u corner 1 + v corner 2.
struct bvhHit {
    float u = 0.0f;
    float v = 0.0f;
    float t = 0.0f;
    unsigned int primitive = ~0u;
};

// Watertight ray-triangle test (shear to the ray's dominant axis, then 2D edge functions):
// a ray through an edge or a vertex shared by triangles hits at least one of them. Holds the
// prepared ray and the nearest hit of one query.
class bvhTriangleIntersector {
public:
    explicit bvhTriangleIntersector(const bvhTriangleMesh& mesh) : mesh(mesh) {}

    // Chooses the shear for the ray and resets the nearest hit to none at the ray's maximum t.
    void prepareRay(const bvhRay& ray);

    // Tests triangle f against the prepared ray, accepting any t <= tFar, negative ones
    // included. On a hit, tFar := the hit's t and u, v := its weights of corners 1 and 2.
    bool intersect(unsigned int f, float& tFar, float& u, float& v) const;

    const bvhTriangleMesh& mesh;
    float org[3] = {0.0f, 0.0f, 0.0f};
    int kx = 0, ky = 1, kz = 2;
    float Sx = 0.0f, Sy = 0.0f, Sz = 0.0f;
    float nearestT = 0.0f;
    float u = 0.0f, v = 0.0f;
    unsigned int primitive = ~0u;
};

class bvhAccel {
public:
    bvhAccel() = default;

    // Builds over triangles 0 .. n - 1 of mesh; split must test the same mesh. Any earlier
    // hierarchy is dropped. Returns false, leaving no nodes, when n is 0.
    bool build(unsigned int n, const bvhTriangleMesh& mesh, bvhSplitTest& split,
               const bvhBuildOptions& options = bvhBuildOptions());

    // The nearest triangle hit with ray.minT < t < ray.maxT. On a hit fills hit and returns
    // true; otherwise leaves hit as it was. Of triangles hit at the same t, the one tested
    // later wins.
    bool traverse(const bvhRay& ray, bvhHit& hit) const;

    const std::vector<bvhNode>& getNodes() const { return nodes; }
    const std::vector<unsigned int>& getIndices() const { return indices; }
    const bvhStatistics& getStatistics() const { return stats; }
    const bvhBuildOptions& getOptions() const { return options; }
    // False, with the reason, for options the build cannot use: no bins, a depth limit the
    // traversal stack cannot hold, or a box cost outside 0..1. build refuses them with one
    // line and leaves no nodes.
    static bool validOptions(const bvhBuildOptions& options, std::string& why);

    // Traversal keeps this many node indices; the depth limit of 256 needs at most 257.
    static const int stackSize = 512;

private:
    std::vector<bvhNode> nodes;
    std::vector<unsigned int> indices;
    bvhBuildOptions options;
    bvhStatistics stats;
    bvhTriangleMesh mesh;
};
