// The run loop: set-up once, then update before draw every frame, until Escape or the
// close button; then the exit handler exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

struct Record {
    int setups = 0, updates = 0, draws = 0, exits = 0;
    std::vector<std::string> calls;  // first frames only
    std::vector<int> keys;
    int width = 0, height = 0;
    ofColor clearColour;
};

// Ends itself after `endAtFrame` updates, by Escape or by the close button.
class LoopApp : public ofBaseApp {
public:
    LoopApp(Record& r, int endAtFrame, bool useClose) : rec(r), endAt(endAtFrame), close(useClose) {}
    ~LoopApp() override { rec.calls.push_back("destroyed"); }
    void setup() override {
        ++rec.setups;
        rec.calls.push_back("setup");
        rec.width = ofGetWidth();
        rec.height = ofGetHeight();
    }
    void update() override {
        ++rec.updates;
        if (rec.updates <= 2) rec.calls.push_back("update");
        if (rec.updates == endAt) {
            if (close) ofTest::requestClose();
            else ofTest::keyPressed(OF_KEY_ESC);
        }
    }
    void draw() override {
        ++rec.draws;
        if (rec.draws <= 2) rec.calls.push_back("draw");
        if (rec.draws == 1) {
            ofImage grab;
            grab.grabScreen(5, 5, 1, 1);
            rec.clearColour = grab.getColor(0, 0);
        }
    }
    void keyPressed(int key) override { rec.keys.push_back(key); }
    void exit() override {
        ++rec.exits;
        rec.calls.push_back("exit");
    }

private:
    Record& rec;
    int endAt;
    bool close;
};

class RunLoopTest : public ::testing::TestWithParam<bool> {};

TEST_P(RunLoopTest, EndsTheLoopAndRunsExitOnce) {
    bool viaClose = GetParam();
    Record rec;
    ofSetupOpenGL(1680, 1050, OF_WINDOW);
    ASSERT_TRUE(ofTest::hasWindow()) << "no display";
    int rc = ofRunApp(new LoopApp(rec, 3, viaClose));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(rec.setups, 1);
    EXPECT_EQ(rec.exits, 1);
    // The frame that asked to end is finished, then the loop stops.
    EXPECT_EQ(rec.updates, 3);
    EXPECT_EQ(rec.draws, 3);
    ASSERT_GE(rec.calls.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(rec.calls.begin(), rec.calls.begin() + 5),
              (std::vector<std::string>{"setup", "update", "draw", "update", "draw"}));
    EXPECT_EQ(rec.calls[rec.calls.size() - 2], "exit");
    EXPECT_EQ(rec.calls.back(), "destroyed");  // the loop owns the application
    EXPECT_EQ(rec.width, 1680);
    EXPECT_EQ(rec.height, 1050);
    EXPECT_EQ(rec.clearColour, ofColor(200, 200, 200, 255));
    if (!viaClose) {
        EXPECT_EQ(rec.keys, (std::vector<int>{OF_KEY_ESC}));
    }
    EXPECT_FALSE(ofTest::hasWindow());
}

INSTANTIATE_TEST_SUITE_P(EscapeAndCloseButton, RunLoopTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "CloseButton" : "Escape"; });

TEST(RunLoopSeams, StopAppRunsExitOnceAndKeepsTheWindow) {
    ASSERT_TRUE(ofTest::openWindow(1680, 1050)) << "no display";
    Record rec;
    auto* app = new LoopApp(rec, -1, false);
    ofTest::startApp(app);
    ofTest::stepFrames(4);
    ofTest::stopApp();
    ofTest::stopApp();
    EXPECT_EQ(rec.setups, 1);
    EXPECT_EQ(rec.updates, 4);
    EXPECT_EQ(rec.draws, 4);
    EXPECT_EQ(rec.exits, 1);
    // Unregistered: further frames and keys do not reach it.
    ofTest::stepFrames(1);
    ofTest::keyPressed('a');
    EXPECT_EQ(rec.updates, 4);
    EXPECT_TRUE(rec.keys.empty());
    EXPECT_TRUE(ofTest::hasWindow());
    delete app;
}

}  // namespace
