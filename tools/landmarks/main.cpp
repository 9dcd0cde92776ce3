// The face-landmark detector: reads a video, writes one line of face landmarks, head pose and
// 3D face points per frame. Run with -h for its options.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "detectVideo.h"

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "FeatureExtraction";
    try {
        return detector::parseAndRun(program, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Out of memory on a huge frame, or a library's own failure: said, never a crash.
        std::cerr << program << ": the detector failed: " << e.what() << "\n";
        return 1;
    }
}
