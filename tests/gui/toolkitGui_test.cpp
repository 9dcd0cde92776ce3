// Panel controls in a real window: clicks and drags are injected at the controls' screen
// positions and go through the same dispatch as the window's own mouse callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ofMain.h"
#include "ofTestSeams.h"

namespace fs = std::filesystem;

namespace {

// An application with one panel of every control kind, drawn while `showPanel` is set.
class PanelApp : public ofBaseApp {
public:
    // The panel receives every control in setup, in the order they are added. Its layout, its save
    // and load icons and the file name settings.xml come from here; that file name resolves under
    // the data path root that the fixture sets before the app starts.
    ofxPanel panel;
    ofxButton button;
    ofxToggle toggle;
    ofxIntSlider intSlider;
    ofxFloatSlider floatSlider;
    // These are plain parameters, not controls. panel.add turns position into a vector slider
    // found by the name "Model Position", and flag into a toggle named "Flag"; clicking either
    // changes these same parameters.
    ofParameter<ofVec3f> position;
    ofParameter<bool> flag;
    // ControlsReactOnlyWhileDrawn clears this to stop drawing the panel, and the controls stop
    // reacting one frame later.
    bool showPanel = true;

    // Filled by the listeners. Each vector keeps every reported value in order, so a test can
    // check both how many notifications came and what they carried.
    int buttonHits = 0;
    std::vector<bool> toggleValues;
    std::vector<int> intValues;
    std::vector<float> floatValues;
    std::vector<ofVec3f> positionValues;
    // "app" comes from mouseReleased and "button" from the button listener; the order shows which
    // handler saw the release first.
    std::vector<std::string> order;  // who saw a mouse release, in order

    // Listeners are attached before the controls are set up. clearRecords at the end discards any
    // notification the initial values may have raised, so every test starts with empty records.
    void setup() override {
        button.addListener(this, &PanelApp::buttonPressed);
        toggle.addListener(this, &PanelApp::toggleChanged);
        intSlider.addListener(this, &PanelApp::intChanged);
        floatSlider.addListener(this, &PanelApp::floatChanged);
        position.addListener(this, &PanelApp::positionChanged);
        panel.setup("Test Panel", "settings.xml", 10, 10);
        panel.add(button.setup("Press Me"));
        panel.add(toggle.setup("Switch", false));
        panel.add(intSlider.setup("Count", 5, 0, 10));
        panel.add(floatSlider.setup("Amount", 0.5f, -1.0f, 1.0f));
        // Each component is bounded to -500..500. Dragging the y row to its right end therefore
        // gives 500, and a press at the row's middle gives about 0, the midpoint of the range.
        position.set("Model Position", ofVec3f(2, 70, -61), ofVec3f(-500), ofVec3f(500));
        panel.add(position);
        flag.set("Flag", true);
        panel.add(flag);
        // Moved after every control was added; the layout test expects every control at x = 300,
        // so the controls move with the panel.
        panel.setPosition(300, 100);
        clearRecords();
    }
    void draw() override {
        if (showPanel) panel.draw();
    }
    void mouseReleased(int, int, int) override { order.push_back("app"); }

    void buttonPressed() {
        ++buttonHits;
        order.push_back("button");
    }
    void toggleChanged(bool& v) { toggleValues.push_back(v); }
    void intChanged(int& v) { intValues.push_back(v); }
    void floatChanged(float& v) { floatValues.push_back(v); }
    void positionChanged(ofVec3f& v) { positionValues.push_back(v); }
    // Resets only the records, never the control values. A test can set values, clear, then see
    // just the notifications its next action causes.
    void clearRecords() {
        buttonHits = 0;
        toggleValues.clear();
        intValues.clear();
        floatValues.clear();
        positionValues.clear();
        order.clear();
    }
};

// Window-pixel centre of a control's shape, where a click is sure to land inside it.
ofVec2f centreOf(const ofRectangle& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Each test gets a data folder under the temp directory, named with the process id so parallel
// runs do not share it. The folder is set as the data path root before the app starts and is
// removed afterwards. One frame is drawn after start because controls only react once they have
// been drawn.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ofTest::openWindow(1680, 1050)) << "no display";
        dataDir = fs::temp_directory_path() / ("toolkit_gui_test_" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        ofSetDataPathRoot(dataDir.string());
        ofTest::startApp(&app);
        ofTest::stepFrames(1);
    }
    void TearDown() override {
        ofTest::stopApp();
        fs::remove_all(dataDir);
    }
    void click(const ofRectangle& r) {
        ofVec2f c = centreOf(r);
        ofTest::click(int(c.x), int(c.y));
    }
    PanelApp app;
    fs::path dataDir;
};

TEST_F(GuiTest, PanelStacksControlsInOrderWithDefaultSizes) {
    EXPECT_EQ(app.panel.getPosition(), ofVec2f(300, 100));
    // Six controls: button, toggle, int slider, float slider, the vector slider made from position
    // and the toggle made from flag.
    ASSERT_EQ(app.panel.getNumControls(), 6u);
    float lastBottom = app.panel.getPosition().y;
    for (std::size_t i = 0; i < app.panel.getNumControls(); ++i) {
        ofRectangle r = app.panel.getControl(i)->getShape();
        EXPECT_EQ(r.x, 300);
        EXPECT_EQ(r.width, 200);
        // Each control starts no higher than the previous control's bottom, with half a pixel of
        // slack for float rounding; the first is compared with the panel's own top.
        EXPECT_GT(r.y, lastBottom - 0.5f) << "control " << i;
        lastBottom = r.y + r.height;
    }
    EXPECT_EQ(app.button.getHeight(), 18);
    EXPECT_EQ(app.panel.getControl("Flag")->getName(), "Flag");
}

TEST_F(GuiTest, ClickedButtonFiresItsListenerOnce) {
    click(app.button.getShape());
    EXPECT_EQ(app.buttonHits, 1);
    ofTest::stepFrames(1);
    click(app.button.getShape());
    EXPECT_EQ(app.buttonHits, 2);
}

TEST_F(GuiTest, ButtonPressedInsideButReleasedOutsideDoesNotFire) {
    ofVec2f c = centreOf(app.button.getShape());
    ofTest::mousePressed(int(c.x), int(c.y));
    // 200 pixels below the centre is well outside the 18-pixel button, so the release lands off
    // the control.
    ofTest::mouseDragged(int(c.x), int(c.y + 200));
    ofTest::mouseReleased(int(c.x), int(c.y + 200));
    EXPECT_EQ(app.buttonHits, 0);
}

TEST_F(GuiTest, ToggleFlipsAndReportsTheNewValue) {
    ASSERT_FALSE(bool(app.toggle));
    click(app.toggle.getShape());
    EXPECT_TRUE(bool(app.toggle));
    ofTest::stepFrames(1);
    click(app.toggle.getShape());
    EXPECT_FALSE(bool(app.toggle));
    EXPECT_EQ(app.toggleValues, (std::vector<bool>{true, false}));
}

TEST_F(GuiTest, PanelMadeToggleSharesTheParameter) {
    ofxBaseGui* t = app.panel.getControl("Flag");
    ASSERT_NE(t, nullptr);
    click(t->getShape());
    EXPECT_FALSE(app.flag.get());
}

TEST_F(GuiTest, SliderDragSetsValuesInsideTheRange) {
    ofRectangle r = app.intSlider.getShape();
    int y = int(r.y + r.height / 2);
    struct Case {
        float x;
        int expected;
    } cases[] = {
        {r.x + 1, 0},                      // left edge: minimum
        {r.x + r.width * 0.31f, 3},        // rounds to the nearest whole number
        {r.x + r.width * 0.5f, 5},
        {r.x + r.width + 300, 10},         // dragged past the right edge: maximum
        {r.x - 300, 0},                    // and past the left edge: minimum
    };
    // The press at the left edge already sets 0. Each drag stays on the same row and the value
    // follows the pointer, clamped to 0..10 when the pointer leaves the control. For example, 0.31
    // of the width gives 3.1, which is shown as 3.
    ofTest::mousePressed(int(r.x + 1), y);
    for (const Case& c : cases) {
        ofTest::mouseDragged(int(c.x), y);
        EXPECT_EQ(int(app.intSlider), c.expected) << "x " << c.x;
    }
    ofTest::mouseReleased(int(r.x - 300), y);
    // Every reported value must be in range, including those reported while the pointer was past
    // either edge.
    for (int v : app.intValues) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 10);
    }
    EXPECT_EQ(app.intValues.back(), 0);
}

TEST_F(GuiTest, FloatSliderPressSetsItsShareOfTheRange) {
    ofRectangle r = app.floatSlider.getShape();
    // At 0.75 of the width over -1..1: -1 + 0.75 * 2 = 0.5. The tolerance of 0.011 allows about
    // one pixel of a 200-pixel control (2 / 200 = 0.01).
    ofTest::click(int(r.x + r.width * 0.75f), int(r.y + 5));
    ASSERT_EQ(app.floatValues.size(), 1u);
    EXPECT_NEAR(float(app.floatSlider), 0.5f, 0.011f);
    EXPECT_GE(float(app.floatSlider), -1.0f);
    EXPECT_LE(float(app.floatSlider), 1.0f);
}

TEST_F(GuiTest, VectorSliderSetsOneComponent) {
    auto* vec = dynamic_cast<ofxVec3Slider*>(app.panel.getControl("Model Position"));
    ASSERT_NE(vec, nullptr);
    // Row 1 is y; x and z must keep 2 and -61 through the drag.
    ofRectangle row = vec->getRowShape(1);  // y
    int y = int(row.y + row.height / 2);
    ofTest::mousePressed(int(row.x + row.width / 2), y);
    ofTest::mouseDragged(int(row.x + row.width), y);
    ofTest::mouseReleased(int(row.x + row.width), y);
    ASSERT_FALSE(app.positionValues.empty());
    EXPECT_EQ(app.position.get(), ofVec3f(2, 500, -61));
    EXPECT_EQ(app.positionValues.back(), ofVec3f(2, 500, -61));
    EXPECT_NEAR(app.positionValues.front().y, 0.0f, 3.0f);  // the press at the middle
}

// The controls stay live for the frame after their last draw. After one undrawn frame the button
// still fires; after two, the button and toggle ignore clicks. One drawn frame makes them live
// again.
TEST_F(GuiTest, ControlsReactOnlyWhileDrawn) {
    app.showPanel = false;
    ofTest::stepFrames(1);  // drawn in the previous frame: still live
    click(app.button.getShape());
    EXPECT_EQ(app.buttonHits, 1);
    ofTest::stepFrames(1);  // not drawn in the last two frames
    click(app.button.getShape());
    click(app.toggle.getShape());
    EXPECT_EQ(app.buttonHits, 1);
    EXPECT_TRUE(app.toggleValues.empty());
    app.showPanel = true;
    ofTest::stepFrames(1);
    click(app.button.getShape());
    EXPECT_EQ(app.buttonHits, 2);
}

TEST_F(GuiTest, ApplicationHandlersRunBeforeControlListeners) {
    click(app.button.getShape());
    EXPECT_EQ(app.order, (std::vector<std::string>{"app", "button"}));
}

// Saving writes the values into settings.xml in the fixture's data folder. The text must hold the
// int slider under its name and must not mention the button, which keeps no value.
TEST_F(GuiTest, SaveAndLoadIconsRoundTripThePanelValues) {
    app.toggle = true;
    app.intSlider = 7;
    app.floatSlider = -0.25f;
    app.position = ofVec3f(1.5f, -2, 3);
    app.flag = false;
    ofTest::stepFrames(1);
    click(app.panel.getSaveIconShape());
    fs::path file = dataDir / "settings.xml";
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<Count>7</Count>"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("Press"), std::string::npos) << "buttons keep no value";

    // Every value is moved away from the saved one and the records are cleared. Loading must then
    // restore each value and raise exactly one notification per changed control.
    app.toggle = false;
    app.intSlider = 1;
    app.floatSlider = 0.9f;
    app.position = ofVec3f(0, 0, 0);
    app.flag = true;
    app.clearRecords();
    ofTest::stepFrames(1);
    click(app.panel.getLoadIconShape());
    EXPECT_TRUE(bool(app.toggle));
    EXPECT_EQ(int(app.intSlider), 7);
    EXPECT_EQ(float(app.floatSlider), -0.25f);
    EXPECT_EQ(app.position.get(), ofVec3f(1.5f, -2, 3));
    EXPECT_FALSE(app.flag.get());
    // The loaded values ran the listeners as a user change would.
    EXPECT_EQ(app.toggleValues, (std::vector<bool>{true}));
    EXPECT_EQ(app.intValues, (std::vector<int>{7}));
    EXPECT_EQ(app.floatValues, (std::vector<float>{-0.25f}));
    ASSERT_EQ(app.positionValues.size(), 1u);
    EXPECT_EQ(app.buttonHits, 0);
}

TEST_F(GuiTest, PanelDrawsHeaderControlsAndBackgroundColours) {
    app.button.setBackgroundColor(ofColor(0, 100, 255));
    ofTest::stepFrames(1);
    fs::create_directories(TEST_OUTPUT_DIR);
    std::string png = std::string(TEST_OUTPUT_DIR) + "/toolkit_panel.png";
    ASSERT_TRUE(ofTest::grabToPng(png));
    ofImage shot;
    ASSERT_TRUE(shot.load(png));
    ASSERT_EQ(shot.getWidth(), 1680);
    auto at = [&](float x, float y) { return shot.getColor(int(x), int(y)); };
    ofRectangle header = app.panel.getShape();
    // The header's background, checked on its top row, 150 pixels in, away from its title text.
    EXPECT_EQ(at(header.x + 150, header.y + 1), ofColor(80, 80, 80));
    ofRectangle btn = app.button.getShape();
    // Taken near the right end of the button, away from its label, so only the custom background
    // shows.
    EXPECT_EQ(at(btn.x + btn.width - 40, btn.y + 2), ofColor(0, 100, 255));
    ofRectangle tog = app.toggle.getShape();
    EXPECT_EQ(at(tog.x + tog.width - 5, tog.y + 2), ofColor(0, 0, 0));
    // The int slider at 5 of 0..10 fills half its width.
    ofRectangle sl = app.intSlider.getShape();
    // The filled part of the bar is grey 128 and the rest is black; the 0.45 and 0.55 points fall
    // on either side of the half-way fill.
    EXPECT_EQ(at(sl.x + sl.width * 0.45f, sl.y + 1), ofColor(128, 128, 128));
    EXPECT_EQ(at(sl.x + sl.width * 0.55f, sl.y + 1), ofColor(0, 0, 0));
    // Outside the panel the frame's grey background.
    EXPECT_EQ(at(header.x - 20, header.y + 20), ofColor(200, 200, 200));
}

// Swaps in a local app that only records key codes. It then restores the fixture's app so that
// TearDown's stopApp has an app to stop. Codes arrive as the characters themselves ('i' is 105,
// 'U' is 85), and a release without a press is still delivered.
TEST_F(GuiTest, KeysArriveAsCharacterCodes) {
    struct KeyApp : ofBaseApp {
        std::vector<int> pressed, released;
        void keyPressed(int k) override { pressed.push_back(k); }
        void keyReleased(int k) override { released.push_back(k); }
    } keys;
    ofTest::stopApp();
    ofTest::startApp(&keys);
    ofTest::keyPressed('i');
    ofTest::keyReleased('i');
    ofTest::keyReleased('U');
    EXPECT_EQ(keys.pressed, (std::vector<int>{105}));
    EXPECT_EQ(keys.released, (std::vector<int>{105, 85}));
    ofTest::stopApp();
    ofTest::startApp(&app);
}

}  // namespace
