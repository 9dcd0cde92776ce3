// The window's title: the one set before the window opens is the one it opens with, and a new
// one reaches the open window. Read back from the X server, since GLFW has no getter.
#include <gtest/gtest.h>

#include <string>

#include "ofMain.h"
#include "ofTestSeams.h"

#include "xWindowNames.h"

namespace {

TEST(ToolkitWindowTitle, TheServerShowsTheTitleSetBeforeAndAfterTheWindowOpens) {
    ASSERT_FALSE(ofTest::hasWindow());
    EXPECT_EQ(ofGetWindowTitle(), "");
    ofSetWindowTitle("Before the window");
    ASSERT_TRUE(ofTest::openWindow(1680, 1050)) << "no display";
    EXPECT_EQ(ofGetWindowTitle(), "Before the window");

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    auto ours = [](const std::string& title) {
        return [title](const xwindows::window& w) {
            return w.width == 1680 && w.height == 1050 && w.netName == title && w.wmName == title;
        };
    };
    auto step = [] {
        ofTest::stepFrames(1);
        usleep(20000);
    };
    xwindows::window w;
    EXPECT_TRUE(xwindows::waitFor(d, ours("Before the window"), w, 30, step));

    ofSetWindowTitle("Hair reconstruction from photographs");
    EXPECT_EQ(ofGetWindowTitle(), "Hair reconstruction from photographs");
    EXPECT_TRUE(xwindows::waitFor(d, ours("Hair reconstruction from photographs"), w, 30, step));
    XCloseDisplay(d);
}

}  // namespace
