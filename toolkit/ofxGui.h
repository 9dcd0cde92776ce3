#pragma once
// The panel GUI: buttons, toggles, int and float sliders, the 3-vector slider and panels
// that stack them and save their values. Controls take the mouse after the application's
// own handlers (their listeners run at OF_EVENT_ORDER_AFTER_APP), and only while they are
// shown: a control reacts only if it was drawn in the current or the previous frame. A press
// on a shown control or panel, with any button, reaches no listener after the controls.
// Layout, values and the settings file need no window; only draw() touches GL.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ofColor.h"
#include "ofEvents.h"
#include "ofParameter.h"
#include "ofRectangle.h"
#include "ofVec2f.h"
#include "ofVec3f.h"

namespace pugi {
class xml_node;
}

class ofxBaseGui {
public:
    ofxBaseGui();
    ofxBaseGui(const ofxBaseGui& other);
    ofxBaseGui& operator=(const ofxBaseGui& other);
    virtual ~ofxBaseGui();

    virtual void setPosition(float x, float y);
    void setPosition(const ofVec2f& p) { setPosition(p.x, p.y); }
    ofVec2f getPosition() const { return {b.x, b.y}; }
    ofRectangle getShape() const { return b; }
    float getWidth() const { return b.width; }
    float getHeight() const { return b.height; }
    virtual void setSize(float w, float h);

    void setBackgroundColor(const ofColor& c) { backgroundColor = c; }
    ofColor getBackgroundColor() const { return backgroundColor; }
    void setFillColor(const ofColor& c) { fillColor = c; }
    ofColor getFillColor() const { return fillColor; }
    void setTextColor(const ofColor& c) { textColor = c; }
    ofColor getTextColor() const { return textColor; }

    const std::string& getName() const { return name; }
    virtual void setName(const std::string& n) { name = n; }

    // Draws the control and records the frame it was drawn in.
    void draw();
    // Drawn in the current or the previous frame, so it takes the mouse.
    bool isLive() const;
    // Whether a press at window point (x, y) lands on this control: its shape.
    virtual bool covers(float x, float y) const { return b.inside(x, y); }

    // Values kept in the settings file under the control's label; buttons keep none.
    virtual bool hasSavedValue() const { return false; }
    virtual void saveSettings(pugi::xml_node& parent) const;
    // A value read back is set as a user change would set it (its listeners run).
    virtual void loadSettings(const pugi::xml_node& parent);

    static void setDefaultWidth(float w);
    static void setDefaultHeight(float h);
    static float getDefaultWidth();
    static float getDefaultHeight();

    // The element name a label is saved under: characters that XML names cannot hold
    // become "_", and a leading digit, "-" or "." gets a "_" before it.
    static std::string escapeName(const std::string& label);

protected:
    virtual void render() = 0;
    // Left-button handling of a live control; return true to take the press. Once a press
    // was taken, the drags and the release that follow come to the same control. A press
    // the control does not take (another button, a part that does nothing) still stops at
    // the control when covers() says it lands on it: nothing behind a control sees it.
    virtual bool onPressed(float x, float y, int button) { (void)x; (void)y; (void)button; return false; }
    virtual void onDragged(float x, float y, int button) { (void)x; (void)y; (void)button; }
    virtual void onReleased(float x, float y, int button) { (void)x; (void)y; (void)button; }

    // Shared drawing pieces.
    void drawBackground() const;
    void drawText(const std::string& text, float x, float y) const;

    ofRectangle b;
    std::string name;
    ofColor backgroundColor{0, 0, 0, 255};
    ofColor fillColor{128, 128, 128, 255};
    ofColor textColor{255, 255, 255, 255};
    ofColor borderColor{120, 120, 120, 255};

private:
    void registerMouse();
    bool handlePressed(ofMouseEventArgs& a);
    bool handleDragged(ofMouseEventArgs& a);
    bool handleReleased(ofMouseEventArgs& a);
    std::int64_t lastDrawnFrame = -10;
    bool captured = false;
    std::vector<ofEventListener> mouseListeners;
};

class ofxButton : public ofxBaseGui {
public:
    ofxButton* setup(const std::string& name, float w = getDefaultWidth(), float h = getDefaultHeight());
    template <class C> void addListener(C* obj, void (C::*m)(), int priority = OF_EVENT_ORDER_AFTER_APP) {
        triggerEvent.add(obj, m, priority);
    }
    template <class C> void removeListener(C* obj, void (C::*m)(), int priority = OF_EVENT_ORDER_AFTER_APP) {
        triggerEvent.remove(obj, m, priority);
    }
    // Raised once per click: a press and a release both inside the button.
    ofEvent<void> triggerEvent;
    bool isPressed() const { return pressed; }

protected:
    void render() override;
    bool onPressed(float x, float y, int button) override;
    void onDragged(float x, float y, int button) override;
    void onReleased(float x, float y, int button) override;

private:
    bool pressed = false;
};

// What the controls over one parameter share: the parameter (shared with the caller's when
// set up from one), its listeners, its name kept with the control's, and a saved value.
template <class T> class ofxValueGui : public ofxBaseGui {
public:
    ofParameter<T>& getParameter() { return value; }
    template <class C> void addListener(C* obj, void (C::*m)(T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        value.addListener(obj, m, priority);
    }
    template <class C> void removeListener(C* obj, void (C::*m)(T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        value.removeListener(obj, m, priority);
    }
    void setName(const std::string& n) override { name = n; value.setName(n); }
    bool hasSavedValue() const override { return true; }

protected:
    // A parameter of its own, named `n`, starting at v in [min, max].
    void own(const std::string& n, const T& v, const T& min, const T& max, float w, float h) {
        name = n;
        setSize(w, h);
        value.set(n, v, min, max);
    }
    // Shows the given parameter under its own name.
    void share(ofParameter<T>& p, float w, float h) {
        value = p;
        name = p.getName();
        setSize(w, h);
    }
    ofParameter<T> value;
};

class ofxToggle : public ofxValueGui<bool> {
public:
    ofxToggle* setup(const std::string& name, bool v, float w = getDefaultWidth(), float h = getDefaultHeight());
    // Shows and switches the given parameter (which it shares).
    ofxToggle* setup(ofParameter<bool>& p, float w = getDefaultWidth(), float h = getDefaultHeight());
    operator bool() const { return value.get(); }
    ofxToggle& operator=(bool v) { value = v; return *this; }

    void saveSettings(pugi::xml_node& parent) const override;
    void loadSettings(const pugi::xml_node& parent) override;

protected:
    void render() override;
    bool onPressed(float x, float y, int button) override;
};

template <class T> class ofxSlider : public ofxValueGui<T> {
    // Members of the dependent base are found only when named through it.
    using base = ofxValueGui<T>;

public:
    using base::getDefaultHeight, base::getDefaultWidth;
    ofxSlider* setup(const std::string& name, T v, T min, T max, float w = getDefaultWidth(), float h = getDefaultHeight());
    // Shows and changes the given parameter (which it shares), in its range.
    ofxSlider* setup(ofParameter<T>& p, float w = getDefaultWidth(), float h = getDefaultHeight());
    operator T() const { return value.get(); }
    ofxSlider& operator=(T v) { value = v; return *this; }
    T getMin() const { return value.getMin(); }
    T getMax() const { return value.getMax(); }
    void setMin(T v) { value.setMin(v); }
    void setMax(T v) { value.setMax(v); }

    // The value a press or drag at window x sets: its share of the width across the range
    // (clamped; int sliders round to the nearest whole number).
    T valueAt(float x) const;

    void saveSettings(pugi::xml_node& parent) const override;
    void loadSettings(const pugi::xml_node& parent) override;

protected:
    using base::b, base::name, base::value, base::fillColor, base::setSize;
    using base::drawBackground, base::drawText, base::escapeName;
    void render() override;
    bool onPressed(float x, float y, int button) override;
    void onDragged(float x, float y, int button) override;
};

using ofxIntSlider = ofxSlider<int>;
using ofxFloatSlider = ofxSlider<float>;

// Three float sliders "x", "y", "z" under the parameter's name, over one vector parameter:
// a press or drag on a row sets that component and notifies the vector's listeners.
template <class V> class ofxVecSlider_ : public ofxValueGui<V> {
    // Members of the dependent base are found only when named through it.
    using base = ofxValueGui<V>;

public:
    using base::getDefaultHeight, base::getDefaultWidth;
    ofxVecSlider_* setup(const std::string& name, const V& v, const V& min, const V& max,
                         float w = getDefaultWidth(), float h = getDefaultHeight());
    ofxVecSlider_* setup(ofParameter<V>& p, float w = getDefaultWidth(), float h = getDefaultHeight());
    operator const V&() const { return value.get(); }
    ofxVecSlider_& operator=(const V& v) { value = v; return *this; }
    void setSize(float w, float h) override;
    // Window rectangle of component row i (0 x, 1 y, 2 z).
    ofRectangle getRowShape(int i) const;
    // The component value a press at window x on row i sets.
    float componentAt(int i, float x) const;

    void saveSettings(pugi::xml_node& parent) const override;
    void loadSettings(const pugi::xml_node& parent) override;

protected:
    using base::b, base::name, base::value, base::backgroundColor, base::fillColor;
    using base::drawText, base::escapeName;
    void render() override;
    bool onPressed(float x, float y, int button) override;
    void onDragged(float x, float y, int button) override;
    void onReleased(float x, float y, int button) override;

private:
    void setComponent(int i, float x);
    float rowHeight = 18;
    int activeRow = -1;
};

using ofxVec3Slider = ofxVecSlider_<ofVec3f>;

// A titled column of controls, 200 wide, stacked top to bottom in the order added. Its
// header carries a load icon and a save icon for the panel's settings file.
class ofxPanel : public ofxBaseGui {
public:
    ofxPanel();
    ofxPanel(const ofxPanel&) = delete;
    ofxPanel& operator=(const ofxPanel&) = delete;
    ~ofxPanel() override;

    ofxPanel* setup(const std::string& name = "", const std::string& filename = "settings.xml", float x = 10, float y = 10);
    // Adds a control the caller owns.
    void add(ofxBaseGui* control);
    // Adds a control the panel makes (and owns) for the parameter.
    void add(ofParameter<bool>& p);
    void add(ofParameter<int>& p);
    void add(ofParameter<float>& p);
    void add(ofParameter<ofVec3f>& p);
    void clear();

    ofxBaseGui* getControl(const std::string& name) const;
    std::size_t getNumControls() const { return controls.size(); }
    ofxBaseGui* getControl(std::size_t i) const { return i < controls.size() ? controls[i] : nullptr; }

    void setPosition(float x, float y) override;
    void setSize(float w, float h) override;
    using ofxBaseGui::setPosition;

    const std::string& getFilename() const { return filename; }
    // Writes the panel's values into the file (other panels' values in it stay); the
    // name is resolved against the data folder.
    bool saveToFile(const std::string& filename);
    // Reads the panel's values back and sets them into the controls.
    bool loadFromFile(const std::string& filename);

    // Window rectangles of the header icons.
    ofRectangle getLoadIconShape() const;
    ofRectangle getSaveIconShape() const;

    bool hasSavedValue() const override { return true; }
    void saveSettings(pugi::xml_node& parent) const override;
    void loadSettings(const pugi::xml_node& parent) override;
    // Its area outside its controls (the header, the edges): the controls take their own.
    bool covers(float x, float y) const override;

protected:
    void render() override;
    bool onPressed(float x, float y, int button) override;

private:
    void layout();
    // Makes, keeps and adds a control of that kind for the parameter.
    template <class Control, class T> void addOwned(ofParameter<T>& p);
    std::string filename = "settings.xml";
    std::vector<ofxBaseGui*> controls;
    std::vector<std::unique_ptr<ofxBaseGui>> owned;
    float headerHeight = 18;
};

// Panels and groups are the same here.
using ofxGuiGroup = ofxPanel;

extern template class ofxSlider<int>;
extern template class ofxSlider<float>;
extern template class ofxVecSlider_<ofVec3f>;
