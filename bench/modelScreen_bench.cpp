// Frames per second of the model screen with the head, the hull and every strand shown: the
// real scene drawing (one batch per layer, the hull's boxes kept while the field stays the
// same) against the same load drawn the immediate way, one box and one strand mesh at a time,
// and the real drawing with one field cell changed every frame, which builds the hull's boxes
// anew each frame. The head is the female head of data/, the field a shell of hair around it,
// the strands grown through it by "Generate Strands"; there are no photographs to draw.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1920x1080x24" ./modelScreen_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "hairModel.h"
#include "hairShellField.h"
#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

class SceneApp : public ofBaseApp {
public:
    bool batched = true;
    bool fieldChanging = false;
    hairModel model;

    void setup() override {
        std::ostringstream quiet;
        std::streambuf* previous = std::cout.rdbuf(quiet.rdbuf());
        model.setupGui(ofGetWidth() - 250, 100);
        model.loadHeadModel();
        fillHairShellField(model);
        model.generateStrands();
        std::cout.rdbuf(previous);
        model.showModel = true;
        model.showVisualHull = true;
        model.scoreFilterSlider = 1.1f;  // every strand whole
        // The photographs are a fill-rate load of their own that the immediate variant leaves out.
        model.showAllImages = false;
    }

    void draw() override {
        if (batched) {
            if (fieldChanging) {
                // Two directions of one shell cell in turn: the same hull, other bytes.
                const fieldGrid& g = model.tensorField;
                for (std::size_t c = 0; c < g.size(); ++c)
                    if (!isEmptyCell(g.data()[c])) {
                        ofVec3f& v = model.tensorField.data()[c];
                        v = ofVec3f(-v.x, -v.y, -v.z);
                        break;
                    }
            }
            model.drawScene();
            return;
        }
        // The same layers, one draw call per hull box and per strand mesh.
        hairModel& m = model;
        const fieldFrame frame(m.imageWidth, m.imageHeight, m.voxelScale);
        m.camera.begin();
        ofEnableLighting();
        m.light.enable();
        ofPushMatrix();
        ofTranslate(0, 0, 20);
        ofEnableDepthTest();
        ofSetColor(255, 255, 255, 255);
        m.placedHeadMesh1.draw();
        ofSetLineWidth(2.5f);
        const fieldGrid& g = m.tensorField;
        for (int i = 1; i <= g.ni() - 2; ++i)
            for (int j = 1; j <= g.nj() - 2; ++j)
                for (int k = 1; k <= g.nk() - 2; ++k) {
                    if (isEmptyCell(g.at(i, j, k))) continue;
                    if (!isEmptyCell(g.at(i - 1, j, k)) && !isEmptyCell(g.at(i + 1, j, k)) &&
                        !isEmptyCell(g.at(i, j - 1, k)) && !isEmptyCell(g.at(i, j + 1, k)) &&
                        !isEmptyCell(g.at(i, j, k - 1)) && !isEmptyCell(g.at(i, j, k + 1)))
                        continue;
                    ofSetColor(0, 255, 255, 100);
                    ofDrawBox(frame.centre(i, j, k), 1);
                }
        m.refreshSmoothStrandMeshes();
        for (std::size_t i = 0; i < m.strandMeshes.size(); ++i) {
            ofSetLineWidth(3);
            const ofMesh& mesh = m.strandMeshes[i];
            if (mesh.getNumVertices() == 0) continue;
            ofNoFill();
            ofSetColor(0, 0, 0, 255);
            ofDrawBox(mesh.getVertices()[0], 3);
            ofFill();
            mesh.draw();
        }
        ofDisableDepthTest();
        ofPopMatrix();
        ofDisableLighting();
        m.camera.end();
        m.gui.draw();
    }
};

void runScene(benchmark::State& state, bool batched, bool fieldChanging = false) {
    if (!ofTest::openWindow(1680, 1050)) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    // The head model's own reader opens data/ from the working directory.
    char buffer[4096];
    const std::string previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
    if (chdir((std::string(DATA_DIR) + "/..").c_str()) != 0) {
        state.SkipWithError("cannot enter the data folder's parent");
        return;
    }
    ofSetDataPathRoot(std::string(DATA_DIR) + "/");
    {
        SceneApp app;
        app.batched = batched;
        app.fieldChanging = fieldChanging;
        ofTest::startApp(&app);
        ofTest::stepFrames(2);
        std::size_t points = 0;
        for (const auto& s : app.model.strands) points += s.size();
        for (auto _ : state) ofTest::stepFrames(1);
        ofTest::stopApp();
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["strands"] = double(app.model.strands.size());
        state.counters["points"] = double(points);
    }
    (void)chdir(previous.c_str());
}

void BM_ModelScreenBatched(benchmark::State& state) { runScene(state, true); }
void BM_ModelScreenImmediate(benchmark::State& state) { runScene(state, false); }
void BM_ModelScreenFieldChanging(benchmark::State& state) { runScene(state, true, true); }

BENCHMARK(BM_ModelScreenBatched)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ModelScreenImmediate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ModelScreenFieldChanging)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
