#pragma once
// The strand text file: plain data in and out, no toolkit.
//
//   pos                      the head's "Model Position" on the next line
//   2.000000 70.000000 -61.000000
//   scaled                   an integer on the next line, 0 when written
//   0
//   x y z                    one line per point, root first
//   next                     closes a strand (a lone "next" is a strand without points)
//   end                      last line, with no line break after it
//
// Numbers are written in fixed notation with six decimals. The reader also passes over "end"
// anywhere, drops the line after "size", and drops points after the last "next".
//
// A file is taken whole or not at all: a load that takes part of a file would replace the
// user's strands with part of the hair. A file is refused when it is empty, when its last
// line is not "end" (it was cut short), when a line that should hold numbers does not, when
// it holds an orientation-field file's keywords, or when it holds values the stage cannot use.
//
// Points are the toolkit's header-only vector type, the type of `strands`, so a load of
// millions of points moves into the model without a second copy.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "ofVec3f.h"

using strandPolyline3 = std::vector<ofVec3f>;

void writeStrandFile(std::ostream& out, const ofVec3f& modelPosition, const std::vector<strandPolyline3>& strands);

// What a file may hold before it is refused as a whole: a strand set far beyond what the
// stage grows (one strand per growth vertex, a few hundred points each) would only exhaust
// memory, and coordinates far outside any image cannot be placed or drawn.
struct strandFileLimits {
    std::size_t maxStrands = 1000000;
    std::size_t maxPoints = 16000000;
    float maxCoordinate = 1.0e6f;
};

// A line of the file that the loader reports as it is met, in file order.
struct strandFileEvent {
    enum kind { position, scaled, vertexTen } what = position;
    ofVec3f point;  // position: the "pos" values; vertexTen: the first point of strand 10
    int value = 0;  // scaled: the integer
};

struct strandFileContent {
    std::vector<strandPolyline3> strands;  // the strands closed by "next"
    std::vector<strandFileEvent> events;
    // The conversion's message when a line that should hold numbers does not ("invalid stof
    // argument", "stoi argument out of range" ...); reading ended there, and the file is refused.
    std::string conversionError;
    // Set when the file must not be taken at all: why, in a few words. The strands and the
    // events are empty then.
    std::string refusal;
};

// Reads to the end of the stream (or to the first line that refuses the file).
// A line ending "\r\n" reads as ending "\n".
strandFileContent readStrandFile(std::istream& in, const strandFileLimits& limits = {});
