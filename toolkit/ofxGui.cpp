/*
 * Mouse-driven controls and the panel that stacks them and stores their values as XML. Each
 * control registers its own press, drag and release listeners after the application's; ofxBaseGui
 * turns those events into a gesture (a left press captures, drags follow, the release ends it) and
 * hands each step to the control's onPressed, onDragged and onReleased. A control takes input only
 * if it was drawn in the current or previous frame, and a panel draws its controls, so an undrawn
 * panel's controls ignore the mouse. The panel writes each saved control under its escaped name
 * inside the panel's element, with locale-independent number text.
 */
#include "ofxGui.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "ofGraphics.h"
#include "ofLog.h"

namespace {

// Read when a control is constructed; changing them later does not resize existing controls.
float gDefaultWidth = 200;
float gDefaultHeight = 18;
constexpr float kSpacing = 1;     // gap between stacked controls
constexpr float kTextInset = 4;   // text from the left edge
constexpr float kBaseline = 13;   // text baseline below the control's top (18 high)

// Shortest text that reads back as the same float.
std::string floatText(float v) {
    char buf[64];
    // Without a format to_chars gives the shortest round-trip form, so 0.1f is written as "0.1"
    // and reads back as the same float.
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, res.ptr);
}

// Six significant digits, the way the stream prints floats by default; always with a point,
// whatever the C locale says.
std::string ofToStringDefault(float v) {
    char buf[64];
    // Like printf's %g with precision 6: 3.14159265f gives "3.14159" and 1234567.0f gives
    // "1.23457e+06".
    auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}

template <class T> std::string valueText(T v) {
    if constexpr (std::is_same<T, float>::value) {
        return ofToStringDefault(v);
    } else {
        return std::to_string(v);
    }
}

std::string trimmed(const char* s) {
    // A null pointer reads as empty; whitespace is stripped from both ends, so " 1.5\n" becomes
    // "1.5".
    std::string t = s ? s : "";
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    t.erase(t.begin(), std::find_if(t.begin(), t.end(), notSpace));
    t.erase(std::find_if(t.rbegin(), t.rend(), notSpace).base(), t.end());
    return t;
}

// Whole-text number parse with a point in every locale; false when the text is not a number.
bool parseNumber(const char* text, double& out) {
    std::string t = trimmed(text);
    const char* first = t.data();
    const char* last = first + t.size();
    // from_chars accepts a leading minus but not a plus, so one plus is skipped here, while "+-3"
    // and "++3" are still refused.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    double v = 0;
    const std::from_chars_result r = std::from_chars(first, last, v);
    // Refused: empty text, trailing characters such as "1.5x", values out of double range, and the
    // infinities or NaN that from_chars accepts.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseBool(const char* text, bool& out) {
    std::string t = trimmed(text);
    // Only these four spellings count; "TRUE" or "yes" returns false and leaves out unchanged.
    if (t == "1" || t == "true") { out = true; return true; }
    if (t == "0" || t == "false") { out = false; return true; }
    return false;
}

// The element under `parent` for a label, emptied, or a new one.
pugi::xml_node freshChild(pugi::xml_node& parent, const std::string& label) {
    std::string tag = ofxBaseGui::escapeName(label);
    pugi::xml_node node = parent.child(tag.c_str());
    // Emptying the existing element makes a repeated save replace the old value instead of adding
    // a second one.
    if (node) {
        while (node.first_child()) node.remove_child(node.first_child());
    } else {
        node = parent.append_child(tag.c_str());
    }
    return node;
}

void setText(pugi::xml_node node, const std::string& text) {
    node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

}  // namespace

// ---- ofxBaseGui ----------------------------------------------------------------------------

ofxBaseGui::ofxBaseGui() : b(0, 0, gDefaultWidth, gDefaultHeight) { registerMouse(); }

// The copy gets fresh listeners bound to itself, since the source's handles capture the source's
// this; neither those handles nor gesture state are copied.
ofxBaseGui::ofxBaseGui(const ofxBaseGui& o)
    : b(o.b), name(o.name), backgroundColor(o.backgroundColor), fillColor(o.fillColor),
      textColor(o.textColor), borderColor(o.borderColor), lastDrawnFrame(o.lastDrawnFrame) {
    registerMouse();
}

// Only appearance, geometry and the drawn frame are assigned; each object keeps its own listeners
// and gesture state.
ofxBaseGui& ofxBaseGui::operator=(const ofxBaseGui& o) {
    if (this != &o) {
        b = o.b;
        name = o.name;
        backgroundColor = o.backgroundColor;
        fillColor = o.fillColor;
        textColor = o.textColor;
        borderColor = o.borderColor;
        lastDrawnFrame = o.lastDrawnFrame;
    }
    return *this;
}

ofxBaseGui::~ofxBaseGui() = default;

void ofxBaseGui::registerMouse() {
    auto& ev = ofEvents();
    // After the application's own handlers, so the app sees every event first; a listener
    // returning true keeps later listeners from seeing it.
    const int p = OF_EVENT_ORDER_AFTER_APP;
    mouseListeners.push_back(ev.mousePressed.newListener([this](ofMouseEventArgs& a) { return handlePressed(a); }, p));
    mouseListeners.push_back(ev.mouseDragged.newListener([this](ofMouseEventArgs& a) { return handleDragged(a); }, p));
    mouseListeners.push_back(ev.mouseReleased.newListener([this](ofMouseEventArgs& a) { return handleReleased(a); }, p));
}

bool ofxBaseGui::handlePressed(ofMouseEventArgs& a) {
    // A control not drawn in this or the previous frame ignores the event and lets it pass.
    if (!isLive()) return false;
    // Only the left button can start a gesture; a press with another button is never captured.
    if (a.button == OF_MOUSE_BUTTON_LEFT) {
        captured = false;  // a new gesture, even if the last one's release never came
        if (onPressed(a.x, a.y, a.button)) {
            captured = true;
            return true;
        }
    }
    // Whatever the control does with it, a press on it must not reach what lies behind it
    // (the 3D view's camera listens after the controls).
    return covers(a.x, a.y);
}

bool ofxBaseGui::handleDragged(ofMouseEventArgs& a) {
    // Drags are delivered only during a captured gesture, and then consumed even outside the
    // control's shape.
    if (!captured) return false;
    onDragged(a.x, a.y, a.button);
    return true;
}

bool ofxBaseGui::handleReleased(ofMouseEventArgs& a) {
    // Only the left button's release ends the gesture the control took.
    if (!captured || a.button != OF_MOUSE_BUTTON_LEFT) return false;
    // Cleared first: once onReleased has run the object may be gone, so the gesture state must
    // already be final.
    captured = false;
    onReleased(a.x, a.y, a.button);  // may run listeners that destroy this control
    return true;
}

void ofxBaseGui::setPosition(float x, float y) {
    b.x = x;
    b.y = y;
}

void ofxBaseGui::setSize(float w, float h) {
    b.width = w;
    b.height = h;
}

void ofxBaseGui::draw() {
    lastDrawnFrame = std::int64_t(ofGetFrameNum());
    // Pushed and popped so colours and fill modes set in render do not leak to the caller.
    ofPushStyle();
    ofFill();
    ofSetLineWidth(1);
    render();
    ofPopStyle();
}

bool ofxBaseGui::isLive() const {
    std::int64_t now = std::int64_t(ofGetFrameNum());
    // A negative frame means never drawn. Drawn in frame 10, events in frames 10 and 11 are taken;
    // from frame 12 on they pass through.
    return lastDrawnFrame >= 0 && now - lastDrawnFrame <= 1;
}

void ofxBaseGui::saveSettings(pugi::xml_node&) const {}
void ofxBaseGui::loadSettings(const pugi::xml_node&) {}

void ofxBaseGui::setDefaultWidth(float w) { gDefaultWidth = w; }
void ofxBaseGui::setDefaultHeight(float h) { gDefaultHeight = h; }
float ofxBaseGui::getDefaultWidth() { return gDefaultWidth; }
float ofxBaseGui::getDefaultHeight() { return gDefaultHeight; }

// Builds an XML element name: letters, digits, '_', '-' and '.' stay, every other byte becomes
// '_', and a result that is empty or starts with a digit, '-' or '.' gets a leading '_'; "Light 1"
// gives "Light_1", "3D view" gives "_3D_view" and "" gives "_".
std::string ofxBaseGui::escapeName(const std::string& label) {
    std::string out;
    for (unsigned char c : label) {
        bool ok = std::isalnum(c) || c == '_' || c == '-' || c == '.';
        out += ok ? char(c) : '_';
    }
    if (out.empty() || std::isdigit((unsigned char)out[0]) || out[0] == '-' || out[0] == '.') out = "_" + out;
    return out;
}

void ofxBaseGui::drawBackground() const {
    ofSetColor(backgroundColor);
    ofDrawRectangle(b.x, b.y, b.width, b.height);
}

void ofxBaseGui::drawText(const std::string& text, float x, float y) const {
    ofSetColor(textColor);
    ofDrawBitmapString(text, x, y);
}

// ---- ofxButton -------------------------------------------------------------------------------

ofxButton* ofxButton::setup(const std::string& n, float w, float h) {
    name = n;
    setSize(w, h);
    return this;
}

void ofxButton::render() {
    drawBackground();
    // A square inset 3 pixels from the top, bottom and right: at height 18 it is 12 wide and
    // starts 15 from the right edge.
    float box = b.height - 6;
    float bx = b.x + b.width - box - 3, by = b.y + 3;
    ofSetColor(fillColor);
    if (pressed) ofFill();
    else ofNoFill();
    ofDrawRectangle(bx, by, box, box);
    ofFill();
    drawText(name, b.x + kTextInset, b.y + kBaseline);
}

bool ofxButton::onPressed(float x, float y, int) {
    // A press outside returns false, so the base class does not capture the gesture.
    if (!b.inside(x, y)) return false;
    pressed = true;
    return true;
}

void ofxButton::onDragged(float x, float y, int) { pressed = b.inside(x, y); }

void ofxButton::onReleased(float x, float y, int) {
    // Fires only when released inside; the event is notified last because its listeners may
    // destroy this control.
    bool fire = b.inside(x, y);
    pressed = false;
    if (fire) triggerEvent.notify();
}

// ---- ofxToggle -------------------------------------------------------------------------------

ofxToggle* ofxToggle::setup(const std::string& n, bool v, float w, float h) {
    name = n;
    setSize(w, h);
    value.set(n, v);
    return this;
}

ofxToggle* ofxToggle::setup(ofParameter<bool>& p, float w, float h) {
    share(p, w, h);
    return this;
}

void ofxToggle::render() {
    drawBackground();
    float box = b.height - 6;
    ofSetColor(fillColor);
    if (value.get()) ofFill();
    else ofNoFill();
    ofDrawRectangle(b.x + 3, b.y + 3, box, box);
    ofFill();
    // The label starts after the box: at height 18 the box is 12 wide and the text begins 19
    // pixels from the left.
    drawText(name, b.x + box + 3 + kTextInset, b.y + kBaseline);
}

bool ofxToggle::onPressed(float x, float y, int) {
    if (!b.inside(x, y)) return false;
    value = !value.get();
    return true;
}

void ofxToggle::saveSettings(pugi::xml_node& parent) const {
    setText(freshChild(parent, name), value.get() ? "1" : "0");
}

void ofxToggle::loadSettings(const pugi::xml_node& parent) {
    pugi::xml_node node = parent.child(escapeName(name).c_str());
    bool v = false;
    // A missing element or a text other than 1, 0, true or false leaves the value as it was.
    if (node && parseBool(node.child_value(), v)) value = v;
}

// ---- ofxSlider ---------------------------------------------------------------------------------

template <class T> ofxSlider<T>* ofxSlider<T>::setup(const std::string& n, T v, T min, T max, float w, float h) {
    this->own(n, v, min, max, w, h);
    return this;
}

template <class T> ofxSlider<T>* ofxSlider<T>::setup(ofParameter<T>& p, float w, float h) {
    this->share(p, w, h);
    return this;
}

template <class T> T ofxSlider<T>::valueAt(float x) const {
    // Position across the width as a fraction clamped to 0..1; a zero width maps every x to the
    // minimum.
    double f = b.width > 0 ? (double(x) - b.x) / b.width : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    double lo = double(value.getMin()), hi = double(value.getMax());
    double v = lo + f * (hi - lo);
    if constexpr (std::is_integral<T>::value) {
        // Integers round half away from zero: range 0 to 10, width 200, x 50 pixels in gives 2.5,
        // stored as 3. Clamping between the smaller and larger end also covers a range given high
        // to low.
        v = std::round(v);
        return T(std::clamp(v, std::min(lo, hi), std::max(lo, hi)));
    } else {
        return T(v);
    }
}

template <class T> void ofxSlider<T>::render() {
    drawBackground();
    double lo = double(value.getMin()), hi = double(value.getMax());
    double f = hi != lo ? (double(value.get()) - lo) / (hi - lo) : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    ofSetColor(fillColor);
    ofDrawRectangle(b.x, b.y, float(b.width * f), b.height);
    drawText(name, b.x + kTextInset, b.y + kBaseline);
    std::string v = valueText(value.get());
    // Right-aligned by counting characters, which works because the bitmap font gives every
    // character one width.
    drawText(v, b.x + b.width - kTextInset - float(v.size() * ofBitmapCharWidth()), b.y + kBaseline);
}

template <class T> bool ofxSlider<T>::onPressed(float x, float y, int) {
    if (!b.inside(x, y)) return false;
    value = valueAt(x);
    return true;
}

// Only x matters, so a drag that leaves the control vertically keeps adjusting the value.
template <class T> void ofxSlider<T>::onDragged(float x, float, int) { value = valueAt(x); }

template <class T> void ofxSlider<T>::saveSettings(pugi::xml_node& parent) const {
    // Floats are saved in the round-trip form, not the six-digit display form, so a load restores
    // the exact value.
    if constexpr (std::is_integral<T>::value) setText(freshChild(parent, name), std::to_string(value.get()));
    else setText(freshChild(parent, name), floatText(value.get()));
}

template <class T> void ofxSlider<T>::loadSettings(const pugi::xml_node& parent) {
    pugi::xml_node node = parent.child(escapeName(name).c_str());
    double v = 0;
    if (!node || !parseNumber(node.child_value(), v)) return;
    // A hand-edited file may hold anything; the control's range is what its readers rely on.
    double lo = double(value.getMin()), hi = double(value.getMax());
    // With a range of 0 to 10, "12.6" becomes 10, and for an int slider "3.5" becomes 4.
    v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
    if constexpr (std::is_integral<T>::value) value = T(std::llround(v));
    else value = T(v);
}

// The member templates are defined only in this file, so int and float are the slider types other
// files can use.
template class ofxSlider<int>;
template class ofxSlider<float>;

// ---- ofxVecSlider_ -------------------------------------------------------------------------------

template <class V>
ofxVecSlider_<V>* ofxVecSlider_<V>::setup(const std::string& n, const V& v, const V& min, const V& max, float w, float h) {
    this->own(n, v, min, max, w, h);
    return this;
}

template <class V> ofxVecSlider_<V>* ofxVecSlider_<V>::setup(ofParameter<V>& p, float w, float h) {
    this->share(p, w, h);
    return this;
}

template <class V> void ofxVecSlider_<V>::setSize(float w, float h) {
    rowHeight = h;
    b.width = w;
    // h is the height of one row; the control holds a title row plus three component rows with
    // spacing, so h 18 gives 18 + 3 * 19 = 75.
    b.height = h + 3 * (h + kSpacing);
}

template <class V> ofRectangle ofxVecSlider_<V>::getRowShape(int i) const {
    // Rows 0 to 2 sit below the title: at row height 18, row 0 starts 19 below the top and row 2
    // starts 57 below.
    return {b.x, b.y + (i + 1) * (rowHeight + kSpacing), b.width, rowHeight};
}

template <class V> float ofxVecSlider_<V>::componentAt(int i, float x) const {
    double f = b.width > 0 ? (double(x) - b.x) / b.width : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    double lo = value.getMin()[i], hi = value.getMax()[i];
    return float(lo + f * (hi - lo));
}

template <class V> void ofxVecSlider_<V>::setComponent(int i, float x) {
    // The whole vector is read, one component changed and the result assigned back, since the
    // parameter is set as one value.
    V v = value.get();
    v[i] = componentAt(i, x);
    value = v;
}

template <class V> void ofxVecSlider_<V>::render() {
    ofSetColor(backgroundColor);
    ofDrawRectangle(b.x, b.y, b.width, rowHeight);
    // The title baseline scales with the row height, 13 at 18 and 26 at 36; the component rows
    // keep the fixed baseline.
    drawText(name, b.x + kTextInset, b.y + kBaseline * rowHeight / 18.f);
    static const char* labels[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        ofRectangle r = getRowShape(i);
        ofSetColor(backgroundColor);
        ofDrawRectangle(r.x, r.y, r.width, r.height);
        double lo = value.getMin()[i], hi = value.getMax()[i];
        double f = hi != lo ? (double(value.get()[i]) - lo) / (hi - lo) : 0.0;
        f = std::clamp(f, 0.0, 1.0);
        ofSetColor(fillColor);
        ofDrawRectangle(r.x, r.y, float(r.width * f), r.height);
        drawText(labels[i], r.x + kTextInset, r.y + kBaseline);
        std::string t = ofToStringDefault(value.get()[i]);
        drawText(t, r.x + r.width - kTextInset - float(t.size() * ofBitmapCharWidth()), r.y + kBaseline);
    }
}

template <class V> bool ofxVecSlider_<V>::onPressed(float x, float y, int) {
    for (int i = 0; i < 3; ++i) {
        if (getRowShape(i).inside(x, y)) {
            // Remembered so later drags change this component even when the pointer leaves the
            // row.
            activeRow = i;
            setComponent(i, x);
            return true;
        }
    }
    // The title row takes the click without changing anything.
    return ofRectangle(b.x, b.y, b.width, rowHeight).inside(x, y);
}

template <class V> void ofxVecSlider_<V>::onDragged(float x, float, int) {
    // Only a press on a component row sets the row a drag changes.
    if (activeRow >= 0) setComponent(activeRow, x);
}

template <class V> void ofxVecSlider_<V>::onReleased(float, float, int) { activeRow = -1; }

template <class V> void ofxVecSlider_<V>::saveSettings(pugi::xml_node& parent) const {
    pugi::xml_node node = freshChild(parent, name);
    static const char* labels[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) setText(node.append_child(labels[i]), floatText(value.get()[i]));
}

template <class V> void ofxVecSlider_<V>::loadSettings(const pugi::xml_node& parent) {
    pugi::xml_node node = parent.child(escapeName(name).c_str());
    if (!node) return;
    static const char* labels[3] = {"x", "y", "z"};
    V v = value.get();
    bool any = false;
    // Each component is read on its own: a file holding only <y>2</y> changes y and keeps x and z;
    // values are clamped per component, and nothing is assigned when no component parses.
    for (int i = 0; i < 3; ++i) {
        double c = 0;
        pugi::xml_node cn = node.child(labels[i]);
        if (cn && parseNumber(cn.child_value(), c)) {
            double lo = value.getMin()[i], hi = value.getMax()[i];
            v[i] = float(std::clamp(c, std::min(lo, hi), std::max(lo, hi)));
            any = true;
        }
    }
    if (any) value = v;
}

template class ofxVecSlider_<ofVec3f>;

// ---- ofxPanel ----------------------------------------------------------------------------------

ofxPanel::ofxPanel() { b.height = headerHeight; }
ofxPanel::~ofxPanel() = default;

ofxPanel* ofxPanel::setup(const std::string& n, const std::string& file, float x, float y) {
    name = n;
    filename = file;
    // Controls the panel creates from parameters are set up at this width.
    b.width = getDefaultWidth();
    b.x = x;
    b.y = y;
    layout();
    return this;
}

void ofxPanel::add(ofxBaseGui* control) {
    if (!control) return;
    // Only the pointer is stored: a control added this way stays owned by the caller and must
    // outlive its place in the panel.
    controls.push_back(control);
    layout();
}

template <class Control, class T> void ofxPanel::addOwned(ofParameter<T>& p) {
    // The panel owns controls it creates from parameters; controls holds the same raw pointer, so
    // drawing, layout and lookup treat both kinds alike.
    auto c = std::make_unique<Control>();
    c->setup(p, b.width);
    ofxBaseGui* raw = c.get();
    owned.push_back(std::move(c));
    add(raw);
}

void ofxPanel::add(ofParameter<bool>& p) { addOwned<ofxToggle>(p); }
void ofxPanel::add(ofParameter<int>& p) { addOwned<ofxSlider<int>>(p); }
void ofxPanel::add(ofParameter<float>& p) { addOwned<ofxSlider<float>>(p); }
void ofxPanel::add(ofParameter<ofVec3f>& p) { addOwned<ofxVecSlider_<ofVec3f>>(p); }

void ofxPanel::clear() {
    // The pointer list is emptied before the owned controls are destroyed, so it never points at a
    // freed control; controls added by pointer are only forgotten.
    controls.clear();
    owned.clear();
    layout();
}

ofxBaseGui* ofxPanel::getControl(const std::string& n) const {
    for (ofxBaseGui* c : controls)
        if (c->getName() == n) return c;
    return nullptr;
}

void ofxPanel::layout() {
    // Controls stack below the header one pixel apart: with header height H and controls 18 and 75
    // high, they start at H + 1 and H + 20 and the panel becomes H + 96 high.
    float y = b.y + headerHeight + kSpacing;
    for (ofxBaseGui* c : controls) {
        c->setPosition(b.x, y);
        y += c->getHeight() + kSpacing;
    }
    b.height = y - b.y;
}

void ofxPanel::setPosition(float x, float y) {
    b.x = x;
    b.y = y;
    layout();
}

void ofxPanel::setSize(float w, float) {
    b.width = w;
    for (ofxBaseGui* c : controls) {
        // A vector slider's setSize takes its row height, so passing its total height (75 at rows
        // of 18) would make each row 75 high; the height argument here is ignored and follows from
        // layout.
        if (auto* vec = dynamic_cast<ofxVec3Slider*>(c)) vec->setSize(w, vec->getRowShape(0).height);
        else c->setSize(w, c->getHeight());
    }
    layout();
}

ofRectangle ofxPanel::getSaveIconShape() const {
    // Both icons are squares 6 smaller than the header; save sits 3 from the top and right, load 4
    // to its left.
    float s = headerHeight - 6;
    return {b.x + b.width - 3 - s, b.y + 3, s, s};
}

ofRectangle ofxPanel::getLoadIconShape() const {
    ofRectangle save = getSaveIconShape();
    return {save.x - 4 - save.width, save.y, save.width, save.height};
}

void ofxPanel::render() {
    // Header: the name, then the load and save icons at its right end.
    ofSetColor(80, 80, 80, 255);
    ofDrawRectangle(b.x, b.y, b.width, headerHeight);
    drawText(name, b.x + kTextInset, b.y + kBaseline);
    ofRectangle ld = getLoadIconShape(), sv = getSaveIconShape();
    ofSetColor(textColor);
    ofNoFill();
    ofDrawRectangle(ld.x, ld.y + 3, ld.width, ld.height - 3);   // folder
    ofDrawLine(ld.x, ld.y + 3, ld.x + 4, ld.y + 1);
    ofDrawLine(ld.x + 4, ld.y + 1, ld.x + 7, ld.y + 3);
    ofFill();
    ofDrawRectangle(sv.x, sv.y, sv.width, sv.height);           // disk
    ofSetColor(80, 80, 80, 255);
    ofDrawRectangle(sv.x + 3, sv.y + 1, sv.width - 6, 4);
    for (ofxBaseGui* c : controls) c->draw();
}

bool ofxPanel::onPressed(float x, float y, int) {
    // The icons act on the press, both on the panel's file; another press in the header is taken
    // without effect, and a press elsewhere falls back to covers in the base class.
    if (getSaveIconShape().inside(x, y)) {
        saveToFile(filename);
        return true;
    }
    if (getLoadIconShape().inside(x, y)) {
        loadFromFile(filename);
        return true;
    }
    return ofRectangle(b.x, b.y, b.width, headerHeight).inside(x, y);
}

bool ofxPanel::covers(float x, float y) const {
    // Only the panel's own space around and between controls counts, so a press on a control is
    // not consumed by the panel's handler.
    if (!b.inside(x, y)) return false;
    for (const ofxBaseGui* c : controls)
        if (c->getShape().inside(x, y)) return false;
    return true;
}

void ofxPanel::saveSettings(pugi::xml_node& parent) const {
    // Only controls with a saved value write, and the emptied panel element drops entries of
    // controls no longer in the panel.
    pugi::xml_node node = freshChild(parent, name);
    for (ofxBaseGui* c : controls)
        if (c->hasSavedValue()) c->saveSettings(node);
}

void ofxPanel::loadSettings(const pugi::xml_node& parent) {
    pugi::xml_node node = parent.child(escapeName(name).c_str());
    if (!node) return;
    for (ofxBaseGui* c : controls)
        if (c->hasSavedValue()) c->loadSettings(node);
}

namespace {
constexpr const char* kRootTag = "settings";
}

bool ofxPanel::saveToFile(const std::string& file) {
    std::string path = ofToDataPath(file);
    // A FIFO, a device or a folder in the file's place is neither read nor written: the save
    // is refused before anything changes.
    const std::string notRegular = ofFile::whyNotRegular(path, false);
    if (!notRegular.empty()) {
        ofLogError("ofxPanel") << "couldn't save settings to \"" << path << "\": " << notRegular;
        return false;
    }
    pugi::xml_document doc;
    std::error_code ec;
    // A missing file is not an error here: is_regular_file reports false and the save starts a new
    // document.
    if (std::filesystem::is_regular_file(path, ec)) {
        // The other panels' values live in the same file: one that cannot be read is kept
        // aside for the user rather than overwritten.
        if (!doc.load_file(path.c_str()) || !doc.child(kRootTag)) {
            doc.reset();
            const std::string aside = path + ".bad";
            std::error_code mv;
            std::filesystem::rename(path, aside, mv);
            if (mv) {
                ofLogError("ofxPanel") << "couldn't read \"" << path << "\" nor move it aside: " << mv.message()
                                       << "; settings not saved";
                return false;
            }
            ofLogWarning("ofxPanel") << "couldn't read \"" << path << "\": moved aside to \"" << aside << "\"";
        }
    }
    pugi::xml_node root = doc.child(kRootTag);
    if (!root) root = doc.append_child(kRootTag);
    saveSettings(root);
    auto parent = std::filesystem::path(path).parent_path();
    // Parent folders are created so settings can go to a data subfolder that does not exist yet.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ostringstream text;
    // Serialised with two-space indentation into memory, so the whole text reaches
    // ofWriteFileAtomically in one call.
    doc.save(text, "  ");
    const std::string bytes = text.str();
    std::string why;
    if (!ofWriteFileAtomically(path, bytes.data(), bytes.size(), &why)) {
        ofLogError("ofxPanel") << "couldn't save settings to \"" << path << "\": " << why;
        return false;
    }
    return true;
}

bool ofxPanel::loadFromFile(const std::string& file) {
    std::string path = ofToDataPath(file);
    // Only a regular file (or a link to one) is read: opening a FIFO waits for a writer
    // forever, and a device may read without end. A missing file is the parser's to report.
    const std::string notRegular = ofFile::whyNotRegular(path, false);
    if (!notRegular.empty()) {
        ofLogError("ofxPanel") << "couldn't load settings from \"" << path << "\": " << notRegular;
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_file(path.c_str());
    if (!res) {
        ofLogError("ofxPanel") << "couldn't load settings from \"" << path << "\": " << res.description();
        return false;
    }
    pugi::xml_node root = doc.child(kRootTag);
    // Both the root and this panel's element must be present; otherwise a warning is logged and no
    // value changes.
    if (!root || !root.child(escapeName(name).c_str())) {
        ofLogWarning("ofxPanel") << "no settings for \"" << name << "\" in \"" << path << "\"";
        return false;
    }
    loadSettings(root);
    return true;
}
