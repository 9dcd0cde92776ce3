/*
 * Turns the words after the program name into an options record, one word at a time: a flag sets
 * its field, an option with a value takes the next word into the field it names, and the -threads
 * word is read as a count. The checks that need the whole line, for the required -f and -of, run
 * after the loop and are skipped when help was asked for.
 */
#include "detectorOptions.h"

#include <cstdlib>

namespace detector {

bool parseOptions(const std::vector<std::string>& words, options& out, std::string& error) {
    // Starts from the defaults, so no field of an earlier parse survives; an option given twice
    // keeps its last value.
    out = options();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "-q") {
            out.quiet = true;
            continue;
        }
        if (w == "-h" || w == "--help") {
            out.help = true;
            continue;
        }
        std::string* target = w == "-f"        ? &out.video
                              : w == "-of"     ? &out.outputFile
                              : w == "-ov"     ? &out.outputVideo
                              : w == "-model"  ? &out.model
                              : w == "-face3d" ? &out.face3d
                              : nullptr;
        // -threads has no string field of its own: its word lands in this local, and the pointer
        // comparison after the read tells it apart.
        std::string threads;
        if (w == "-threads") target = &threads;
        if (!target) {
            error = "unknown option \"" + w + "\"";
            return false;
        }
        // An empty next word counts as missing. A next word that starts with a dash is still taken
        // as the value.
        if (i + 1 >= words.size() || words[i + 1].empty()) {
            error = "option " + w + " needs a value";
            return false;
        }
        *target = words[++i];
        if (target == &threads) {
            char* end = nullptr;
            const long n = std::strtol(threads.c_str(), &end, 10);
            // The parse must reach the end of the word, so "4x" is refused. For example, "8" gives
            // 8, while "300" fails the upper bound.
            if (*end != '\0' || n < 0 || n > 256) {
                error = "-threads takes a count from 0 to 256, not \"" + threads + "\"";
                return false;
            }
            out.threads = int(n);
        }
    }
    if (out.help) return true;
    if (out.video.empty() || out.outputFile.empty()) {
        error = out.video.empty() ? "no video given (-f)" : "no output file given (-of)";
        return false;
    }
    return true;
}

std::string usage(const std::string& program) {
    return "usage: " + program +
           " -f VIDEO -of OUTPUT_FILE [-ov OUTPUT_VIDEO] [-q] [-model SHAPE_PREDICTOR] [-face3d TEMPLATE]"
           " [-threads N]\n";
}

}  // namespace detector
