#include "gaborSweep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <immintrin.h>
#include <thread>

#include "constants.h"

namespace {

constexpr int kMaxLanes = 8;

// a_k = (k + 1) pi / 32 as single precision, and the angular distance of every pair of
// orientations, |d|, |d + pi'|, |d - pi'| each rounded to single precision.
struct orientationTables {
    float angle[32];
    float distance[32][32];  // [winner][k]
    orientationTables() {
        for (int k = 0; k < 32; ++k) angle[k] = float((k + 1) * kPi / 32);
        const float piF = float(kPi);
        for (int i = 0; i < 32; ++i) {
            for (int k = 0; k < 32; ++k) {
                const float d = angle[k] - angle[i];
                distance[i][k] = std::min({std::fabs(d), std::fabs(d + piF), std::fabs(d - piF)});
            }
        }
    }
};
const orientationTables gTables;

// Turns the 32 signed sums of one pixel (sums[k * step]) into its winning kernel and its
// raw confidence.
inline void reducePixel(const float* sums, int step, bool addCentre, float centre, std::uint8_t& bestIndex,
                        float& confidence) {
    float response[32];
    for (int k = 0; k < 32; ++k) response[k] = float(double(std::fabs(sums[k * step])) / 10);
    float best = 0.0f;
    int idx = 0;
    for (int k = 0; k < 32; ++k) {
        if (response[k] > best) {
            best = response[k];
            idx = k;
        }
    }
    // The winner's own response: `best` when positive; without a positive response every
    // response is 0, as is the response of kernel 0.
    const double winner = response[idx];
    const float* dist = gTables.distance[idx];
    float s = 0.0f;
    for (int k = 0; k < 32; ++k) {
        const double diff = double(response[k]) - winner;
        s = float(double(dist[k]) * (diff * diff) + double(s));
    }
    float c = float(std::sqrt(double(s)));
    if (addCentre) c = c + centre;
    bestIndex = best > 0.0f ? std::uint8_t(idx) : kGaborNoOrientation;
    confidence = c;
}

struct sweepContext {
    const double* padded;  // (height + 2 halfSizeY) rows of `stride` doubles
    std::size_t stride;
    const unsigned char* source;
    int channels;
    const std::uint8_t* mask;
    int width, height, kw, kh;
    const double* taps;  // [tap][kernel], 32 kernels per tap
    bool addCentre;
    std::uint8_t* bestIndex;
    float* confidence;
    unsigned char centre(int x, int y) const {
        return source[(std::size_t(y) * width + x) * channels];
    }
};

}  // namespace

// One copy of the vector code per instruction set, chosen at run time. The build never
// contracts a multiply and an add (-ffp-contract=off), so the fused instructions these sets
// offer are not used and every lane rounds as the scalar code does.
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl")
namespace sweepAvx512 {
constexpr int kLanes = 8;
constexpr int kGroup = 16;
typedef __m512d laneDoubles;
typedef __m256 laneFloats;
static inline laneDoubles widen(laneFloats f) { return _mm512_maskz_cvtps_pd(0xFF, f); }
static inline laneFloats narrow(laneDoubles d) { return _mm512_maskz_cvtpd_ps(0xFF, d); }
#include "gaborSweepBody.h"
}  // namespace sweepAvx512
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
namespace sweepAvx2 {
constexpr int kLanes = 4;
constexpr int kGroup = 8;
typedef __m256d laneDoubles;
typedef __m128 laneFloats;
static inline laneDoubles widen(laneFloats f) { return _mm256_cvtps_pd(f); }
static inline laneFloats narrow(laneDoubles d) { return _mm256_cvtpd_ps(d); }
#include "gaborSweepBody.h"
}  // namespace sweepAvx2
#pragma GCC pop_options

namespace sweepBase {
constexpr int kLanes = 2;
constexpr int kGroup = 8;
typedef double laneDoubles __attribute__((vector_size(kLanes * sizeof(double))));
typedef float laneFloats __attribute__((vector_size(kLanes * sizeof(float))));
static inline laneDoubles widen(laneFloats f) { return __builtin_convertvector(f, laneDoubles); }
static inline laneFloats narrow(laneDoubles d) { return __builtin_convertvector(d, laneFloats); }
#include "gaborSweepBody.h"
}  // namespace sweepBase

static_assert(sweepAvx512::kLanes <= kMaxLanes && sweepAvx2::kLanes <= kMaxLanes && sweepBase::kLanes <= kMaxLanes,
              "the padding must cover the widest vector");

int gaborThreadCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

void gaborSweep(const gaborSweepInput& in, gaborSweepOutput& out) {
    const int w = in.width, h = in.height;
    const std::size_t pixels = std::size_t(w) * h;
    out.bestIndex.assign(pixels, kGaborNoOrientation);
    out.confidence.assign(pixels, 0.0f);
    out.largest = 0.0f;
    if (pixels == 0) return;

    const int kw = 2 * in.halfSizeX + 1, kh = 2 * in.halfSizeY + 1;
    const std::size_t taps = std::size_t(kw) * kh;

    // Kernel taps interleaved so that one tap of all 32 kernels lies together.
    std::vector<double> tapTable(taps * 32);
    for (int k = 0; k < 32; ++k) {
        const std::vector<double>& kernel = (*in.kernels)[k];
        for (std::size_t n = 0; n < taps; ++n) tapTable[n * 32 + k] = kernel[n];
    }

    // The pass input's first channel with a wrap-around border: column x + halfSizeX of row
    // y + halfSizeY holds the input at (x mod W, y mod H). The extra columns on the right let
    // the last vector of a row read past the image without leaving the buffer.
    const std::size_t stride = std::size_t(w) + 2 * in.halfSizeX + kMaxLanes;
    const int rows = h + 2 * in.halfSizeY;
    std::vector<int> column(stride);
    for (std::size_t px = 0; px < stride; ++px) {
        const int x = int(px) - in.halfSizeX;
        column[px] = ((x % w) + w) % w;
    }
    std::vector<double> padded(stride * rows);
    parallelFor(rows, in.threads, [&](int py) {
        const int y = (((py - in.halfSizeY) % h) + h) % h;
        const unsigned char* src = in.source + std::size_t(y) * w * in.channels;
        double* dst = padded.data() + std::size_t(py) * stride;
        for (std::size_t px = 0; px < stride; ++px) dst[px] = src[std::size_t(column[px]) * in.channels];
    });

    const sweepContext ctx{padded.data(), stride,       in.source,       in.channels,
                           in.mask,       w,            h,               kw,
                           kh,            tapTable.data(), in.addCentre, out.bestIndex.data(),
                           out.confidence.data()};

    __builtin_cpu_init();
    const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    const bool hasAvx2 = __builtin_cpu_supports("avx2");
    using form = gaborSweepInput::vectorForm;
    void (*row)(const sweepContext&, int) = sweepBase::sweepRow;
    if (hasAvx512 && (in.form == form::widest || in.form == form::avx512))
        row = sweepAvx512::sweepRow;
    else if (hasAvx2 && in.form != form::baseline)
        row = sweepAvx2::sweepRow;

    parallelFor(h, in.threads, [&](int y) { row(ctx, y); });

    float largest = 0.0f;
    for (float c : out.confidence) largest = std::max(largest, c);
    out.largest = largest;
}
