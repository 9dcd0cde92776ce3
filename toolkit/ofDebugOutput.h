#pragma once
// The debugger-output channel: a channel that is never the console. Every piece of text is
// appended, as it is, to "debug-output.log" in the working directory; a caller that wants
// lines writes the line end itself.
//
// Threads: any thread; pieces of two threads never run into each other within one call.
// Errors: a file that cannot be opened or written loses the piece silently (the console must
// stay untouched, and the channel has no one to report to).
#include <string>

// The file's name, relative to the working directory.
constexpr const char* ofDebugOutputFileName = "debug-output.log";

void ofDebugOutput(const std::string& text);
