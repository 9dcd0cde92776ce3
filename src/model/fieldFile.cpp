/*
 * Writes and reads the orientation-field text file. The writer walks the grid band by band and row
 * by row, with a next_j after each row and a next_i after each band, which is exactly the shape
 * the reader rebuilds. The reader takes one line at a time and appends cell triples to one flat
 * store, tracking where the open row and the closed bands begin. Only at the end of the stream
 * does it keep the closed bands and check their shape against the grid the views build. It then
 * hands the cells to the grid, or else blanks everything but the refusal.
 */
#include "fieldFile.h"

#include <algorithm>
#include <cmath>

#include "textNumbers.h"

namespace {

using textnumbers::nextLine;
using textnumbers::readError;

// Cell values are directions, (1, 1, 1) or (0, 0, 0); anything this large is no field.
constexpr float maxCellMagnitude = 1.0e6f;
// Beyond this a voxelScale names no grid the stage can build.
constexpr float maxVoxelScale = 1.0e6f;

// Formats three counts for the refusal messages: 4, 8 and 8 give "4 x 8 x 8".
std::string shapeText(std::size_t a, std::size_t b, std::size_t c) {
    return std::to_string(a) + " x " + std::to_string(b) + " x " + std::to_string(c);
}

}  // namespace

void writeFieldFile(std::ostream& out, float voxelScale, const fieldGrid& grid) {
    textnumbers::lineWriter w(out);
    w.word("voxelScale");
    std::string scale;
    textnumbers::appendDefault(scale, voxelScale);
    w.word(scale.c_str());
    w.word("size");
    w.word((std::to_string(grid.ni()) + " " + std::to_string(grid.nj()) + " " + std::to_string(grid.nk())).c_str());
    // Cells go out in storage order, k fastest within row j within band i, so a reader appending
    // them to one flat store gets the same layout back.
    for (int i = 0; i < grid.ni(); ++i) {
        for (int j = 0; j < grid.nj(); ++j) {
            const ofVec3f* row = grid[i][j];
            for (int k = 0; k < grid.nk(); ++k) w.fixed3(row[k].x, row[k].y, row[k].z);
            w.word("next_j");
        }
        w.word("next_i");
    }
    w.text("end");
}

fieldFileContent readFieldFile(std::istream& in, const fieldFileExpectation& expect) {
    fieldFileContent file;
    fieldFrame frame(expect.width, expect.height, expect.voxelScale);
    // The cell count of the grid the views build at the frame's current scale, which a voxelScale
    // line changes. Example: width 64, height 32 and scale 8 give ni 4, nj 8, nk 8, so 256 cells.
    auto expectedCount = [&] { return std::size_t(frame.ni()) * std::size_t(frame.nj()) * std::size_t(frame.nk()); };
    auto expectedText = [&] { return shapeText(frame.ni(), frame.nj(), frame.nk()); };

    fieldGrid::storage cells;
    // Capping the reservation at maxCells keeps a large expected grid from allocating beyond the
    // limit up front.
    cells.reserve(std::min(expectedCount(), expect.maxCells));
    std::size_t rowStart = 0;           // first cell of the open row
    std::size_t closedCells = 0;        // cells of the closed bands
    std::vector<std::size_t> bandRows;  // lengths of the closed rows of the open band
    std::size_t lineNumber = 0;
    std::string line;

    // Reads n floats one after another from the same line, with readFloat moving `at` past each.
    // The first one that fails records the conversion message and a refusal naming this line, and
    // the caller then breaks out of the loop.
    auto numbers = [&](const std::string& text, float* v, int n) {
        std::size_t at = 0;
        for (int a = 0; a < n; ++a) {
            const readError e = textnumbers::readFloat(text, at, v[a]);
            if (e != readError::none) {
                file.conversionError = textnumbers::message(e, false);
                file.refusal = "line " + std::to_string(lineNumber) + " does not convert (" + file.conversionError + ")";
                return false;
            }
        }
        return true;
    };
    // Takes the value line after a keyword. At the end of the stream the text is cleared rather
    // than left holding the keyword.
    auto valueLine = [&](std::string& text) {
        if (nextLine(in, text)) ++lineNumber;
        else text.clear();
    };

    while (nextLine(in, line)) {
        ++lineNumber;
        if (line == "next_i") {
            fieldFileShape& s = file.shape;
            // The first band fixes the reference shape: its row count and the length of its first
            // row. A band with no rows gives 0 for both.
            if (s.bands == 0) {
                s.rows = bandRows.size();
                s.cells = bandRows.empty() ? 0 : bandRows[0];
            }
            // Every later band, and every row, must match that reference. One mismatch marks the
            // file ragged, but it is refused only after the whole file is read.
            if (bandRows.size() != s.rows) s.rectangular = false;
            for (std::size_t n : bandRows)
                if (n != s.cells) s.rectangular = false;
            ++s.bands;
            // Cells after the band's last next_j stay in the open row and begin the next band's
            // first row. Example: rows of 8 and 8, then 3 stray cells before next_i, close 16
            // cells and carry the 3 on.
            closedCells = rowStart;
            bandRows.clear();
        } else if (line == "end") {
        } else if (line == "next_j") {
            // A row's length is the count of cells added since the previous next_j, so two next_j
            // lines in a row record a row of length 0.
            bandRows.push_back(cells.size() - rowStart);
            rowStart = cells.size();
        } else if (line == "voxelScale") {
            valueLine(line);
            fieldFileEvent e;
            if (!numbers(line, e.values, 1)) break;
            const float s = e.values[0];
            // A scale below 1 gives a cell edge of 0 and so no grid.
            if (!std::isfinite(s) || s < 1 || s > maxVoxelScale) {
                file.refusal = "line " + std::to_string(lineNumber) + " holds a voxelScale that gives no grid";
                break;
            }
            // The frame takes the file's scale before the size check, so this check and every
            // later one use the grid this scale builds. Over 64 by 32 views, scale 8 gives 256
            // cells and scale 4 gives 8 x 16 x 16 = 2048.
            frame.scale = s;
            if (expectedCount() > expect.maxCells) {
                file.refusal = "voxelScale " + line + " gives a grid of " + expectedText() + " cells, more than " +
                               std::to_string(expect.maxCells);
                break;
            }
            file.hasVoxelScale = true;
            file.voxelScale = s;
            file.events.push_back(e);
        } else if (line == "size") {
            valueLine(line);
            fieldFileEvent e;
            // Its counts are only passed on as an event and are never compared with the cells.
            e.what = fieldFileEvent::size;
            if (!numbers(line, e.values, 3)) break;
            file.events.push_back(e);
        } else if (line == "pos" || line == "scaled" || line == "next") {
            // Read as cells, strand points would give a field no view saw.
            file.refusal = "it is a strand file";
            break;
        } else {
            float v[3];
            if (!numbers(line, v, 3)) break;
            // Each value is checked against maxCellMagnitude. Any message returned refuses the
            // file at this line.
            file.refusal = textnumbers::unusableValues(v, 3, maxCellMagnitude, lineNumber);
            if (!file.refusal.empty()) break;
            // Neither the closed bands nor the open one can outgrow the views' grid in a file
            // that matches it, so a huge file ends here instead of filling memory.
            if (closedCells > expectedCount() || cells.size() - closedCells >= expectedCount()) {
                file.refusal = "more cells than the " + expectedText() + " grid of the views holds";
                break;
            }
            cells.emplace_back(v[0], v[1], v[2]);
        }
    }
    if (file.refusal.empty()) {
        // Rows and bands still open are dropped, leaving closedCells cells. For an accepted file
        // this equals bands x rows x cells.
        cells.resize(closedCells);
        const fieldFileShape& s = file.shape;
        // No line read at all means an empty stream.
        if (lineNumber == 0) {
            file.refusal = "it is empty";
        } else if (s.bands == 0) {
            // An empty grid would throw the field away and leave nothing to grow through.
            file.refusal = "it holds no complete band";
        } else if (!s.rectangular) {
            file.refusal = "its bands or rows differ in length";
        } else if (s.bands != std::size_t(frame.ni()) || s.rows != std::size_t(frame.nj()) ||
                   s.cells != std::size_t(frame.nk())) {
            file.refusal = "it holds a " + shapeText(s.bands, s.rows, s.cells) + " grid, the views need " + expectedText();
        } else {
            // assign sets the shape, and the swap then puts the read cells in place of its filled
            // ones. The sizes agree because every shape check above passed.
            file.grid.assign(frame.ni(), frame.nj(), frame.nk());
            file.grid.cells().swap(cells);
        }
    }
    // On any refusal nothing half-read is passed on. The events and the scale are blanked, and the
    // grid stays empty because it was never assigned.
    if (!file.refusal.empty()) {
        file.events.clear();
        file.hasVoxelScale = false;
        file.voxelScale = 0;
    }
    return file;
}
