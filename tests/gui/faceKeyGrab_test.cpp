// The face keys "i", "u", "o" grab what the window shows: the frame drawn after the key, read
// before the buffers swap, not a back buffer left undefined by the swap.
#include <gtest/gtest.h>

#include <string>

#include "ofApp.h"
#include "ofTestSeams.h"
#include "ofMain.h"

namespace {

// Fills the grabbed region with a colour that changes every frame.
class ChangingApp : public ofApp {
public:
    int frames = 0;
    static ofColor colourOf(int frame) { return ofColor((frame * 40) % 256, 255 - (frame * 40) % 256, 90); }
    void draw() override {
        ofApp::draw();
        ofFill();
        ofSetColor(colourOf(frames));
        ofDrawRectangle(570, 165, 540, 720);
        ofSetColor(255, 255, 255, 255);
        ++frames;
    }
};

TEST(FaceKeyGrab, EachKeyGrabsTheFrameDrawnAfterItForItsView) {
    ASSERT_TRUE(ofTest::openWindow(1680, 1050));
    const struct {
        int key, view;
    } keys[] = {{'i', 0}, {'u', 1}, {'o', 7}};
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(1, char(k.key)));
        ChangingApp app;
        ofTest::startApp(&app);
        app.imageState = ofApp::mainScreen;
        app.landmarkReady = {true, true, true};
        app.projectFolder = "/nonexistent-review-grab/";
        ofTest::stepFrames(3);
        ofTest::keyPressed(k.key);
        ofTest::keyReleased(k.key);
        EXPECT_TRUE(app.vidFace->getFaceImage().empty()) << "nothing is grabbed before the next frame is drawn";
        const int drawn = app.frames;  // the frame about to be drawn
        ofTest::stepFrames(1);
        const cv::Mat& face = app.vidFace->getFaceImage();
        ASSERT_EQ(face.cols, 540);
        ASSERT_EQ(face.rows, 720);
        const ofColor want = ChangingApp::colourOf(drawn);
        for (const cv::Point p : {cv::Point(0, 0), cv::Point(270, 360), cv::Point(539, 719)}) {
            const cv::Vec3b got = face.at<cv::Vec3b>(p);
            EXPECT_EQ(got, cv::Vec3b(want.r, want.g, want.b)) << p;
        }
        EXPECT_EQ(app.vidFace->getViewIndex(), k.view);
        // The job runs against a folder that does not exist; wait for it before the app goes.
        for (int i = 0; i < 60000 && app.vidFace->isThreadRunning(); ++i) usleep(1000);
        ofTest::stopApp();
    }
}

}  // namespace
