#pragma once
// One whole run of the detector: the video decoded, every frame's face, landmarks and pose
// found (frames are independent, so several are worked on at once), and the landmark file
// written whole.
#include <iosfwd>

#include "detectorOptions.h"

namespace detector {

// Exit codes: 0 done, 1 a failure reported on `err` (no landmark file written), 2 a bad
// command line (parseAndRun only).
int runDetector(const options& o, std::ostream& out, std::ostream& err);

// Parses the words after the program name and runs; a bad command line prints the reason
// and the usage line on `err` and returns 2.
int parseAndRun(const std::string& program, const std::vector<std::string>& words, std::ostream& out,
                std::ostream& err);

}  // namespace detector
