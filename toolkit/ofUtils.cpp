/*
 * Small shared helpers: elapsed time measured from a steady-clock point taken at static
 * initialisation, byte-wise case mapping, and the C library's rand().
 */
#include "ofUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {
// Taken when this file's statics are initialised, so elapsed times start near program start and
// never go backwards.
const std::chrono::steady_clock::time_point gStart = std::chrono::steady_clock::now();
}

double ofGetElapsedTimeMillis() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gStart).count();
}
double ofGetElapsedTimef() { return ofGetElapsedTimeMillis() / 1000.0; }

std::string ofToUpper(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}
std::string ofToLower(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}
int ofRandomInt() { return std::rand(); }
