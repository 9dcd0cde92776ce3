#pragma once
// The top-level windows of the X display and their names, read from the server as a window
// manager reads them: _NET_WM_NAME (UTF-8) and WM_NAME. Include it after the application's
// headers: Xlib's macros (None, Status, ...) clash with OpenCV's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace xwindows {

struct window {
    unsigned long id = 0;
    int width = 0, height = 0;
    bool viewable = false;
    std::string netName, wmName;
};

inline std::string textProperty(Display* d, Window w, Atom property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data) == Success &&
        data && actualType == type && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

// The root window's children, as the server knows them now.
inline std::vector<window> topLevel(Display* d) {
    std::vector<window> found;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return found;
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a)) continue;
        window w;
        w.id = children[i];
        w.width = a.width;
        w.height = a.height;
        w.viewable = a.map_state == IsViewable;
        w.netName = textProperty(d, children[i], netName, utf8);
        w.wmName = textProperty(d, children[i], XA_WM_NAME, XA_STRING);
        found.push_back(w);
    }
    if (children) XFree(children);
    return found;
}

// Polls, boundedly (about `seconds`), until a shown top-level window satisfies `match`; calls
// `between` between polls (a test stepping its own window's frames, say).
inline bool waitFor(Display* d, const std::function<bool(const window&)>& match, window& out, double seconds = 60,
                    const std::function<void()>& between = [] { usleep(20000); }) {
    const int polls = int(seconds * 50);
    for (int i = 0; i < polls; ++i) {
        XSync(d, False);
        for (const window& w : topLevel(d)) {
            if (w.viewable && match(w)) {
                out = w;
                return true;
            }
        }
        between();
    }
    return false;
}

}  // namespace xwindows
