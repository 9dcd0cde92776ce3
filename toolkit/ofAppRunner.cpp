/*
 * Drives the application through a single GLFW window, keeping all run-loop state in one
 * function-local static RunnerState. GLFW callbacks turn keys and buttons into the toolkit's codes
 * and hand them to the dispatch functions, which update the pointer and button state and then
 * notify the core events. The ofTest functions call the same dispatchers, so injected input takes
 * the same path as real input. ofRunApp opens the window unless ofSetupOpenGL already did, hooks
 * the app's handlers onto the core events, calls setup and repeats runFrame (update, draw,
 * after-draw callbacks, swap, poll) until a close is requested, then exits the app and closes the
 * window.
 */
#include "ofAppRunner.h"
#include "ofTestSeams.h"

#include <GLFW/glfw3.h>

#include <csignal>
#include <chrono>
#include <memory>

#include "ofGLInternal.h"
#include "ofImage.h"
#include "ofLog.h"

namespace {

struct RunnerState {
    // Run once at the end of the next frame's drawing, before the buffers swap.
    std::vector<std::function<void()>> afterDraw;
    GLFWwindow* window = nullptr;
    // glfwInit runs at most once per process; a window opened later reuses it.
    bool glfwReady = false;
    // Used by ofGetWidth/ofGetHeight while no window exists and by ofRunApp when it must open the
    // window itself; createWindow overwrites it with the size actually used, which is the
    // monitor's in full screen.
    int requestedW = 1680, requestedH = 1050;
    ofWindowMode mode = OF_WINDOW;
    std::uint64_t frameNum = 0;
    // Lets the first frame keep index 0, because the counter only advances when a later frame
    // starts.
    bool anyFrame = false;
    // Stays 0 until a second frame has been timed.
    float frameRate = 0;
    std::chrono::steady_clock::time_point lastFrame;
    bool haveLastFrame = false;
    bool closeRequested = false;
    ofBaseApp* app = nullptr;
    // Keeps app->exit() to one call even if exitApp runs again before a new app is registered.
    bool appExited = false;
    std::vector<ofEventListener> appListeners;
    int mouseX = 0, mouseY = 0;
    unsigned buttonsHeld = 0;  // bit per button
    // Where the window's cursor events last put the pointer, in the order they came.
    bool cursorSeen = false;
    double cursorX = 0, cursorY = 0;
    std::string title;
};

// Built on first use and shared by the callbacks, the public functions and the test seams.
RunnerState& st() {
    static RunnerState s;
    return s;
}

// ---- dispatch: the window callbacks and the test seams both end here ----------------

void dispatchKey(int key, bool pressed) {
    ofKeyEventArgs args;
    args.key = key;
    if (pressed) {
        ofEvents().keyPressed.notify(args);
        // Escape is checked after the listeners have been notified, so the app's keyPressed still
        // receives it; the loop then ends after the current frame.
        if (key == OF_KEY_ESC) ofExit();
    } else {
        ofEvents().keyReleased.notify(args);
    }
}

void dispatchMouseButton(int x, int y, int button, bool pressed) {
    RunnerState& s = st();
    s.mouseX = x;
    s.mouseY = y;
    // Buttons outside 0..15 are still reported to listeners but not recorded, so ofGetMousePressed
    // never reports them as held.
    if (button >= 0 && button < 16) {
        if (pressed) s.buttonsHeld |= 1u << button;
        else s.buttonsHeld &= ~(1u << button);
    }
    ofMouseEventArgs args;
    args.x = float(x);
    args.y = float(y);
    args.button = button;
    // The held mask changes before notifying, so a listener asking ofGetMousePressed sees the
    // button held during its press and released during its release.
    if (pressed) ofEvents().mousePressed.notify(args);
    else ofEvents().mouseReleased.notify(args);
}

// Leaves buttonsHeld untouched, so an injected drag reports whatever button it is given even if
// none is held.
void dispatchDrag(int x, int y, int button) {
    st().mouseX = x;
    st().mouseY = y;
    ofMouseEventArgs args;
    args.x = float(x);
    args.y = float(y);
    args.button = button;
    ofEvents().mouseDragged.notify(args);
}

// Motion with a button held is a drag of the lowest held button, otherwise a move.
void dispatchMotion(int x, int y) {
    RunnerState& s = st();
    if (s.buttonsHeld) {
        // Ends because the mask is non-zero; with bits 1 and 2 set it stops at b = 1 and drags
        // button 1.
        int b = 0;
        while (!(s.buttonsHeld & (1u << b))) ++b;
        dispatchDrag(x, y, b);
        return;
    }
    // Drags set the position inside dispatchDrag, so only the move path sets it here.
    s.mouseX = x;
    s.mouseY = y;
    ofMouseEventArgs args;
    args.x = float(x);
    args.y = float(y);
    args.button = 0;
    ofEvents().mouseMoved.notify(args);
}

void dispatchResize(int w, int h) {
    ofResizeEventArgs args;
    args.width = w;
    args.height = h;
    ofEvents().windowResized.notify(args);
}

void dispatchDrop(const std::vector<std::string>& files, float x, float y) {
    ofDragInfo info;
    info.files = files;
    info.position = ofVec2f(x, y);
    ofEvents().fileDragEvent.notify(info);
}

// ---- GLFW key mapping ------------------------------------------------------------------

int shiftedUS(int c) {
    switch (c) {
        case '1': return '!'; case '2': return '@'; case '3': return '#'; case '4': return '$';
        case '5': return '%'; case '6': return '^'; case '7': return '&'; case '8': return '*';
        case '9': return '('; case '0': return ')'; case '-': return '_'; case '=': return '+';
        case '[': return '{'; case ']': return '}'; case '\\': return '|'; case ';': return ':';
        case '\'': return '"'; case ',': return '<'; case '.': return '>'; case '/': return '?';
        case '`': return '~';
        default: return c;
    }
}

// Printable keys become their character (letters lower case unless shift or caps lock);
// returns -1 for keys the toolkit does not report.
int mapKey(int key, int mods) {
    bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) {
        // Caps Lock inverts Shift, so Shift with Caps Lock gives lower case; the Caps Lock bit
        // only arrives because createWindow turns on GLFW_LOCK_KEY_MODS.
        bool upper = shift != ((mods & GLFW_MOD_CAPS_LOCK) != 0);
        return (upper ? 'A' : 'a') + (key - GLFW_KEY_A);
    }
    // Letters were handled above, so this covers digits and punctuation: Shift with '2' gives '@'.
    if (key >= GLFW_KEY_SPACE && key <= GLFW_KEY_GRAVE_ACCENT) return shift ? shiftedUS(key) : key;
    // Keypad digits give plain digits whatever the Shift state.
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return '0' + (key - GLFW_KEY_KP_0);
    // Maps by offset from F1, so F5 becomes OF_KEY_F1 + 4.
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return OF_KEY_F1 + (key - GLFW_KEY_F1);
    switch (key) {
        case GLFW_KEY_ESCAPE: return OF_KEY_ESC;
        case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return OF_KEY_RETURN;
        case GLFW_KEY_TAB: return OF_KEY_TAB;
        case GLFW_KEY_BACKSPACE: return OF_KEY_BACKSPACE;
        case GLFW_KEY_DELETE: return OF_KEY_DEL;
        case GLFW_KEY_LEFT: return OF_KEY_LEFT;
        case GLFW_KEY_RIGHT: return OF_KEY_RIGHT;
        case GLFW_KEY_UP: return OF_KEY_UP;
        case GLFW_KEY_DOWN: return OF_KEY_DOWN;
        case GLFW_KEY_PAGE_UP: return OF_KEY_PAGE_UP;
        case GLFW_KEY_PAGE_DOWN: return OF_KEY_PAGE_DOWN;
        case GLFW_KEY_HOME: return OF_KEY_HOME;
        case GLFW_KEY_END: return OF_KEY_END;
        case GLFW_KEY_INSERT: return OF_KEY_INSERT;
        case GLFW_KEY_KP_DECIMAL: return '.';
        case GLFW_KEY_KP_DIVIDE: return '/';
        case GLFW_KEY_KP_MULTIPLY: return '*';
        case GLFW_KEY_KP_SUBTRACT: return '-';
        case GLFW_KEY_KP_ADD: return '+';
        case GLFW_KEY_KP_EQUAL: return '=';
        case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT: return OF_KEY_SHIFT;
        case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL: return OF_KEY_CONTROL;
        case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT: return OF_KEY_ALT;
        case GLFW_KEY_LEFT_SUPER: case GLFW_KEY_RIGHT_SUPER: return OF_KEY_SUPER;
        default: return -1;
    }
}

// GLFW numbers the buttons left, right, middle; the handlers expect left, middle, right.
int mapButton(int b) {
    if (b == GLFW_MOUSE_BUTTON_RIGHT) return OF_MOUSE_BUTTON_RIGHT;
    if (b == GLFW_MOUSE_BUTTON_MIDDLE) return OF_MOUSE_BUTTON_MIDDLE;
    // Left and buttons beyond the third keep their GLFW number.
    return b;
}

void onKey(GLFWwindow*, int key, int, int action, int mods) {
    int k = mapKey(key, mods);
    if (k < 0) return;
    // GLFW_REPEAT counts as a press, so holding a key repeats keyPressed with no release in
    // between.
    dispatchKey(k, action != GLFW_RELEASE);
}

void onCursor(GLFWwindow*, double x, double y) {
    RunnerState& s = st();
    // The unrounded position is kept for onButton, and only the dispatched copy is truncated to
    // whole pixels.
    s.cursorSeen = true;
    s.cursorX = x;
    s.cursorY = y;
    dispatchMotion(int(x), int(y));
}

// A press happens where the pointer was when the button went down: at the last cursor event
// before it. glfwGetCursorPos asks the display server where the pointer is now, which after a
// quick press-and-move (or a slow frame) is already past the control that was pressed.
void onButton(GLFWwindow* w, int button, int action, int) {
    RunnerState& s = st();
    double x = s.cursorX, y = s.cursorY;
    // Before the first cursor event in this window there is no recorded position, so the display
    // server is asked.
    if (!s.cursorSeen) glfwGetCursorPos(w, &x, &y);
    dispatchMouseButton(int(x), int(y), mapButton(button), action == GLFW_PRESS);
}

void onResize(GLFWwindow*, int w, int h) { dispatchResize(w, h); }

// Only sets a flag; the loop sees it before the next frame, and the window stays open until
// ofRunApp destroys it.
void onClose(GLFWwindow*) { st().closeRequested = true; }

void onDrop(GLFWwindow* w, int count, const char** paths) {
    // Copied into strings because GLFW's path array is only valid while the callback runs.
    std::vector<std::string> files(paths, paths + count);
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    dispatchDrop(files, float(x), float(y));
}

void onError(int code, const char* text) { ofLogError("ofAppRunner") << "GLFW error " << code << ": " << text; }

bool createWindow(int w, int h, ofWindowMode mode) {
    RunnerState& s = st();
    // An open window is kept as it is, and the new size and mode are ignored.
    if (s.window) return true;
    if (!s.glfwReady) {
        glfwSetErrorCallback(onError);
        if (!glfwInit()) return false;
        s.glfwReady = true;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    GLFWmonitor* monitor = mode == OF_FULLSCREEN ? glfwGetPrimaryMonitor() : nullptr;
    // Full screen takes the primary monitor's current video mode size in place of the one asked
    // for; without a primary monitor the window opens windowed.
    if (monitor) {
        const GLFWvidmode* vm = glfwGetVideoMode(monitor);
        if (vm) { w = vm->width; h = vm->height; }
    }
    s.window = glfwCreateWindow(w, h, s.title.c_str(), monitor, nullptr);
    if (!s.window) return false;
    // A new window has had no cursor events yet, so its first press falls back to
    // glfwGetCursorPos.
    s.cursorSeen = false;
    s.requestedW = w;
    s.requestedH = h;
    s.mode = mode;
    glfwMakeContextCurrent(s.window);
    // One vertical blank per swap ties the frame rate to the display refresh where the driver
    // honours it.
    glfwSwapInterval(1);
    glfwSetInputMode(s.window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
    glfwSetKeyCallback(s.window, onKey);
    glfwSetCursorPosCallback(s.window, onCursor);
    glfwSetMouseButtonCallback(s.window, onButton);
    glfwSetWindowSizeCallback(s.window, onResize);
    glfwSetWindowCloseCallback(s.window, onClose);
    glfwSetDropCallback(s.window, onDrop);
    ofGLSetHasContext(true);
    ofGLInitState();
    // The time spent opening the window is not counted as a frame interval.
    s.haveLastFrame = false;
    return true;
}

void destroyWindow() {
    RunnerState& s = st();
    if (!s.window) return;
    // Queued GL deletions run while this context is still current.
    ofGLFlushDeletes();
    ofGLSetHasContext(false);
    glfwDestroyWindow(s.window);
    s.window = nullptr;
}

void registerApp(ofBaseApp* app) {
    RunnerState& s = st();
    s.app = app;
    s.appExited = false;
    // Dropping the old listeners first means a second registered app replaces the first instead of
    // receiving events alongside it.
    s.appListeners.clear();
    auto& ev = ofEvents();
    const int p = OF_EVENT_ORDER_APP;
    // All handlers share the priority OF_EVENT_ORDER_APP and return false.
    s.appListeners.push_back(ev.update.newListener([app](ofEventArgs&) { app->update(); return false; }, p));
    s.appListeners.push_back(ev.draw.newListener([app](ofEventArgs&) { app->draw(); return false; }, p));
    s.appListeners.push_back(ev.keyPressed.newListener([app](ofKeyEventArgs& a) { app->keyPressed(a.key); return false; }, p));
    s.appListeners.push_back(ev.keyReleased.newListener([app](ofKeyEventArgs& a) { app->keyReleased(a.key); return false; }, p));
    s.appListeners.push_back(ev.mouseMoved.newListener([app](ofMouseEventArgs& a) { app->mouseMoved(int(a.x), int(a.y)); return false; }, p));
    s.appListeners.push_back(ev.mouseDragged.newListener([app](ofMouseEventArgs& a) { app->mouseDragged(int(a.x), int(a.y), a.button); return false; }, p));
    s.appListeners.push_back(ev.mousePressed.newListener([app](ofMouseEventArgs& a) { app->mousePressed(int(a.x), int(a.y), a.button); return false; }, p));
    s.appListeners.push_back(ev.mouseReleased.newListener([app](ofMouseEventArgs& a) { app->mouseReleased(int(a.x), int(a.y), a.button); return false; }, p));
    s.appListeners.push_back(ev.windowResized.newListener([app](ofResizeEventArgs& a) { app->windowResized(a.width, a.height); return false; }, p));
    s.appListeners.push_back(ev.fileDragEvent.newListener([app](ofDragInfo& a) { app->dragEvent(a); return false; }, p));
}

void exitApp() {
    // Callbacks queued for a frame that will never be drawn are dropped here rather than run after
    // exit.
    st().afterDraw.clear();
    RunnerState& s = st();
    if (s.app && !s.appExited) {
        s.appExited = true;
        s.app->exit();
    }
    s.appListeners.clear();
    // Only forgets the app; deleting it is left to whoever owns it (ofRunApp, or the caller of
    // ofTest::startApp).
    s.app = nullptr;
}

void runFrame() {
    RunnerState& s = st();
    // The counter moves on when the next frame starts, so the events polled at the end of
    // a frame (and events injected between stepped frames) belong to that frame.
    if (s.anyFrame) ++s.frameNum;
    s.anyFrame = true;
    auto now = std::chrono::steady_clock::now();
    if (s.haveLastFrame) {
        double dt = std::chrono::duration<double>(now - s.lastFrame).count();
        // Two frames within one clock tick would divide by zero.
        if (dt > 0) {
            float fps = float(1.0 / dt);
            // Exponential average with weight 0.1: at 60 fps, a 20 ms frame (50 fps) gives 60 *
            // 0.9 + 50 * 0.1 = 59.
            s.frameRate = s.frameRate == 0 ? fps : s.frameRate * 0.9f + fps * 0.1f;
        }
    }
    s.lastFrame = now;
    s.haveLastFrame = true;

    // GL objects released since the last frame are deleted before the app's update runs.
    ofGLFlushDeletes();
    ofEventArgs args;
    // Update runs even without a window, while drawing, after-draw callbacks and polling need one.
    ofEvents().update.notify(args);
    if (s.window) {
        int fw = 0, fh = 0;
        // Framebuffer pixels, not window size, which differ on high-DPI displays.
        glfwGetFramebufferSize(s.window, &fw, &fh);
        ofGLBeginFrame(fw, fh);
        ofEvents().draw.notify(args);
        // The frame is complete in the back buffer only now; after the swap its content is
        // undefined on most drivers.
        std::vector<std::function<void()>> pending;
        // Swapping into a local list means a callback that queues another callback puts it into
        // the next frame instead of this loop.
        pending.swap(s.afterDraw);
        for (auto& fn : pending) fn();
        ofGLEndFrame();
        glfwSwapBuffers(s.window);
    }
    // Input is polled after the swap, so its handlers see this frame's number.
    if (s.window) glfwPollEvents();
}

}  // namespace

// Only frames with a window drain the queue, so without one the callbacks wait.
void ofRunAfterDraw(std::function<void()> fn) { st().afterDraw.push_back(std::move(fn)); }

void ofSetWindowTitle(const std::string& title) {
    RunnerState& s = st();
    // Stored even without a window, so createWindow can use it later.
    s.title = title;
    if (s.window) glfwSetWindowTitle(s.window, s.title.c_str());
}

std::string ofGetWindowTitle() { return st().title; }

ofCoreEvents& ofEvents() {
    // Function-local static, built on the first call from either the runner or a listener.
    static ofCoreEvents events;
    return events;
}

namespace {
// What the process needs before it does anything else. A write past a file-size limit would
// end the program (SIGXFSZ) in the middle of a save; ignored, the write fails instead, and
// the save reports it and keeps the earlier file as it does on a full disk.
void startProcess() { ::signal(SIGXFSZ, SIG_IGN); }
}  // namespace

void ofSetupOpenGL(int w, int h, ofWindowMode mode) {
    startProcess();
    // Saved before creating the window, so if it fails ofRunApp retries with the same size and
    // mode.
    st().requestedW = w;
    st().requestedH = h;
    st().mode = mode;
    if (!createWindow(w, h, mode)) ofLogError("ofAppRunner") << "couldn't open a " << w << " x " << h << " GL window";
}

int ofRunApp(ofBaseApp* app) {
    // Owns the app from here, so it is deleted on every return, including the early failure when
    // no window opens.
    std::unique_ptr<ofBaseApp> owned(app);
    startProcess();
    RunnerState& s = st();
    if (!s.window && !createWindow(s.requestedW, s.requestedH, s.mode)) {
        ofLogError("ofAppRunner") << "no window: the application cannot run";
        return 1;
    }
    // Clears close flags left by an earlier run so the loop can start.
    s.closeRequested = false;
    glfwSetWindowShouldClose(s.window, GLFW_FALSE);
    registerApp(app);
    app->setup();
    while (!s.closeRequested && !glfwWindowShouldClose(s.window)) runFrame();
    exitApp();
    // Exit comes before destroying the window, so the app's exit handler still has a GL context.
    destroyWindow();
    s.closeRequested = false;
    // Deleted only after its listeners are gone, so no event can reach a deleted app.
    owned.reset();
    return 0;
}

namespace {
// The window's size, or the size asked for while there is no window.
void windowSize(int& w, int& h) {
    RunnerState& s = st();
    w = s.requestedW;
    h = s.requestedH;
    if (s.window) {
        // If the query fails, 0 x 0 is returned instead of the requested size.
        w = h = 0;
        glfwGetWindowSize(s.window, &w, &h);
    }
}
}  // namespace

int ofGetWidth() {
    int w, h;
    windowSize(w, h);
    return w;
}

int ofGetHeight() {
    int w, h;
    windowSize(w, h);
    return h;
}

std::uint64_t ofGetFrameNum() { return st().frameNum; }
float ofGetFrameRate() { return st().frameRate; }
void ofExit() { st().closeRequested = true; }
int ofGetMouseX() { return st().mouseX; }
int ofGetMouseY() { return st().mouseY; }
bool ofGetMousePressed(int button) {
    // A negative button asks whether any button is held.
    if (button < 0) return st().buttonsHeld != 0;
    return button < 16 && (st().buttonsHeld & (1u << button)) != 0;
}

namespace ofTest {

bool openWindow(int w, int h) {
    // An open window is reused whatever size is asked for.
    if (st().window) return true;
    st().requestedW = w;
    st().requestedH = h;
    return createWindow(w, h, OF_WINDOW);
}

bool hasWindow() { return st().window != nullptr; }

// Does not take ownership: the caller keeps the app and ends it with stopApp.
void startApp(ofBaseApp* app) {
    st().closeRequested = false;
    registerApp(app);
    app->setup();
}

void stepFrames(int n) {
    // Runs all n frames without checking for a close request.
    for (int i = 0; i < n; ++i) runFrame();
}

void keyPressed(int key) { dispatchKey(key, true); }
void keyReleased(int key) { dispatchKey(key, false); }
void mouseMoved(int x, int y) { dispatchMotion(x, y); }
void mousePressed(int x, int y, int button) { dispatchMouseButton(x, y, button, true); }
void mouseDragged(int x, int y, int button) { dispatchDrag(x, y, button); }
void mouseReleased(int x, int y, int button) { dispatchMouseButton(x, y, button, false); }
void click(int x, int y) {
    // Both at one position, with no motion between them and button 0.
    mousePressed(x, y, 0);
    mouseReleased(x, y, 0);
}

bool requestClose() {
    RunnerState& s = st();
    if (!s.window) return false;
    // Sets GLFW's flag and the runner's, the same state the close button leaves.
    glfwSetWindowShouldClose(s.window, GLFW_TRUE);
    onClose(s.window);
    return true;
}

bool closeRequested() { return st().closeRequested; }

// Reads the GL buffer as it is at the call; from an ofRunAfterDraw callback that is the frame just
// drawn.
bool grabToPng(const std::string& path) {
    if (!st().window) return false;
    ofImage img;
    img.grabScreen(0, 0, ofGetWidth(), ofGetHeight());
    return img.save(path);
}

void stopApp() {
    exitApp();
    st().closeRequested = false;
    // Clears buttons a test left held, so the next test's motion is not turned into drags.
    st().buttonsHeld = 0;
}

}  // namespace ofTest
