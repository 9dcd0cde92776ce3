// Hostile values for the orientation analysis: a settings file edited by hand, parameters
// that cannot make a kernel, and a worker whose job throws (memory runs out).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appHarness.h"
#include "hairFilter.h"
#include "hairVidFace.h"
#include "ofMain.h"

using namespace apptest;

namespace {

// The "Gabor Parameters" panel, built by the application's own set-up.
struct GaborPanel {
    // The panel and its seven controls live together so the set-up function can bind every slider
    // to it; a new GaborPanel starts from the set-up's defaults.
    ofxPanel panel;
    ofxIntSlider sizeX, sizeY, sub, iterations;
    ofxFloatSlider sigmaX, sigmaY, lambda;
    GaborPanel() { ofApp::setupGaborPanel(panel, sizeX, sizeY, sigmaX, sigmaY, lambda, sub, iterations); }
};

// One hand-edited value: the XML tag it is written under and the text written there.
struct ClampCase {
    const char* tag;
    const char* text;
    double expected;  // the value the control holds after loading
};

// Points the data path at a scratch folder for each test, so the relative name settings.xml below
// is read from there; DATA_DIR is restored afterwards.
class SettingsClampTest : public ::testing::Test {
protected:
    void SetUp() override { ofSetDataPathRoot(dir.path()); }
    void TearDown() override { ofSetDataPathRoot(DATA_DIR); }
    scratchFolder dir;
};

TEST_F(SettingsClampTest, ValuesFromTheFileAreClampedToTheControlsRange) {
    // The expectations give each control's range: sizes from 1 (size x up to 14), sigma x 1 to 4,
    // sigma y from 1, lambda 1 to 10, sub 1 to 40, iterations 1 to 10. 2147483648 is one more than
    // the largest 32-bit int, and 1e300 is beyond any float.
    const std::vector<ClampCase> cases = {
        {"Kernel_sz_x", "-5", 1},
        {"Kernel_sz_x", "2147483648", 14},
        {"Kernel_sz_x", "-1e300", 1},
        {"Kernel_sz_y", "0", 1},
        {"Kernel_sz_y", "9", 9},
        {"Kernel_sigma_x", "1e300", 4.0},
        {"Kernel_sigma_x", "-1e300", 1.0},
        {"Kernel_sigma_y", "0.5", 1.0},
        {"Kernel_sigma_y", "3.25", 3.25},
        {"Kernel_lambda", "-1e300", 1.0},
        {"Kernel_lambda", "11", 10.0},
        {"Kernel_sub", "0", 1},
        {"Kernel_sub", "99999999999", 40},
        {"Gabor_Iterations", "-3", 1},
        {"Gabor_Iterations", "1000", 10},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " = " + c.text);
        // A fresh panel for each case, so the controls start at their defaults and only the one
        // tag in the file can move one of them.
        GaborPanel g;
        writeTextFile(dir.file("settings.xml"), std::string("<settings><Gabor_Parameters><") + c.tag + ">" + c.text +
                                                    "</" + c.tag + "></Gabor_Parameters></settings>");
        ASSERT_TRUE(g.panel.loadFromFile("settings.xml"));
        // All seven controls are read as double so one loop checks them; the untouched ones must
        // still equal the defaults below, compared as float because the sliders hold floats.
        const double values[7] = {double(int(g.sizeX)),  double(int(g.sizeY)),  double(float(g.sigmaX)),
                                  double(float(g.sigmaY)), double(float(g.lambda)), double(int(g.sub)),
                                  double(int(g.iterations))};
        const char* tags[7] = {"Kernel_sz_x", "Kernel_sz_y", "Kernel_sigma_x", "Kernel_sigma_y",
                               "Kernel_lambda", "Kernel_sub", "Gabor_Iterations"};
        const double defaults[7] = {7, 7, 1.8f, 2.4f, 4.0f, 20, 3};
        for (int i = 0; i < 7; ++i) {
            const double want = std::string(tags[i]) == c.tag ? c.expected : defaults[i];
            EXPECT_TRUE(std::isfinite(values[i])) << tags[i];
            EXPECT_FLOAT_EQ(float(values[i]), float(want)) << tags[i];
        }
    }
}

// The bounds -500 to 500 apply per component: x at 1e300 becomes 500, y at -7e30 becomes -500, and
// z at 12 is inside and kept.
TEST_F(SettingsClampTest, VectorComponentsAreClampedToo) {
    ofxPanel menu;
    ofParameter<ofVec3f> position;
    menu.setup("Model Menu", "settings.xml", 10, 10);
    position.set("Model Position", ofVec3f(2, 70, -61), ofVec3f(-500), ofVec3f(500));
    menu.add(position);
    writeTextFile(dir.file("settings.xml"), "<settings><Model_Menu><Model_Position><x>1e300</x><y>-7e30</y>"
                                            "<z>12</z></Model_Position></Model_Menu></settings>");
    ASSERT_TRUE(menu.loadFromFile("settings.xml"));
    EXPECT_EQ(position.get(), ofVec3f(500, -500, 12));
}

// --- the worker's own guard ----------------------------------------------------------------

ofImage stripes(int w, int h) {
    // Vertical stripes two pixels wide, alternating dark and light, giving the analysis one clear
    // direction.
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setColor(x, y, (x / 2) % 2 ? ofColor(220, 200, 180) : ofColor(20, 30, 40));
    return image;
}

// Feeds the image with an all-white mask of the same size and returns everything
// processOrientation printed.
std::string runOnce(hairFilter& filter, const ofImage& image) {
    filter.setBinMask(solidImage(image.getWidth(), image.getHeight(), ofColor(255, 255, 255)));
    filter.setEdited(image);
    consoleCapture capture;
    filter.processOrientation();
    return capture.text();
}

struct BadParameters {
    const char* name;
    int hx, hy;
    float sx, sy, lambda;
    int sub;
};

TEST(GaborParameters, ValuesThatCannotMakeAKernelAreRefusedAndThePreviousOnesKept) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<BadParameters> cases = {
        {"negative half width", -5, 1, 1.8f, 2.4f, 4, 2},
        {"negative half height", 1, -1, 1.8f, 2.4f, 4, 2},
        {"no sub-sample", 1, 1, 1.8f, 2.4f, 4, 0},
        {"negative sub-samples", 1, 1, 1.8f, 2.4f, 4, -3},
        {"NaN sigma x", 1, 1, nan, 2.4f, 4, 2},
        {"infinite sigma y", 1, 1, 1.8f, inf, 4, 2},
        {"zero sigma x", 1, 1, 0.0f, 2.4f, 4, 2},
        {"infinite lambda", 1, 1, 1.8f, 2.4f, inf, 2},
        {"minus infinite lambda", 1, 1, 1.8f, 2.4f, -inf, 2},
        {"NaN lambda", 1, 1, 1.8f, 2.4f, nan, 2},
    };
    ofSetDataPathRoot(DATA_DIR);
    const ofImage image = stripes(16, 12);
    hairFilter filter;
    filter.setupFilter();
    // The valid starting set; the first run builds the kernel bank from it, and its Argmax and
    // Confidence become the reference every refused case is compared with.
    filter.setGaborParameters(2, 1, 1.5f, 2.0f, 4.0f, 2, 1);
    runOnce(filter, image);
    const ofImage argmax = filter.getArgmax(), confidence = filter.getConfidence();
    for (const BadParameters& c : cases) {
        SCOPED_TRACE(c.name);
        std::string said;
        {
            consoleCapture capture;
            filter.setGaborParameters(c.hx, c.hy, c.sx, c.sy, c.lambda, c.sub, 1);
            said = capture.text();
        }
        EXPECT_EQ(countOf(said, "\n"), 1) << said;
        EXPECT_NE(said.find("refused"), std::string::npos) << said;
        // After a refusal a run must print no kernel lines and leave 32 kernels, state 3 and the
        // same pixels as before.
        const std::string run = runOnce(filter, image);
        EXPECT_EQ(countOf(run, "--Kernel"), 0) << "the bank built with the kept parameters is reused";
        EXPECT_EQ(filter.getKernelCount(), 32);
        EXPECT_EQ(filter.getState(), 3);
        EXPECT_TRUE(samePixels(filter.getArgmax(), argmax));
        EXPECT_TRUE(samePixels(filter.getConfidence(), confidence));
    }
    // A valid set is still taken after refusals.
    filter.setGaborParameters(1, 1, 1.5f, 2.0f, 4.0f, 2, 1);
    // The half width changes from 2 to 1, so a new bank is built and all 32 kernel lines are
    // printed again.
    EXPECT_EQ(countOf(runOnce(filter, image), "--Kernel"), 32);
}

// The address-space limit makes every large allocation fail, so the job throws on its own
// thread the way it does when memory runs out. Only the child process is limited.
void limitAddressSpace(std::size_t headroom) {
    // Takes the current virtual size in kB from the VmSize line; stoul skips the spaces and stops
    // at the unit. Without that line kb stays 0 and the limit is the headroom alone.
    std::ifstream status("/proc/self/status");
    std::size_t kb = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) kb = std::stoul(line.substr(7));
    rlimit lim{};
    // Current size plus headroom, for example 160 MiB above what is already mapped, so the next
    // large allocations fail.
    lim.rlim_cur = lim.rlim_max = rlim_t(kb * 1024 + headroom);
    setrlimit(RLIMIT_AS, &lim);
}

// Waits up to 60000 polls of 1 ms, about a minute, and reports whether the worker's thread has
// ended.
template <class Worker> bool waitStopped(Worker& w) {
    for (int i = 0; i < 60000 && w.isThreadRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !w.isThreadRunning();
}

void orientationJobOutOfMemory() {
    ofSetDataPathRoot(DATA_DIR);
    hairFilter filter;
    filter.setupFilter();
    filter.setBinMask(solidImage(4000, 4000, ofColor(255, 255, 255)));
    filter.setEdited(solidImage(4000, 4000, ofColor(90, 60, 30)));
    filter.setGaborParameters(1, 1, 1.8f, 2.4f, 4.0f, 2, 1);
    filter.setViewIndex(3);
    std::string said;
    {
        consoleCapture capture;
        // Set after the 4000 x 4000 inputs exist, so they are already counted in the VmSize the
        // limit starts from.
        limitAddressSpace(std::size_t(160) << 20);
        filter.startWorker();
        // _Exit ends the child at once with its own code: 2 for a worker that never stopped, and
        // below, 0 only for a job that left state 0 and no Argmax.
        if (!waitStopped(filter)) std::_Exit(2);
        said = capture.text();
    }
    std::cerr << said << "lines " << countOf(said, "failed") << std::endl;
    std::_Exit(filter.getState() == 0 && !filter.getArgmax().isAllocated() ? 0 : 1);
}

void faceVideoJobOutOfMemory() {
    hairVidFace worker;
    // 20000 x 20 scales to more than a million columns at a height of 1080.
    worker.setFaceImage(solidImage(20000, 20, ofColor(90, 60, 30)));
    worker.setFolder("/nonexistent-folder/");
    worker.setViewIndex(1);
    std::string said;
    {
        consoleCapture capture;
        limitAddressSpace(std::size_t(160) << 20);
        worker.startWorker();
        if (!waitStopped(worker)) std::_Exit(2);
        said = capture.text();
    }
    std::cerr << said << "lines " << countOf(said, "failed") << std::endl;
    std::_Exit(worker.getState() == 0 ? 0 : 1);
}

TEST(WorkerFailure, AnOrientationJobThatThrowsReportsOneLineAndPublishesNothing) {
    // The threadsafe style starts the child as a fresh run of the test binary rather than a fork
    // of this threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(orientationJobOutOfMemory(), ::testing::ExitedWithCode(0),
                "Orientation analysis failed, nothing published: [^\n]*\n(.|\n)*lines 1\n");
}

TEST(WorkerFailure, AFaceVideoJobThatThrowsReportsOneLineAndWritesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(faceVideoJobOutOfMemory(), ::testing::ExitedWithCode(0),
                "Face video failed, nothing written: [^\n]*\n(.|\n)*lines 1\n");
}

// The application side: a failed run leaves the view queued and no longer "Processing...".
TEST(WorkerFailure, TheFrameUpdateLetsGoOfTheViewOfAFailedRun) {
    AppHarness h;
    ofApp& app = h.app;
    app.imageState = ofApp::mainScreen;
    app.views[4]->setEdited(solidImage(8, 8, ofColor(1, 2, 3)));
    app.views[4]->setProcessing(true);
    app.filter->setViewIndex(4);
    app.filter->setState(0);  // what a failed run leaves
    // A single frame update must notice the failed run and release view 4 while leaving the filter
    // at 0.
    app.update();
    EXPECT_FALSE(app.views[4]->isProcessing());
    EXPECT_EQ(app.views[4]->getState(), 2);
    EXPECT_EQ(app.filter->getState(), 0) << "not handed the same inputs again until armed";
}

}  // namespace
