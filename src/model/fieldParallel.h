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

template <class Body> void fieldParallelFor(int count, int threads, const Body& body) {
    parallelFor(count, fieldThreads(threads), body);
}
