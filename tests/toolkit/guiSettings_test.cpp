// The GUI layer without a display: event order, parameters, panel layout and the
// settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "faultChild.h"
#include "ofMain.h"
#include "ofTestSeams.h"
#include "scratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Each handler appends its own name to log, so tests can compare call order. consume returns true,
// which ends the notification.
struct Recorder {
    std::vector<std::string> log;
    void a(ofKeyEventArgs&) { log.push_back("a"); }
    void b(ofKeyEventArgs&) { log.push_back("b"); }
    void c(ofKeyEventArgs&) { log.push_back("c"); }
    bool consume(ofKeyEventArgs&) {
        log.push_back("consume");
        return true;
    }
};

// Lower order values run first: before-app, then app, then after-app. Each Recorder has its own
// log, so only the order within one object is checked.
TEST(ToolkitEvents, ListenersRunByPriorityThenRegistration) {
    ofEvent<ofKeyEventArgs> ev;
    Recorder r, s;
    ofAddListener(ev, &r, &Recorder::a, OF_EVENT_ORDER_AFTER_APP);
    ofAddListener(ev, &r, &Recorder::b, OF_EVENT_ORDER_APP);
    ofAddListener(ev, &s, &Recorder::c, OF_EVENT_ORDER_AFTER_APP);
    ofAddListener(ev, &s, &Recorder::a, OF_EVENT_ORDER_BEFORE_APP);
    ofKeyEventArgs args;
    ev.notify(args);
    EXPECT_EQ(r.log, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(s.log, (std::vector<std::string>{"a", "c"}));

    r.log.clear();
    s.log.clear();
    // Removing r's handler a leaves every other registration, including s's handler a, in place.
    ofRemoveListener(ev, &r, &Recorder::a);
    ev.notify(args);
    EXPECT_EQ(r.log, (std::vector<std::string>{"b"}));
    EXPECT_EQ(s.log, (std::vector<std::string>{"a", "c"}));
}

// The same object, method and priority registered twice produce one call per notify.
TEST(ToolkitEvents, AddingTheSameListenerTwiceKeepsOneRegistration) {
    ofEvent<ofKeyEventArgs> ev;
    Recorder r;
    ofAddListener(ev, &r, &Recorder::a, 200);
    ofAddListener(ev, &r, &Recorder::a, 200);
    ofKeyEventArgs args;
    ev.notify(args);
    EXPECT_EQ(r.log.size(), 1u);
}

// consume and b share priority 200, so they run in registration order. consume returns true, so b
// is skipped and notify reports true.
TEST(ToolkitEvents, ConsumingListenerStopsTheLaterOnes) {
    ofEvent<ofKeyEventArgs> ev;
    Recorder r;
    ofAddListener(ev, &r, &Recorder::a, 100);
    ofAddListener(ev, &r, &Recorder::consume, 200);
    ofAddListener(ev, &r, &Recorder::b, 200);
    ofKeyEventArgs args;
    EXPECT_TRUE(ev.notify(args));
    EXPECT_EQ(r.log, (std::vector<std::string>{"a", "consume"}));
}

// first unsubscribes second during the first notify, and second runs in neither notify. Both
// lambdas return false, so neither one consumes the event.
TEST(ToolkitEvents, ListenerRemovedDuringNotificationIsSkipped) {
    ofEvent<ofKeyEventArgs> ev;
    Recorder r;
    std::vector<std::string> log;
    ofEventListener second;
    ofEventListener first = ev.newListener([&](ofKeyEventArgs&) {
        log.push_back("first");
        second.unsubscribe();
        return false;
    });
    second = ev.newListener([&](ofKeyEventArgs&) {
        log.push_back("second");
        return false;
    });
    ofKeyEventArgs args;
    ev.notify(args);
    ev.notify(args);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first"}));
}

// The ofEventListener handle unregisters when it is destroyed, so the second notify reaches no one
// and the event is left with no listeners.
TEST(ToolkitEvents, HandleGoingOutOfScopeUnregisters) {
    ofEvent<ofKeyEventArgs> ev;
    int calls = 0;
    {
        ofEventListener l = ev.newListener([&](ofKeyEventArgs&) { ++calls; return false; });
        ofKeyEventArgs args;
        ev.notify(args);
    }
    ofKeyEventArgs args;
    ev.notify(args);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ev.size(), 0u);
}

// ---- parameters -------------------------------------------------------------------------

struct Model {
    // scale holds the last value delivered, and scaleCalls counts deliveries.
    float scale = 0;
    int scaleCalls = 0;
    // Every position delivered is kept in order, so a test can count notifications as well as
    // check values.
    std::vector<ofVec3f> positions;
    void scaleChanged(float& v) {
        scale = v;
        ++scaleCalls;
    }
    void positionChanged(ofVec3f& v) { positions.push_back(v); }
};

// A listener added before setup or set() is called once with the initial value.
TEST(ToolkitParameters, ListenerAttachedBeforeSetupRunsWithTheInitialValue) {
    Model m;
    ofxFloatSlider slider;
    slider.addListener(&m, &Model::scaleChanged);
    slider.setup("Model Scale", 16.7f, 0, 20);
    EXPECT_EQ(m.scale, 16.7f);
    EXPECT_EQ(m.scaleCalls, 1);
    EXPECT_EQ(float(slider), 16.7f);

    ofParameter<ofVec3f> pos;
    pos.addListener(&m, &Model::positionChanged);
    pos.set("Model Position", ofVec3f(2, 70, -61), ofVec3f(-500), ofVec3f(500));
    ASSERT_EQ(m.positions.size(), 1u);
    EXPECT_EQ(m.positions[0], ofVec3f(2, 70, -61));
    EXPECT_EQ(pos.getMin(), ofVec3f(-500));
}

TEST(ToolkitParameters, EverySetFromCodeNotifies) {
    Model m;
    ofParameter<float> p("Scale", 1.0f, 0.0f, 2.0f);
    p.addListener(&m, &Model::scaleChanged);
    // Assigning the current value still notifies, so the count reaches 2 after this line and the
    // next.
    p = 1.0f;  // same value: still a change notification
    p.set(1.5f);
    EXPECT_EQ(m.scaleCalls, 2);
    EXPECT_EQ(m.scale, 1.5f);
    p.removeListener(&m, &Model::scaleChanged);
    p = 0.5f;
    EXPECT_EQ(m.scaleCalls, 2);
}

// b refers to the same shared value as a, so a listener added through a fires when b is assigned.
TEST(ToolkitParameters, CopiesShareOneValueAndItsListeners) {
    Model m;
    ofParameter<float> a("Scale", 1.0f);
    a.addListener(&m, &Model::scaleChanged);
    ofParameter<float> b = a;
    b = 3.0f;
    EXPECT_EQ(a.get(), 3.0f);
    EXPECT_EQ(m.scale, 3.0f);
    EXPECT_TRUE(a.isReferenceTo(b));
}

// Each setup notifies once, so the listener sees two calls and ends at 8. The position set between
// the two setups survives, and the default size of 200 × 18 stays.
TEST(ToolkitParameters, SliderSetUpAgainKeepsListenersAndPosition) {
    Model m;
    ofxFloatSlider s;
    s.addListener(&m, &Model::scaleChanged);
    s.setup("Target", 3, 1, 30);
    s.setPosition(40, 60);
    s.setup("Target", 8, 1, 30);
    EXPECT_EQ(m.scaleCalls, 2);
    EXPECT_EQ(m.scale, 8);
    EXPECT_EQ(s.getPosition(), ofVec2f(40, 60));
    EXPECT_EQ(s.getWidth(), 200);
    EXPECT_EQ(s.getHeight(), 18);
}

// Both sliders span x 100..300, and positions outside that range clamp to the range ends. At x =
// 150.9 the int slider gives 50.9/200 × 200 = 50.9, rounded to 51, and the float slider gives
// 0.2545 × 1.1 = 0.27995.
TEST(ToolkitParameters, SliderValueFollowsThePointerAcrossItsWidth) {
    ofxIntSlider i;
    i.setup("Vertices", 200, 0, 200);
    i.setPosition(100, 0);
    ofxFloatSlider f;
    f.setup("Score Filter", 0.3f, 0, 1.1f);
    f.setPosition(100, 0);
    struct Case {
        float x;
        int intValue;
        float floatValue;
    } cases[] = {
        {100, 0, 0.0f}, {300, 200, 1.1f}, {0, 0, 0.0f}, {1000, 200, 1.1f}, {150, 50, 0.275f}, {150.9f, 51, 0.27995f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(i.valueAt(c.x), c.intValue) << c.x;
        EXPECT_NEAR(f.valueAt(c.x), c.floatValue, 1e-5f) << c.x;
    }
}

// ---- panels ------------------------------------------------------------------------------

TEST(ToolkitPanel, StacksControlsTopToBottomAndMovesThemTogether) {
    ofxPanel panel;
    ofxButton load;
    ofxIntSlider count;
    ofParameter<bool> show("Show Model", false);
    ofParameter<ofVec3f> pos("Model Position", ofVec3f(), ofVec3f(-1), ofVec3f(1));
    panel.setup("Model Menu", "settings.xml", 10, 10);
    panel.add(load.setup("Load Tensor"));
    panel.add(show);
    panel.add(pos);
    panel.add(count.setup("Vertices", 200, 0, 200));
    ASSERT_EQ(panel.getNumControls(), 4u);
    EXPECT_EQ(panel.getWidth(), 200);

    panel.setPosition(1430, 100);
    // Below a header 18 pixels tall, each control should start within 2 pixels of where the one
    // before it ended.
    float y = 100 + 18;
    for (std::size_t k = 0; k < panel.getNumControls(); ++k) {
        ofRectangle r = panel.getControl(k)->getShape();
        EXPECT_EQ(r.x, 1430) << k;
        EXPECT_GE(r.y, y) << k;
        EXPECT_LE(r.y, y + 2) << k;
        y = r.y + r.height;
    }
    // Controls passed in as objects are found at their own addresses. Parameters get controls made
    // by the panel.
    EXPECT_EQ(panel.getControl("Load Tensor"), &load);
    EXPECT_EQ(panel.getControl("Vertices"), &count);
    EXPECT_EQ(panel.getControl("Show Model")->getHeight(), 18);
    // The vector control is taller than three 18-pixel rows.
    EXPECT_GT(panel.getControl("Model Position")->getHeight(), 3 * 18);
    EXPECT_EQ(panel.getControl("missing"), nullptr);
    EXPECT_GE(panel.getHeight(), y - 100);
}

// A button that has never been drawn is not live, so a click does not trigger it.
TEST(ToolkitPanel, NeverDrawnControlsIgnoreClicks) {
    ofxButton b;
    b.setup("Exit");
    int hits = 0;
    ofEventListener l = b.triggerEvent.newListener([&] { ++hits; return false; });
    ofTest::click(10, 10);
    EXPECT_EQ(hits, 0);
    EXPECT_FALSE(b.isLive());
}

// Without a window the size is 1680 × 1050, and the camera tests rely on these numbers.
TEST(ToolkitPanel, WindowSizeIsKnownBeforeAWindowExists) {
    ASSERT_FALSE(ofTest::hasWindow());
    EXPECT_EQ(ofGetWidth(), 1680);
    EXPECT_EQ(ofGetHeight(), 1050);
}

// Spaces and '&' become '_'. A label starting with a digit, or an empty label, gets a leading '_'.
TEST(ToolkitPanel, LabelsBecomeXmlNames) {
    struct Case {
        const char* label;
        const char* tag;
    } cases[] = {
        {"Show Model", "Show_Model"}, {"3D Face Landmark", "_3D_Face_Landmark"},
        {"Show Orient&Conf", "Show_Orient_Conf"}, {"nPoint", "nPoint"}, {"", "_"}, {"x", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(ofxBaseGui::escapeName(c.label), c.tag) << c.label;
}

class SettingsFile : public ::testing::Test {
protected:
    // Each process gets its own temporary folder, emptied first. The data path root points there,
    // so the relative name "settings.xml" resolves inside it.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("toolkit_settings_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ofSetDataPathRoot(dir.string());

        menu.setup("Model Menu", "settings.xml", 10, 10);
        menu.add(button.setup("Generate Strands"));
        wireframe.set("Show Wireframe", false);
        menu.add(wireframe);
        menu.add(vertices.setup("Vertices", 200, 0, 200));
        // The listeners are attached before setup and set(), so each fires once here. model is
        // then reset so that every test starts from zero counts.
        scale.addListener(&model, &Model::scaleChanged);
        menu.add(scale.setup("Model Scale", 16.7f, 0, 20));
        position.addListener(&model, &Model::positionChanged);
        position.set("Model Position", ofVec3f(2, 70, -61), ofVec3f(-500), ofVec3f(500));
        menu.add(position);
        model = Model();
    }
    void TearDown() override { fs::remove_all(dir); }
    // The whole settings file is returned as one string for substring checks.
    std::string fileText() const {
        std::ifstream in(dir / "settings.xml");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    Model model;
    ofxPanel menu;
    ofxButton button;
    ofParameter<bool> wireframe;
    ofxIntSlider vertices;
    ofxFloatSlider scale;
    ofParameter<ofVec3f> position;
};

// Only the tags that were checked are asserted. The button has no value, so it writes no tag.
// After the reset, loading should notify each listener exactly once.
TEST_F(SettingsFile, SaveThenLoadRestoresValuesAndRunsListeners) {
    wireframe = true;
    vertices = 37;
    scale = 12.25f;
    position = ofVec3f(-3.5f, 0.1f, 499);
    ASSERT_TRUE(menu.saveToFile("settings.xml"));
    std::string text = fileText();
    EXPECT_NE(text.find("<Show_Wireframe>1</Show_Wireframe>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Vertices>37</Vertices>"), std::string::npos) << text;
    EXPECT_EQ(text.find("Generate"), std::string::npos) << "buttons keep no value";

    wireframe = false;
    vertices = 1;
    scale = 1;
    position = ofVec3f();
    model = Model();
    ASSERT_TRUE(menu.loadFromFile("settings.xml"));
    EXPECT_TRUE(wireframe.get());
    EXPECT_EQ(int(vertices), 37);
    EXPECT_EQ(float(scale), 12.25f);
    EXPECT_EQ(position.get(), ofVec3f(-3.5f, 0.1f, 499));
    EXPECT_EQ(model.scaleCalls, 1);
    EXPECT_EQ(model.scale, 12.25f);
    EXPECT_EQ(model.positions, (std::vector<ofVec3f>{ofVec3f(-3.5f, 0.1f, 499)}));
}

// Two panels write their own sections into one file, and each save keeps the other panel's
// section.
TEST_F(SettingsFile, PanelsSharingTheFileKeepEachOthersValues) {
    ofxPanel image;
    ofParameter<bool> larger("Larger Size", false);
    image.setup("Image", "settings.xml");
    image.add(larger);
    larger = true;
    vertices = 12;
    ASSERT_TRUE(image.saveToFile("settings.xml"));
    ASSERT_TRUE(menu.saveToFile("settings.xml"));
    larger = false;
    vertices = 99;
    ASSERT_TRUE(image.loadFromFile("settings.xml"));
    EXPECT_TRUE(larger.get());
    EXPECT_EQ(int(vertices), 99) << "loading one panel leaves the others alone";
    ASSERT_TRUE(menu.loadFromFile("settings.xml"));
    EXPECT_EQ(int(vertices), 12);
}

// A missing file returns false and changes no value, and no listener runs.
TEST_F(SettingsFile, MissingFileChangesNothing) {
    model = Model();
    EXPECT_FALSE(menu.loadFromFile("absent.xml"));
    EXPECT_EQ(float(scale), 16.7f);
    EXPECT_EQ(model.scaleCalls, 0);
    EXPECT_TRUE(model.positions.empty());
}

// A settings file that is no regular file is not read: a FIFO would wait for a writer forever
// and a device could read without end. Nothing changes, and the error names the file.
TEST_F(SettingsFile, AFileThatIsNoRegularFileIsNotRead) {
    // other.xml holds the starting values, including scale 16.7, for the final symlink case.
    menu.saveToFile("other.xml");  // a good file for the link below
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;
        std::string why;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a device, not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "it is a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "settings.xml");
        c.plant(dir / "settings.xml");
        model = Model();
        std::ostringstream errors;
        // std::cerr is redirected so the single error line can be compared. It is restored before
        // the checks so that failures print normally.
        std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
        const bool loaded = menu.loadFromFile("settings.xml");
        std::cerr.rdbuf(previous);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(errors.str(), "[error  ] ofxPanel: couldn't load settings from \"" + (dir / "settings.xml").string() +
                                    "\": " + c.why + "\n");
        EXPECT_EQ(float(scale), 16.7f);
        EXPECT_EQ(model.scaleCalls, 0);
        EXPECT_TRUE(model.positions.empty());
    }
    // A link to a regular file is read as the file.
    fs::remove_all(dir / "settings.xml");
    // A symlink that points to a regular file is followed. Loading it restores 16.7 over the 3
    // assigned just before.
    fs::create_symlink(dir / "other.xml", dir / "settings.xml");
    scale = 3;
    EXPECT_TRUE(menu.loadFromFile("settings.xml"));
    EXPECT_EQ(float(scale), 16.7f);
}

// Nor is such a thing written: the save is refused with one line before anything changes, and
// nothing waits on a FIFO (the watchdog ends a child that hangs).
TEST_F(SettingsFile, NoSaveGoesIntoAThingThatIsNoRegularFile) {
    using testsupport::plantKind;
    const struct {
        const char* name;
        plantKind kind;
        fs::file_type stays;
        std::string why;
    } cases[] = {
        {"a FIFO", plantKind::fifo, fs::file_type::fifo, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", plantKind::linkToZero, fs::file_type::symlink, "it is a device, not a regular file"},
        {"a folder", plantKind::folder, fs::file_type::directory, "it is a folder, not a regular file"},
    };
    // Each save runs in a watched child process, so a save that blocks on a FIFO cannot stall the
    // test runner.
    const std::string path = (dir / "settings.xml").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        ASSERT_TRUE(testsupport::plant(path, c.kind));
        const int result = testsupport::inWatchedChild([&] {
            int failures = 0;
            std::ostringstream errors;
            std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
            const bool saved = menu.saveToFile("settings.xml");
            std::cerr.rdbuf(previous);
            CHILD_CHECK(!saved);
            CHILD_CHECK(errors.str() == "[error  ] ofxPanel: couldn't save settings to \"" + path + "\": " + c.why + "\n");
            // The captured text is printed only on failure, to make the mismatch visible.
            if (failures) std::fprintf(stderr, "%s", errors.str().c_str());
            return failures;
        });
        EXPECT_EQ(result, 0);
        // symlink_status does not follow the link, so a link must still be a link. The folder must
        // hold nothing but settings.xml, which shows no other file was created.
        EXPECT_EQ(fs::symlink_status(path).type(), c.stays);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"settings.xml"});
    }
    fs::remove_all(path);
}

// Unreadable fields keep their current values: Vertices "many" leaves 200, and z "oops" leaves
// −61. Readable fields load: scale 4.5 and x = 1. y is absent, so it stays 70.
TEST_F(SettingsFile, UnreadableValuesAreSkipped) {
    std::ofstream(dir / "settings.xml") << "<settings><Model_Menu><Vertices>many</Vertices>"
                                           "<Model_Scale>4.5</Model_Scale>"
                                           "<Model_Position><x>1</x><z>oops</z></Model_Position>"
                                           "</Model_Menu></settings>";
    ASSERT_TRUE(menu.loadFromFile("settings.xml"));
    EXPECT_EQ(int(vertices), 200);
    EXPECT_EQ(float(scale), 4.5f);
    EXPECT_EQ(position.get(), ofVec3f(1, 70, -61));
}

}  // namespace
