#pragma once
// The collision-sphere file of a head model, read line by line.
//
// "pos" starts sphere mode (the mode at the start), "list" link mode; "scaled" takes the next
// line as an integer flag; "next" and "end" are ignored. In sphere mode any other line is a
// radius followed by a line "x y z" with the centre; in link mode a line "a b" is one link.
// Each number is read from the start of what is left of its line, leading white space
// skipped; text after a line's last number is ignored. A line ending "\r\n" reads as if it
// ended "\n". Numbers always use a point, whatever the process's locale. Pure: the console
// lines the reading produces come back in order for the caller to print.

#include <array>
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "modelTypes.h"

// Largest magnitude a radius or a centre coordinate may have. A head's spheres measure tens of
// model units; values far beyond that cannot be placed or drawn.
constexpr float colliderMaxValue = 1.0e6f;

struct colliderFileResult {
    std::vector<float> radii;
    std::vector<point3> centres;
    std::vector<std::array<int, 2>> links;
    bool scaledSeen = false;  // a "scaled" line was read
    bool scaled = false;      // the value of the last one
    // False when a line ended the reading before the end of the file: a line that lacked the
    // numbers it needs, or a sphere with a number that is not finite or beyond
    // colliderMaxValue, or with a negative radius. That sphere is not taken; everything read
    // before it is in the lists.
    bool complete = true;
    // Console lines in order: one per sphere ("vxs = ..."), one per "scaled" line.
    std::vector<std::string> lines;
    // Why the reading ended early, naming the line (with the conversion's message, "invalid
    // stof argument" ..., for a line without its numbers), or "" when it was read to its end.
    std::string failure;
};

colliderFileResult readColliderFile(std::istream& in);
