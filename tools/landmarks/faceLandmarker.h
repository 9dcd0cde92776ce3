#pragma once
// The face and its 68 landmarks in one video frame, on dlib: the frontal face detector runs
// on a reduced grey copy of the frame (at most detectionSide pixels on its longer side), its
// box is scaled back to the frame, and the shape predictor places the 68 points on the
// full-size grey frame.
//
// Threads: a shapeModel is loaded once and read by any number of threads; a faceFinder holds
// a detector, which keeps scratch state, so each thread has its own.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "videoFrames.h"

namespace dlib {
class shape_predictor;
}

namespace detector {

constexpr int landmarkCount = 68;
// Longer side of the copy the face detector searches: the detector finds faces of about 80
// pixels and more, so a face a tenth of a 1920-pixel frame wide is still found.
constexpr int detectionSide = 960;

struct point2 {
    double x = 0, y = 0;
};

struct faceResult {
    bool found = false;
    int faceCount = 0;          // faces the detector found; the surest one is measured
    double score = 0;           // the detector's score of that face (0 is its threshold)
    double left = 0, top = 0, width = 0, height = 0;  // its box, in frame pixels
    std::array<point2, landmarkCount> points{};       // in frame pixels
};

// The shape predictor file (dlib's 68-point model).
class shapeModel {
public:
    shapeModel();
    ~shapeModel();
    // False, with the reason, when the file cannot be opened: a quick test before the load.
    static bool available(const std::string& path, std::string& error);
    // False, with the reason, when the file is missing or is not a shape predictor of 68 points.
    bool load(const std::string& path, std::string& error);
    const dlib::shape_predictor& predictor() const { return *model; }

private:
    std::unique_ptr<dlib::shape_predictor> model;
};

class faceFinder {
public:
    faceFinder();
    ~faceFinder();
    // The frame's face and its points. `model` is asked for the shape predictor only when a
    // face was found (so that frames can be searched while the model is still loading); a
    // null model leaves the face unmeasured (found false).
    faceResult find(const rgbFrame& frame, const std::function<const shapeModel*()>& model);

private:
    struct impl;
    std::unique_ptr<impl> d;
};

// The size of the detector's copy of a width x height frame.
void detectionSize(int width, int height, int& outWidth, int& outHeight);

}  // namespace detector
