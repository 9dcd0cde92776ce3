/*
 * Keeps one process-wide level threshold and prints each ofLog message when the logger object is
 * destroyed, so a message built by chained << calls comes out as one line. The destructor formats
 * the line first and holds the shared mutex only for the write, so lines written through ofLog
 * from several threads come out whole.
 */
#include "ofLog.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace {
std::atomic<int> gLogLevel{OF_LOG_NOTICE};
std::mutex gLogMutex;
}

void ofSetLogLevel(ofLogLevel level) { gLogLevel = level; }
ofLogLevel ofGetLogLevel() { return ofLogLevel(gLogLevel.load()); }

std::string ofGetLogLevelName(ofLogLevel level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "verbose";
        case OF_LOG_NOTICE: return "notice";
        case OF_LOG_WARNING: return "warning";
        case OF_LOG_ERROR: return "error";
        case OF_LOG_FATAL_ERROR: return "fatal";
        default: return "silent";
    }
}

std::string ofFormatLogLine(ofLogLevel level, const std::string& module, const std::string& message) {
    std::string name = ofGetLogLevelName(level);
    // Pads or cuts the name to seven characters: "notice" becomes "notice " and the line reads
    // "[notice ] module: text".
    name.resize(7, ' ');
    std::string line = "[" + name + "] ";
    if (!module.empty()) line += module + ": ";
    return line + message;
}

ofLog::ofLog() : ofLog(OF_LOG_NOTICE, "", false) {}
ofLog::ofLog(ofLogLevel l) : ofLog(l, "", false) {}
ofLog::ofLog(ofLogLevel l, const std::string& message) : ofLog(l, "", false) { stream << message; }
ofLog::ofLog(ofLogLevel l, const std::string& m, bool) : level(l), module(m) {}

ofLog::~ofLog() {
    if (!pending || level < ofGetLogLevel() || level >= OF_LOG_SILENT) return;
    std::string line = ofFormatLogLine(level, module, stream.str());
    std::lock_guard<std::mutex> lock(gLogMutex);
    std::ostream& out = level >= OF_LOG_ERROR ? std::cerr : std::cout;
    out << line << std::endl;
}
