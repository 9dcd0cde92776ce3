#pragma once
// A video's frames, decoded by ffmpeg in a child process and read from its output pipe as a
// stream of binary PPM images (each frame carries its own size, so no size is guessed).
#include <memory>
#include <string>
#include <vector>

#include "childProcess.h"

namespace detector {

// An 8-bit R, G, B image, rows top to bottom.
struct rgbFrame {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

// The decoder's and the probe's argument vectors. The path is passed as a "file:" URL so
// that a name with a colon is never taken for another protocol.
std::vector<std::string> decoderArguments(const std::string& video);
std::vector<std::string> probeArguments(const std::string& video);

// The frames per second the probe reports for the video's first video stream ("20/1",
// "30000/1001"); 0 when it reports none or cannot run.
double probeFrameRate(const std::string& video);
// The first positive rate among the probe's output lines; 0 when none.
double parseFrameRate(const std::string& probeOutput);

// Reads one PPM image ("P6", width, height, 255, then width x height x 3 bytes) from `in`.
// False at the end of the stream or on anything else.
bool readPpm(childProcess& in, rgbFrame& frame);

class videoFrames {
public:
    // Starts the decoder. False, with the reason, when ffmpeg cannot be started.
    bool open(const std::string& video, std::string& error);
    // The next frame; false at the end.
    bool next(rgbFrame& frame);
    // Waits for the decoder. False, with the reason, when it failed (a file it cannot read,
    // not a video).
    bool close(std::string& error);

private:
    childProcess decoder;
};

}  // namespace detector
