#pragma once
// One whole run of the detector: the video decoded, every frame's face, landmarks and pose
// found (frames are independent, so several are worked on at once), and the landmark file
// written whole.
#include <iosfwd>
#include <string>
#include <vector>

#include "detectorOptions.h"

namespace detector {

// How many threads work on the frames: the count asked for (-threads; 0 asks for one per
// hardware thread), never more than the machine runs at once. `hardware` is
// std::thread::hardware_concurrency(); when it is 0 (unknown) the count asked for stands, and
// 0 gives one thread.
int workerThreads(int requested, unsigned hardware);

// Exit codes: 0 done, 1 a failure reported on `err` (no landmark file written), 2 a bad
// command line (parseAndRun only).
int runDetector(const options& o, std::ostream& out, std::ostream& err);

// Parses the words after the program name and runs; a bad command line prints the reason
// and the usage line on `err` and returns 2.
int parseAndRun(const std::string& program, const std::vector<std::string>& words, std::ostream& out,
                std::ostream& err);

}  // namespace detector
