#pragma once
// The landmark file: a header line naming the columns, then one line per frame, its fields
// joined by ", " in the layout of landmarkFileLayout.h.
#include <string>

#include "faceLandmarker.h"
#include "headPose.h"

namespace detector {

// What is written of one frame.
struct frameRecord {
    int frame = 0;          // counted from 1
    double timestamp = 0;   // seconds
    faceResult face;
    headPose pose;
};

std::string headerLine();
// A frame without a face (face.found false) keeps its frame number and time and writes
// zeros everywhere else, the success flag 0 included.
std::string frameLine(const frameRecord& r);

// v in fixed notation with `decimals` decimals (0 to 50), the point a point in every locale;
// a value that rounds to zero has no sign. The bytes printf's "%.*f" gives in the "C" locale.
std::string fixedNumber(double v, int decimals);

// The detector's score as a confidence in 0..1 (a logistic of the score: 0.5 at the
// detector's threshold).
double confidenceOf(double score);

// Where a landmark file named `path` is written: `path` itself when it is a regular file or
// does not exist, else the end of the links it leads through. False, with the reason, when
// that is a folder, a FIFO, a device or anything else that is not a regular file, or when the
// links cannot be followed; nothing is touched.
bool landmarkFileTarget(const std::string& path, std::string& target, std::string& error);

// Writes `text` to `path` (through links, to landmarkFileTarget) whole or not at all: into a
// file beside it, then renamed into place, so that a reader sees the old file or the new one.
// Creates the folder of the file when missing. False, with the reason, when it cannot; what
// was there is left as it was.
bool writeFileWhole(const std::string& path, const std::string& text, std::string& error);

}  // namespace detector
