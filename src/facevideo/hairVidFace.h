#pragma once
#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ofMain.h"
#include "oneShotWorker.h"

class ofPipedProcess;

// Turns one face photograph into a short pan-and-zoom video through ffmpeg on a worker
// thread, then launches the landmark detector on the video without waiting for it.
//
// Threads: the setters, startWorker and the getters are for the GUI thread; the setters
// only while the thread is not running. makeVideo runs on the worker thread once started.
// The state byte is atomic, so the GUI thread may poll it while the thread runs; the
// static helpers may be called from any thread.
class hairVidFace : public oneShotWorker {
public:
    static constexpr int framesPerSecond = 20;

    // The values of the state byte; stored and compared as bytes.
    enum protocolState : std::uint8_t {
        noPhoto = 0,      // creation
        photoStored = 2,  // setFaceImage
        videoDone = 3     // end of makeVideo, with or without a video
    };

    // A video being written is finished before the worker goes.
    ~hairVidFace() override { waitForThread(false); }

    void setFaceImage(ofImage image);
    void setFolder(const std::string& f) { folder = f; }
    void setViewIndex(int index) { viewIndex = index; }
    std::uint8_t getState() const { return state; }
    int getViewIndex() const { return viewIndex; }
    const std::string& getFolder() const { return folder; }
    const std::string& getVideoPath() const { return videoPath; }
    int getFrameCount() const { return frameCount; }
    const cv::Mat& getFaceImage() const { return faceImage; }
    void makeVideo();

    // The encoder's argument vector for a video path (no shell is involved).
    static std::vector<std::string> encoderArguments(const std::string& videoPath);
    // The detector's program and argument vector for a video of view `index`.
    static std::vector<std::string> detectorArguments(const std::string& folder, const std::string& videoPath, int index);

    // Renders one frame of `image` centred at (cx, cy) into an RGBA 1920 x 1080 buffer:
    // rows land upside down, the encoder flips them back.
    static void writeFrameInto(std::vector<unsigned char>& buffer, const cv::Mat& image, int cx, int cy);

protected:
    void runJob() override { makeVideo(); }
    bool jobFinished() const override { return state == videoDone; }
    void jobDone() override { launchDetector(); }
    void jobFailed(const std::string& why) override;

private:
    void panShot(const cv::Mat& image, float a, float b, float seconds, float fps);
    void panZoomShot(const cv::Mat& image, float a, float b, float z0, float z1, float seconds, float fps);
    void writeFrame(const cv::Mat& image, int cx, int cy);
    void launchDetector();

    // Written by the worker thread at the end of a video and polled by the GUI thread.
    std::atomic<std::uint8_t> state{noPhoto};
    cv::Mat faceImage;
    std::string folder;
    std::string videoPath;
    int viewIndex = 0;
    int frameCount = 0;
    int frameWidth = 1920, frameHeight = 1080;
    std::vector<unsigned char> frameBuffer;
    ofPipedProcess* encoderProcess = nullptr;  // the running encoder while a video is written
};
