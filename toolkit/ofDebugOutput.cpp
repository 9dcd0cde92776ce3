#include "ofDebugOutput.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex gDebugOutputMutex;
}

void ofDebugOutput(const std::string& text) {
    std::lock_guard<std::mutex> lock(gDebugOutputMutex);
    // Opened per piece, so a changed working directory is followed and nothing stays open.
    std::FILE* f = std::fopen(ofDebugOutputFileName, "ab");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
