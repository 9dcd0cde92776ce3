#pragma once
// The strand text file of the 3D stage, for test equipment: "pos" and the model position,
// "scaled" and its flag, one "x y z" line per point with a "next" line after each strand,
// and a closing "end" without a line break. Numbers in fixed notation, six decimals.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "strandAccuracy.h"

struct strandTextFile {
    strandPoint modelPosition{{0, 0, 0}};
    int scaled = 0;
    std::vector<strandPolyline> strands;
};

void writeStrandText(std::ostream& out, const strandTextFile& file);

// Reads as the application's loader does: "next" closes the current strand (also an empty
// one), "end" is passed over, "size" drops the line after it, "pos" and "scaled" take the
// line after them, any other line is a point; points after the last "next" are dropped.
// False, with a reason in `error`, when a line that should hold numbers does not; what was
// read before it stays in `file`.
bool readStrandText(std::istream& in, strandTextFile& file, std::string* error = nullptr);

bool writeStrandTextFile(const std::string& path, const strandTextFile& file);
bool readStrandTextFile(const std::string& path, strandTextFile& file, std::string* error = nullptr);
