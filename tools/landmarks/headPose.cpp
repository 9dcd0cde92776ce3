#include "headPose.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace detector {

point3 eulerAngles(const double R[3][3]) {
    // R = Rx Ry Rz has row 0 (cy cz, -cy sz, sy) and column 2 (sy, -sx cy, cx cy).
    const double sy = std::clamp(R[0][2], -1.0, 1.0);
    const double y = std::asin(sy);
    if (std::abs(sy) < 1 - 1e-9) return {std::atan2(-R[1][2], R[2][2]), y, std::atan2(-R[0][1], R[0][0])};
    // Gimbal lock: only x + z (or x - z) is fixed; put it all into z.
    return {0, y, std::atan2(R[1][0], R[1][1])};
}

headPose fitHeadPose(const face3d& face, const std::array<point2, 68>& image, int frameWidth, int frameHeight) {
    headPose pose;
    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> pixels;
    for (std::size_t i = 0; i < face.size(); ++i) {
        object.emplace_back(face[i].x, face[i].y, face[i].z);
        pixels.emplace_back(image[i].x, image[i].y);
    }
    const double f = frameWidth;
    const cv::Matx33d camera(f, 0, frameWidth * 0.5, 0, f, frameHeight * 0.5, 0, 0, 1);
    cv::Vec3d rvec, tvec;
    bool ok = false;
    try {
        ok = cv::solvePnP(object, pixels, camera, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
    } catch (const cv::Exception&) {
        ok = false;
    }
    if (!ok) return pose;
    cv::Matx33d R;
    cv::Rodrigues(rvec, R);
    double Rm[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Rm[r][c] = R(r, c);
    std::vector<cv::Point2d> projected;
    cv::projectPoints(object, rvec, tvec, camera, cv::noArray(), projected);
    double sum = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const cv::Point2d d = projected[i] - pixels[i];
        sum += d.dot(d);
    }
    headPose out;
    out.translation = {tvec[0], tvec[1], tvec[2]};
    out.rotation = eulerAngles(Rm);
    for (std::size_t i = 0; i < face.size(); ++i) {
        const cv::Vec3d p = R * cv::Vec3d(face[i].x, face[i].y, face[i].z) + tvec;
        out.points[i] = {p[0], p[1], p[2]};
    }
    out.rmsError = std::sqrt(sum / double(pixels.size()));
    // The readers take every field as a float: a value beyond its range would stop them.
    auto inFloat = [](double v) { return std::isfinite(v) && std::abs(v) <= double(std::numeric_limits<float>::max()); };
    auto finite = [&](const point3& p) { return inFloat(p.x) && inFloat(p.y) && inFloat(p.z); };
    bool allFinite = finite(out.translation) && finite(out.rotation) && inFloat(out.rmsError);
    for (const point3& p : out.points) allFinite = allFinite && finite(p);
    if (!allFinite) return pose;
    out.fitted = true;
    return out;
}

}  // namespace detector
