#pragma once
#include <cstdint>
#include <vector>

#include "argmaxCode.h"
#include "parallelFor.h"

// One pass of the Gabor orientation analysis over a whole image, done in one sweep: every
// pixel's neighbourhood is read straight from a wrap-around padded copy of the pass input,
// convolved with all 32 kernels and reduced at once to the pixel's winning kernel and its
// raw confidence, so no patch array and no response planes are kept. The arithmetic of each
// pixel is that of the plain per-kernel formulation, tap by tap in the same order, so the
// results are the same bits; pixels are spread over threads and over vector lanes.

// Marks a pixel in which no kernel responds positively.
constexpr std::uint8_t kGaborNoOrientation = argmaxNoOrientationIndex;

struct gaborSweepInput {
    const unsigned char* source = nullptr;  // pass input pixels; its first channel is filtered
    int channels = 1;                       // bytes per pixel of `source`
    const std::uint8_t* mask = nullptr;     // W x H, 1 inside the hair mask
    int width = 0, height = 0;
    int halfSizeX = 0, halfSizeY = 0;
    // 32 kernels of (2 halfSizeX + 1) x (2 halfSizeY + 1) taps, row-major.
    const std::vector<std::vector<double>>* kernels = nullptr;
    // Later passes add the pass input at the pixel to its confidence.
    bool addCentre = false;
    int threads = 1;
    // The vector form to use; the widest the processor offers unless one is asked for (a
    // form the processor lacks falls back to the widest it has).
    enum class vectorForm { widest, avx512, avx2, baseline } form = vectorForm::widest;
};

struct gaborSweepOutput {
    std::vector<std::uint8_t> bestIndex;  // W x H: the winning kernel, or kGaborNoOrientation
    std::vector<float> confidence;        // W x H: the raw confidence of the pass
    float largest = 0.0f;                 // largest raw confidence of the pass (0 at least)
};

void gaborSweep(const gaborSweepInput& in, gaborSweepOutput& out);

// The number of worker threads the analysis uses on this machine.
int gaborThreadCount();
