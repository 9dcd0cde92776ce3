/*
 * Finds a face in an RGB frame and places the 68 landmark points on it with dlib. find makes a
 * grey copy and searches a smaller copy when the frame is large. It keeps the highest-scoring
 * detection and scales its box back to frame pixels. Only then does it ask for the shape model,
 * whose predictor runs on the full-size grey image. shapeModel holds the predictor behind a
 * pointer, so dlib's type stays out of the header, and load fills it in place.
 */
#include "faceLandmarker.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace detector {

shapeModel::shapeModel() : model(std::make_unique<dlib::shape_predictor>()) {}
shapeModel::~shapeModel() = default;

// Checks only that a regular file exists and opens; whether its contents are a predictor is left
// to load.
bool shapeModel::available(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && std::ifstream(path, std::ios::binary)) return true;
    error = "cannot open the shape predictor \"" + path +
            "\" (Debian's package libdlib-data installs it; scripts/install-deps.sh lists it)";
    return false;
}

// A file that is not a predictor makes deserialize throw, and the throw becomes the error text. A
// file that does load can still place a different number of points, so the count is checked next.
bool shapeModel::load(const std::string& path, std::string& error) {
    if (!available(path, error)) return false;
    try {
        dlib::deserialize(path) >> *model;
    } catch (const std::exception& e) {
        error = "\"" + path + "\" is not a dlib shape predictor: " + e.what();
        return false;
    }
    if (model->num_parts() != landmarkCount) {
        error = "\"" + path + "\" places " + std::to_string(model->num_parts()) + " points, not 68";
        return false;
    }
    return true;
}

// For example, 1920x1080 has a longer side of 1920 and s = 0.5, giving 960x540, while 640x480 is
// kept as it is. The max with 1 keeps a 1x5000 frame (s = 0.192) from shrinking to zero width.
void detectionSize(int width, int height, int& outWidth, int& outHeight) {
    const int side = std::max(width, height);
    if (side <= detectionSide) {
        outWidth = width;
        outHeight = height;
        return;
    }
    const double s = double(detectionSide) / side;
    outWidth = std::max(1, int(std::lround(width * s)));
    outHeight = std::max(1, int(std::lround(height * s)));
}

// Per-thread state: the detector, plus grey and reduced cv::Mat buffers kept between calls, which
// OpenCV reuses while the frame size stays the same.
struct faceFinder::impl {
    dlib::frontal_face_detector faces = dlib::get_frontal_face_detector();
    cv::Mat grey, reduced;
};

faceFinder::faceFinder() : d(std::make_unique<impl>()) {}
faceFinder::~faceFinder() = default;

faceResult faceFinder::find(const rgbFrame& frame, const std::function<const shapeModel*()>& model) {
    faceResult r;
    if (frame.width <= 0 || frame.height <= 0) return r;
    // Wraps the frame's pixels without copying, with rows taken as tightly packed (width times 3
    // bytes). The const_cast only satisfies cv::Mat's constructor; this Mat is only read.
    const cv::Mat rgb(frame.height, frame.width, CV_8UC3, const_cast<unsigned char*>(frame.pixels.data()));
    cv::cvtColor(rgb, d->grey, cv::COLOR_RGB2GRAY);
    int rw = 0, rh = 0;
    detectionSize(frame.width, frame.height, rw, rh);
    const cv::Mat* searched = &d->grey;
    if (rw != frame.width || rh != frame.height) {
        cv::resize(d->grey, d->reduced, cv::Size(rw, rh), 0, 0, cv::INTER_AREA);
        searched = &d->reduced;
    }
    std::vector<dlib::rect_detection> found;
    d->faces(dlib::cv_image<unsigned char>(*searched), found);
    // faceCount records every detection, even when no landmarks are placed below.
    r.faceCount = int(found.size());
    if (found.empty()) return r;
    // The surest face is measured: a picture of a face somewhere in the frame (a badge, a
    // poster) may be as large as the face itself, but it scores lower.
    const auto surest = std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.detection_confidence < b.detection_confidence;
    });
    // Back to frame pixels; a dlib box includes its right and bottom pixel.
    const double sx = double(frame.width) / rw, sy = double(frame.height) / rh;
    const dlib::rectangle& box = surest->rect;
    r.left = box.left() * sx;
    r.top = box.top() * sy;
    r.width = (box.right() + 1 - box.left()) * sx;
    r.height = (box.bottom() + 1 - box.top()) * sy;
    r.score = surest->detection_confidence;
    // The box in whole frame pixels with dlib's inclusive right and bottom edges. Continuing the
    // example, left 200 and width 200 give right 399.
    const dlib::rectangle inFrame(long(std::lround(r.left)), long(std::lround(r.top)),
                                  long(std::lround(r.left + r.width)) - 1, long(std::lround(r.top + r.height)) - 1);
    // The model is requested only once a face is found, so frames without faces never wait on it.
    // A null model returns the box with found still false.
    const shapeModel* points = model();
    if (!points) return r;
    const dlib::full_object_detection shape = points->predictor()(dlib::cv_image<unsigned char>(d->grey), inFrame);
    // A predictor that gives another count leaves found false.
    if (shape.num_parts() != landmarkCount) return r;
    for (int i = 0; i < landmarkCount; ++i) r.points[i] = {double(shape.part(i).x()), double(shape.part(i).y())};
    r.found = true;
    return r;
}

}  // namespace detector
