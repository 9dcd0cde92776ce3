#pragma once
// The layout of the face-landmark detector's output file, for its readers and its writer.
// Plain C++: programs other than the application may include it.
//
// The file is text: one header line, then one line per video frame. A line's fields are
// separated by ", " (a comma and one more character); the text after a line's last comma
// is never read. Fields 16..83 hold the 68 x coordinates, fields 84..151 the 68 y
// coordinates, in the detector's frame (a 1280-pixel-wide video frame, 1.5 times the
// photo's scale).
#include <string>

namespace landmarkFile {

constexpr int pointCount = 68;
constexpr int headerLines = 1;
constexpr const char* separator = ", ";
constexpr int separatorLength = 2;
// The fields a reader parses as numbers, and where the coordinates are.
constexpr int firstNumericField = 10, lastNumericField = 151;
constexpr int firstXField = 16, lastXField = firstXField + pointCount - 1;
constexpr int firstYField = lastXField + 1, lastYField = firstYField + pointCount - 1;
constexpr int fieldCount = lastYField + 1;
// Width of the detector's frame, in detector pixels.
constexpr int detectorFrameWidth = 1280;

// The views that have landmark files, and the index of each among them.
constexpr int viewCount = 3;
constexpr int views[viewCount] = {0, 1, 7};
inline int indexOfView(int view) { return view == 0 ? 0 : view == 1 ? 1 : view == 7 ? 2 : -1; }

// A detector coordinate in the pixels of a photo imageWidth wide.
inline float photoX(float v, int imageWidth) { return float(double(v) / 3 * 2 - (detectorFrameWidth - imageWidth) * 0.5); }
inline float photoY(float v) { return float(double(v) / 3 * 2); }

// The landmark file of view `view` in a project folder (the folder ends with a separator).
inline std::string path(const std::string& folder, int view) {
    return folder + "det_face/out_of_0" + std::to_string(view);
}

}  // namespace landmarkFile
