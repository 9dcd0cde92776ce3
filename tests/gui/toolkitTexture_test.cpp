// Image textures: made when drawn, refreshed when the pixels change, and deleted on the
// GL thread even when the image dies on another thread.
#include <gtest/gtest.h>

#include <thread>

#include "ofGLInternal.h"
#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

class ImageApp : public ofBaseApp {
public:
    ofImage* image = nullptr;
    void draw() override {
        ofSetColor(255, 255, 255);
        if (image) image->draw(100, 100, 50, 50);
    }
};

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ofTest::openWindow(1680, 1050)) << "no display";
        ofTest::startApp(&app);
    }
    void TearDown() override { ofTest::stopApp(); }
    ofColor shown() {
        ofImage grab;
        grab.grabScreen(125, 125, 1, 1);
        return grab.getColor(0, 0);
    }
    ImageApp app;
};

TEST_F(ImageTest, ChangedPixelsShowOnTheNextDraw) {
    ofImage img;
    img.allocate(8, 8, OF_IMAGE_COLOR);
    img.setColor(ofColor(255, 0, 0));
    app.image = &img;
    ofTest::stepFrames(1);
    EXPECT_EQ(shown(), ofColor(255, 0, 0));
    img.setColor(ofColor(0, 0, 255));
    ofTest::stepFrames(1);
    EXPECT_EQ(shown(), ofColor(0, 0, 255));
    // Another size and channel count reuses the cache entry.
    ofImage grey;
    grey.allocate(3, 5, OF_IMAGE_GRAYSCALE);
    grey.setColor(ofColor(60));
    img = grey;
    ofTest::stepFrames(1);
    EXPECT_EQ(shown(), ofColor(60, 60, 60));
    // Assigned a copy of itself as it was drawn: still the same pixels.
    ofImage copy = img;
    app.image = &copy;
    ofTest::stepFrames(1);
    EXPECT_EQ(shown(), ofColor(60, 60, 60));
    app.image = nullptr;
}

TEST_F(ImageTest, TextureOfAnImageDestroyedOnAWorkerIsDeletedByTheFrameLoop) {
    auto* img = new ofImage;
    img->allocate(16, 16, OF_IMAGE_COLOR_ALPHA);
    img->setColor(ofColor(0, 255, 0, 255));
    app.image = img;
    ofTest::stepFrames(1);
    EXPECT_EQ(shown(), ofColor(0, 255, 0));
    app.image = nullptr;
    ASSERT_EQ(ofGLPendingDeletes(), 0u);
    std::thread worker([img] { delete img; });
    worker.join();
    EXPECT_EQ(ofGLPendingDeletes(), 1u);
    ofTest::stepFrames(1);
    EXPECT_EQ(ofGLPendingDeletes(), 0u);
    EXPECT_EQ(shown(), ofColor(200, 200, 200));
}

TEST_F(ImageTest, EmptyImageDrawsNothing) {
    ofImage empty;
    app.image = &empty;
    ofTest::stepFrames(1);
    EXPECT_EQ(shown(), ofColor(200, 200, 200));
    app.image = nullptr;
}

}  // namespace
