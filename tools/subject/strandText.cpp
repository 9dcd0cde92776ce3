/*
 * Writes the strand text format to a stream or file and reads it back. Reading goes line by line,
 * gathering points into a current strand that each "next" moves into `file.strands`. Both file
 * helpers open in binary mode, so line ends pass through unchanged.
 */
#include "strandText.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iomanip>

namespace {

// Three numbers, one after the other, leading blanks skipped, the rest of the line ignored.
bool threeNumbers(const std::string& line, strandPoint& p) {
    // strtof skips leading blanks and `end` marks where it stopped, so each pass resumes after the
    // last number; failing on a later number leaves earlier coordinates already written into p.
    const char* at = line.c_str();
    for (int a = 0; a < 3; ++a) {
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof(at, &end);
        if (end == at || errno == ERANGE) return false;
        p[a] = v;
        at = end;
    }
    return true;
}

std::string withoutCarriageReturn(std::string line) {
    // Binary reading keeps the '\r' of CRLF lines; without this, "next" would not match and would
    // fail as a point line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

void writeStrandText(std::ostream& out, const strandTextFile& file) {
    out << std::fixed << std::setprecision(6);
    out << "pos\n" << file.modelPosition[0] << " " << file.modelPosition[1] << " " << file.modelPosition[2] << "\n";
    out << "scaled\n" << file.scaled << "\n";
    for (const strandPolyline& s : file.strands) {
        for (const strandPoint& p : s) out << p[0] << " " << p[1] << " " << p[2] << "\n";
        out << "next\n";
    }
    out << "end";
}

bool readStrandText(std::istream& in, strandTextFile& file, std::string* error) {
    // Only the strands are reset; modelPosition and scaled keep their old values unless "pos" or
    // "scaled" lines appear.
    file.strands.clear();
    strandPolyline current;
    std::string line;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    while (std::getline(in, line)) {
        line = withoutCarriageReturn(line);
        if (line == "next") {
            file.strands.push_back(std::move(current));
            // A moved-from vector is in an unspecified state, so it is emptied before reuse.
            current.clear();
        } else if (line == "end") {
        } else if (line == "size") {
            std::getline(in, line);
        } else if (line == "pos") {
            std::getline(in, line);
            if (!threeNumbers(line, file.modelPosition)) return fail("a position line without three numbers");
        } else if (line == "scaled") {
            std::getline(in, line);
            char* end = nullptr;
            const long v = std::strtol(line.c_str(), &end, 10);
            if (end == line.c_str()) return fail("a scaled line without an integer");
            file.scaled = int(v);
        } else {
            // A blank line also lands here and fails, since strtof finds no number in it.
            strandPoint p{};
            if (!threeNumbers(line, p)) return fail("a point line without three numbers: \"" + line + "\"");
            current.push_back(p);
        }
    }
    return true;
}

bool writeStrandTextFile(const std::string& path, const strandTextFile& file) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    writeStrandText(out, file);
    // Closing flushes, so a failed final write shows in the stream state returned below.
    out.close();
    return bool(out);
}

bool readStrandTextFile(const std::string& path, strandTextFile& file, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    return readStrandText(in, file, error);
}
