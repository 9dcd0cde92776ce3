/*
 * Runs ffmpeg as a child process that decodes a video into a pipe of binary PPM images, and runs
 * ffprobe to read the frame rate of the video's first video stream. videoFrames::open starts the
 * decoder. Each next call parses one image header from the same pipe and then reads that image's
 * pixel bytes. close waits for the decoder's exit status, so the calls go open, then next until it
 * returns false, then close. A truncated or malformed image ends reading just as the end of the
 * stream does; only close tells a decoding failure from a normal end.
 */
#include "videoFrames.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace detector {

std::vector<std::string> decoderArguments(const std::string& video) {
    return {"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + video, "-an", "-f", "image2pipe",
            "-vcodec", "ppm", "-pix_fmt", "rgb24", "-"};
}

std::vector<std::string> probeArguments(const std::string& video) {
    return {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=r_frame_rate,avg_frame_rate",
            "-of", "default=noprint_wrappers=1:nokey=1", "file:" + video};
}

double parseFrameRate(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t slash = line.find('/');
        char* end = nullptr;
        const double num = std::strtod(line.c_str(), &end);
        double den = 1;
        if (slash != std::string::npos) den = std::strtod(line.c_str() + slash + 1, nullptr);
        // For "30000/1001", strtod reads 30000 and stops at the slash, and the denominator is
        // 1001, giving about 29.97. A line such as "0/0" is skipped, and a line without a slash is
        // divided by 1.
        if (end != line.c_str() && num > 0 && den > 0) return num / den;
    }
    return 0;
}

double probeFrameRate(const std::string& video) {
    int code = 0;
    const std::string out = runForOutput(probeArguments(video), code);
    return code == 0 ? parseFrameRate(out) : 0;
}

namespace {
// One decimal number of a PPM header, after white space; -1 when there is none.
long headerNumber(childProcess& in, int& c) {
    while (c >= 0 && std::isspace(c)) c = in.get();
    if (c < 0 || !std::isdigit(c)) return -1;
    long v = 0;
    while (c >= 0 && std::isdigit(c)) {
        v = v * 10 + (c - '0');
        // The cap rejects runaway digits, which keeps width times height times 3 far from
        // overflow.
        if (v > 100000) return -1;
        c = in.get();
    }
    return v;
}
}  // namespace

bool readPpm(childProcess& in, rgbFrame& frame) {
    if (in.get() != 'P' || in.get() != '6') return false;
    int c = in.get();
    const long w = headerNumber(in, c), h = headerNumber(in, c), maxval = headerNumber(in, c);
    // Exactly one white-space character ends the header.
    if (w <= 0 || h <= 0 || maxval != 255 || c < 0 || !std::isspace(c)) return false;
    frame.width = int(w);
    frame.height = int(h);
    frame.pixels.resize(std::size_t(w) * std::size_t(h) * 3);
    return in.read(frame.pixels.data(), frame.pixels.size());
}

bool videoFrames::open(const std::string& video, std::string& error) {
    if (decoder.open(decoderArguments(video))) return true;
    error = "cannot start ffmpeg (is it installed?)";
    return false;
}

bool videoFrames::next(rgbFrame& frame) { return readPpm(decoder, frame); }

bool videoFrames::close(std::string& error) {
    const int code = decoder.close();
    if (code == 0) return true;
    error = "ffmpeg could not decode the video (exit status " + std::to_string(code) + ")";
    return false;
}

}  // namespace detector
