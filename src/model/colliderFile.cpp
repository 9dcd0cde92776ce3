#include "colliderFile.h"

#include "textNumbers.h"

#include <type_traits>

namespace {

using textnumbers::readError;

// The stream's default float form, as the other console lines print numbers.
std::string text(float v) {
    std::string s;
    textnumbers::appendDefault(s, v);
    return s;
}

// The file's lines with their numbers, for the line that ends a reading.
class lineSource {
public:
    explicit lineSource(std::istream& in) : in(in) {}
    // False at the end of the file, with `line` empty.
    bool next(std::string& line) {
        if (!textnumbers::nextLine(in, line)) {
            line.clear();
            ended = true;
            return false;
        }
        ++number;
        return true;
    }
    std::size_t lineNumber() const { return number; }
    bool atEnd() const { return ended; }

private:
    std::istream& in;
    std::size_t number = 0;
    bool ended = false;
};

}  // namespace

colliderFileResult readColliderFile(std::istream& in) {
    colliderFileResult r;
    lineSource source(in);
    bool sphereMode = true;
    std::string line;

    // A line that lacks the numbers it needs ends the reading with the conversion's message.
    auto failed = [&](readError e, bool integer) {
        r.complete = false;
        const std::string n = std::to_string(source.lineNumber());
        r.failure = (source.atEnd() ? "the file ends after line " + n + ", where a line of numbers must follow"
                                    : "line " + n + " does not hold the numbers it needs") +
                    " (" + textnumbers::message(e, integer) + ")";
    };
    // n ints or n floats from the line; floats must also be usable values.
    auto readNumbers = [&](auto* v, int n) {
        constexpr bool integer = std::is_same_v<std::remove_pointer_t<decltype(v)>, int>;
        std::size_t at = 0;
        for (int a = 0; a < n; ++a) {
            readError e;
            if constexpr (integer) e = textnumbers::readInt(line, at, v[a]);
            else e = textnumbers::readFloat(line, at, v[a]);
            if (e != readError::none) {
                failed(e, integer);
                return false;
            }
        }
        if constexpr (!integer) r.failure = textnumbers::unusableValues(v, n, colliderMaxValue, source.lineNumber());
        r.complete = r.failure.empty();
        return r.complete;
    };

    while (source.next(line)) {
        if (line == "pos") {
            sphereMode = true;
        } else if (line == "list") {
            sphereMode = false;
        } else if (line == "scaled") {
            source.next(line);  // at the end of the file the empty line fails to convert
            int value = 0;
            if (!readNumbers(&value, 1)) break;
            r.scaled = value != 0;
            r.scaledSeen = true;
            r.lines.push_back(std::string("bool Strand = ") + (r.scaled ? "1" : "0"));
        } else if (line == "next" || line == "end") {
            continue;
        } else if (sphereMode) {
            float radius = 0;
            if (!readNumbers(&radius, 1)) break;
            if (radius < 0) {
                r.complete = false;
                r.failure = "line " + std::to_string(source.lineNumber()) + " holds a negative radius";
                break;
            }
            source.next(line);
            float c[3];
            if (!readNumbers(c, 3)) break;
            r.lines.push_back("vxs = " + text(c[0]) + " vys = " + text(c[1]) + " vzs = " + text(c[2]));
            r.radii.push_back(radius);
            r.centres.push_back({c[0], c[1], c[2]});
        } else {
            int ab[2];
            if (!readNumbers(ab, 2)) break;
            r.links.push_back({ab[0], ab[1]});
        }
    }
    return r;
}
