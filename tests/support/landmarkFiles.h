#pragma once
// Landmark files as the face-landmark detector writes them.
#include <sstream>
#include <string>
#include <vector>

#include "landmarkFileLayout.h"
#include "scratchFolder.h"

namespace testsupport {

// One data line of the landmark detector: fields 0..151 joined by ", ", with the 68 x
// coordinates in fields 16..83 and the 68 y coordinates in fields 84..151, then a closing
// field, since the text after a line's last comma is never read.
inline std::string landmarkLine(float x, float y) {
    std::ostringstream line;
    for (int i = 0; i < landmarkFile::fieldCount; ++i) {
        if (i >= landmarkFile::firstXField && i <= landmarkFile::lastXField) line << x;
        else if (i >= landmarkFile::firstYField) line << y;
        else line << i;
        line << landmarkFile::separator;
    }
    line << "0";
    return line.str();
}

// The ", "-separated fields of one line, the text after its last separator included.
inline std::vector<std::string> landmarkFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find(landmarkFile::separator, start)) != std::string::npos;
         start = at + landmarkFile::separatorLength)
        out.push_back(line.substr(start, at - start));
    out.push_back(line.substr(start));
    return out;
}

// `line` with field `index` replaced by `text`.
inline std::string withField(const std::string& line, int index, const std::string& text) {
    std::vector<std::string> fields = landmarkFields(line);
    if (index < 0 || std::size_t(index) >= fields.size()) return line;
    fields[std::size_t(index)] = text;
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? landmarkFile::separator : "") + fields[i];
    return out;
}

// A header line, then the given data lines.
inline void writeLandmarkFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text = "frame, face_id, timestamp, confidence, success\n";
    for (const std::string& l : lines) text += l + "\n";
    writeTextFile(path, text);
}

}  // namespace testsupport
