/*
 * Turns one photo into a short pan-and-zoom video. setFaceImage stores the photo as an RGB matrix
 * on the GUI thread. makeVideo then runs on the worker thread: it scales the photo to 1080 rows,
 * starts ffmpeg as a piped process, and sends four shots of 1920 x 1080 RGBA frames to it through
 * writeFrame. It ends in videoDone either way. The worker then calls jobDone, which launches the
 * detector on videoPath, or jobFailed, which resets to noPhoto.
 */
#include "hairVidFace.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>

#include "landmarkFileLayout.h"
#include "ofProcess.h"

void hairVidFace::setFaceImage(ofImage image) {
    // The photo is read as three channels R, G, B whatever layout it arrives in.
    ofPixels rgb = image.getPixels().withChannels(3);
    if (rgb.isAllocated()) {
        // The Mat only wraps the buffer of `rgb`, which is destroyed on return, so the clone gives
        // faceImage pixels of its own.
        faceImage = cv::Mat(rgb.getHeight(), rgb.getWidth(), CV_8UC3, rgb.getData()).clone();
    } else {
        faceImage.release();
    }
    state = photoStored;
}

std::vector<std::string> hairVidFace::encoderArguments(const std::string& path) {
    // The encoder reads raw 1920 x 1080 RGBA frames at 20 fps from standard input, flips them
    // vertically and overwrites `path`.
    return {"ffmpeg", "-r", std::to_string(framesPerSecond), "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
            "1920x1080", "-i", "-", "-threads", "0", "-preset", "fast", "-y", "-pix_fmt", "yuv420p",
            "-crf", "21", "-vf", "vflip", path};
}

std::vector<std::string> hairVidFace::detectorArguments(const std::string& f, const std::string& video, int index) {
    std::string out = landmarkFile::path(f, index);
    return {"OpenFace/FeatureExtraction", "-f", video, "-q", "-of", out, "-ov", out + ".mp4"};
}

void hairVidFace::jobFailed(const std::string& why) {
    // A failed job launches no detector and goes back to the no-photo state, so the frame
    // update does not start it again every frame.
    encoderProcess = nullptr;
    frameBuffer.clear();
    frameBuffer.shrink_to_fit();
    state = noPhoto;
    std::cout << "Face video failed, nothing written: " << why << std::endl;
}

void hairVidFace::launchDetector() {
    // A photo without pixels gave no video, so there is nothing to detect on.
    if (faceImage.empty()) return;
    ofSpawnDetached(detectorArguments(folder, videoPath, viewIndex));
}

void hairVidFace::makeVideo() {
    frameWidth = 1920;
    frameHeight = 1080;
    videoPath = folder + "vidFace" + std::to_string(viewIndex) + ".mp4";
    frameCount = 0;
    if (faceImage.empty()) {
        std::cout << "no face image: no video" << std::endl;
        // videoDone is set even without a video, so the job counts as finished; launchDetector
        // then returns at once on the empty image.
        state = videoDone;
        return;
    }
    cv::Mat C;
    // A 640 x 480 photo gives 640 * 1080 / 480 = 1440 columns.
    int width = int(float(faceImage.cols) * 1080.0f / float(faceImage.rows));
    // A photo more than 1080 times as high as it is wide would scale to no column at all,
    // which OpenCV refuses with an exception that would end the program from this thread.
    cv::resize(faceImage, C, cv::Size(std::max(width, 1), 1080), 0, 0, cv::INTER_LINEAR);
    std::cout << "commanded" << std::endl;
    ofPipedProcess encoder;
    bool opened = encoder.open(encoderArguments(videoPath));
    if (!opened) std::cout << "cannot start the video encoder" << std::endl;
    frameBuffer.assign(std::size_t(frameWidth) * frameHeight * 4, 0);
    std::cout << std::endl << "move" << std::endl;
    if (opened) {
        const float fps = float(framesPerSecond);
        // encoderProcess points at a local object, so it must be cleared before the encoder goes
        // out of scope.
        encoderProcess = &encoder;
        panShot(C, 70, 30, 1.5f, fps);
        panZoomShot(C, 30, 70, 100, 125, 1.5f, fps);
        panZoomShot(C, 70, 50, 125, 100, 1.5f, fps);
        panShot(C, 50, 50, 0.2f, fps);
        encoderProcess = nullptr;
        encoder.close();
    }
    frameBuffer.clear();
    frameBuffer.shrink_to_fit();
    state = videoDone;
}

// `a` and `b` are percentages of the frame width. At 20 fps, 70 to 30 over 1.5 s gives n = 30
// frames, with cx moving from 1344 towards 576; k = 29 gives int(601.6) = 601.
void hairVidFace::panShot(const cv::Mat& image, float a, float b, float seconds, float fps) {
    int x0 = int(double(a) / 100 * frameWidth);
    int xb = int(double(b) / 100 * frameWidth);
    int dx = xb - x0;
    float n = fps * seconds;
    for (int k = 0; float(k) < n; ++k) {
        int cx = int(float(k) / n * float(dx) + float(x0));
        writeFrame(image, cx, frameHeight / 2);
    }
}

void hairVidFace::panZoomShot(const cv::Mat& image, float a, float b, float z0, float z1, float seconds, float fps) {
    int x0 = int(double(a) / 100 * frameWidth);
    int xb = int(double(b) / 100 * frameWidth);
    int dx = xb - x0;
    float n = fps * seconds;
    cv::Mat Z;
    for (int k = 0; float(k) < n; ++k) {
        int cx = int(float(k) / n * float(dx) + float(x0));
        // z runs linearly from z0 to z1 as a percentage of the image size, so 125 turns the 1440 x
        // 1080 image into 1800 x 1350.
        float z = float(k) / n * (z1 - z0) + z0;
        int w = int(double(float(image.cols) * z) / 100);
        int h = int(double(float(image.rows) * z) / 100);
        cv::resize(image, Z, cv::Size(std::max(w, 1), std::max(h, 1)), 0, 0, cv::INTER_LINEAR);
        writeFrame(Z, cx, frameHeight / 2);
    }
}

void hairVidFace::writeFrameInto(std::vector<unsigned char>& buffer, const cv::Mat& image, int cx, int cy) {
    const int W = 1920, H = 1080;
    // Every frame starts all zero, so pixels outside the image stay black with alpha 0.
    buffer.assign(std::size_t(W) * H * 4, 0);
    for (int r = 0; r < image.rows; ++r) {
        // Row 0 lands lowest in the buffer (largest y), which is why the encoder's vflip is
        // needed.
        int y = cy + image.rows / 2 - r;
        if (y < 0 || y > H - 1) continue;
        const unsigned char* row = image.ptr<unsigned char>(r);
        for (int c = 0; c < image.cols; ++c) {
            int x = cx - image.cols / 2 + c;
            if (x < 0 || x > W - 1) continue;
            unsigned char* p = buffer.data() + (std::size_t(y) * W + x) * 4;
            p[0] = row[c * 3 + 0];
            p[1] = row[c * 3 + 1];
            p[2] = row[c * 3 + 2];
            p[3] = 255;
        }
    }
}

void hairVidFace::writeFrame(const cv::Mat& image, int cx, int cy) {
    writeFrameInto(frameBuffer, image, cx, cy);
    // After a failed write, the remaining frames are still rendered and counted but no longer
    // sent.
    if (encoderProcess && !encoderProcess->write(frameBuffer.data(), frameBuffer.size())) encoderProcess = nullptr;
    ++frameCount;
}
