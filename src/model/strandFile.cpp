#include "strandFile.h"

#include "textNumbers.h"

namespace {

using textnumbers::readError;
using textnumbers::nextLine;

}  // namespace

void writeStrandFile(std::ostream& out, const ofVec3f& modelPosition, const std::vector<strandPolyline3>& strands) {
    textnumbers::lineWriter w(out);
    w.word("pos");
    w.fixed3(modelPosition.x, modelPosition.y, modelPosition.z);
    w.word("scaled");
    w.word("0");
    for (const strandPolyline3& s : strands) {
        for (const ofVec3f& p : s) w.fixed3(p.x, p.y, p.z);
        w.word("next");
    }
    w.text("end");
}

strandFileContent readStrandFile(std::istream& in, const strandFileLimits& limits) {
    strandFileContent file;
    strandPolyline3 current;
    std::size_t points = 0;  // in closed strands and the current one
    bool tenShown = false;
    std::string line;
    std::size_t lineNumber = 0;
    bool endLast = false;  // the last line read was "end"
    auto conversion = [&](readError e, bool integer) {
        file.conversionError = textnumbers::message(e, integer);
        file.refusal = "line " + std::to_string(lineNumber) + " does not convert (" + file.conversionError + ")";
    };
    auto three = [&](const std::string& text, ofVec3f& p) {
        float v[3];
        const readError e = textnumbers::readThree(text, v);
        if (e != readError::none) {
            conversion(e, false);
            return false;
        }
        p = ofVec3f(v[0], v[1], v[2]);
        file.refusal = textnumbers::unusableValues(v, 3, limits.maxCoordinate, lineNumber);
        return file.refusal.empty();
    };
    // The keyword line's value: the next line, or "" at the end of the stream.
    auto valueLine = [&] {
        if (nextLine(in, line)) {
            ++lineNumber;
            endLast = line == "end";
        } else {
            line.clear();
        }
    };

    while (nextLine(in, line)) {
        ++lineNumber;
        endLast = line == "end";
        if (line == "next") {
            if (file.strands.size() >= limits.maxStrands) {
                file.refusal = "more than " + std::to_string(limits.maxStrands) + " strands";
                break;
            }
            // One exact allocation per strand; the growing buffer is kept for the next one.
            file.strands.emplace_back(current.begin(), current.end());
            current.clear();
        } else if (line == "end") {
        } else if (line == "size") {
            valueLine();
        } else if (line == "pos") {
            valueLine();
            strandFileEvent e;
            if (!three(line, e.point)) break;
            file.events.push_back(e);
        } else if (line == "scaled") {
            valueLine();
            strandFileEvent e;
            e.what = strandFileEvent::scaled;
            std::size_t at = 0;
            const readError r = textnumbers::readInt(line, at, e.value);
            if (r != readError::none) {
                conversion(r, true);
                break;
            }
            file.events.push_back(e);
        } else if (line == "voxelScale" || line == "next_j" || line == "next_i") {
            // Read as points, the field's cells would give strands the head never grew.
            file.refusal = "it is an orientation-field file";
            break;
        } else {
            ofVec3f p;
            if (!three(line, p)) break;
            if (++points > limits.maxPoints) {
                file.refusal = "more than " + std::to_string(limits.maxPoints) + " points";
                break;
            }
            if (!tenShown && current.empty() && file.strands.size() == 10) {
                tenShown = true;
                strandFileEvent e;
                e.what = strandFileEvent::vertexTen;
                e.point = p;
                file.events.push_back(e);
            }
            current.push_back(p);
        }
    }
    if (file.refusal.empty()) {
        // The writer ends every file with "end": without it the file was cut short, and the
        // strands closed so far are only part of the hair.
        if (lineNumber == 0)
            file.refusal = "it is empty";
        else if (!endLast)
            file.refusal = "it is cut short: its last line is not \"end\"";
    }
    if (!file.refusal.empty()) {
        file.strands.clear();
        file.events.clear();
    }
    return file;
}
