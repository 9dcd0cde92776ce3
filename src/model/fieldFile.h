#pragma once
// The orientation-field text file over the stage's field grid; plain data in and out.
//
//   voxelScale               the stream's default float form on the next line ("8")
//   8
//   size                     the three counts on the next line ("90 67 67"), only printed back
//   90 67 67
//   x y z                    one line per cell of [i][j] in k order, fixed notation, six decimals
//   next_j                   closes the row [i][j]
//   next_i                   after the last row of band i, closes it
//   end                      last line, with no line break after it
//
// The grid takes its shape from "next_j" and "next_i" alone. Cells after the last "next_j" of
// a band are not closed by "next_i"; they open the first row of the next band. Rows and bands
// still open at the end are dropped.
//
// A file is taken whole or not at all: the field it gives must be the grid the views build,
// every line must read, and it must not be a strand file. A file cut short therefore closes
// too few bands and is refused; an empty file, or one with no complete band, is no field.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "fieldGrid.h"

void writeFieldFile(std::ostream& out, float voxelScale, const fieldGrid& grid);

// A line that the loader reports as it is met, in file order.
struct fieldFileEvent {
    enum kind { voxelScale, size } what = voxelScale;
    float values[3] = {0, 0, 0};  // voxelScale: values[0]
};

// The shape the file describes: bands, rows of band 0, cells of row 0 of band 0 (0 for a
// level that does not exist), and whether every band and row has those lengths.
struct fieldFileShape {
    std::size_t bands = 0, rows = 0, cells = 0;
    bool rectangular = true;
};

struct fieldFileContent {
    fieldGrid grid;  // the cells closed into bands, when the shape is rectangular
    fieldFileShape shape;
    bool hasVoxelScale = false;
    float voxelScale = 0;  // the last "voxelScale" value, when there is one
    std::vector<fieldFileEvent> events;
    // The conversion's message when a line that should hold numbers does not; reading ended
    // there, and the file is refused.
    std::string conversionError;
    // Set when the file must not be taken: why, in a few words. The grid and the events are
    // empty then, and hasVoxelScale is false.
    std::string refusal;
};

// What the file must agree with: the grid that the views' size builds (fieldFrame), for the
// file's own voxelScale when it has one. Cells beyond that grid end the read at once, so a
// huge file never fills memory; a voxelScale below 1 or giving more than `maxCells` cells
// is refused.
struct fieldFileExpectation {
    int width = 0, height = 0;  // W, H of the views
    float voxelScale = 8;       // the current one, used when the file has none
    std::size_t maxCells = 16u * 1024u * 1024u;
};

// Reads to the end of the stream (or to the first line that refuses the file). A shape other
// than the expected grid's, a ragged one, or one without a complete band is refused.
fieldFileContent readFieldFile(std::istream& in, const fieldFileExpectation& expect);
