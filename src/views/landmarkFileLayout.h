#pragma once
// The layout of the face-landmark detector's output file, for its readers and its writer.
// Plain C++: programs other than the application may include it.
//
// The file is text: one header line, then one line per video frame. A line's fields are
// separated by ", " (a comma and one blank); the text after a line's last comma is never
// read. Fields 10..355 are all a detector has to write; the readers (landmarkFileReader.h)
// look at no other field. Fields 10..12 hold the head translation and 13..15 the head rotation,
// fields 16..83 the 68 x coordinates and 84..151 the 68 y coordinates in the detector's
// frame (a 1280-pixel-wide video frame, 1.5 times the photo's scale), and fields 152..355
// the x, y and z of the detector's own 68 3D points.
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
// The head pose, and the detector's 3D points (read by the 3D landmark step only).
constexpr int firstTranslationField = 10, firstRotationField = 13;
constexpr int first3dXField = lastYField + 1, first3dYField = first3dXField + pointCount,
              first3dZField = first3dYField + pointCount, last3dField = first3dZField + pointCount - 1;
constexpr int fieldCount3d = last3dField + 1;
// Our detector's own first fields: the frame (counted from 1), its time in seconds, the
// face's confidence (0..1) and whether a face was measured (1) or not (0); then how many
// faces were found and the box of the measured one, in video pixels. Another detector may
// write anything there, so no reader relies on them.
constexpr int frameField = 0, faceIdField = 1, timestampField = 2, confidenceField = 3, successField = 4;
constexpr int faceCountField = 5, firstBoxField = 6;  // x, y, width, height
// After the 3D points, one closing field (the fit's reprojection error in video pixels), so
// that field 355 is followed by a comma and is read.
constexpr int closingField = last3dField + 1;
constexpr int fieldCountWritten = closingField + 1;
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
