#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ofConstants.h"
#include "ofEvents.h"
#include "ofVec2f.h"

enum ofWindowMode { OF_WINDOW, OF_FULLSCREEN };

// The application object the run loop drives. Every handler is an empty default.
class ofBaseApp {
public:
    ofBaseApp() = default;
    ofBaseApp(const ofBaseApp&) = delete;
    ofBaseApp& operator=(const ofBaseApp&) = delete;
    virtual ~ofBaseApp() = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}
    virtual void windowResized(int w, int h) { (void)w; (void)h; }
    virtual void keyPressed(int key) { (void)key; }
    virtual void keyReleased(int key) { (void)key; }
    virtual void mouseMoved(int x, int y) { (void)x; (void)y; }
    virtual void mouseDragged(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mousePressed(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mouseReleased(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void dragEvent(ofDragInfo info) { (void)info; }
};

// Opens the GL 2.1 window (windowed or full screen on the primary monitor), with the title
// last given to ofSetWindowTitle (none by default). First it sets up the process as every
// program on the toolkit runs: SIGXFSZ is ignored, so that a write past a file-size limit
// fails and is reported (a save keeps the earlier file) instead of ending the program.
void ofSetupOpenGL(int w, int h, ofWindowMode mode);
// The window's title, kept for a window opened later too. GUI thread only.
void ofSetWindowTitle(const std::string& title);
// The title last set (GLFW has no getter); empty when none was set.
std::string ofGetWindowTitle();
// Takes ownership of `app` (and sets up the process as ofSetupOpenGL does): registers its
// handlers (priority OF_EVENT_ORDER_APP), calls
// setup, then runs frames (update, draw, event polling) until Escape, the close button or
// ofExit ends the loop; then calls the exit handler once, closes the window, deletes the
// application and returns 0.
int ofRunApp(ofBaseApp* app);

// The window's size; before a window exists, the size asked for (1680 x 1050 by default).
int ofGetWidth();
int ofGetHeight();
// Index of the current frame (0 for the first); events handled after a frame's draw
// (polled or injected) see the number of that frame.
std::uint64_t ofGetFrameNum();
// Frames per second, averaged over the recent frames.
float ofGetFrameRate();
// Ends the run loop after the current frame.
void ofExit();
// Runs `fn` once on this thread at the end of the next frame's drawing, before the buffers
// swap, where a screen grab reads what the frame drew. Dropped when the application exits.
void ofRunAfterDraw(std::function<void()> fn);
// Last pointer position seen by the event dispatch.
int ofGetMouseX();
int ofGetMouseY();
bool ofGetMousePressed(int button = -1);
