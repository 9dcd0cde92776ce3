// Frame update and worker hand-offs, the key table, view selection on the main screen and
// the orderly exit. The application runs without a window; the orientation worker runs
// real (small) analyses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ofApp.h"
#include "consoleCapture.h"
#include "imageHelpers.h"
#include "waitFor.h"

using testsupport::consoleCapture;
using testsupport::waitFor;

namespace {

// Fixture for one application per test: SetUp makes it ready and shrinks the analysis, the helpers
// queue views and run frames, and TearDown shuts it down unless the test already did.
class updateTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.setup();
        // Small kernels and one pass keep every analysis short.
        app.kernelSizeX = 2;
        app.kernelSizeY = 2;
        app.kernelSub = 1;
        // With 2 x 2 kernels, one sub-step and one iteration, each analysis of these small images
        // ends quickly, so the frame loops below stay short.
        app.gaborIterations = 1;
    }
    void TearDown() override {
        // Tests that call exit themselves set exited, so exit runs exactly once per test.
        if (!exited) app.exit();
    }

    // Gives view d a committed segmentation of w x h, as "OK" would (state 2).
    void queueView(int d, int w, int h, unsigned seed = 1) {
        // A disc centred in the image with radius one third of the shorter side, e.g. 20 x 18
        // gives centre (10, 9) and radius 6; the seed varies the content between views.
        const ofImage photo = testsupport::discImage(w, h, w / 2, h / 2, std::min(w, h) / 3, seed);
        app.views[d]->setOriginal(photo);
        // The mask is all white, and the same photo stands in as segmented and edited image.
        app.views[d]->setBinMask(testsupport::solidImage(w, h, ofColor(255, 255, 255)));
        app.views[d]->setSegmented(photo);
        app.views[d]->setEdited(photo);
    }
    // Runs frames until `done` holds (at most 60 s).
    bool pumpUntil(const std::function<bool()>& done) {
        // Each poll runs one frame before checking `done`, so the condition always sees the state
        // that frame left behind.
        return waitFor([&] {
            app.update();
            return done();
        });
    }
    bool workerIdle() { return waitFor([&] { return !app.filter->isThreadRunning(); }); }
    // States in view index order, so a result can be compared directly with e.g. eight 2s.
    std::vector<int> states() const {
        std::vector<int> s;
        for (hairView* v : app.views) s.push_back(v->getState());
        return s;
    }

    ofApp app;
    consoleCapture out;  // destroyed after the app's exit has joined the workers
    bool exited = false;
};

// Expected orientation-times-confidence image: each channel is multiplied and scaled back by 255
// with integer division, e.g. 200 * 128 / 255 = 100, and alpha is forced to 255.
ofImage product(const ofImage& orientation, const ofImage& confidence) {
    ofImage p = orientation;
    for (int y = 0; y < int(p.getHeight()); ++y) {
        for (int x = 0; x < int(p.getWidth()); ++x) {
            const ofColor o = orientation.getColor(x, y), c = confidence.getColor(x, y);
            p.setColor(x, y, ofColor(o.r * c.r / 255, o.g * c.g / 255, o.b * c.b / 255, 255));
        }
    }
    return p;
}

// The view holds exactly the worker's published results.
void expectResultsOf(hairFilter& filter, const hairView& view) {
    // The worker's images are read once, and the same copies serve as reference for the view and
    // for the product.
    const ofImage orientation = filter.getOrientation(), confidence = filter.getConfidence();
    // A fatal check, so an analysis that never published stops here instead of failing every
    // comparison below.
    ASSERT_TRUE(filter.getArgmax().isAllocated());
    EXPECT_TRUE(testsupport::samePixels(view.getArgmax(), filter.getArgmax()));
    EXPECT_TRUE(testsupport::samePixels(view.getOrientation(), orientation));
    EXPECT_TRUE(testsupport::samePixels(view.getConfidence(), confidence));
    EXPECT_TRUE(testsupport::samePixels(view.getFullImage(slotOrientConf), product(orientation, confidence)));
}

// --- frame update ---------------------------------------------------------------------

TEST_F(updateTest, LowestQueuedViewGoesFirstAndTheNextOnlyAfterCollection) {
    queueView(3, 20, 18, 3);
    queueView(1, 16, 24, 1);
    // State 5 is what marks the worker as ready to take a job in these tests; without it no
    // hand-off happens (see the recalculate test).
    app.filter->setState(5);
    app.imageState = ofApp::mainScreen;

    // The test holds the worker's mutex over each hand-off frame, so the job cannot
    // finish (and be collected) before the frame is looked at.
    app.filter->getMutex().lock();
    // The hand-off frame picks view 1 although view 3 was queued first, so the lowest index wins.
    app.update();
    EXPECT_EQ(app.filter->getViewIndex(), 1);
    EXPECT_TRUE(app.views[1]->isProcessing());
    EXPECT_FALSE(app.views[3]->isProcessing());
    EXPECT_NE(int(app.filter->getState()), 5);
    EXPECT_EQ(int(app.views[1]->getState()), 2);  // stays queued while analysed
    // Width 16 is view 1's image, which shows the worker received a copy of that view's edited
    // image.
    EXPECT_EQ(app.filter->getEdited().getWidth(), 16);
    app.update();  // a running worker takes nothing more
    EXPECT_EQ(app.filter->getViewIndex(), 1);
    EXPECT_FALSE(app.views[3]->isProcessing());
    app.filter->getMutex().unlock();

    // Collection happens on a later frame than the finish, so the pump keeps running frames until
    // view 1 reaches state 3.
    ASSERT_TRUE(pumpUntil([&] { return app.views[1]->getState() == 3; }));
    // The frame that collected view 1 handed nothing over.
    EXPECT_EQ(int(app.filter->getState()), 5);
    EXPECT_FALSE(app.views[1]->isProcessing());
    EXPECT_FALSE(app.views[3]->isProcessing());
    EXPECT_EQ(int(app.views[3]->getState()), 2);
    EXPECT_EQ(app.views[1]->getArgmax().getWidth(), 16);
    EXPECT_EQ(app.views[1]->getArgmax().getHeight(), 24);
    expectResultsOf(*app.filter, *app.views[1]);

    // The mutex is held again so view 3's hand-off can be checked before its job can finish.
    app.filter->getMutex().lock();
    app.update();
    EXPECT_EQ(app.filter->getViewIndex(), 3);
    EXPECT_TRUE(app.views[3]->isProcessing());
    app.filter->getMutex().unlock();
    ASSERT_TRUE(pumpUntil([&] { return app.views[3]->getState() == 3; }));
    EXPECT_EQ(int(app.filter->getState()), 5);
    EXPECT_FALSE(app.views[3]->isProcessing());
    EXPECT_EQ(app.views[3]->getArgmax().getWidth(), 20);
    expectResultsOf(*app.filter, *app.views[3]);
    // View 1 kept its own results.
    EXPECT_EQ(app.views[1]->getArgmax().getWidth(), 16);
}

TEST_F(updateTest, StartAndModelScreensNeitherStartNorCollect) {
    queueView(1, 16, 16);
    queueView(2, 12, 10);
    app.filter->setState(5);
    // Both idle screens run through the same checks; the screen code is printed on failure.
    const std::uint8_t idleScreens[] = {ofApp::startScreen, ofApp::modelScreen};
    for (std::uint8_t screen : idleScreens) {
        app.imageState = screen;
        for (int i = 0; i < 3; ++i) app.update();
        EXPECT_EQ(int(app.filter->getState()), 5) << "screen " << int(screen);
        EXPECT_FALSE(app.filter->isThreadRunning());
        EXPECT_FALSE(app.views[1]->isProcessing());
    }

    // A finished analysis (the debug key, into view 0) waits on these screens too.
    app.keyReleased('g');
    ASSERT_EQ(int(app.filter->getState()), 3);
    for (std::uint8_t screen : idleScreens) {
        app.imageState = screen;
        for (int i = 0; i < 3; ++i) app.update();
        EXPECT_EQ(int(app.filter->getState()), 3) << "screen " << int(screen);
        // Nothing is collected into view 0 while an idle screen is shown.
        EXPECT_FALSE(app.views[0]->getArgmax().isAllocated());
    }

    // Both resume on the segmentation screen: first the collection, then the hand-off.
    app.imageState = ofApp::segmentationScreen;
    // One frame collects: view 0 reaches state 3 and the worker returns to 5, but no new job
    // starts in the same frame.
    app.update();
    EXPECT_EQ(int(app.views[0]->getState()), 3);
    // Width 12 matches the image queued in view 2, not view 1's 16.
    EXPECT_EQ(app.views[0]->getArgmax().getWidth(), 12);
    EXPECT_EQ(int(app.filter->getState()), 5);
    // The next frame makes the hand-off, held under the mutex as in the first test.
    app.filter->getMutex().lock();
    app.update();
    EXPECT_EQ(app.filter->getViewIndex(), 1);
    EXPECT_TRUE(app.views[1]->isProcessing());
    app.filter->getMutex().unlock();
    ASSERT_TRUE(pumpUntil([&] { return app.views[1]->getState() == 3; }));
}

TEST_F(updateTest, RecalculateBeforeTheWorkerWasEverReadyStartsNothing) {
    app.imageState = ofApp::mainScreen;
    // Recalculate puts all eight views in state 2, but the worker stays at state 0, so no frame
    // ever starts a job.
    app.recalculateOrientPressed();
    EXPECT_EQ(states(), std::vector<int>(8, 2));
    for (int i = 0; i < 5; ++i) app.update();
    EXPECT_EQ(int(app.filter->getState()), 0);
    EXPECT_FALSE(app.filter->isThreadRunning());
    for (hairView* v : app.views) EXPECT_FALSE(v->isProcessing());
    EXPECT_EQ(states(), std::vector<int>(8, 2));
    // No "Start Thread" line shows the thread was never launched, not just that it finished
    // unseen.
    EXPECT_EQ(out.text().find("Start Thread"), std::string::npos);
}

TEST_F(updateTest, QueuedViewsAreAnalysedOneAtATimeInIndexOrder) {
    // "h" queues all eight views, empty ones included; each empty view ends with empty
    // results in state 3.
    queueView(5, 14, 12);
    // The key only queues; the worker stays at 0 until the test sets 5.
    app.keyReleased('h');
    EXPECT_EQ(states(), std::vector<int>(8, 2));
    EXPECT_EQ(int(app.filter->getState()), 0);
    app.filter->setState(5);
    app.imageState = ofApp::mainScreen;

    // The order in which the views reach state 3, at most one per frame.
    std::vector<int> order;
    int mostPerFrame = 0;
    // A view counts once, on the first frame it shows state 3; `fresh` counts how many did so in
    // that frame.
    ASSERT_TRUE(pumpUntil([&] {
        int fresh = 0;
        for (int d = 0; d < 8; ++d) {
            if (app.views[d]->getState() == 3 && std::find(order.begin(), order.end(), d) == order.end()) {
                order.push_back(d);
                ++fresh;
            }
        }
        mostPerFrame = std::max(mostPerFrame, fresh);
        return order.size() == 8;
    }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // A peak of 1 proves no frame collected two views.
    EXPECT_EQ(mostPerFrame, 1);
    EXPECT_EQ(int(app.filter->getState()), 5);
    // View 0 was empty, so its run leaves argmax unallocated, while view 5 gets results of its own
    // width.
    EXPECT_FALSE(app.views[0]->getArgmax().isAllocated());
    EXPECT_EQ(app.views[5]->getArgmax().getWidth(), 14);
}

// --- keys -------------------------------------------------------------------------------

TEST_F(updateTest, UpperCaseLettersHaveNoActionHere) {
    queueView(2, 12, 12);
    const std::vector<int> before = states();
    // Every letter is checked on its own: no output, no state, thread or yaw change.
    for (char key : std::string("JGHBFASERTIUO")) {
        out.clear();
        app.keyReleased(key);
        EXPECT_EQ(out.text(), "") << key;
        EXPECT_EQ(states(), before) << key;
        EXPECT_EQ(int(app.filter->getState()), 0) << key;
        EXPECT_FALSE(app.filter->isThreadRunning()) << key;
        EXPECT_FALSE(app.vidFace->isThreadRunning()) << key;
        EXPECT_EQ(app.model.viewYaw, 0.0f) << key;
    }
}

TEST_F(updateTest, EveryKeyReachesTheModelsKeyHandler) {
    struct yawCase {
        int key;
        float yaw;
    };
    // "b" has no action of its own; the upper-case letter is not the model's key either.
    const yawCase cases[] = {{'B', 0.0f}, {'b', -22.5f}, {'M', -22.5f}, {'m', 22.5f}, {'N', 22.5f}, {'n', 0.0f}};
    for (const yawCase& c : cases) {
        app.keyReleased(c.key);
        EXPECT_EQ(app.model.viewYaw, c.yaw) << char(c.key);
    }
}

TEST_F(updateTest, GRightAfterStartUpIsCollectedIntoViewZero) {
    queueView(2, 20, 16);
    // The worker is not yet ready (state 0), and the key still runs an analysis, here of the 20 x
    // 16 image queued in view 2.
    app.keyReleased('g');
    // The analysis ran on this thread: results are published before the key returns.
    EXPECT_FALSE(app.filter->isThreadRunning());
    EXPECT_EQ(int(app.filter->getState()), 3);
    EXPECT_EQ(app.filter->getViewIndex(), 0);
    EXPECT_NE(out.text().find("Start Gabor"), std::string::npos);
    EXPECT_EQ(out.text().find("Start Thread"), std::string::npos);
    EXPECT_EQ(int(app.views[2]->getState()), 2);
    // View 0 stays at state 0 and view 2 still queued until a frame collects.
    EXPECT_EQ(int(app.views[0]->getState()), 0);

    app.imageState = ofApp::mainScreen;
    out.clear();
    // A single main-screen frame collects the result into view 0 and prints "resize image" while
    // doing so.
    app.update();
    EXPECT_EQ(int(app.views[0]->getState()), 3);
    EXPECT_FALSE(app.views[0]->isProcessing());
    EXPECT_EQ(app.views[0]->getArgmax().getWidth(), 20);
    EXPECT_EQ(app.views[0]->getArgmax().getHeight(), 16);
    expectResultsOf(*app.filter, *app.views[0]);
    EXPECT_EQ(int(app.filter->getState()), 5);
    EXPECT_NE(out.text().find("resize image"), std::string::npos);
    // View 2, whose image was analysed, receives no results and stays queued.
    EXPECT_FALSE(app.views[2]->getArgmax().isAllocated());
    EXPECT_EQ(int(app.views[2]->getState()), 2);
}

TEST_F(updateTest, GWhileTheWorkerRunsDoesNothing) {
    queueView(0, 24, 24);
    app.filter->setState(5);
    app.imageState = ofApp::mainScreen;
    // The worker waits at its first lock while the test holds the mutex.
    app.filter->getMutex().lock();
    app.update();
    ASSERT_TRUE(app.filter->isThreadRunning());
    queueView(2, 10, 10);
    out.clear();
    app.keyReleased('g');
    EXPECT_EQ(out.text().find("Start Gabor"), std::string::npos);
    // State 2 and edited width 24 show the key changed nothing about the running job for view 0.
    EXPECT_EQ(int(app.filter->getState()), 2);
    EXPECT_EQ(app.filter->getEdited().getWidth(), 24);
    app.filter->getMutex().unlock();

    ASSERT_TRUE(pumpUntil([&] { return app.views[0]->getState() == 3; }));
    EXPECT_EQ(app.views[0]->getArgmax().getWidth(), 24);
    // After unlocking, only view 0 is collected; view 2 was never analysed by the key.
    EXPECT_FALSE(app.views[2]->getArgmax().isAllocated());
}

TEST_F(updateTest, FRefreshesViewZeroOnly) {
    app.views[0]->setOriginal(testsupport::solidImage(54, 72, ofColor(10, 20, 30)));
    const std::vector<int> before = states();
    out.clear();
    // The key prints exactly one line and changes no state; the original is shown scaled to the
    // cell size.
    app.keyReleased('f');
    EXPECT_EQ(out.text(), "resize image\n");
    EXPECT_EQ(states(), before);
    const ofImage shown = app.views[0]->getDisplayImage(slotOriginal);
    EXPECT_EQ(shown.getWidth(), app.cellWidth);
    EXPECT_EQ(shown.getHeight(), app.cellHeight);
}

// --- view selection on the main screen ------------------------------------------------

TEST_F(updateTest, ReleaseOnTheMainScreenSelectsTheViewUnderThePointer) {
    app.imageState = ofApp::mainScreen;
    struct releaseCase {
        int x, y;
        int view;  // -1: outside every cell
    };
    // Cells: left edges 100, 422, 744, 1066, top edges 120 and 563, 302 x 403, hit strictly inside.
    const releaseCase cases[] = {
        {200, 300, 0},   {500, 300, 1},  {800, 200, 2},   {1100, 500, 3},  {150, 600, 4},
        {600, 900, 5},   {895, 763, 6},  {1067, 564, 7},  {50, 50, -1},    {100, 300, -1},
        {402, 300, -1},  {410, 300, -1}, {1368, 700, -1}, {1400, 500, -1}, {300, 523, -1},
        {300, 540, -1},  {200, 120, -1}, {423, 121, 1}};
    // Expected current view: a miss keeps the last hit, so (50, 50) still reports view 0 and later
    // misses report the view selected before them.
    int current = 0;
    for (const releaseCase& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        std::vector<bool> before;
        for (hairView* v : app.views) before.push_back(v->selected);
        out.clear();
        app.mouseReleased(c.x, c.y, 0);
        // Each release prints the current view, hit or not; a hit selects exactly that view, a
        // miss leaves every flag as it was.
        if (c.view >= 0) current = c.view;
        EXPECT_EQ(int(app.currentView), current);
        EXPECT_EQ(out.text(), std::to_string(current) + "\n");
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(app.views[i]->selected, c.view >= 0 ? i == c.view : bool(before[i])) << "view " << i;
    }
}

TEST_F(updateTest, ReleaseSelectsByTheCellsAlsoWithLargerSizeAndOnlyOnTheMainScreen) {
    app.largerSize = true;
    app.imageState = ofApp::mainScreen;
    // With larger size set, the same point still hits view 6, so the cells did not move.
    app.mouseReleased(895, 763, 0);
    EXPECT_EQ(int(app.currentView), 6);
    EXPECT_TRUE(app.views[6]->selected);
    EXPECT_FALSE(app.views[0]->selected);

    const std::uint8_t otherScreens[] = {ofApp::startScreen, ofApp::segmentationScreen, ofApp::modelScreen};
    for (std::uint8_t screen : otherScreens) {
        app.imageState = screen;
        out.clear();
        // On every other screen the release prints nothing and leaves both the current view and
        // the flags alone.
        app.mouseReleased(200, 300, 0);
        EXPECT_EQ(int(app.currentView), 6) << int(screen);
        EXPECT_FALSE(app.views[0]->selected) << int(screen);
        EXPECT_EQ(out.text(), "") << int(screen);
    }
}

// --- exit -----------------------------------------------------------------------------

TEST_F(updateTest, ExitReleasesEverythingAndPrintsFreeMemory) {
    out.clear();
    app.exit();
    exited = true;
    // Exit prints only this line, empties the view list and clears both worker pointers.
    EXPECT_EQ(out.text(), "free memory\n");
    EXPECT_TRUE(app.views.empty());
    EXPECT_EQ(app.filter, nullptr);
    EXPECT_EQ(app.vidFace, nullptr);
}

TEST_F(updateTest, ExitWaitsForARunningAnalysis) {
    // A longer job than the others, so it is still computing when exit is called.
    app.kernelSub = 20;
    app.kernelSizeX = 7;
    app.kernelSizeY = 7;
    queueView(0, 48, 48);
    app.filter->setState(5);
    app.imageState = ofApp::mainScreen;
    app.update();
    // Waiting for "Start Gabor" makes sure the worker is inside the analysis, not still queued.
    ASSERT_TRUE(waitFor([&] { return out.contains("Start Gabor"); }));

    // Hold the worker's mutex so that it cannot publish until the helper lets go.
    hairFilter* filter = app.filter;
    std::atomic<bool> held{false}, released{false};
    std::atomic<int> stateWhileHeld{-1};
    std::thread helper([&] {
        std::lock_guard<std::recursive_mutex> hold(filter->getMutex());
        // The state is read under the mutex, so anything but 3 means the results were not yet
        // published.
        stateWhileHeld = filter->getState();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
    });
    ASSERT_TRUE(waitFor([&] { return held.load(); }));
    ASSERT_NE(stateWhileHeld.load(), 3) << "the analysis finished before the test could hold it";
    ASSERT_TRUE(filter->isThreadRunning());

    // Exit is called while the helper still holds the mutex, so it can only return after the
    // worker got the lock back and finished.
    app.exit();
    exited = true;
    // Set by the helper just before it lets go, so false here would mean exit did not wait for the
    // worker.
    EXPECT_TRUE(released.load()) << "exit returned while the worker was still running";
    helper.join();
    const std::string text = out.text();
    const std::size_t finished = text.find("Process Iterative Refinement finished");
    const std::size_t freed = text.find("free memory\n");
    ASSERT_NE(finished, std::string::npos);
    ASSERT_NE(freed, std::string::npos);
    // The worker's finish line must come before the exit message, and nothing may be printed after
    // it.
    EXPECT_LT(finished, freed);
    EXPECT_EQ(freed + std::string("free memory\n").size(), text.size());
    EXPECT_EQ(app.filter, nullptr);
}

}  // namespace
