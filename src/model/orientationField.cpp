#include "orientationField.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <utility>

#include "eigenSymmetric3.h"
#include "fieldParallel.h"
#include "viewMapping.h"

namespace {

// Index steps to the six neighbours, in the order every sum over them takes:
// i - 1, i + 1, j - 1, j + 1, k - 1, k + 1.
struct neighbourSteps {
    std::ptrdiff_t step[6];
    explicit neighbourSteps(const fieldGrid& g) {
        const std::ptrdiff_t si = std::ptrdiff_t(g.strideI()), sj = std::ptrdiff_t(g.strideJ());
        step[0] = -si;
        step[1] = si;
        step[2] = -sj;
        step[3] = sj;
        step[4] = -1;
        step[5] = 1;
    }
};

int nonEmptyNeighbours(const ofVec3f* cells, size_t n, const neighbourSteps& nb) {
    int count = 0;
    for (int s = 0; s < 6; ++s) count += isEmptyCell(cells[std::ptrdiff_t(n) + nb.step[s]]) ? 0 : 1;
    return count;
}

// The unit eigenvector that a rule picks, as floats.
ofVec3f eigenvectorOf(const ofMatrix3x3& T, bool largest) {
    double A[9], V[9], d[3];
    for (int e = 0; e < 9; ++e) A[e] = double(T[e]);
    eigenSymmetric3(A, V, d);
    const int c = largest ? largestEigenvalueIndex(d) : smallestEigenvalueIndex(d);
    return ofVec3f(float(V[c]), float(V[3 + c]), float(V[6 + c]));
}

ofVec3f normalisedIfLong(const ofVec3f& v) {
    const float len = v.length();
    return len > 0 ? v / len : v;
}

}  // namespace

namespace {
// The interior cells for which keep(cells, c) holds, in cell order: each block of rows lists
// its own cells, across the threads, and the lists are joined in block order.
template <class Keep>
std::vector<size_t> interiorCellsWhere(const fieldGrid& field, int threads, const Keep& keep) {
    const int ni = field.ni(), nj = field.nj(), nk = field.nk();
    if (ni < 3 || nj < 3 || nk < 3) return {};
    const int rows = (ni - 2) * (nj - 2);
    const int blocks = std::min(rows, 256);
    const ofVec3f* in = field.data();
    std::vector<std::vector<size_t>> found(static_cast<size_t>(blocks));
    fieldParallelFor(blocks, threads, [&](int b) {
        std::vector<size_t>& mine = found[size_t(b)];
        const int end = int((long long)rows * (b + 1) / blocks);
        for (int row = int((long long)rows * b / blocks); row < end; ++row) {
            const size_t first = field.index(1 + row / (nj - 2), 1 + row % (nj - 2), 0);
            for (int k = 1; k + 1 < nk; ++k)
                if (keep(in, first + size_t(k))) mine.push_back(first + size_t(k));
        }
    });
    std::vector<size_t> offset(size_t(blocks) + 1, 0);
    for (size_t b = 0; b < size_t(blocks); ++b) offset[b + 1] = offset[b] + found[b].size();
    std::vector<size_t> cells(offset.back());
    fieldParallelFor(blocks, threads, [&](int b) {
        std::copy(found[size_t(b)].begin(), found[size_t(b)].end(), cells.begin() + std::ptrdiff_t(offset[size_t(b)]));
    });
    return cells;
}

// A list of cells costs little per entry: hand it out in blocks of at least this many, so that
// a short list runs on few threads instead of waking all of them for nothing.
constexpr int listBlock = 2048;
int listThreads(size_t n, int threads) {
    const int most = int((n + listBlock - 1) / listBlock);
    const int all = fieldThreads(threads);
    return std::max(1, std::min(all, most));
}
}  // namespace

// --- closing ---------------------------------------------------------------------------------

void closeVolume(fieldGrid& field, int n, int threads) {
    if (field.ni() < 3 || field.nj() < 3 || field.nk() < 3) return;
    const neighbourSteps nb(field);
    // A pass lists the cells it changes from the grid as it found it, then changes them.
    auto pass = [&](bool dilate) {
        const std::vector<size_t> cells = interiorCellsWhere(field, threads, [&](const ofVec3f* in, size_t c) {
            return dilate ? isEmptyCell(in[c]) && nonEmptyNeighbours(in, c, nb) >= 1
                          : !isEmptyCell(in[c]) && nonEmptyNeighbours(in, c, nb) < 6;
        });
        const ofVec3f value = dilate ? ofVec3f(1, 1, 1) : ofVec3f(0, 0, 0);
        fieldParallelFor(int(cells.size()), threads, [&](int e) { field.data()[cells[size_t(e)]] = value; });
    };
    for (int p = 0; p < n; ++p) pass(true);
    for (int p = 0; p < n; ++p) pass(false);
}

// --- inside test -----------------------------------------------------------------------------

void removeCellsInsideMesh(fieldGrid& field, const fieldFrame& frame, const triangleSoup& mesh, const ofVec3f& q,
                           const bvhBuildOptions& options, bvhStatistics* stats, int threads) {
    const unsigned int n = mesh.faceCount();
    std::vector<unsigned int> faces(size_t(n) * 3);
    for (size_t c = 0; c < faces.size(); ++c) faces[c] = unsigned(c);
    const bvhTriangleMesh soup(mesh.corners.data(), faces.data(), 3 * sizeof(float));
    bvhSplitTest split(soup);
    bvhAccel accel;
    bvhBuildOptions shared = options;
    shared.threads = fieldThreads(threads);
    accel.build(n, soup, split, shared);
    if (stats) *stats = accel.getStatistics();

    const int ni = field.ni(), nj = field.nj(), nk = field.nk();
    fieldParallelFor(ni * nj, threads, [&](int slab) {
        const int i = slab / nj, j = slab % nj;
        ofVec3f* row = field[i][j];
        for (int k = 0; k < nk; ++k) {
            if (!isHullCell(row[k])) continue;
            const ofVec3f p = frame.centre(i, j, k);
            const ofVec3f dir = (q - p).getNormalized();
            int hits = 0;
            for (int side = 0; side < 2; ++side) {
                bvhRay ray;
                const ofVec3f d = side == 0 ? dir : -dir;
                ray.org[0] = p.x;
                ray.org[1] = p.y;
                ray.org[2] = p.z;
                ray.dir[0] = d.x;
                ray.dir[1] = d.y;
                ray.dir[2] = d.z;
                ray.minT = 0.0f;
                ray.maxT = 1e30f;
                bvhHit hit;
                if (accel.traverse(ray, hit)) hits += 1;
            }
            if (hits != 1) row[k] = ofVec3f(0, 0, 0);
        }
    });
}

// --- fusion and head-surface directions ------------------------------------------------------

bool intersectSegmentTriangle(const ofVec3f& o, const ofVec3f& e, const ofVec3f& V0, const ofVec3f& V1,
                              const ofVec3f& V2, double& t, double& u, double& v) {
    const ofVec3f e1 = V1 - V0, e2 = V2 - V0;
    const ofVec3f pvec = e.getCrossed(e2);
    const double det = double(e1.dot(pvec));
    if (det > -1e-6 && det < 1e-6) return false;
    const double inv = 1.0 / det;
    const ofVec3f tvec = o - V0;
    u = double(tvec.dot(pvec)) * inv;
    if (u < 0.0 || u > 1.0) return false;
    const ofVec3f qvec = tvec.getCrossed(e1);
    v = double(e.dot(qvec)) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    t = double(e2.dot(qvec)) * inv;
    return true;
}

namespace {

struct fusionView {
    const char* label;
    int view;
    double theta;  // the turn into the view
    float dTurn;   // turns (0, 0, -1) into the view direction
    float uTurn;   // carries the 2D direction back into world space
};

// The order in which a cell takes its views.
const fusionView fusionTable[8] = {
    {"f", 0, 0, 0, 0},          {"l", 1, -45, 45, 45},      {"r", 7, 45, -45, -45},
    {"sl", 2, -90, 90, 90},     {"sr", 6, 90, -90, -90},    {"bl", 3, 225, 135, -225},
    {"br", 5, 135, -135, -135}, {"b", 4, 180, 180, -180},
};
// The ring around the head, l f r sr br b bl sl, as positions in the table.
const int ringOrder[8] = {1, 0, 2, 4, 6, 7, 5, 3};

struct fusionContext {
    const fieldFrame& frame;
    const viewStack& views;
    const headSurface& head;
    const fusionSettings& settings;
    viewTurn turn[8];
    ofVec3f viewDirection[8];
    ofVec3f turnedCentre[8];
    size_t triangles = 0;

    fusionContext(const fieldFrame& frame, const viewStack& views, const headSurface& head,
                  const fusionSettings& settings)
        : frame(frame), views(views), head(head), settings(settings) {
        const ofVec3f up(0, 1, 0);
        for (int t = 0; t < 8; ++t) {
            turn[t] = viewTurn(fusionTable[t].theta);
            viewDirection[t] = t == 0 ? ofVec3f(0, 0, -1) : ofVec3f(0, 0, -1).getRotated(fusionTable[t].dTurn, up);
            float cx, cz;
            turn[t].apply(settings.centre.x, settings.centre.z, cx, cz);
            turnedCentre[t] = ofVec3f(cx, settings.centre.y, cz);
        }
        // Only whole triangles: a trailing partial one would read past the corner list.
        if (head.modelLoaded && head.cornerNormals.size() >= head.corners.size()) triangles = head.corners.size() / 3;
    }
};

struct cellOutcome {
    ofVec3f value;
    ofVec3f mark;
    std::vector<ofVec3f> selected;
};

// The fusion of one surface cell; diagnostic lines go to log.
void fuseCell(const fusionContext& ctx, int i, int j, int k, cellOutcome& out, std::ostream& log) {
    const viewStack& views = ctx.views;
    const int W = views.width, H = views.height;
    const ofVec3f p = ctx.frame.centre(i, j, k);
    const bool column = i == ctx.settings.gridY && k == ctx.settings.gridX;
    const bool selected = column && j == ctx.settings.gridZ;
    if (column) {
        log << " ----------------------------- " << '\n';
        log << "at x = " << k << " y = " << i << " z = " << j << '\n';
    }
    bool counts[8] = {};
    ofVec3f normal[8];
    float weight[8] = {};
    const ofVec3f up(0, 1, 0);
    for (int t = 0; t < 8; ++t) {
        const fusionView& fv = fusionTable[t];
        float x3, z3;
        ctx.turn[t].apply(p.x, p.z, x3, z3);
        const float px = pixelColumn(W, x3), py = pixelRow(H, p.y);
        if (!(px >= 5.0f && px < float(W - 5) && py >= 5.0f && py < float(H - 5))) continue;
        if (!views.isMaskPixel(int(px), int(py), fv.view)) continue;
        ofVec2f d = views.orientationAt(px, py, fv.view, &log);
        const float w = views.confidenceWeight(px, py, fv.view);
        if (d.y > 0) d = -d;
        ofVec3f u(d.x, d.y, 0);
        if (t != 0) u = u.getRotated(fv.uTurn, up);
        u = normalisedIfLong(u);
        const ofVec3f n = t == 0 ? ofVec3f(u.y, -u.x, 0) : ctx.viewDirection[t].getCrossed(u);
        const ofVec3f& c = ctx.turnedCentre[t];
        const float ox = x3 - c.x, oy = p.y - c.y, oz = z3 - c.z;
        const float rest = 1.0f - ox * ox - oy * oy;
        const float r = rest >= 0.0f ? std::sqrt(rest) : 0.0f;
        if (oz < r) continue;
        counts[t] = true;
        normal[t] = n;
        weight[t] = w;
        if (column) {
            log << "at pixel x = " << px << " y = " << py << '\n';
            log << " : vec2d_" << fv.label << " = " << d.x << ", " << d.y;
            if (t == 5) log << " angle = " << views.angleAt(int(px), int(py), fv.view);
            log << '\n';
            log << " : vec3d_" << fv.label << " = " << u << '\n';
            log << "weight = " << w << '\n';
            if (selected) out.selected.push_back(u);
        }
    }
    int m = 0;
    for (int t = 0; t < 8; ++t) m += counts[t] ? 1 : 0;
    if (m == 1) {
        out.mark = ofVec3f(4, 0, 0);
    } else if (m == 2) {
        out.mark = ofVec3f(4, 0, 100);
        for (int r = 0; r < 8; ++r) {
            const int a = ringOrder[r], b = ringOrder[(r + 1) % 8];
            if (counts[a] && counts[b]) {
                out.value = normalisedIfLong(normal[a].getCrossed(normal[b]));
                break;
            }
        }
    } else if (m >= 3) {
        out.mark = ofVec3f(4, 0, 300);
        ofMatrix3x3 T;
        for (int r = 0; r < 8; ++r) {
            const int t = ringOrder[r];
            if (!counts[t]) continue;
            const float n3[3] = {normal[t].x, normal[t].y, normal[t].z};
            for (int e = 0; e < 9; ++e) T[e] += weight[t] * (n3[e / 3] * n3[e % 3]);
        }
        out.value = eigenvectorOf(T, false);
        if (column) log << " *** tensor_vec = " << out.value << '\n';
    }
}

// The head-surface direction of a directed surface cell, or its own value when no surface
// lies near it.
ofVec3f headSurfaceDirection(const fusionContext& ctx, const ofVec3f& p, const ofVec3f& fused) {
    const float s = ctx.frame.scale;
    bool found = false;
    ofVec3f N(0, 0, 0);
    if (ctx.head.modelLoaded) {
        const ofVec3f e = (p - ctx.head.modelOrigin).getNormalized();
        double best = 400.0;
        const double reach = double(2.0f * s);
        const std::vector<ofVec3f>& V = ctx.head.corners;
        const std::vector<ofVec3f>& n = ctx.head.cornerNormals;
        for (size_t tri = 0; tri < ctx.triangles; ++tri) {
            const ofVec3f& V0 = V[3 * tri];
            const ofVec3f& V1 = V[3 * tri + 1];
            const ofVec3f& V2 = V[3 * tri + 2];
            double t, u, v;
            if (!intersectSegmentTriangle(p, e, V0, V1, V2, t, u, v)) continue;
            const double at = std::fabs(t);
            if (!(at <= reach && at < best)) continue;
            const float A = (V1 - V0).getCrossed(V2 - V0).length();
            if (!(A > 0)) continue;  // a triangle without area has no barycentric weights
            const ofVec3f X = V0 * float(1.0 - u - v) + V1 * float(u) + V2 * float(v);
            const float a0 = (V1 - X).getCrossed(V2 - X).length() / A;
            const float a1 = (V2 - X).getCrossed(V0 - X).length() / A;
            const float a2 = (V0 - X).getCrossed(V1 - X).length() / A;
            N = normalisedIfLong(n[3 * tri] * a0 + n[3 * tri + 1] * a1 + n[3 * tri + 2] * a2);
            best = at;
            found = true;
        }
    } else {
        const ofVec3f o = p - ctx.settings.centre;
        const float dist = o.length();
        if (dist <= 2.0f * s + 1.0f && dist > 0) {
            N = o / dist;
            found = true;
        }
    }
    N = N.getRotated(float(ctx.settings.rootAngle), N.getCrossed(ofVec3f(0, -1, 0)));
    const float len = N.length();
    // A normal that vanished (zero vertex normals) keeps the fused direction.
    if (found && len > 0) return N / len;
    return fused;
}

// The whole treatment of one cell in the build's order: the fusion when it is a (1, 1, 1)
// surface cell, then the head-surface step when it holds a direction. `surface` says whether
// the cell has an empty neighbour at its turn.
bool treatCell(const fusionContext& ctx, const fieldGrid& field, int i, int j, int k, cellOutcome& out,
               std::ostream& log) {
    const ofVec3f start = field.at(i, j, k);
    out.value = start;
    out.mark = ofVec3f(0, 0, 0);
    out.selected.clear();
    bool touched = false;
    if (isHullCell(start)) {
        fuseCell(ctx, i, j, k, out, log);
        touched = true;
    }
    if (isDirectedCell(out.value)) {
        out.value = headSurfaceDirection(ctx, ctx.frame.centre(i, j, k), out.value);
        touched = true;
    }
    return touched;
}

struct logPiece {
    size_t cell;
    std::string text;
};

// What the fusion did to one cell, with the value it had before.
struct cellWrite {
    size_t cell;
    ofVec3f before, value, mark;
};

}  // namespace

fusionResult fuseViews(fieldGrid& field, fieldGrid& marks, const fieldFrame& frame, const viewStack& views,
                       const headSurface& head, const fusionSettings& settings, std::ostream& log, int threads) {
    fusionResult result;
    if (!marks.sameShape(field)) {
        marks.reshapeUnset(field.ni(), field.nj(), field.nk());
        fillCells(marks, ofVec3f(0, 0, 0), threads);
    }
    const int ni = field.ni(), nj = field.nj(), nk = field.nk();
    if (ni < 3 || nj < 3 || nk < 3) return result;
    const fusionContext ctx(frame, views, head, settings);
    const neighbourSteps nb(field);
    const size_t selectedCell =
        field.contains(settings.gridY, settings.gridZ, settings.gridX) ? field.index(settings.gridY, settings.gridZ, settings.gridX)
                                                                         : size_t(-1);

    // A cell is treated when, at its turn, it has an empty neighbour. The neighbours visited
    // before it hold their final values then, those after it their values at the start. So the
    // cells with an empty neighbour at the start are treated at once, from the start state, and
    // only a cell whose neighbour the fusion emptied needs the ordered pass after them. The
    // first pass only reads the grid; its writes are kept per row and made after it.
    const int rows = (ni - 2) * (nj - 2);
    std::vector<std::vector<cellWrite>> rowWrites(static_cast<size_t>(rows));
    std::vector<std::vector<logPiece>> rowLogs(static_cast<size_t>(rows));
    std::vector<ofVec3f> selected;
    std::atomic<bool> emptied{false};
    {
        const ofVec3f* in = field.data();
        fieldParallelFor(rows, threads, [&](int row) {
            const int i = 1 + row / (nj - 2), j = 1 + row % (nj - 2);
            std::ostringstream text;
            cellOutcome out;
            std::vector<cellWrite>& writes = rowWrites[size_t(row)];
            std::vector<logPiece>& pieces = rowLogs[size_t(row)];
            for (int k = 1; k + 1 < nk; ++k) {
                const size_t c = field.index(i, j, k);
                if (isEmptyCell(in[c]) || nonEmptyNeighbours(in, c, nb) == 6) continue;
                text.str(std::string());
                if (!treatCell(ctx, field, i, j, k, out, text)) continue;
                writes.push_back({c, in[c], out.value, out.mark});
                if (isEmptyCell(out.value)) emptied = true;
                if (c == selectedCell) selected = out.selected;
                std::string s = text.str();
                if (!s.empty()) pieces.push_back({c, std::move(s)});
            }
        });
    }
    fieldParallelFor(rows, threads, [&](int row) {
        for (const cellWrite& w : rowWrites[size_t(row)]) {
            field.data()[w.cell] = w.value;
            marks.data()[w.cell] = w.mark;
        }
    });

    std::vector<logPiece> lateLogs;
    if (emptied) {
        // The start state again, for the neighbour tests of the ordered pass.
        fieldGrid start = field;
        for (const std::vector<cellWrite>& writes : rowWrites)
            for (const cellWrite& w : writes) start.data()[w.cell] = w.before;
        const ofVec3f* in = start.data();
        std::ostringstream text;
        cellOutcome out;
        for (int i = 1; i + 1 < ni; ++i)
            for (int j = 1; j + 1 < nj; ++j)
                for (int k = 1; k + 1 < nk; ++k) {
                    const size_t c = start.index(i, j, k);
                    if (isEmptyCell(in[c]) || nonEmptyNeighbours(in, c, nb) < 6) continue;
                    // Only the neighbours visited earlier can have been emptied by now.
                    const ofVec3f* now = field.data();
                    if (!isEmptyCell(now[c - start.strideI()]) && !isEmptyCell(now[c - start.strideJ()]) &&
                        !isEmptyCell(now[c - 1]))
                        continue;
                    text.str(std::string());
                    if (!treatCell(ctx, start, i, j, k, out, text)) continue;
                    field.data()[c] = out.value;
                    marks.data()[c] = out.mark;
                    if (c == selectedCell) selected = out.selected;
                    std::string s = text.str();
                    if (!s.empty()) lateLogs.push_back({c, std::move(s)});
                }
    }

    // Console lines in cell order.
    size_t late = 0;
    for (const std::vector<logPiece>& pieces : rowLogs)
        for (const logPiece& piece : pieces) {
            for (; late < lateLogs.size() && lateLogs[late].cell < piece.cell; ++late) log << lateLogs[late].text;
            log << piece.text;
        }
    for (; late < lateLogs.size(); ++late) log << lateLogs[late].text;
    log.flush();
    result.selectedCellVectors = std::move(selected);
    return result;
}

// --- filling, smoothing, assignment, extension -------------------------------------------------

ofMatrix3x3 directionTensor(const ofVec3f& v) {
    const float len = v.length();
    const float c[3] = {v.x, v.y, v.z};
    ofMatrix3x3 m;
    for (int e = 0; e < 9; ++e) m[e] = (c[e / 3] * c[e % 3]) / len;
    return m;
}

void initialTensors(const fieldGrid& field, tensorGrid& tensors, int threads) {
    // Every cell is written below, across the threads.
    tensors.reshapeUnset(field.ni(), field.nj(), field.nk());
    const int nk = field.nk();
    fieldParallelFor(field.ni() * field.nj(), threads, [&](int row) {
        const size_t first = size_t(row) * size_t(nk);
        for (int k = 0; k < nk; ++k) {
            const ofVec3f& v = field.data()[first + size_t(k)];
            tensors.data()[first + size_t(k)] = isDirectedCell(v) ? directionTensor(v) : ofMatrix3x3();
        }
    });
}

int fillHoles(fieldGrid& field, tensorGrid& tensors, int threads) {
    const neighbourSteps nb(field);
    // The empty cells stay empty through the filling, so the candidates are known at once.
    std::vector<size_t> open = interiorCellsWhere(field, threads, [&](const ofVec3f* in, size_t c) {
        return isHullCell(in[c]) && nonEmptyNeighbours(in, c, nb) == 6;
    });
    std::vector<ofMatrix3x3> mean(open.size());
    std::vector<unsigned char> filled(open.size());
    int passes = 0;
    for (;;) {
        passes += 1;
        const int n = int(open.size());
        const int t = listThreads(open.size(), threads);
        {
            const ofVec3f* cells = field.data();
            const ofMatrix3x3* T = tensors.data();
            fieldParallelFor(n, t, [&](int e) {
                const size_t c = open[size_t(e)];
                ofMatrix3x3 sum;
                int count = 0;
                for (int s = 0; s < 6; ++s) {
                    const size_t o = size_t(std::ptrdiff_t(c) + nb.step[s]);
                    if (isHullCell(cells[o])) continue;
                    for (int m = 0; m < 9; ++m) sum[m] += T[o][m];
                    count += 1;
                }
                filled[size_t(e)] = count >= 1;
                if (count >= 1)
                    for (int m = 0; m < 9; ++m) mean[size_t(e)][m] = sum[m] / float(count);
            });
        }
        // The pass has read everything it needs: its cells can be written now, in any order.
        fieldParallelFor(n, t, [&](int e) {
            if (!filled[size_t(e)]) return;
            field.data()[open[size_t(e)]] = ofVec3f(0.5f, 0.5f, 0.5f);
            tensors.data()[open[size_t(e)]] = mean[size_t(e)];
        });
        size_t kept = 0;
        for (size_t e = 0; e < open.size(); ++e)
            if (!filled[e]) open[kept++] = open[e];
        const bool any = kept < open.size();
        open.resize(kept);
        if (!any) break;
    }
    return passes;
}

int smoothTensors(fieldGrid& field, tensorGrid& tensors, int threads) {
    const neighbourSteps nb(field);
    // The cells the sweeps take in: interior, six non-empty neighbours, not directed. The same
    // cells every iteration, since the smoothing only moves them between (1, 1, 1) and the
    // filled value.
    const std::vector<size_t> cells = interiorCellsWhere(field, threads, [&](const ofVec3f* in, size_t c) {
        return (isHullCell(in[c]) || isFilledCell(in[c])) && nonEmptyNeighbours(in, c, nb) == 6;
    });
    // The listed cells' tensors live in two compact arrays, one read and one written by each
    // iteration; the other cells never change and are read from the grid. A neighbour is
    // found once as a list position (the list is in cell order) or, when not listed, -1.
    const int n = int(cells.size());
    const int t = listThreads(cells.size(), threads);
    std::vector<int> listed(cells.size() * 6);
    std::vector<ofMatrix3x3> now(cells.size()), next(cells.size());
    fieldParallelFor(n, t, [&](int e) {
        const size_t c = cells[size_t(e)];
        for (int s = 0; s < 6; ++s) {
            const size_t o = size_t(std::ptrdiff_t(c) + nb.step[s]);
            // The list is sorted: a neighbour before the cell can only be listed before it.
            const auto from = nb.step[s] < 0 ? cells.begin() : cells.begin() + e + 1;
            const auto to = nb.step[s] < 0 ? cells.begin() + e : cells.end();
            const auto at = std::lower_bound(from, to, o);
            listed[size_t(e) * 6 + size_t(s)] = at != to && *at == o ? int(at - cells.begin()) : -1;
        }
        now[size_t(e)] = tensors.data()[c];
    });
    std::atomic<bool> nan{false};
    int iterations = 0;
    bool more = true;
    while (more) {
        const ofMatrix3x3* T = tensors.data();
        fieldParallelFor(n, t, [&](int e) {
            const size_t c = cells[size_t(e)];
            ofMatrix3x3 sum;
            for (int s = 0; s < 6; ++s) {
                const int l = listed[size_t(e) * 6 + size_t(s)];
                const ofMatrix3x3& o = l >= 0 ? now[size_t(l)] : T[size_t(std::ptrdiff_t(c) + nb.step[s])];
                for (int m = 0; m < 9; ++m) sum[m] += o[m];
            }
            const ofMatrix3x3& old = now[size_t(e)];
            ofMatrix3x3& G = next[size_t(e)];
            bool bad = false;
            for (int m = 0; m < 9; ++m) {
                G[m] = float(double(sum[m]) / 6.0);
                const float diff = old[m] - G[m];
                bad = bad || std::isnan(diff * diff);
            }
            if (bad) nan = true;
        });
        // The total change decides whether to go on, so it is added up in cell order. The
        // squares are never negative, so once the total is past the threshold no later term can
        // bring it back: only a NaN could, which the cells have looked for.
        double total = 0;
        for (size_t e = 0; e < cells.size() && !(total > 0.001); ++e) {
            for (int m = 0; m < 9; ++m) {
                const float diff = now[e][m] - next[e][m];
                total += double(diff * diff);
            }
        }
        std::swap(now, next);
        iterations += 1;
        more = !nan && total > 0.001;
    }
    fieldParallelFor(n, t, [&](int e) { tensors.data()[cells[size_t(e)]] = now[size_t(e)]; });
    fieldParallelFor(n, t, [&](int e) { field.data()[cells[size_t(e)]] = ofVec3f(0.5f, 0.5f, 0.5f); });
    return iterations;
}

void assignFilledDirections(fieldGrid& field, const tensorGrid& tensors, int threads) {
    const int nk = field.nk();
    fieldParallelFor(field.ni() * field.nj(), threads, [&](int slab) {
        const size_t first = size_t(slab) * size_t(nk);
        for (int k = 0; k < nk; ++k) {
            ofVec3f& v = field.data()[first + size_t(k)];
            if (isFilledCell(v)) v = normalisedIfLong(eigenvectorOf(tensors.data()[first + size_t(k)], true));
        }
    });
}

void extendField(fieldGrid& field, int threads) {
    const neighbourSteps nb(field);
    // The empty interior cells next to the field; each takes its value from the grid as the
    // pass found it, so the values are made first and written after.
    const std::vector<size_t> cells = interiorCellsWhere(field, threads, [&](const ofVec3f* in, size_t c) {
        return isEmptyCell(in[c]) && nonEmptyNeighbours(in, c, nb) >= 1;
    });
    std::vector<ofVec3f> value(cells.size());
    const int n = int(cells.size());
    const ofVec3f* in = field.data();
    fieldParallelFor(n, threads, [&](int e) {
        const size_t c = cells[size_t(e)];
        ofMatrix3x3 T;
        for (int s = 0; s < 6; ++s) {
            const ofVec3f& o = in[size_t(std::ptrdiff_t(c) + nb.step[s])];
            if (isEmptyCell(o)) continue;
            const ofMatrix3x3 t = directionTensor(o);
            for (int m = 0; m < 9; ++m) T[m] += t[m];
        }
        value[size_t(e)] = normalisedIfLong(eigenvectorOf(T, true));
    });
    fieldParallelFor(n, threads, [&](int e) { field.data()[cells[size_t(e)]] = value[size_t(e)]; });
}
