#pragma once
// Reading the face-landmark detector's file (layout in landmarkFileLayout.h), for the two
// readers: the view's 2D landmarks and the 3D landmark step. Plain C++, no toolkit.
//
// Any detector may write the file: only the header line and fields 10..355 are its contract,
// so whether a line shows a face is decided from those fields alone, never from the detector's
// own first columns. A line carries a face when
//   - its fields are separated by ", " up to the last field the reader reads,
//   - every field the reader reads up to the line's last comma is a finite number in the float
//     range (read as the C library's string-to-float conversion reads it in the C locale:
//     leading white space skipped, trailing text ignored; NaN and infinity are no numbers),
//   - it reaches the 68 y coordinates' last field with a comma after it,
//   - and its 68 image points are not all at 0 (a frame without a face, as detectors write it).
// The last line that carries a face wins; the lines that do not are passed over, whatever
// their place in the file, so a frame without a face (or one broken line) in a video does not
// cost the face of the frames around it.
//
// Threads: any thread; nothing is shared.
#include <cstddef>
#include <istream>
#include <string>

#include "landmarkFileLayout.h"
#include "textNumbers.h"

namespace landmarkFile {

// One number as these files hold it (and the landmark template too), from `at` on: the
// string-to-float conversion's reading in the C locale, with NaN a bad argument and an
// infinity out of range. On success `at` moves past it.
textnumbers::readError readFiniteFloat(const std::string& text, std::size_t& at, float& v);

// What a data line holds, by field number, as the detector wrote it (detector pixels).
struct lineNumbers {
    float field[fieldCount3d] = {};  // fields below firstNumericField stay 0
    int reached = 0;                 // fields firstNumericField .. reached - 1 were read
};

enum class lineKind {
    face,          // taken
    faceless,      // every image point at 0
    cut,           // ends before the last y coordinate's comma
    badSeparator,  // a comma without its blank before the last field read
    badNumber      // a field read is no finite float; `message` says which conversion failure
};

// Reads fields firstNumericField .. lastField (lastYField or last3dField) of one line into
// `out`, leaving `out` as it was unless the line carries a face. `message` gets the
// conversion's message ("invalid stof argument", "stof argument out of range") for badNumber.
lineKind readLine(const std::string& line, int lastField, lineNumbers& out, std::string& message);

struct fileRead {
    bool found = false;  // some line carried a face
    // The lines that carried a face, each over the one before it: the last one's fields, and
    // for the fields beyond its last comma (up to lastField) those of the one before it, or 0.
    lineNumbers numbers;
    // The conversion's message for the first field of the file that was no number, or "".
    std::string conversionMessage;
};

// Drops the header line, then reads every data line to the end of the stream. A line ending
// "\r\n" reads as if it ended "\n".
fileRead readFile(std::istream& in, int lastField);

// The line both readers print when a file holds no line with a face.
std::string noFaceLine(const std::string& path);

}  // namespace landmarkFile
