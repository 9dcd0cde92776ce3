#pragma once
// The toolkit's test seams, for tests and benchmarks only (the application never includes
// this header): scripted dialog answers, and a window driven frame by frame with injected
// events that enter the same dispatch as the window's own callbacks.
//
// Threads: everything here is for the thread that opened the window (the GUI thread).
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofSystemUtils.h"

// Answers dialogs from a queue of paths; an empty queue (or an empty path) cancels.
class ofScriptedDialogProvider : public ofDialogProvider {
public:
    struct Request {
        bool save;
        std::string title;        // load: the caller's title; save: the default name
        std::string message;      // save: the message name
    };
    void push(const std::string& path) { answers.push_back(path); }
    void pushCancel() { answers.push_back(""); }
    ofFileDialogResult load(const std::string& title, bool folderSelection, const std::string& defaultPath) override;
    ofFileDialogResult save(const std::string& defaultName, const std::string& messageName) override;
    std::vector<Request> requests;
    std::vector<std::string> answers;

private:
    ofFileDialogResult next();
};

// Window, frames and events.
namespace ofTest {
// Creates the window if there is none; false when no display is available.
bool openWindow(int w = 1680, int h = 1050);
bool hasWindow();
// Registers the application's handlers and calls its setup; no loop, no ownership.
void startApp(ofBaseApp* app);
// Runs n frames of update, draw, buffer swap and event polling.
void stepFrames(int n = 1);
void keyPressed(int key);
void keyReleased(int key);
void mouseMoved(int x, int y);
void mousePressed(int x, int y, int button = 0);
void mouseDragged(int x, int y, int button = 0);
void mouseReleased(int x, int y, int button = 0);
// Press and release at one point.
void click(int x, int y);
// Window-manager close request (the close button); ends a running loop like Escape does.
bool requestClose();
// Whether the loop has been asked to end (Escape, close button, ofExit).
bool closeRequested();
// Saves the whole window as PNG.
bool grabToPng(const std::string& path);
// Runs the started application's exit handler once and unregisters it; the window stays.
void stopApp();
}  // namespace ofTest
