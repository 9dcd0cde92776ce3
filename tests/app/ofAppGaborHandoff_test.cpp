// The seven "Gabor Parameters" values on their way into the orientation worker, and the
// worker's own OrientConf result. Every slider holds a value different from its default and
// from every other slider, so that two values swapped anywhere on the way (the two kernel
// sizes, the two sigmas, sub-samples and passes) change the published images, which are
// compared with the plain reference analysis run with exactly those values.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "gaborOracle.h"
#include "ofApp.h"
#include "appHarness.h"

namespace {

constexpr int kW = 31, kH = 23;

gaborOracle::parameters sliderValues() {
    gaborOracle::parameters p;
    p.halfSizeX = 2;
    p.halfSizeY = 3;
    p.sigmaX = 1.25f;
    p.sigmaY = 2.75f;
    p.lambda = 5.5f;
    p.subSamples = 3;
    p.iterations = 2;
    return p;
}

// Diagonal stripes with noise: an oriented texture, so the orientation found depends on
// which sigma lies along and which across the carrier.
ofImage photo() { return testsupport::discImage(kW, kH, 12, 10, 9, 5); }

// Hair everywhere except a band along the left border.
ofImage hairMask() {
    ofImage m = testsupport::solidImage(kW, kH, ofColor(255, 255, 255));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 4; ++x) m.setColor(x, y, ofColor(0, 0, 0));
    return m;
}

void expectSame(const ofImage& got, const ofImage& want, const char* what) {
    ASSERT_TRUE(want.isAllocated()) << what;
    ASSERT_EQ(got.getWidth(), want.getWidth()) << what;
    ASSERT_EQ(got.getHeight(), want.getHeight()) << what;
    EXPECT_TRUE(testsupport::samePixels(got, want)) << what << " differs from the reference analysis";
}

class gaborHandoffTest : public ::testing::Test {
public:
    void SetUp() override {
        const gaborOracle::parameters p = sliderValues();
        app.kernelSizeX = p.halfSizeX;
        app.kernelSizeY = p.halfSizeY;
        app.kernelSigmaX = p.sigmaX;
        app.kernelSigmaY = p.sigmaY;
        app.kernelLambda = p.lambda;
        app.kernelSub = p.subSamples;
        app.gaborIterations = p.iterations;
        // No face video from the commits of these tests.
        app.landmarkReady = {true, true, true};
        ASSERT_EQ(int(app.kernelSizeX), 2);
        ASSERT_EQ(float(app.kernelSigmaY), 2.75f);
    }

    // What the plain analysis publishes for the test photo with the slider values.
    gaborOracle::result reference() {
        gaborOracle oracle;
        oracle.setup();
        std::ostringstream sink;
        return oracle.run(photo(), hairMask(), sliderValues(), sink);
    }

    void queue(int d) {
        app.views[d]->setOriginal(photo());
        app.views[d]->setBinMask(hairMask());
        app.views[d]->setSegmented(photo());
        app.views[d]->setEdited(photo());
    }

    bool pumpUntil(const std::function<bool()>& done) {
        return testsupport::waitFor([&] {
            app.update();
            return done();
        });
    }

    apptest::consoleCapture out;  // outlives the harness, whose exit joins the workers
    apptest::AppHarness harness;
    ofApp& app = harness.app;
};

// The three ways a view reaches the worker: the frame update, a segmentation commit (which
// also stores the parameters itself) and the debug key "g" (view 2, on the GUI thread).
struct handOff {
    const char* name;
    int view;
    std::function<void(gaborHandoffTest&, ofApp&)> run;
};

}  // namespace

class gaborHandoffCases : public gaborHandoffTest {
protected:
    std::vector<handOff> cases() {
        return {
            {"frame update", 3,
             [](gaborHandoffTest& t, ofApp& a) {
                 t.queue(3);
                 a.filter->setState(5);
                 a.imageState = ofApp::mainScreen;
                 ASSERT_TRUE(t.pumpUntil([&] { return a.views[3]->getState() == 3; }));
             }},
            {"segmentation commit", 1,
             [](gaborHandoffTest& t, ofApp& a) {
                 a.views[1]->setOriginal(photo());
                 a.currentView = 1;
                 a.segmentedImage = photo();
                 a.binMaskImage = hairMask();
                 a.imageState = ofApp::segmentationScreen;
                 a.okPressed();
                 ASSERT_EQ(int(a.filter->getState()), 5);
                 ASSERT_TRUE(t.pumpUntil([&] { return a.views[1]->getState() == 3; }));
             }},
            {"key g", 2,
             [](gaborHandoffTest& t, ofApp& a) {
                 t.queue(2);
                 a.keyReleased('g');
                 ASSERT_EQ(int(a.filter->getState()), 3);
             }},
        };
    }
    // Runs the case on a worker that has published nothing yet.
    void runOnFreshWorker(const handOff& c) {
        app.filter->waitForThread(false);
        app.filter->setupFilter();
        c.run(*this, app);
    }
};

TEST_F(gaborHandoffCases, SliderValuesReachTheAnalysisUnchanged) {
    const gaborOracle::result want = reference();
    for (const handOff& c : cases()) {
        SCOPED_TRACE(c.name);
        runOnFreshWorker(c);
        if (HasFatalFailure()) return;
        expectSame(app.filter->getArgmax(), want.argmax, "worker Argmax");
        expectSame(app.filter->getOrientation(), want.orientation, "worker Orientation");
        expectSame(app.filter->getConfidence(), want.confidence, "worker Confidence");
        if (std::string(c.name) != "key g") {
            // The update collected the results into the view.
            expectSame(app.views[c.view]->getArgmax(), want.argmax, "view Argmax");
            expectSame(app.views[c.view]->getOrientation(), want.orientation, "view Orientation");
            expectSame(app.views[c.view]->getConfidence(), want.confidence, "view Confidence");
        }
    }
}

// The worker's OrientConf (slot 8) is the per-channel product of its own Orientation and
// Confidence images, exactly the image the view builds from them.
TEST_F(gaborHandoffCases, WorkersOrientConfIsTheViewsOwnProduct) {
    for (const handOff& c : cases()) {
        SCOPED_TRACE(c.name);
        runOnFreshWorker(c);
        if (HasFatalFailure()) return;
        const ofImage orientation = app.filter->getOrientation(), confidence = app.filter->getConfidence();
        hairView own;
        own.setupView(0, 0, 302, 403);
        own.setOrientConf(orientation, confidence);
        const ofImage product = own.getFullImage(slotOrientConf);
        ASSERT_TRUE(product.isAllocated());
        expectSame(app.filter->getOrientConf(), product, "worker OrientConf");
        if (std::string(c.name) != "key g")
            expectSame(app.filter->getOrientConf(), app.views[c.view]->getFullImage(slotOrientConf),
                       "worker OrientConf against the collecting view's");
        // The comparison means something only where the confidence is neither 0 nor 255.
        bool partial = false;
        for (int y = 0; y < kH && !partial; ++y)
            for (int x = 0; x < kW && !partial; ++x) {
                const int v = confidence.getColor(x, y).r;
                partial = v > 0 && v < 255 && orientation.getColor(x, y) != ofColor(0, 0, 0, 255);
            }
        EXPECT_TRUE(partial);
    }
}
