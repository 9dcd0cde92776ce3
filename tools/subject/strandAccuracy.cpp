#include "strandAccuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

#include "parallelFor.h"

namespace {

struct cloudPoint {
    float x, y, z;
    float dx, dy, dz;  // unit direction
    int strand;
};

// The points of all strands, resampled, with their directions.
std::vector<cloudPoint> strandCloud(const std::vector<strandPolyline>& strands, float spacing,
                                    std::vector<int>& pointsPerStrand) {
    std::vector<cloudPoint> cloud;
    std::size_t estimate = 0;
    for (const strandPolyline& s : strands) estimate += s.size();
    cloud.reserve(estimate + estimate / 4);
    pointsPerStrand.assign(strands.size(), 0);
    for (std::size_t s = 0; s < strands.size(); ++s) {
        const strandPolyline r = resampleStrand(strands[s], spacing);
        const std::size_t n = r.size();
        if (n < 2) continue;
        pointsPerStrand[s] = int(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Central difference inside, one-sided at the ends.
            const strandPoint& a = r[i == 0 ? 0 : i - 1];
            const strandPoint& b = r[i + 1 == n ? n - 1 : i + 1];
            float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
            float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (len <= 0) {  // folded exactly back on itself: take the next segment
                const strandPoint& c = r[i + 1 == n ? i - 1 : i + 1];
                dx = c[0] - r[i][0], dy = c[1] - r[i][1], dz = c[2] - r[i][2];
                len = std::sqrt(dx * dx + dy * dy + dz * dz);
            }
            const float inv = len > 0 ? 1.0f / len : 0.0f;
            cloud.push_back({r[i][0], r[i][1], r[i][2], dx * inv, dy * inv, dz * inv, int(s)});
        }
    }
    return cloud;
}

// A uniform grid over the bounding box of a point cloud; the points are kept sorted by cell.
class pointGrid {
public:
    pointGrid(const std::vector<cloudPoint>& cloud, float minimumCell) {
        if (cloud.empty()) return;
        float lo[3] = {cloud[0].x, cloud[0].y, cloud[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
        for (const cloudPoint& p : cloud) {
            const float v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
        }
        // Keep the cell table to a few million entries however far apart the points lie.
        const double maxCells = 4.0e6;
        double c = std::max(double(minimumCell), 1e-3);
        for (;;) {
            double cells = 1;
            for (int a = 0; a < 3; ++a) cells *= std::floor((double(hi[a]) - lo[a]) / c) + 1;
            if (cells <= maxCells) break;
            c *= 1.25;
        }
        cell = float(c);
        for (int a = 0; a < 3; ++a) {
            origin[a] = lo[a];
            dims[a] = int(std::floor((double(hi[a]) - lo[a]) / c)) + 1;
        }
        const std::size_t cellCount = std::size_t(dims[0]) * dims[1] * dims[2];
        std::vector<std::uint32_t> cellOf(cloud.size());
        start.assign(cellCount + 1, 0);
        for (std::size_t i = 0; i < cloud.size(); ++i) {
            const float v[3] = {cloud[i].x, cloud[i].y, cloud[i].z};
            cellOf[i] = std::uint32_t(index(coord(v[0], 0), coord(v[1], 1), coord(v[2], 2)));
            ++start[cellOf[i] + 1];
        }
        for (std::size_t k = 0; k < cellCount; ++k) start[k + 1] += start[k];
        for (auto* v : {&px, &py, &pz, &dx, &dy, &dz}) v->resize(cloud.size());
        strand.resize(cloud.size());
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < cloud.size(); ++i) {
            const std::uint32_t k = fill[cellOf[i]]++;
            px[k] = cloud[i].x, py[k] = cloud[i].y, pz[k] = cloud[i].z;
            dx[k] = cloud[i].dx, dy[k] = cloud[i].dy, dz[k] = cloud[i].dz;
            strand[k] = cloud[i].strand;
        }
    }

    std::size_t size() const { return px.size(); }
    cloudPoint pointAt(std::size_t i) const { return {px[i], py[i], pz[i], dx[i], dy[i], dz[i], strand[i]}; }
    // The cell of a position (clamped into the grid), as an index that orders cells in memory.
    std::size_t cellAt(float x, float y, float z) const {
        return px.empty() ? 0 : index(coord(x, 0), coord(y, 1), coord(z, 2));
    }

    // The points sorted by cell, one array per coordinate.
    std::vector<float> px, py, pz, dx, dy, dz;
    std::vector<int> strand;

    // Calls visit(b, e) for the index ranges of the rows of cells that the ball of radius r
    // about p reaches (whole cells, so some points lie beyond r); stops and returns true as
    // soon as visit returns true.
    template <class Visit>
    bool around(const float p[3], float r, const Visit& visit) const {
        if (px.empty()) return false;
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            if ((p[a] + r) < origin[a] || (p[a] - r) > origin[a] + cell * dims[a]) return false;
            lo[a] = coord(p[a] - r, a);
            hi[a] = coord(p[a] + r, a);
        }
        const float r2 = r * r;
        for (int z = lo[2]; z <= hi[2]; ++z) {
            const float dz = gap(p[2], z, 2);
            for (int y = lo[1]; y <= hi[1]; ++y) {
                const float dy = gap(p[1], y, 1);
                const float rest = r2 - dz * dz - dy * dy;
                if (rest < 0) continue;  // the row of cells misses the ball
                const float half = std::sqrt(rest);
                const int x0 = coord(p[0] - half, 0), x1 = coord(p[0] + half, 0);
                const std::size_t row = index(x0, y, z);
                if (visit(start[row], start[row + (x1 - x0) + 1])) return true;
            }
        }
        return false;
    }

private:
    int coord(float v, int a) const {
        const int c = int(std::floor((v - origin[a]) / cell));
        return std::clamp(c, 0, dims[a] - 1);
    }
    // Distance from v to the interval of cell c along axis a (0 inside it).
    float gap(float v, int c, int a) const {
        const float low = origin[a] + cell * c, high = low + cell;
        return v < low ? low - v : v > high ? v - high : 0.0f;
    }
    std::size_t index(int x, int y, int z) const { return (std::size_t(z) * dims[1] + y) * dims[0] + x; }

    float origin[3] = {0, 0, 0};
    float cell = 1;
    int dims[3] = {0, 0, 0};
    std::vector<std::uint32_t> start;
};

struct matchRule {
    float radius2;
    float minAbsCos;
};

inline bool near(const cloudPoint& p, const pointGrid& g, std::uint32_t i, float radius2) {
    const float x = g.px[i] - p.x, y = g.py[i] - p.y, z = g.pz[i] - p.z;
    return x * x + y * y + z * z <= radius2;
}
inline bool alike(const cloudPoint& p, const pointGrid& g, std::uint32_t i, float minAbsCos) {
    return std::fabs(p.dx * g.dx[i] + p.dy * g.dy[i] + p.dz * g.dz[i]) > minAbsCos;
}

int threadCount(int asked) {
    if (asked > 0) return asked;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

// For every threshold (ascending), the number of `from` points with a match in `to`.
// The `from` points are taken in the cell order of their own grid, so that consecutive
// queries touch the same cells of `to` and find them in the cache.
std::vector<std::size_t> matchedCounts(const pointGrid& from, const pointGrid& to, const std::vector<float>& ascending,
                                       float minAbsCos, int threads) {
    const std::size_t chunk = 4096;
    const int chunks = int((from.size() + chunk - 1) / chunk);
    std::vector<std::vector<std::size_t>> perChunk(chunks, std::vector<std::size_t>(ascending.size(), 0));
    parallelFor(chunks, threads, [&](int c) {
        const std::size_t b = std::size_t(c) * chunk, e = std::min(from.size(), b + chunk);
        for (std::size_t i = b; i < e; ++i) {
            const cloudPoint p = from.pointAt(i);
            const float at[3] = {p.x, p.y, p.z};
            // The nearest threshold that finds a match also counts for every larger one.
            for (std::size_t k = 0; k < ascending.size(); ++k) {
                const matchRule rule{ascending[k] * ascending[k], minAbsCos};
                const bool found = to.around(at, ascending[k], [&](std::uint32_t b, std::uint32_t e) {
                    for (std::uint32_t i = b; i < e; ++i)
                        if (near(p, to, i, rule.radius2) && alike(p, to, i, rule.minAbsCos)) return true;
                    return false;
                });
                if (found) {
                    for (std::size_t j = k; j < ascending.size(); ++j) ++perChunk[c][j];
                    break;
                }
            }
        }
    });
    std::vector<std::size_t> total(ascending.size(), 0);
    for (const auto& counts : perChunk)
        for (std::size_t k = 0; k < counts.size(); ++k) total[k] += counts[k];
    return total;
}

}  // namespace

bool strandAccuracyOptions::check(const char** why) const {
    const char* reason = nullptr;
    if (distances.empty()) reason = "no distance given";
    for (float d : distances)
        if (!(d > 0) || !std::isfinite(d)) reason = "a distance is not a positive number";
    if (!(maxAngleDegrees > 0 && maxAngleDegrees <= 90)) reason = "the angle must lie in (0, 90] degrees";
    if (!(followDistance > 0) || !std::isfinite(followDistance)) reason = "the follow distance must be positive";
    if (!(followShare > 0 && followShare <= 1)) reason = "the follow share must lie in (0, 1]";
    if (!(spacing > 0) || !std::isfinite(spacing)) reason = "the spacing must be positive";
    if (why) *why = reason;
    return reason == nullptr;
}

strandPolyline resampleStrand(const strandPolyline& strand, float spacing) {
    strandPolyline out;
    if (strand.empty() || !(spacing > 0)) return out;
    double length = 0;
    for (std::size_t i = 1; i < strand.size(); ++i) {
        const double dx = strand[i][0] - strand[i - 1][0], dy = strand[i][1] - strand[i - 1][1],
                     dz = strand[i][2] - strand[i - 1][2];
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    if (length <= 0) return out;
    out.push_back(strand[0]);
    double next = spacing;  // arc length of the next point to emit
    double walked = 0;      // arc length at the start of segment i
    double lastEmitted = 0;
    for (std::size_t i = 1; i < strand.size(); ++i) {
        const strandPoint& a = strand[i - 1];
        const strandPoint& b = strand[i];
        const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        const double seg = std::sqrt(dx * dx + dy * dy + dz * dz);
        while (seg > 0 && next <= walked + seg) {
            const double t = (next - walked) / seg;
            out.push_back({float(a[0] + t * dx), float(a[1] + t * dy), float(a[2] + t * dz)});
            lastEmitted = next;
            next += spacing;
        }
        walked += seg;
    }
    if (length - lastEmitted > 0.01 * spacing) out.push_back(strand.back());
    return out;
}

strandAccuracyReport measureStrandAccuracy(const std::vector<strandPolyline>& truth,
                                           const std::vector<strandPolyline>& reconstructed,
                                           const strandAccuracyOptions& options) {
    strandAccuracyReport report;
    if (!options.check()) return report;
    const int threads = threadCount(options.threads);
    const float minAbsCos = float(std::cos(double(options.maxAngleDegrees) * 3.14159265358979323846 / 180.0));

    std::vector<int> truePerStrand, reconPerStrand;
    std::vector<cloudPoint> trueCloud = strandCloud(truth, options.spacing, truePerStrand);
    std::vector<cloudPoint> reconCloud = strandCloud(reconstructed, options.spacing, reconPerStrand);
    report.truePoints = trueCloud.size();
    report.reconstructedPoints = reconCloud.size();

    std::vector<float> ascending = options.distances;
    std::sort(ascending.begin(), ascending.end());
    // Fine cells: a query then visits little more than the points inside its ball.
    const float cell = std::max(0.5f * ascending.front(), 0.5f);
    const pointGrid trueGrid(trueCloud, cell);
    const pointGrid reconGrid(reconCloud, cell);
    std::vector<cloudPoint>().swap(reconCloud);  // the grid holds its own copy

    const std::vector<std::size_t> correct = matchedCounts(reconGrid, trueGrid, ascending, minAbsCos, threads);
    const std::vector<std::size_t> found = matchedCounts(trueGrid, reconGrid, ascending, minAbsCos, threads);
    for (float d : options.distances) {
        const std::size_t k = std::size_t(std::lower_bound(ascending.begin(), ascending.end(), d) - ascending.begin());
        strandAccuracyScore s;
        s.distance = d;
        s.precision = report.reconstructedPoints ? double(correct[k]) / double(report.reconstructedPoints) : 0.0;
        s.recall = trueCloud.empty() ? 0.0 : double(found[k]) / double(trueCloud.size());
        s.fScore = s.precision + s.recall > 0 ? 2 * s.precision * s.recall / (s.precision + s.recall) : 0.0;
        report.scores.push_back(s);
    }

    // Following: per true strand, how many of its points each reconstructed strand matches.
    std::vector<std::size_t> firstPoint(truth.size() + 1, 0);
    for (std::size_t s = 0; s < truth.size(); ++s) firstPoint[s + 1] = firstPoint[s] + std::size_t(truePerStrand[s]);
    for (int n : truePerStrand) report.trueStrands += n > 0 ? 1 : 0;
    // True strands in the cell order of their middle points: neighbouring strands, which
    // query the same cells, run one after the other.
    std::vector<std::pair<std::size_t, std::size_t>> byPlace;
    for (std::size_t s = 0; s < truth.size(); ++s) {
        if (truePerStrand[s] == 0) continue;
        const cloudPoint& m = trueCloud[firstPoint[s] + std::size_t(truePerStrand[s]) / 2];
        byPlace.push_back({reconGrid.cellAt(m.x, m.y, m.z), s});
    }
    std::sort(byPlace.begin(), byPlace.end());
    const int strandChunk = 16;
    const int chunks = int((byPlace.size() + strandChunk - 1) / strandChunk);
    std::vector<std::size_t> followedPerChunk(chunks, 0);
    const matchRule followRule{options.followDistance * options.followDistance, minAbsCos};
    parallelFor(chunks, threads, [&](int c) {
        std::vector<int> count(reconstructed.size(), 0), stamp(reconstructed.size(), -1);
        std::vector<int> touched;
        const std::size_t b = std::size_t(c) * strandChunk, e = std::min(byPlace.size(), b + strandChunk);
        for (std::size_t k = b; k < e; ++k) {
            const std::size_t s = byPlace[k].second;
            const int n = truePerStrand[s];
            if (n == 0) continue;
            touched.clear();
            int best = 0;
            for (std::size_t i = firstPoint[s]; i < firstPoint[s + 1]; ++i) {
                const cloudPoint& p = trueCloud[i];
                const float at[3] = {p.x, p.y, p.z};
                const int pointStamp = int(i - firstPoint[s]);
                reconGrid.around(at, options.followDistance, [&](std::uint32_t b, std::uint32_t e) {
                    for (std::uint32_t i = b; i < e; ++i) {
                        if (!near(p, reconGrid, i, followRule.radius2)) continue;
                        const int q = reconGrid.strand[i];
                        if (stamp[q] == pointStamp || !alike(p, reconGrid, i, followRule.minAbsCos)) continue;
                        if (stamp[q] < 0) touched.push_back(q);
                        stamp[q] = pointStamp;
                        best = std::max(best, ++count[q]);
                    }
                    return false;
                });
            }
            if (double(best) >= double(options.followShare) * n) ++followedPerChunk[c];
            for (int t : touched) count[t] = 0, stamp[t] = -1;
        }
    });
    for (std::size_t f : followedPerChunk) report.followedStrands += f;
    report.followedShare = report.trueStrands ? double(report.followedStrands) / double(report.trueStrands) : 0.0;
    return report;
}
