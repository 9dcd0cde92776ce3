// Frames per second of the model screen's drawing load in a real window: 10,000
// outline boxes (the hull and field layers) and 1,000 line strips of 200 points (the
// strands), all through the orbit camera with depth testing and lighting as the scene
// drawing sets them. Run under Xvfb: xvfb-run -a -s "-screen 0 1920x1080x24" ./draw_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ofMain.h"
#include "ofTestSeams.h"

namespace {

class LoadApp : public ofBaseApp {
public:
    bool boxes = true, strands = true;
    std::vector<ofVec3f> cells;
    std::vector<ofMesh> strandMeshes;
    ofEasyCam cam;
    ofLight light;

    void setup() override {
        // A 22 x 22 x 21 block of cells 8 units apart around the origin (about a head).
        for (int i = 0; i < 22; ++i)
            for (int j = 0; j < 22; ++j)
                for (int k = 0; k < 21 && cells.size() < 10000; ++k)
                    cells.emplace_back((k - 10.5f) * 8, (11 - i) * 8.0f, (j - 11) * 8.0f);
        for (int s = 0; s < 1000; ++s) {
            ofMesh m(OF_PRIMITIVE_LINE_STRIP);
            float a = s * 0.00628f * 3, r = 120;
            ofFloatColor c((s % 7) / 7.0f, (s % 11) / 11.0f, (s % 13) / 13.0f, 1);
            for (int k = 0; k < 200; ++k) {
                m.addVertex(ofVec3f(r * std::cos(a) + k * 0.3f, 150 - k * 1.5f, r * std::sin(a)));
                m.addColor(c);
            }
            strandMeshes.push_back(std::move(m));
        }
    }

    void draw() override {
        cam.begin();
        light.setPosition(504, 525, 600);
        light.enable();
        ofEnableDepthTest();
        if (boxes) {
            ofSetLineWidth(2.5f);
            ofNoFill();
            ofSetColor(0, 255, 255, 100);
            for (const ofVec3f& c : cells) ofDrawBox(c, 8);
            ofFill();
            ofSetLineWidth(1);
        }
        if (strands) {
            ofSetLineWidth(3);
            for (const ofMesh& m : strandMeshes) m.draw();
            ofSetLineWidth(1);
        }
        ofDisableDepthTest();
        ofDisableLighting();
        cam.end();
    }
};

void runLoad(benchmark::State& state, bool boxes, bool strands) {
    if (!ofTest::openWindow(1680, 1050)) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    LoadApp app;
    app.boxes = boxes;
    app.strands = strands;
    ofTest::startApp(&app);
    ofTest::stepFrames(2);  // textures, font and first-frame costs out of the way
    for (auto _ : state) ofTest::stepFrames(1);
    ofTest::stopApp();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OutlineBoxes10k(benchmark::State& state) { runLoad(state, true, false); }
void BM_LineStrips1kx200(benchmark::State& state) { runLoad(state, false, true); }
void BM_ModelScreenLoad(benchmark::State& state) { runLoad(state, true, true); }

BENCHMARK(BM_OutlineBoxes10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LineStrips1kx200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ModelScreenLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
