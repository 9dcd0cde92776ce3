// The vector part of the Gabor sweep. gaborSweep.cpp includes this file once per
// instruction set, inside a namespace that defines kLanes (pixels per vector), kGroup
// (kernels accumulated together, bounded by the registers of that instruction set), the
// vector types laneDoubles and laneFloats and their conversions widen and narrow, under the
// matching target options. Deliberately without include guard.

// The responses of kLanes neighbouring pixels of one row to all 32 kernels. Each lane keeps
// its own single-precision running sum, rounded after every tap in tap order, exactly as a
// pixel filtered on its own. sums[k * kLanes + lane] receives the signed sum of kernel k.
static inline void accumulateBlock(const double* origin, std::size_t stride, int kw, int kh,
                                   const double* taps, float* sums) {
    for (int g0 = 0; g0 < 32; g0 += kGroup) {
        laneFloats acc[kGroup];
#pragma GCC unroll 32
        for (int g = 0; g < kGroup; ++g) acc[g] = laneFloats{};
        const double* tap = taps + g0;
        for (int r = 0; r < kh; ++r) {
            const double* row = origin + std::size_t(r) * stride;
            for (int c = 0; c < kw; ++c, tap += 32) {
                laneDoubles p;
                __builtin_memcpy(&p, row + c, sizeof p);
#pragma GCC unroll 32
                for (int g = 0; g < kGroup; ++g) {
                    const laneDoubles sum = widen(acc[g]) + p * tap[g];
                    acc[g] = narrow(sum);
                }
            }
        }
#pragma GCC unroll 32
        for (int g = 0; g < kGroup; ++g) __builtin_memcpy(sums + (g0 + g) * kLanes, &acc[g], sizeof(laneFloats));
    }
}

static void sweepRow(const sweepContext& ctx, int y) {
    alignas(64) float sums[32 * kLanes];
    const int w = ctx.width;
    const std::size_t rowStart = std::size_t(y) * w;
    for (int x0 = 0; x0 < w; x0 += kLanes) {
        const int lanes = w - x0 < kLanes ? w - x0 : kLanes;
        bool any = false;
        for (int l = 0; l < lanes; ++l) any = any || ctx.mask[rowStart + x0 + l];
        if (any) accumulateBlock(ctx.padded + std::size_t(y) * ctx.stride + x0, ctx.stride, ctx.kw, ctx.kh,
                                 ctx.taps, sums);
        for (int l = 0; l < lanes; ++l) {
            const std::size_t p = rowStart + x0 + l;
            if (!ctx.mask[p]) {
                // Outside the mask every response is 0: no orientation and no confidence.
                ctx.bestIndex[p] = kGaborNoOrientation;
                ctx.confidence[p] = 0.0f;
                continue;
            }
            const float centre = ctx.addCentre ? float(ctx.centre(x0 + l, y)) : 0.0f;
            reducePixel(sums + l, kLanes, ctx.addCentre, centre, ctx.bestIndex[p], ctx.confidence[p]);
        }
    }
}
