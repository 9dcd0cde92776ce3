#include "bvhAccel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "parallelFor.h"

namespace {

// fminf and fmaxf without the library call in the common cases: a NaN loses to a number, and
// equal values other than zeros have the same bits; only two zeros, whose sign the library
// settles, go to it.
inline float minOf(float a, float b) {
    if (b != b) return a;
    if (a != a) return b;
    if (a < b) return a;
    if (b < a) return b;
    return a != 0.0f ? a : std::fmin(a, b);
}
inline float maxOf(float a, float b) {
    if (b != b) return a;
    if (a != a) return b;
    if (a > b) return a;
    if (b > a) return b;
    return a != 0.0f ? a : std::fmax(a, b);
}

// The box of one triangle.
void triangleBox(const bvhTriangleMesh& mesh, unsigned int f, float bmin[3], float bmax[3]) {
    const float* p0 = mesh.corner(f, 0);
    const float* p1 = mesh.corner(f, 1);
    const float* p2 = mesh.corner(f, 2);
    for (int a = 0; a < 3; ++a) {
        bmin[a] = minOf(minOf(p0[a], p1[a]), p2[a]);
        bmax[a] = maxOf(maxOf(p0[a], p1[a]), p2[a]);
    }
}

float surfaceArea(const float bmin[3], const float bmax[3]) {
    const float dx = bmax[0] - bmin[0];
    const float dy = bmax[1] - bmin[1];
    const float dz = bmax[2] - bmin[2];
    return 2.0f * (dx * dy + dy * dz + dz * dx);
}

unsigned int binOf(float x, float boxMin, float scale, unsigned int binCount) {
    const float b = (x - boxMin) * scale;
    // Written so that a NaN (0 times an infinite scale on a tiny extent) lands in bin 0
    // instead of reaching an undefined float-to-int conversion.
    if (!(b > 0.0f)) return 0;
    if (b >= float(binCount)) return binCount - 1;
    return (unsigned int)b;
}

// Slab test of a node box against [tMin, tMax]. The far distances are widened by two float
// steps so that rounding never loses a box that the ray just touches.
bool hitBox(const bvhNode& node, const float org[3], const float inv[3], const int sign[3],
            float tMin, float tMax) {
    float t0 = tMin;
    float t1 = tMax;
    for (int a = 0; a < 3; ++a) {
        const float nearPlane = sign[a] ? node.bmax[a] : node.bmin[a];
        const float farPlane = sign[a] ? node.bmin[a] : node.bmax[a];
        const float tNear = (nearPlane - org[a]) * inv[a];
        const float tFar = (farPlane - org[a]) * inv[a] * 1.000000238418579f;
        if (tNear > t0) t0 = tNear;
        if (tFar < t1) t1 = tFar;
    }
    return t0 <= t1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Triangle test

void bvhTriangleIntersector::prepareRay(const bvhRay& ray) {
    const float* d = ray.dir;
    for (int a = 0; a < 3; ++a) org[a] = ray.org[a];

    kz = 0;
    if (std::fabs(d[1]) > std::fabs(d[0])) kz = 1;
    if (std::fabs(d[2]) > std::fabs(d[kz])) kz = 2;
    kx = (kz + 1) % 3;
    ky = (kx + 1) % 3;
    // Keeps the winding of the sheared triangle independent of the ray's direction sign.
    if (d[kz] < 0.0f) std::swap(kx, ky);

    Sx = d[kx] / d[kz];
    Sy = d[ky] / d[kz];
    Sz = 1.0f / d[kz];

    nearestT = ray.maxT;
    primitive = ~0u;
    u = 0.0f;
    v = 0.0f;
}

bool bvhTriangleIntersector::intersect(unsigned int f, float& tFar, float& uOut, float& vOut) const {
    const float* p0 = mesh.corner(f, 0);
    const float* p1 = mesh.corner(f, 1);
    const float* p2 = mesh.corner(f, 2);
    float A[3], B[3], C[3];
    for (int a = 0; a < 3; ++a) {
        A[a] = p0[a] - org[a];
        B[a] = p1[a] - org[a];
        C[a] = p2[a] - org[a];
    }

    const float Ax = A[kx] - Sx * A[kz];
    const float Ay = A[ky] - Sy * A[kz];
    const float Bx = B[kx] - Sx * B[kz];
    const float By = B[ky] - Sy * B[kz];
    const float Cx = C[kx] - Sx * C[kz];
    const float Cy = C[ky] - Sy * C[kz];

    float U = Cx * By - Cy * Bx;
    float V = Ax * Cy - Ay * Cx;
    float W = Bx * Ay - By * Ax;

    // An edge function of exactly 0 may be a rounding artefact of a ray along a shared edge;
    // double precision settles its sign consistently for both triangles of the edge.
    if (U == 0.0f || V == 0.0f || W == 0.0f) {
        U = float(double(Cx) * double(By) - double(Cy) * double(Bx));
        V = float(double(Ax) * double(Cy) - double(Ay) * double(Cx));
        W = float(double(Bx) * double(Ay) - double(By) * double(Ax));
    }

    // Either winding is accepted; mixed signs mean the ray passes outside.
    if ((U < 0.0f || V < 0.0f || W < 0.0f) && (U > 0.0f || V > 0.0f || W > 0.0f)) return false;

    const float det = U + V + W;
    if (det == 0.0f) return false;

    const float Az = Sz * A[kz];
    const float Bz = Sz * B[kz];
    const float Cz = Sz * C[kz];
    const float T = U * Az + V * Bz + W * Cz;
    const float t = T * (1.0f / det);
    if (t > tFar) return false;

    tFar = t;
    uOut = V / det;
    vOut = W / det;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Build

bool bvhAccel::validOptions(const bvhBuildOptions& o, std::string& why) {
    // The bins are indexed up to binCount - 1; the traversal stack holds at most
    // depthLimit + 1 entries (each level keeps one far child while its near one descends).
    if (o.binCount < 1) why = "the bin count must be at least 1";
    else if (o.depthLimit > unsigned(stackSize - 1))
        why = "the depth limit must be at most " + std::to_string(stackSize - 1);
    else if (!(o.boxCost >= 0.0f && o.boxCost <= 1.0f)) why = "the box cost must lie in 0..1";
    else return true;
    return false;
}

namespace {

// Builds subtrees into its own node array, child indices relative to it. Several builders may
// work at once on disjoint ranges of one index array.
struct subtreeBuilder {
    const bvhTriangleMesh& mesh;
    const bvhBuildOptions& options;
    const float* boxes;  // per triangle: min x, y, z, max x, y, z
    std::vector<unsigned int>& indices;
    bvhSplitTest split;
    std::vector<bvhNode> nodes;
    bvhStatistics stats;
    std::vector<unsigned int> binLow, binHigh;

    subtreeBuilder(const bvhTriangleMesh& mesh, const bvhBuildOptions& options, const float* boxes,
                   std::vector<unsigned int>& indices, const bvhSplitTest& split)
        : mesh(mesh), options(options), boxes(boxes), indices(indices), split(split),
          binLow(3 * size_t(options.binCount), 0), binHigh(3 * size_t(options.binCount), 0) {}

    // The box of the range and, unless it becomes a leaf, its split: partitions the range and
    // sets mid, the first triangle of the upper part. True for a leaf.
    bool makeNode(unsigned int left, unsigned int right, unsigned int depth, bvhNode& node, unsigned int& mid) {
        const float* first = boxes + 6 * size_t(indices[left]);
        for (int a = 0; a < 3; ++a) {
            node.bmin[a] = first[a];
            node.bmax[a] = first[3 + a];
        }
        for (unsigned int i = left + 1; i < right; ++i) {
            const float* box = boxes + 6 * size_t(indices[i]);
            for (int a = 0; a < 3; ++a) {
                node.bmin[a] = minOf(node.bmin[a], box[a]);
                node.bmax[a] = maxOf(node.bmax[a], box[3 + a]);
            }
        }
        const unsigned int count = right - left;

        if (count <= options.leafSize || depth >= options.depthLimit) {
            node.flag = 1;
            node.axis = 0;
            node.data[0] = count;
            node.data[1] = left;
            return true;
        }

        // Bin the triangles' box minima and maxima per axis.
        const unsigned int binCount = options.binCount;
        float scale[3];
        for (int a = 0; a < 3; ++a) {
            const float extent = node.bmax[a] - node.bmin[a];
            scale[a] = extent > 0.0f ? float(binCount) / extent : 0.0f;
        }
        std::fill(binLow.begin(), binLow.end(), 0u);
        std::fill(binHigh.begin(), binHigh.end(), 0u);
        for (unsigned int i = left; i < right; ++i) {
            const float* box = boxes + 6 * size_t(indices[i]);
            for (int a = 0; a < 3; ++a) {
                binLow[a * binCount + binOf(box[a], node.bmin[a], scale[a], binCount)]++;
                binHigh[a * binCount + binOf(box[3 + a], node.bmin[a], scale[a], binCount)]++;
            }
        }

        // Surface-area cost at the centre of every bin but the last, per axis.
        const float c = options.boxCost;
        const float S = surfaceArea(node.bmin, node.bmax);
        const float invS = S > FLT_EPSILON ? 1.0f / S : 0.0f;
        float bestCost[3];
        float bestPos[3];
        for (int a = 0; a < 3; ++a) {
            const float step = (node.bmax[a] - node.bmin[a]) * (1.0f / float(binCount));
            bestCost[a] = FLT_MAX;
            bestPos[a] = node.bmin[a] + 0.5f * step;
            size_t nLeft = 0;
            size_t nRight = count;
            for (unsigned int b = 0; b + 1 < binCount; ++b) {
                nLeft += binLow[a * binCount + b];
                nRight -= binHigh[a * binCount + b];
                const float p = node.bmin[a] + (float(b) + 0.5f) * step;
                float lmax[3] = {node.bmax[0], node.bmax[1], node.bmax[2]};
                float rmin[3] = {node.bmin[0], node.bmin[1], node.bmin[2]};
                lmax[a] = p;
                rmin[a] = p;
                const float cost = surfaceArea(node.bmin, lmax) * invS * float(nLeft) * (1.0f - c) +
                                   2.0f * c + surfaceArea(rmin, node.bmax) * invS * float(nRight) * (1.0f - c);
                if (cost < bestCost[a]) {
                    bestCost[a] = cost;
                    bestPos[a] = p;
                }
            }
        }
        int cutAxis = 0;
        if (bestCost[0] > bestCost[1]) cutAxis = 1;
        if (bestCost[cutAxis] > bestCost[2]) cutAxis = 2;

        // Partition on the best axis; when every centroid falls on one side try the other two.
        mid = left;
        int axis = cutAxis;
        for (int attempt = 0; attempt < 3; ++attempt) {
            axis = (cutAxis + attempt) % 3;
            split.set(axis, bestPos[axis]);
            unsigned int lo = left;
            unsigned int hi = right;
            for (;;) {
                while (lo != hi && split(indices[lo])) ++lo;
                if (lo == hi) break;
                --hi;
                while (lo != hi && !split(indices[hi])) --hi;
                if (lo == hi) break;
                std::swap(indices[lo], indices[hi]);
                ++lo;
            }
            mid = lo;
            if (left < mid && mid < right) break;
        }
        // No plane divides the range: halve it as it stands.
        if (!(left < mid && mid < right)) mid = left + count / 2;

        node.flag = 0;
        node.axis = axis;
        node.data[0] = 0;
        node.data[1] = 0;
        return false;
    }

    unsigned int build(unsigned int left, unsigned int right, unsigned int depth) {
        const unsigned int index = (unsigned int)nodes.size();
        if (int(depth) > stats.maxTreeDepth) stats.maxTreeDepth = int(depth);
        bvhNode node;
        unsigned int mid = left;
        if (makeNode(left, right, depth, node, mid)) {
            nodes.push_back(node);
            stats.numLeafNodes++;
            return index;
        }
        nodes.push_back(node);
        const unsigned int lower = build(left, mid, depth + 1);
        const unsigned int upper = build(mid, right, depth + 1);
        nodes[index].data[0] = lower;
        nodes[index].data[1] = upper;
        stats.numBranchNodes++;
        return index;
    }
};

// The top of the tree, split down to ranges small enough to be built as separate subtrees;
// each part refers to a top node or to one of those subtrees.
struct topPart {
    bool subtree = false;
    int index = 0;  // into the top nodes or into the subtrees
};
struct topNode {
    bvhNode node;
    topPart lower, upper;
    unsigned int depth = 0;
};
struct subtreeRange {
    unsigned int left, right, depth;
};

// Splits the top level by level: the ranges of one level are disjoint, so their nodes are made
// on all threads at once, each with a builder of its own.
topPart splitTop(const subtreeBuilder& proto, unsigned int n, unsigned int subtreeSize, int threads,
                 std::vector<topNode>& tops, std::vector<subtreeRange>& ranges) {
    struct pending {
        unsigned int left, right, depth;
        int parent;  // top node, or -1 for the root
        bool upper;
    };
    struct made {
        bool subtree = false;
        bvhNode node;
        unsigned int mid = 0;
    };
    topPart root;
    std::vector<pending> level{{0, n, 0, -1, false}}, nextLevel;
    std::vector<made> results;
    while (!level.empty()) {
        results.assign(level.size(), made());
        parallelFor(int(level.size()), threads, [&](int r) {
            const pending& p = level[size_t(r)];
            made& m = results[size_t(r)];
            const unsigned int count = p.right - p.left;
            if (count <= subtreeSize || count <= proto.options.leafSize || p.depth >= proto.options.depthLimit) {
                m.subtree = true;
                return;
            }
            subtreeBuilder own(proto.mesh, proto.options, proto.boxes, proto.indices, proto.split);
            m.mid = p.left;
            own.makeNode(p.left, p.right, p.depth, m.node, m.mid);
        });
        nextLevel.clear();
        for (size_t r = 0; r < level.size(); ++r) {
            const pending& p = level[r];
            topPart part;
            if (results[r].subtree) {
                part.subtree = true;
                part.index = int(ranges.size());
                ranges.push_back({p.left, p.right, p.depth});
            } else {
                part.index = int(tops.size());
                topNode t;
                t.node = results[r].node;
                t.depth = p.depth;
                tops.push_back(t);
                nextLevel.push_back({p.left, results[r].mid, p.depth + 1, part.index, false});
                nextLevel.push_back({results[r].mid, p.right, p.depth + 1, part.index, true});
            }
            if (p.parent < 0)
                root = part;
            else if (p.upper)
                tops[size_t(p.parent)].upper = part;
            else
                tops[size_t(p.parent)].lower = part;
        }
        std::swap(level, nextLevel);
    }
    return root;
}

// Appends a part in the node order of the one-thread build (a node, its lower subtree, its
// upper subtree) and returns the index of its root.
unsigned int placePart(const topPart& part, const std::vector<topNode>& tops,
                       const std::vector<subtreeBuilder>& subtrees, std::vector<bvhNode>& nodes) {
    const unsigned int index = (unsigned int)nodes.size();
    if (part.subtree) {
        for (bvhNode node : subtrees[size_t(part.index)].nodes) {
            if (node.flag == 0) {
                node.data[0] += index;
                node.data[1] += index;
            }
            nodes.push_back(node);
        }
        return index;
    }
    const topNode& t = tops[size_t(part.index)];
    nodes.push_back(t.node);
    const unsigned int lower = placePart(t.lower, tops, subtrees, nodes);
    const unsigned int upper = placePart(t.upper, tops, subtrees, nodes);
    nodes[index].data[0] = lower;
    nodes[index].data[1] = upper;
    return index;
}

}  // namespace

bool bvhAccel::build(unsigned int n, const bvhTriangleMesh& triangles, bvhSplitTest& splitTest,
                     const bvhBuildOptions& buildOptions) {
    options = buildOptions;
    stats = bvhStatistics();
    nodes.clear();
    indices.clear();
    mesh = triangles;
    std::string why;
    if (!validOptions(buildOptions, why)) {
        std::cout << "bvhAccel: build options refused: " << why << std::endl;
        return false;
    }
    if (n == 0) return false;

    int threads = options.threads;
    if (threads <= 0) threads = std::max(1, int(std::thread::hardware_concurrency()));

    indices.resize(n);
    for (unsigned int i = 0; i < n; ++i) indices[i] = i;
    // Every level of the build reads each triangle's box, so they are made once.
    std::vector<float> boxes(6 * size_t(n));
    const unsigned int boxBlock = 4096;
    parallelFor(int((n + boxBlock - 1) / boxBlock), threads, [&](int b) {
        const unsigned int end = std::min(n, (unsigned int)(b + 1) * boxBlock);
        for (unsigned int f = (unsigned int)b * boxBlock; f < end; ++f)
            triangleBox(mesh, f, &boxes[6 * size_t(f)], &boxes[6 * size_t(f) + 3]);
    });

    subtreeBuilder top(mesh, options, boxes.data(), indices, splitTest);
    if (threads == 1) {
        top.build(0, n, 0);
        nodes = std::move(top.nodes);
        stats = top.stats;
        return true;
    }

    // Split the top, build the subtrees below it, both across the threads, then lay the nodes
    // out as one thread would have: the same splits give the same tree, whoever made them.
    const unsigned int subtreeSize = std::max(options.leafSize, std::max(256u, n / 64));
    std::vector<topNode> tops;
    std::vector<subtreeRange> ranges;
    const topPart root = splitTop(top, n, subtreeSize, threads, tops, ranges);
    std::vector<subtreeBuilder> subtrees;
    subtrees.reserve(ranges.size());
    for (size_t r = 0; r < ranges.size(); ++r) subtrees.emplace_back(mesh, options, boxes.data(), indices, splitTest);
    parallelFor(int(ranges.size()), threads, [&](int r) {
        const subtreeRange& range = ranges[size_t(r)];
        subtrees[size_t(r)].build(range.left, range.right, range.depth);
    });
    placePart(root, tops, subtrees, nodes);
    for (const topNode& t : tops) stats.maxTreeDepth = std::max(stats.maxTreeDepth, int(t.depth));
    stats.numBranchNodes = int(tops.size());
    for (const subtreeBuilder& b : subtrees) {
        stats.maxTreeDepth = std::max(stats.maxTreeDepth, b.stats.maxTreeDepth);
        stats.numLeafNodes += b.stats.numLeafNodes;
        stats.numBranchNodes += b.stats.numBranchNodes;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool bvhAccel::traverse(const bvhRay& ray, bvhHit& hit) const {
    if (nodes.empty()) return false;

    bvhTriangleIntersector isect(mesh);
    isect.prepareRay(ray);

    // The small offset keeps an axis-parallel direction from dividing by zero.
    float inv[3];
    int sign[3];
    for (int a = 0; a < 3; ++a) {
        inv[a] = 1.0f / (ray.dir[a] + 1e-12f);
        sign[a] = ray.dir[a] < 0.0f ? 1 : 0;
    }

    unsigned int stack[stackSize];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const bvhNode& node = nodes[stack[--top]];
        if (!hitBox(node, ray.org, inv, sign, ray.minT, isect.nearestT)) continue;

        if (node.flag == 0) {
            // Near child on top, so that its hits shrink the interval before the far one.
            // Options are checked at build, so this holds; it keeps a corrupt tree from
            // writing past the stack.
            if (top + 2 > stackSize) continue;
            if (sign[node.axis] == 0) {
                stack[top++] = node.data[1];
                stack[top++] = node.data[0];
            } else {
                stack[top++] = node.data[0];
                stack[top++] = node.data[1];
            }
        } else {
            const unsigned int end = node.data[1] + node.data[0];
            for (unsigned int i = node.data[1]; i < end; ++i) {
                const unsigned int f = indices[i];
                float t = isect.nearestT;
                float u, v;
                if (isect.intersect(f, t, u, v) && t > ray.minT) {
                    isect.nearestT = t;
                    isect.primitive = f;
                    isect.u = u;
                    isect.v = v;
                }
            }
        }
    }

    if (isect.nearestT < ray.maxT) {
        hit.u = isect.u;
        hit.v = isect.v;
        hit.t = isect.nearestT;
        hit.primitive = isect.primitive;
        return true;
    }
    return false;
}
