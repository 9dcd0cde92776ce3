#pragma once
// Test videos for the landmark detector, made with ffmpeg from generated frames in a scratch
// folder, and the detector program run on them.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "childProcess.h"
#include "landmarkFileLayout.h"
#include "landmarkFiles.h"
#include "scratchFolder.h"

namespace detectortest {

const std::string portraitPath = std::string(PHOTOS_DIR) + "/portrait.png";

// The portrait as the face video's last shot frames it: scaled to the frame's height of
// 1080 and centred in a 1920 x 1080 frame.
inline cv::Mat portraitFrame() {
    cv::Mat photo = cv::imread(portraitPath, cv::IMREAD_COLOR), scaled;
    if (photo.empty()) return photo;
    cv::resize(photo, scaled, cv::Size(photo.cols * 1080 / photo.rows, 1080), 0, 0, cv::INTER_LINEAR);
    cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0));
    scaled.copyTo(frame(cv::Rect((1920 - scaled.cols) / 2, 0, scaled.cols, 1080)));
    return frame;
}

inline cv::Mat blankFrame() { return cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(128, 128, 128)); }

// The region of the portrait's face in that frame (generous: the whole head, chin to hair).
const cv::Rect2d faceRegion(740, 90, 330, 400);

// Encodes the frames as an H.264 video of `fps` frames per second; true when ffmpeg made it.
inline bool makeVideo(const std::string& folder, const std::vector<cv::Mat>& frames, const std::string& video,
                      int fps = 10) {
    std::filesystem::create_directories(folder + "/frames");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/frames/f%03zu.png", i);
        if (!cv::imwrite(folder + name, frames[i])) return false;
    }
    int code = 0;
    detector::runForOutput({"ffmpeg", "-nostdin", "-v", "error", "-y", "-framerate", std::to_string(fps), "-i",
                            folder + "/frames/f%03d.png", "-pix_fmt", "yuv420p", video},
                           code);
    std::filesystem::remove_all(folder + "/frames");
    return code == 0 && testsupport::pathExists(video);
}

// Runs the program with these words; its exit code, with standard output and error kept.
struct programRun {
    int code = -1;
    std::string out, err;
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline programRun runProgram(const std::vector<std::string>& words, const std::string& scratch) {
    // Standard error goes to a file through the program's own argument-vector start: a
    // small shell only redirects it, the words travel as positional parameters.
    std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRFILE\"", DETECTOR_PROGRAM};
    argv.insert(argv.end(), words.begin(), words.end());
    const std::string errFile = scratch + "/stderr.txt";
    setenv("ERRFILE", errFile.c_str(), 1);
    programRun r;
    r.out = detector::runForOutput(argv, r.code);
    r.err = readText(errFile);
    return r;
}

// The lines of a text file, and the ", "-separated fields of one line.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline std::vector<std::string> fields(const std::string& line) { return testsupport::landmarkFields(line); }

// A field that is one whole plain decimal number.
inline bool isDecimal(const std::string& f, double& v) {
    if (f.empty() || f.find_first_not_of("-0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    v = std::strtod(f.c_str(), &end);
    return end == f.c_str() + f.size();
}

}  // namespace detectortest
