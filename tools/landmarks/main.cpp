// The face-landmark detector: reads a video, writes one line of face landmarks, head pose and
// 3D face points per frame. Run with -h for its options.
#include <iostream>
#include <string>
#include <vector>

#include "detectVideo.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    return detector::parseAndRun(argc > 0 ? argv[0] : "FeatureExtraction", words, std::cout, std::cerr);
}
