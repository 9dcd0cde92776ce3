// The Gabor orientation analysis on a 540 x 720 photograph with a full mask and the slider
// defaults (15 x 15 kernels, sigma 1.8 / 2.4, wavelength 4, 20 x 20 sub-samples, 3 passes):
//   BM_GaborProduction      the worker's analysis (kernel bank already built, as in every
//                           run after the first)
//   BM_GaborVersusPlain     the plain reference analysis once, the worker's analysis five
//                           times, their ratio, and the peak memory each adds to a process
//   BM_OpenCVFilter2DPass   OpenCV's filter2D with the same 32 kernels as float, one pass
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "consoleCapture.h"
#include "gaborOracle.h"
#include "gaborSweep.h"
#include "hairFilter.h"
#include "ofFileUtils.h"

namespace {

const gaborOracle::parameters kDefaults;  // 7, 7, 1.8, 2.4, 4, 20, 3

struct inputs {
    ofImage edited, mask;
};

const inputs& benchInputs() {
    static const inputs in = [] {
        ofSetDataPathRoot(DATA_DIR "/");
        inputs r;
        r.edited.load(std::string(PHOTOS_DIR) + "/portrait.png");
        if (!r.edited.isAllocated()) {
            r.edited.allocate(540, 720, OF_IMAGE_COLOR);
            for (std::size_t i = 0; i < r.edited.getPixels().size(); ++i)
                r.edited.getPixels()[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
        }
        r.edited.resize(540, 720);
        r.mask.allocate(540, 720, OF_IMAGE_COLOR);
        r.mask.setColor(ofColor(255, 255, 255));
        return r;
    }();
    return in;
}

void setParameters(hairFilter& f, const gaborOracle::parameters& p) {
    f.setGaborParameters(p.halfSizeX, p.halfSizeY, p.sigmaX, p.sigmaY, p.lambda, p.subSamples, p.iterations);
}

// A worker whose kernel bank holds the default kernels.
void warmUp(hairFilter& f) {
    testsupport::consoleCapture mute;  // the worker's console lines are not measured
    f.setupFilter();
    ofImage tiny;
    tiny.allocate(8, 8, OF_IMAGE_COLOR);
    f.setBinMask(tiny);
    f.setEdited(tiny);
    setParameters(f, kDefaults);
    f.processOrientation();
}

void runProduction(hairFilter& f, const inputs& in) {
    testsupport::consoleCapture mute;  // the worker's console lines are not measured
    f.setBinMask(in.mask);
    f.setEdited(in.edited);
    setParameters(f, kDefaults);
    f.processOrientation();
}

gaborOracle::result runOracle(gaborOracle& o, const inputs& in) {
    std::ostringstream sink;
    return o.run(in.edited, in.mask, kDefaults, sink);
}

void warmUp(gaborOracle& o) {
    o.setup();
    ofImage tiny;
    tiny.allocate(8, 8, OF_IMAGE_COLOR);
    std::ostringstream sink;
    o.run(tiny, tiny, kDefaults, sink);
}

long statusKB(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Peak resident memory that `work` adds to a process, in MB, measured in a forked child:
// freed heap memory is handed back first (so that earlier runs' free lists cannot hide new
// allocations), the child's high-water mark is reset to its current resident size, the work
// runs, and the new high-water mark minus that size is the answer.
double peakAddedMB(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKB("VmRSS:");
        work();
        const long peak = statusKB("VmHWM:");
        const double mb = (peak - before) / 1024.0;
        if (write(fds[1], &mb, sizeof mb) != sizeof mb) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double mb = -1;
    if (read(fds[0], &mb, sizeof mb) != sizeof mb) mb = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return mb;
}

void BM_GaborProduction(benchmark::State& state) {
    const inputs& in = benchInputs();
    hairFilter filter;
    warmUp(filter);
    for (auto _ : state) runProduction(filter, in);
    state.counters["pixels"] = in.edited.getWidth() * in.edited.getHeight();
}
BENCHMARK(BM_GaborProduction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_GaborVersusPlain(benchmark::State& state) {
    const inputs& in = benchInputs();
    hairFilter filter;
    warmUp(filter);
    gaborOracle oracle;
    warmUp(oracle);
    bool identical = false;
    double plainMs = 0, fastMs = 0;
    for (auto _ : state) {
        double t0 = ofGetElapsedTimeMillis();
        const gaborOracle::result want = runOracle(oracle, in);
        plainMs = ofGetElapsedTimeMillis() - t0;
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            t0 = ofGetElapsedTimeMillis();
            runProduction(filter, in);
            times.push_back(ofGetElapsedTimeMillis() - t0);
        }
        std::sort(times.begin(), times.end());
        fastMs = times[times.size() / 2];
        identical = filter.getArgmax().getPixels() == want.argmax.getPixels() &&
                    filter.getOrientation().getPixels() == want.orientation.getPixels() &&
                    filter.getConfidence().getPixels() == want.confidence.getPixels();
    }
    if (!identical) state.SkipWithError("the worker's results differ from the plain analysis");
    state.counters["production_ms"] = fastMs;
    state.counters["plain_ms"] = plainMs;
    state.counters["speedup"] = plainMs / fastMs;
    state.counters["production_peak_MB"] = peakAddedMB([&] { runProduction(filter, in); });
    state.counters["plain_peak_MB"] = peakAddedMB([&] { runOracle(oracle, in); });
    state.counters["threads"] = gaborThreadCount();
}
BENCHMARK(BM_GaborVersusPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peer figure: one pass of the 32 kernels through OpenCV's general 2D filter (float
// taps, float image, OpenCV's own border rule and threads).
void BM_OpenCVFilter2DPass(benchmark::State& state) {
    const inputs& in = benchInputs();
    std::vector<cv::Mat> kernels;
    const int kw = 2 * kDefaults.halfSizeX + 1, kh = 2 * kDefaults.halfSizeY + 1;
    for (int k = 0; k < 32; ++k) {
        const double theta = float(k + 1) * 180.0f * 0.03125f * 3.141592653589793 / 180;
        cv::Mat kernel(kh, kw, CV_32F);
        for (int dy = -kDefaults.halfSizeY; dy <= kDefaults.halfSizeY; ++dy)
            for (int dx = -kDefaults.halfSizeX; dx <= kDefaults.halfSizeX; ++dx)
                kernel.at<float>(dy + kDefaults.halfSizeY, dx + kDefaults.halfSizeX) =
                    float(hairFilter::gaborSample(dx, dy, theta, kDefaults.sigmaX, kDefaults.sigmaY, 0,
                                                  1.0f / kDefaults.lambda, kDefaults.subSamples));
        kernels.push_back(kernel);
    }
    const int w = int(in.edited.getWidth()), h = int(in.edited.getHeight());
    cv::Mat grey(h, w, CV_32F);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const ofColor c = in.edited.getColor(x, y);
            grey.at<float>(y, x) = float(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b);
        }
    cv::Mat response;
    for (auto _ : state) {
        for (const cv::Mat& kernel : kernels) {
            cv::filter2D(grey, response, CV_32F, kernel);
            benchmark::DoNotOptimize(response.data);
        }
    }
    state.counters["opencv_threads"] = cv::getNumThreads();
}
BENCHMARK(BM_OpenCVFilter2DPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
