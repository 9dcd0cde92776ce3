#pragma once
// The one place the field engines take their parallel loop from.
#include <thread>

#include "parallelFor.h"

// Every core unless the caller asks for fewer; 1 runs in the caller's thread alone.
inline int fieldThreads(int requested) {
    if (requested > 0) return requested;
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// Runs body(i) for i = 0 .. count - 1 over the threads. The indices go out in consecutive
// blocks, about `blocksPerThread` per thread: a grid row costs a fraction of a microsecond, so
// handing rows out one by one would spend more on the shared counter than on the rows, while
// a few blocks per thread still even out rows of uneven cost.
template <class Body> void fieldParallelFor(int count, int threads, const Body& body) {
    const int n = fieldThreads(threads);
    if (count <= 0) return;
    if (n <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    const int blocksPerThread = 16;
    const long long wanted = (long long)n * blocksPerThread;
    const int blocks = int(wanted < count ? wanted : count);
    parallelFor(blocks, n, [&](int b) {
        const int first = int((long long)count * b / blocks), end = int((long long)count * (b + 1) / blocks);
        for (int i = first; i < end; ++i) body(i);
    });
}

// Every cell of a grid := value, row by row across the threads (first touch of fresh pages
// included).
template <class Grid, class Cell> void fillCells(Grid& grid, const Cell& value, int threads) {
    const int nk = grid.nk();
    fieldParallelFor(grid.ni() * grid.nj(), threads, [&](int row) {
        Cell* first = grid.data() + size_t(row) * size_t(nk);
        for (int k = 0; k < nk; ++k) first[k] = value;
    });
}
