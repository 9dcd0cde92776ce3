#include "strandAccuracy.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>

#include "parallelFor.h"

namespace {

// A resampled strand point with the unsigned direction of its strand there.
struct cloudPoint {
    float x, y, z;
    int strand;
    float dx, dy, dz;  // unit direction
    float unused;      // keeps a point to half a cache line
};

// The unit direction of resampled point i: central difference inside, one-sided at the ends.
void directionAt(const strandPolyline& r, std::size_t i, float out[3]) {
    const std::size_t n = r.size();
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
    out[0] = dx * inv, out[1] = dy * inv, out[2] = dz * inv;
}

// Appends the resampled points of strand s to `out`; returns how many (0 below two).
std::size_t appendStrand(const strandPolyline& strand, int s, float spacing, strandPolyline& scratch,
                         std::vector<cloudPoint>& out) {
    scratch = resampleStrand(strand, spacing);
    const std::size_t n = scratch.size();
    if (n < 2) return 0;
    for (std::size_t i = 0; i < n; ++i) {
        float d[3];
        directionAt(scratch, i, d);
        out.push_back({scratch[i][0], scratch[i][1], scratch[i][2], s, d[0], d[1], d[2], 0.0f});
    }
    return n;
}

int threadCount(int asked) {
    if (asked > 0) return asked;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

// A fixed-size array of plain values whose elements start unset. Large ones ask for huge
// pages: touching fresh memory page by page costs more here than the whole search.
template <class T> class bigArray {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");

public:
    bigArray() = default;
    explicit bigArray(std::size_t n) : count(n) {
        if (n == 0) return;
        const std::size_t bytes = n * sizeof(T), huge = std::size_t(2) << 20;
        void* memory = nullptr;
        if (bytes >= 2 * huge) {
            if (posix_memalign(&memory, huge, (bytes + huge - 1) / huge * huge) == 0)
                madvise(memory, (bytes + huge - 1) / huge * huge, MADV_HUGEPAGE);
            else
                memory = nullptr;
        }
        if (!memory) memory = std::malloc(bytes);
        if (!memory) throw std::bad_alloc();
        data.reset(static_cast<T*>(memory));
    }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t i) { return data.get()[i]; }
    const T& operator[](std::size_t i) const { return data.get()[i]; }

private:
    struct release {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, release> data;
    std::size_t count = 0;
};

// The resampled points of a strand set, kept once, sorted by the cells of a uniform grid
// over their bounding box (a counting sort: one start offset per cell, no per-cell lists).
// `slot` leads from a point's place in strand order to its place in `points`. The strands
// are resampled three times (to count, to sort, to place) rather than the points stored
// twice: the arithmetic is cheaper than the memory.
class strandCloud {
public:
    strandCloud(const std::vector<strandPolyline>& strands, float spacing, float minimumCell, int threads) {
        const std::size_t blockSize = 256;
        const int blocks = int((strands.size() + blockSize - 1) / blockSize);
        auto eachBlock = [&](const auto& body) {
            parallelFor(blocks, threads, [&](int b) {
                strandPolyline scratch;
                const std::size_t s0 = std::size_t(b) * blockSize, s1 = std::min(strands.size(), s0 + blockSize);
                for (std::size_t s = s0; s < s1; ++s) {
                    scratch = resampleStrand(strands[s], spacing);
                    if (scratch.size() >= 2) body(b, s, scratch);
                }
            });
        };

        // Counts and bounds.
        pointsPerStrand.assign(strands.size(), 0);
        std::vector<std::array<float, 6>> bounds(blocks,
                                                 {HUGE_VALF, HUGE_VALF, HUGE_VALF, -HUGE_VALF, -HUGE_VALF, -HUGE_VALF});
        eachBlock([&](int b, std::size_t s, const strandPolyline& r) {
            pointsPerStrand[s] = int(r.size());
            for (const auto& p : r)
                for (int a = 0; a < 3; ++a)
                    bounds[b][a] = std::min(bounds[b][a], p[a]), bounds[b][a + 3] = std::max(bounds[b][a + 3], p[a]);
        });
        first.assign(strands.size() + 1, 0);
        for (std::size_t s = 0; s < strands.size(); ++s) first[s + 1] = first[s] + std::uint32_t(pointsPerStrand[s]);
        const std::size_t count = first.back();
        if (count == 0) return;
        float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
        for (const auto& box : bounds)
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], box[a]), hi[a] = std::max(hi[a], box[a + 3]);

        // Keep the cell table to about one entry per point however far apart the points
        // lie: its pages cost more to touch than the search saves.
        const double maxCells = std::max(4096.0, std::min(4.0e6, double(count)));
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

        // The cell of every point, in strand order; then the offsets; then, in the same
        // array, where each point goes (points of a cell keep their strand order).
        slot = bigArray<std::uint32_t>(count);
        eachBlock([&](int, std::size_t s, const strandPolyline& r) {
            for (std::size_t i = 0; i < r.size(); ++i)
                slot[first[s] + i] = std::uint32_t(cellAt(r[i][0], r[i][1], r[i][2]));
        });
        start.assign(cellCount + 1, 0);
        for (std::size_t k = 0; k < count; ++k) ++start[slot[k] + 1];
        for (std::size_t k = 0; k < cellCount; ++k) start[k + 1] += start[k];
        for (std::size_t k = 0; k < count; ++k) slot[k] = start[slot[k]]++;
        // The placing moved every start one cell on; move them back.
        for (std::size_t k = cellCount; k > 0; --k) start[k] = start[k - 1];
        start[0] = 0;

        points = bigArray<cloudPoint>(count);
        eachBlock([&](int, std::size_t s, const strandPolyline& r) {
            for (std::size_t i = 0; i < r.size(); ++i) {
                float d[3];
                directionAt(r, i, d);
                points[slot[first[s] + i]] = {r[i][0], r[i][1], r[i][2], int(s), d[0], d[1], d[2], 0.0f};
            }
        });
    }

    std::size_t size() const { return points.size(); }
    // The cell of a position (clamped into the grid), as an index that orders cells in memory.
    std::size_t cellAt(float x, float y, float z) const {
        return dims[0] == 0 ? 0 : index(coord(x, 0), coord(y, 1), coord(z, 2));
    }
    // Point i of strand s in strand order.
    const cloudPoint& ordered(std::size_t s, std::size_t i) const { return points[slot[first[s] + i]]; }

    bigArray<cloudPoint> points;       // sorted by cell
    bigArray<std::uint32_t> slot;      // strand order -> index in points
    std::vector<std::uint32_t> first;  // per strand, its first index in strand order
    std::vector<int> pointsPerStrand;  // after resampling; 0 for strands without two points

    // Calls visit(b, e) for the index ranges of the rows of cells that the ball of radius r
    // about p reaches (whole cells, so some points lie beyond r); stops and returns true as
    // soon as visit returns true. The ball is widened by a hair so that rounding in the
    // cell arithmetic never leaves out a point that the exact test would take.
    template <class Visit> bool around(const float p[3], float radius, const Visit& visit) const {
        if (points.empty()) return false;
        const float r = radius * (1 + 1e-5f) + 1e-5f * cell;
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            if ((p[a] + r) < origin[a] || (p[a] - r) > origin[a] + cell * dims[a]) return false;
            lo[a] = coord(p[a] - r, a);
            hi[a] = coord(p[a] + r, a);
        }
        // Rows from the middle of the ball outwards: a search that stops at its first
        // match finds it sooner there.
        const int cz = coord(p[2], 2), cy = coord(p[1], 1);
        const float r2 = r * r;
        for (int sz = 0; sz <= 2 * (hi[2] - lo[2]); ++sz) {
            const int z = sz % 2 == 0 ? cz + sz / 2 : cz - (sz + 1) / 2;
            if (z < lo[2] || z > hi[2]) continue;
            const float dz = gap(p[2], z, 2);
            for (int sy = 0; sy <= 2 * (hi[1] - lo[1]); ++sy) {
                const int y = sy % 2 == 0 ? cy + sy / 2 : cy - (sy + 1) / 2;
                if (y < lo[1] || y > hi[1]) continue;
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

// The two halves of a match; every path (grid, strand pieces, brute force) uses these.
inline bool near(const cloudPoint& p, const cloudPoint& q, float radius2) {
    const float x = q.x - p.x, y = q.y - p.y, z = q.z - p.z;
    return x * x + y * y + z * z <= radius2;
}
inline bool alike(const cloudPoint& p, const cloudPoint& q, float minAbsCos) {
    return std::fabs(p.dx * q.dx + p.dy * q.dy + p.dz * q.dz) > minAbsCos;
}
inline bool matches(const cloudPoint& p, const cloudPoint& q, float radius2, float minAbsCos) {
    return near(p, q, radius2) && alike(p, q, minAbsCos);
}

// For every threshold (ascending), the number of `from` points with a match in `to`.
// The `from` points are taken in cell order, so that consecutive queries touch the same
// cells of `to` and find them in the cache; the smallest radius goes first, and a match
// there counts for every larger one.
std::vector<std::size_t> matchedCounts(const strandCloud& from, const strandCloud& to,
                                       const std::vector<float>& ascending, float minAbsCos, int threads,
                                       std::size_t& compared) {
    const std::size_t chunk = 4096;
    const int chunks = int((from.size() + chunk - 1) / chunk);
    std::vector<std::vector<std::size_t>> perChunk(chunks, std::vector<std::size_t>(ascending.size() + 1, 0));
    parallelFor(chunks, threads, [&](int c) {
        std::vector<std::size_t>& counts = perChunk[c];
        std::size_t visited = 0;
        const std::size_t b = std::size_t(c) * chunk, e = std::min(from.size(), b + chunk);
        for (std::size_t i = b; i < e; ++i) {
            const cloudPoint& p = from.points[i];
            const float at[3] = {p.x, p.y, p.z};
            for (std::size_t k = 0; k < ascending.size(); ++k) {
                const float radius2 = ascending[k] * ascending[k];
                const bool found = to.around(at, ascending[k], [&](std::uint32_t b, std::uint32_t e) {
                    visited += e - b;
                    for (std::uint32_t j = b; j < e; ++j)
                        if (matches(p, to.points[j], radius2, minAbsCos)) return true;
                    return false;
                });
                if (found) {
                    for (std::size_t j = k; j < ascending.size(); ++j) ++counts[j];
                    break;
                }
            }
        }
        counts.back() = visited;
    });
    std::vector<std::size_t> total(ascending.size(), 0);
    for (const auto& counts : perChunk) {
        for (std::size_t k = 0; k < ascending.size(); ++k) total[k] += counts[k];
        compared += counts.back();
    }
    return total;
}

// Each reconstructed strand cut into pieces of a few consecutive points, with a ball that
// holds each piece: the test whether one given strand matches a point skips the pieces
// whose ball lies too far.
class strandPieces {
public:
    static constexpr int length = 8;

    strandPieces(const strandCloud& cloud, int threads) : cloud(cloud) {
        const std::size_t strands = cloud.pointsPerStrand.size();
        firstPiece.assign(strands + 1, 0);
        for (std::size_t s = 0; s < strands; ++s)
            firstPiece[s + 1] = firstPiece[s] + std::uint32_t((cloud.pointsPerStrand[s] + length - 1) / length);
        balls.resize(firstPiece.back());
        parallelFor(int((strands + 255) / 256), threads, [&](int b) {
            for (std::size_t s = std::size_t(b) * 256; s < std::min(strands, std::size_t(b) * 256 + 256); ++s) {
                const int n = cloud.pointsPerStrand[s];
                for (int i0 = 0, k = 0; i0 < n; i0 += length, ++k) {
                    const int i1 = std::min(n, i0 + length);
                    const cloudPoint& c = cloud.ordered(s, std::size_t((i0 + i1) / 2));
                    double r = 0;
                    for (int i = i0; i < i1; ++i) {
                        const cloudPoint& q = cloud.ordered(s, std::size_t(i));
                        const double x = double(q.x) - c.x, y = double(q.y) - c.y, z = double(q.z) - c.z;
                        r = std::max(r, std::sqrt(x * x + y * y + z * z));
                    }
                    balls[firstPiece[s] + std::uint32_t(k)] = {c.x, c.y, c.z, r};
                }
            }
        });
    }

    // Whether strand q has a point within `radius` of p (exact test: matches) with a like
    // direction. `hint` is the piece to try first, and is set to the piece that matched.
    bool matchesPoint(std::size_t q, const cloudPoint& p, float radius, float minAbsCos, int& hint,
                      std::size_t& compared) const {
        const int pieces = int(firstPiece[q + 1] - firstPiece[q]);
        const int n = cloud.pointsPerStrand[q];
        const float radius2 = radius * radius;
        hint = std::clamp(hint, 0, pieces - 1);
        // Pieces in the order hint, hint + 1, hint - 1, hint + 2, ...: a following strand
        // usually matches next to where it matched last.
        for (int step = 0; step < 2 * pieces; ++step) {
            const int k = step % 2 == 0 ? hint + step / 2 : hint - (step + 1) / 2;
            if (k < 0 || k >= pieces) continue;
            const ball& b = balls[firstPiece[q] + std::uint32_t(k)];
            const double x = double(p.x) - b.x, y = double(p.y) - b.y, z = double(p.z) - b.z;
            // The margin covers the rounding of the exact single-precision test.
            const double reach = (double(radius) + b.r) * (1 + 1e-4) + 1e-4;
            if (x * x + y * y + z * z > reach * reach) continue;
            const int i1 = std::min(n, (k + 1) * length);
            for (int i = k * length; i < i1; ++i) {
                ++compared;
                if (matches(p, cloud.ordered(q, std::size_t(i)), radius2, minAbsCos)) {
                    hint = k;
                    return true;
                }
            }
        }
        return false;
    }

private:
    struct ball {
        float x, y, z;
        double r;
    };
    const strandCloud& cloud;
    std::vector<std::uint32_t> firstPiece;
    std::vector<ball> balls;
};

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

namespace {

double cosineOf(float degrees) { return std::cos(double(degrees) * 3.14159265358979323846 / 180.0); }

bool enoughToFollow(int matched, int points, const strandAccuracyOptions& options) {
    return double(matched) >= double(options.followShare) * points;
}

// Fills the scores from the matched counts, given per option distance in its order.
void fillScores(strandAccuracyReport& report, const strandAccuracyOptions& options,
                const std::vector<std::size_t>& correct, const std::vector<std::size_t>& found) {
    for (std::size_t k = 0; k < options.distances.size(); ++k) {
        strandAccuracyScore s;
        s.distance = options.distances[k];
        s.precision = report.reconstructedPoints ? double(correct[k]) / double(report.reconstructedPoints) : 0.0;
        s.recall = report.truePoints ? double(found[k]) / double(report.truePoints) : 0.0;
        s.fScore = s.precision + s.recall > 0 ? 2 * s.precision * s.recall / (s.precision + s.recall) : 0.0;
        report.scores.push_back(s);
    }
    report.followedShare = report.trueStrands ? double(report.followedStrands) / double(report.trueStrands) : 0.0;
}

}  // namespace

strandAccuracyReport measureStrandAccuracy(const std::vector<strandPolyline>& truth,
                                           const std::vector<strandPolyline>& reconstructed,
                                           const strandAccuracyOptions& options) {
    strandAccuracyReport report;
    if (!options.check()) return report;
    const int threads = threadCount(options.threads);
    const float minAbsCos = float(cosineOf(options.maxAngleDegrees));

    std::vector<float> ascending = options.distances;
    std::sort(ascending.begin(), ascending.end());
    // Fine cells: a query then visits little more than the points inside its ball.
    const float cell = std::max(0.5f * ascending.front(), 0.5f);
    const strandCloud trueCloud(truth, options.spacing, cell, threads);
    const strandCloud reconCloud(reconstructed, options.spacing, cell, threads);
    report.truePoints = trueCloud.size();
    report.reconstructedPoints = reconCloud.size();

    std::size_t compared = 0;
    const std::vector<std::size_t> correct =
        matchedCounts(reconCloud, trueCloud, ascending, minAbsCos, threads, compared);
    const std::vector<std::size_t> found =
        matchedCounts(trueCloud, reconCloud, ascending, minAbsCos, threads, compared);
    std::vector<std::size_t> correctByOption, foundByOption;
    for (float d : options.distances) {
        const std::size_t k = std::size_t(std::lower_bound(ascending.begin(), ascending.end(), d) - ascending.begin());
        correctByOption.push_back(correct[k]);
        foundByOption.push_back(found[k]);
    }

    // Following. Per true strand: full searches of its first few points, which name the
    // reconstructed strand that matches most of them; that strand alone is then tested on
    // the other points, through its pieces, until it has matched enough or can no longer.
    // Only when it fails do the full searches go on, and they stop as soon as some strand
    // has matched enough or none can any more.
    for (int n : trueCloud.pointsPerStrand) report.trueStrands += n > 0 ? 1 : 0;
    const strandPieces pieces(reconCloud, threads);
    // True strands in the cell order of their middle points: neighbouring strands, which
    // query the same cells, run one after the other.
    std::vector<std::pair<std::size_t, std::size_t>> byPlace;
    for (std::size_t s = 0; s < truth.size(); ++s) {
        const int n = trueCloud.pointsPerStrand[s];
        if (n == 0) continue;
        const cloudPoint& m = trueCloud.ordered(s, std::size_t(n / 2));
        byPlace.push_back({reconCloud.cellAt(m.x, m.y, m.z), s});
    }
    std::sort(byPlace.begin(), byPlace.end());
    const int strandChunk = 16;
    const int chunks = int((byPlace.size() + strandChunk - 1) / strandChunk);
    // One worker per thread, each with its own tables, taking chunks of strands in turn.
    const int workers = std::max(1, std::min(threads, chunks));
    std::vector<std::size_t> followedPerWorker(workers, 0), comparedPerWorker(workers, 0);
    std::atomic<int> nextChunk{0};
    const float radius = options.followDistance, radius2 = radius * radius;
    const int probes = 4, tries = 3;
    parallelFor(workers, workers, [&](int w) {
        std::vector<int> count(reconstructed.size(), 0), stamp(reconstructed.size(), -1);
        std::vector<int> touched, leaders;
        std::size_t& work = comparedPerWorker[w];
        for (int c = nextChunk++; c < chunks; c = nextChunk++) {
            const std::size_t b = std::size_t(c) * strandChunk, e = std::min(byPlace.size(), b + strandChunk);
            for (std::size_t k = b; k < e; ++k) {
                const std::size_t s = byPlace[k].second;
                const int n = trueCloud.pointsPerStrand[s];
                touched.clear();
                int best = 0;
                // Every reconstructed strand that matches true point i gains one.
                auto search = [&](int i) {
                    const cloudPoint& p = trueCloud.ordered(s, std::size_t(i));
                    const float at[3] = {p.x, p.y, p.z};
                    reconCloud.around(at, radius, [&](std::uint32_t b, std::uint32_t e) {
                        work += e - b;
                        for (std::uint32_t j = b; j < e; ++j) {
                            const cloudPoint& r = reconCloud.points[j];
                            if (!near(p, r, radius2)) continue;
                            const int q = r.strand;
                            if (stamp[q] == i || !alike(p, r, minAbsCos)) continue;
                            if (stamp[q] < 0) touched.push_back(q);
                            stamp[q] = i;
                            best = std::max(best, ++count[q]);
                        }
                        return false;
                    });
                };
                bool followed = false;
                int i = 0;
                for (; i < std::min(n, probes) && !followed; ++i) {
                    search(i);
                    followed = enoughToFollow(best, n, options);
                }
                // The strands that matched most of the first points, one at a time.
                leaders.assign(touched.begin(), touched.end());
                std::sort(leaders.begin(), leaders.end(),
                          [&](int a, int b) { return count[a] != count[b] ? count[a] > count[b] : a < b; });
                if (leaders.size() > std::size_t(tries)) leaders.resize(std::size_t(tries));
                for (const int leader : leaders) {
                    if (followed) break;
                    int matched = count[leader], hint = 0;
                    for (int j = i; j < n; ++j) {
                        if (pieces.matchesPoint(std::size_t(leader), trueCloud.ordered(s, std::size_t(j)), radius,
                                                minAbsCos, hint, work)) {
                            if ((followed = enoughToFollow(++matched, n, options))) break;
                        } else if (!enoughToFollow(matched + (n - 1 - j), n, options)) {
                            break;
                        }
                    }
                }
                for (; i < n && !followed && enoughToFollow(best + (n - i), n, options); ++i) {
                    search(i);
                    followed = enoughToFollow(best, n, options);
                }
                if (followed) ++followedPerWorker[w];
                for (int t : touched) count[t] = 0, stamp[t] = -1;
            }
        }
    });
    for (std::size_t f : followedPerWorker) report.followedStrands += f;
    for (std::size_t n : comparedPerWorker) compared += n;
    report.comparedPoints = compared;
    fillScores(report, options, correctByOption, foundByOption);
    return report;
}

strandAccuracyReport measureStrandAccuracyPlainly(const std::vector<strandPolyline>& truth,
                                                  const std::vector<strandPolyline>& reconstructed,
                                                  const strandAccuracyOptions& options) {
    strandAccuracyReport report;
    if (!options.check()) return report;
    const float minAbsCos = float(cosineOf(options.maxAngleDegrees));
    struct plainSet {
        std::vector<cloudPoint> points;
        std::vector<std::size_t> first{0};  // per strand, then the end
    };
    auto cloudOf = [&](const std::vector<strandPolyline>& strands) {
        plainSet set;
        strandPolyline scratch;
        for (std::size_t s = 0; s < strands.size(); ++s) {
            appendStrand(strands[s], int(s), options.spacing, scratch, set.points);
            set.first.push_back(set.points.size());
        }
        return set;
    };
    const plainSet t = cloudOf(truth), r = cloudOf(reconstructed);
    report.truePoints = t.points.size();
    report.reconstructedPoints = r.points.size();
    auto matchedIn = [&](const cloudPoint& p, const std::vector<cloudPoint>& set, std::size_t b, std::size_t e,
                         float distance) {
        for (std::size_t j = b; j < e; ++j)
            if (matches(p, set[j], distance * distance, minAbsCos)) return true;
        return false;
    };
    std::vector<std::size_t> correct, found;
    for (float d : options.distances) {
        correct.push_back(std::size_t(std::count_if(r.points.begin(), r.points.end(), [&](const cloudPoint& p) {
            return matchedIn(p, t.points, 0, t.points.size(), d);
        })));
        found.push_back(std::size_t(std::count_if(t.points.begin(), t.points.end(), [&](const cloudPoint& p) {
            return matchedIn(p, r.points, 0, r.points.size(), d);
        })));
    }
    for (std::size_t s = 0; s + 1 < t.first.size(); ++s) {
        const int n = int(t.first[s + 1] - t.first[s]);
        if (n == 0) continue;
        ++report.trueStrands;
        int best = 0;
        for (std::size_t q = 0; q + 1 < r.first.size(); ++q) {
            int matched = 0;
            for (std::size_t i = t.first[s]; i < t.first[s + 1]; ++i)
                matched += matchedIn(t.points[i], r.points, r.first[q], r.first[q + 1], options.followDistance);
            best = std::max(best, matched);
        }
        report.followedStrands += enoughToFollow(best, n, options) ? 1 : 0;
    }
    report.comparedPoints = report.truePoints * report.reconstructedPoints * (2 * options.distances.size() + 1);
    fillScores(report, options, correct, found);
    return report;
}
