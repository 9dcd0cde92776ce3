#include "bvhAccel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>

namespace {

// The box of one triangle.
void triangleBox(const bvhTriangleMesh& mesh, unsigned int f, float bmin[3], float bmax[3]) {
    const float* p0 = mesh.corner(f, 0);
    const float* p1 = mesh.corner(f, 1);
    const float* p2 = mesh.corner(f, 2);
    for (int a = 0; a < 3; ++a) {
        bmin[a] = std::fmin(std::fmin(p0[a], p1[a]), p2[a]);
        bmax[a] = std::fmax(std::fmax(p0[a], p1[a]), p2[a]);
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

    indices.resize(n);
    for (unsigned int i = 0; i < n; ++i) indices[i] = i;
    binLow.assign(3 * size_t(options.binCount), 0);
    binHigh.assign(3 * size_t(options.binCount), 0);
    split = &splitTest;

    buildTree(0, n, 0);

    split = nullptr;
    binLow = std::vector<unsigned int>();
    binHigh = std::vector<unsigned int>();
    return true;
}

unsigned int bvhAccel::buildTree(unsigned int left, unsigned int right, unsigned int depth) {
    const unsigned int index = (unsigned int)nodes.size();
    if (int(depth) > stats.maxTreeDepth) stats.maxTreeDepth = int(depth);

    bvhNode node;
    triangleBox(mesh, indices[left], node.bmin, node.bmax);
    for (unsigned int i = left + 1; i < right; ++i) {
        float tmin[3], tmax[3];
        triangleBox(mesh, indices[i], tmin, tmax);
        for (int a = 0; a < 3; ++a) {
            node.bmin[a] = std::fmin(node.bmin[a], tmin[a]);
            node.bmax[a] = std::fmax(node.bmax[a], tmax[a]);
        }
    }
    const unsigned int count = right - left;

    if (count <= options.leafSize || depth >= options.depthLimit) {
        node.flag = 1;
        node.axis = 0;
        node.data[0] = count;
        node.data[1] = left;
        nodes.push_back(node);
        stats.numLeafNodes++;
        return index;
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
        float tmin[3], tmax[3];
        triangleBox(mesh, indices[i], tmin, tmax);
        for (int a = 0; a < 3; ++a) {
            binLow[a * binCount + binOf(tmin[a], node.bmin[a], scale[a], binCount)]++;
            binHigh[a * binCount + binOf(tmax[a], node.bmin[a], scale[a], binCount)]++;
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
    unsigned int mid = left;
    int axis = cutAxis;
    for (int attempt = 0; attempt < 3; ++attempt) {
        axis = (cutAxis + attempt) % 3;
        split->set(axis, bestPos[axis]);
        unsigned int first = left;
        unsigned int last = right;
        for (;;) {
            while (first != last && (*split)(indices[first])) ++first;
            if (first == last) break;
            --last;
            while (first != last && !(*split)(indices[last])) --last;
            if (first == last) break;
            std::swap(indices[first], indices[last]);
            ++first;
        }
        mid = first;
        if (left < mid && mid < right) break;
    }
    // No plane divides the range: halve it as it stands.
    if (!(left < mid && mid < right)) mid = left + count / 2;

    node.flag = 0;
    node.axis = axis;
    node.data[0] = 0;
    node.data[1] = 0;
    nodes.push_back(node);
    const unsigned int lower = buildTree(left, mid, depth + 1);
    const unsigned int upper = buildTree(mid, right, depth + 1);
    nodes[index].data[0] = lower;
    nodes[index].data[1] = upper;
    stats.numBranchNodes++;
    return index;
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
