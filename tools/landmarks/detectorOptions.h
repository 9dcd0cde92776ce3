#pragma once
// The detector's command line: "-f" video, "-of" output file, "-ov" output video, "-q"
// quiet, each option and each value a separate word, in any order.
#include <string>
#include <vector>

namespace detector {

// Where the shape predictor of Debian's libdlib-data is installed.
constexpr const char* installedModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

struct options {
    std::string video;        // -f
    std::string outputFile;   // -of
    std::string outputVideo;  // -ov: accepted; no video is written
    bool quiet = false;       // -q: nothing on standard output
    std::string model = installedModel;  // -model: the shape predictor file
    std::string face3d;       // -face3d: the 68-point 3D face; empty: the run folder's template
    int threads = 0;          // -threads: frames processed at once, at most one per hardware thread; 0: one per hardware thread
    bool help = false;        // -h, --help
};

// Fills `out` from the words after the program name. False with the reason in `error` for an
// unknown option, an option without its value, a bad thread count, or a missing -f or -of
// (unless help was asked for).
bool parseOptions(const std::vector<std::string>& words, options& out, std::string& error);

// The usage line(s), for standard error after a bad command line and for --help.
std::string usage(const std::string& program);

}  // namespace detector
