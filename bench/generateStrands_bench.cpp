// "Generate Strands" on the synthetic subject, the whole step as the button runs it: growth,
// smoothing, the strand meshes, the cuts and the console lines (written to a stream that keeps
// nothing). The subject is the one of the end-to-end strand test: its project loaded, every
// view analysed, "Model Mode" and "All Process" without landmark files. The growth on one
// thread (the sequential order) against every core, in the same run.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "appHarness.h"
#include "subjectRun.h"

namespace {

// A stream buffer that takes every character and keeps none.
class discardBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Made once, on the first use, and kept for every benchmark of the run.
struct preparedSubject {
    testsupport::scratchFolder folder;
    subjectrun::inDataParent cwd;
    subject truth;
    std::unique_ptr<apptest::AppHarness> harness;
    std::string failure;

    preparedSubject() {
        if (!cwd.ok) {
            failure = "cannot enter the data folder's parent";
            return;
        }
        const subjectOptions o = subjectrun::endToEndSubject(folder.path(), hairStyle::shoulderLengthParted);
        harness = std::make_unique<apptest::AppHarness>();
        std::string console;
        subjectrun::loadAndAnalyse(o, truth, *harness, console);
        hairModel& m = harness->app.model;
        if (harness->app.imageState != ofApp::modelScreen || !m.modelLoaded) {
            failure = "the subject did not reach the model screen";
            return;
        }
        testsupport::consoleCapture quiet;
        m.allProcessButton.triggerEvent.notify();
        if (m.tensorField.empty()) failure = "All Process built no field";
    }
};

preparedSubject& prepared() {
    static preparedSubject p;
    return p;
}

void BM_GenerateStrands(benchmark::State& state) {
    preparedSubject& p = prepared();
    if (!p.failure.empty()) {
        state.SkipWithError(p.failure.c_str());
        return;
    }
    hairModel& m = p.harness->app.model;
    m.strandThreads = int(state.range(0));
    discardBuffer nothing;
    std::streambuf* console = std::cout.rdbuf(&nothing);
    for (auto _ : state) {
        // The trace report grows with every run and is printed whole: start each run as the
        // first one of the program.
        state.PauseTiming();
        m.trackingReport.clear();
        state.ResumeTiming();
        m.generateStrands();
    }
    std::cout.rdbuf(console);
    std::size_t points = 0;
    for (const auto& s : m.strands) points += s.size();
    state.counters["strands"] = double(m.strands.size());
    state.counters["points"] = double(points);
}
BENCHMARK(BM_GenerateStrands)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
