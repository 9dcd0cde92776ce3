#pragma once
// The head pose of one frame: the 68 image points fitted to the 3D face with OpenCV's
// solvePnP, through a plain pinhole camera of the frame's size (focal length the frame's
// width in pixels, principal point the frame's centre, no distortion).
#include <array>

#include "faceLandmarker.h"
#include "faceTemplate.h"

namespace detector {

struct headPose {
    bool fitted = false;
    point3 translation;             // camera axes, template units
    point3 rotation;                // radians (x, y, z) with R = Rx(x) Ry(y) Rz(z)
    std::array<point3, 68> points;  // the 3D face carried by the pose: R p + t
    double rmsError = 0;            // reprojection error of the fit, in pixels
};

// Fits the pose; `fitted` is false (and everything zero) when the fit fails or gives
// anything but finite numbers.
headPose fitHeadPose(const face3d& face, const std::array<point2, 68>& image, int frameWidth, int frameHeight);

// The angles (x, y, z) of a rotation matrix R = Rx(x) Ry(y) Rz(z), given row-major, with
// y in [-pi/2, pi/2].
point3 eulerAngles(const double R[3][3]);

}  // namespace detector
