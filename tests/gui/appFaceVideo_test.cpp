// The face-video keys in the real window: "u" grabs the 540 x 720 centre of the window and
// the worker encodes a pan-and-zoom video of it through ffmpeg, whatever the landmark flags.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "appGuiHelpers.h"
#include "ofApp.h"
#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

// Draws a known picture over the window's centre so the grab can be checked.
class FaceKeyApp : public ofApp {
public:
    void draw() override {
        ofApp::draw();
        ofFill();
        ofSetColor(255, 0, 0, 255);
        ofDrawRectangle(570, 165, 540, 720);  // exactly the grabbed region
        ofSetColor(0, 0, 255, 255);
        ofDrawRectangle(570, 165, 10, 10);  // its top-left corner
        ofSetColor(255, 255, 255, 255);
    }
};

int countFrames(const std::string& video) {
    std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                          "-of csv=p=0 '" + video + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[64] = {0};
    int frames = -1;
    if (fgets(line, sizeof line, pipe)) frames = std::atoi(line);
    pclose(pipe);
    return frames;
}

TEST(AppFaceVideo, keyUGrabsTheCentreAndWritesANinetyFourFrameVideo) {
    ASSERT_TRUE(ofTest::openWindow(1680, 1050));
    // A folder name with a blank, a quote and a ';' must still give one video, nothing else.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("face video 'x;touch pwned'" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    FaceKeyApp app;
    ofTest::startApp(&app);
    app.imageState = ofApp::mainScreen;
    app.projectFolder = folder.string() + "/";
    app.landmarkReady = {true, true, true};  // the keys start the worker anyway
    ofTest::stepFrames(3);

    ofTest::keyPressed('u');
    ofTest::keyReleased('u');
    ofTest::stepFrames(1);  // the grab is taken at the end of the next frame's drawing
    ASSERT_EQ(app.vidFace->getViewIndex(), 1);
    const cv::Mat& face = app.vidFace->getFaceImage();
    ASSERT_EQ(face.cols, 540);
    ASSERT_EQ(face.rows, 720);
    const cv::Vec3b corner = face.at<cv::Vec3b>(2, 2), middle = face.at<cv::Vec3b>(360, 270);
    EXPECT_EQ(corner, cv::Vec3b(0, 0, 255));
    EXPECT_EQ(middle, cv::Vec3b(255, 0, 0));
    EXPECT_EQ(face.at<cv::Vec3b>(719, 539), cv::Vec3b(255, 0, 0));

    appGui::waitIdle(*app.vidFace, 120);
    ASSERT_FALSE(app.vidFace->isThreadRunning());
    EXPECT_EQ(app.vidFace->getState(), 3);
    EXPECT_EQ(app.vidFace->getFrameCount(), 94);
    const std::string video = folder.string() + "/vidFace1.mp4";
    ASSERT_TRUE(std::filesystem::exists(video));
    // The probe goes through a shell, so it reads a copy under a plain name.
    const std::string probe = (std::filesystem::temp_directory_path() / ("probe" + std::to_string(getpid()) + ".mp4")).string();
    std::filesystem::copy_file(video, probe, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(countFrames(probe), 94);
    std::filesystem::remove(probe);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    ofTest::stopApp();
    std::filesystem::remove_all(folder);
}

}  // namespace
