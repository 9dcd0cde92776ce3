#include "colliderFile.h"

#include <sstream>
#include <stdexcept>

namespace {

// The stream's default float form, as the other console lines print numbers.
std::string text(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Reads the next float or integer from `line` at `pos` and moves `pos` past it.
float nextFloat(const std::string& line, std::size_t& pos) {
    std::size_t used = 0;
    float v = std::stof(line.substr(pos), &used);
    pos += used;
    return v;
}
int nextInt(const std::string& line, std::size_t& pos) {
    std::size_t used = 0;
    int v = std::stoi(line.substr(pos), &used);
    pos += used;
    return v;
}

bool nextLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) {
        line.clear();
        return false;
    }
    // Files written on another system keep their carriage returns.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

colliderFileResult readColliderFile(std::istream& in) {
    colliderFileResult r;
    bool sphereMode = true;
    std::string line;
    // Which conversion is running, for its message when it fails.
    const char* conversion = "stof";
    try {
        while (nextLine(in, line)) {
            if (line == "pos") {
                sphereMode = true;
            } else if (line == "list") {
                sphereMode = false;
            } else if (line == "scaled") {
                nextLine(in, line);  // at the end of the file the empty line fails to convert
                std::size_t pos = 0;
                conversion = "stoi";
                r.scaled = nextInt(line, pos) != 0;
                r.scaledSeen = true;
                r.lines.push_back(std::string("bool Strand = ") + (r.scaled ? "1" : "0"));
            } else if (line == "next" || line == "end") {
                continue;
            } else if (sphereMode) {
                std::size_t pos = 0;
                conversion = "stof";
                float radius = nextFloat(line, pos);
                nextLine(in, line);
                pos = 0;
                float x = nextFloat(line, pos);
                float y = nextFloat(line, pos);
                float z = nextFloat(line, pos);
                r.lines.push_back("vxs = " + text(x) + " vys = " + text(y) + " vzs = " + text(z));
                r.radii.push_back(radius);
                r.centres.push_back({x, y, z});
            } else {
                std::size_t pos = 0;
                conversion = "stoi";
                int a = nextInt(line, pos);
                int b = nextInt(line, pos);
                r.links.push_back({a, b});
            }
        }
    } catch (const std::invalid_argument&) {
        r.complete = false;
        r.lines.push_back(std::string("invalid ") + conversion + " argument");
    } catch (const std::out_of_range&) {
        r.complete = false;
        r.lines.push_back(std::string(conversion) + " argument out of range");
    }
    return r;
}
