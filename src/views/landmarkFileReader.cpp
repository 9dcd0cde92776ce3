#include "landmarkFileReader.h"

#include <cmath>

#include "textNumbers.h"

namespace landmarkFile {

textnumbers::readError readFiniteFloat(const std::string& text, std::size_t& at, float& v) {
    float read = 0;
    std::size_t end = at;
    const textnumbers::readError e = textnumbers::readFloatAsStof(text, end, read);
    if (e != textnumbers::readError::none) return e;
    if (std::isnan(read)) return textnumbers::readError::invalid;
    if (std::isinf(read)) return textnumbers::readError::outOfRange;
    v = read;
    at = end;
    return textnumbers::readError::none;
}

namespace {

bool allImagePointsZero(const lineNumbers& n) {
    for (int f = firstXField; f <= lastYField; ++f)
        if (n.field[f] != 0) return false;
    return true;
}

}  // namespace

lineKind readLine(const std::string& line, int lastField, lineNumbers& out, std::string& message) {
    lineNumbers read;
    std::size_t pos = 0;
    int field = 0;
    // A field ends at the next comma and the next one starts after the comma's blank; the
    // text after the line's last comma is not a field.
    for (std::size_t comma; field <= lastField && (comma = line.find(',', pos)) != std::string::npos; ++field) {
        if (field >= firstNumericField) {
            float v = 0;
            std::size_t at = 0;
            const textnumbers::readError e = readFiniteFloat(line.substr(pos, comma - pos), at, v);
            if (e != textnumbers::readError::none) {
                message = textnumbers::message(e, false);
                return lineKind::badNumber;
            }
            read.field[field] = v;
            read.reached = field + 1;
        }
        // Without its blank the next field would lose its first character. (A comma that ends
        // the line has no field after it.)
        if (field < lastField && comma + 1 < line.size() && line[comma + 1] != ' ') return lineKind::badSeparator;
        pos = comma + separatorLength;
    }
    if (read.reached <= lastYField) return lineKind::cut;
    if (allImagePointsZero(read)) return lineKind::faceless;
    for (int f = firstNumericField; f < read.reached; ++f) out.field[f] = read.field[f];
    out.reached = read.reached;
    return lineKind::face;
}

fileRead readFile(std::istream& in, int lastField) {
    fileRead r;
    std::string line;
    for (int h = 0; h < headerLines; ++h) textnumbers::nextLine(in, line);
    while (textnumbers::nextLine(in, line)) {
        std::string message;
        const lineKind kind = readLine(line, lastField, r.numbers, message);
        if (kind == lineKind::face) r.found = true;
        if (kind == lineKind::badNumber && r.conversionMessage.empty()) r.conversionMessage = message;
    }
    return r;
}

std::string noFaceLine(const std::string& path) {
    return "The landmark file " + path + " holds no complete line of a frame with a face; the landmarks stay as they were";
}

}  // namespace landmarkFile
