#pragma once
// The collision-sphere file of a head model, read line by line.
//
// "pos" starts sphere mode (the mode at the start), "list" link mode; "scaled" takes the next
// line as an integer flag; "next" and "end" are ignored. In sphere mode any other line is a
// radius followed by a line "x y z" with the centre; in link mode a line "a b" is one link.
// Each number is read from the start of what is left of its line, leading white space
// skipped; text after a line's last number is ignored. Pure: the console lines the reading
// produces come back in order for the caller to print.

#include <array>
#include <istream>
#include <string>
#include <vector>

#include "modelTypes.h"

struct colliderFileResult {
    std::vector<float> radii;
    std::vector<point3> centres;
    std::vector<std::array<int, 2>> links;
    bool scaledSeen = false;  // a "scaled" line was read
    bool scaled = false;      // the value of the last one
    // False when a line lacked the numbers it needs: the reading ended there, with the
    // spheres and links read before it kept.
    bool complete = true;
    // Console lines in order: one per sphere ("vxs = ..."), per "scaled" line, and the
    // conversion's message when the reading ended early.
    std::vector<std::string> lines;
};

colliderFileResult readColliderFile(std::istream& in);
