// The face-landmark detector program on the application's own 94-frame face video of the
// real portrait (1920 x 1080): the whole run, from start to the landmark file written, with
// every core and with fewer threads.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>

#include "childProcess.h"
#include "hairVidFace.h"
#include "landmarkFileLayout.h"
#include "scratchFolder.h"

namespace {

// The video the face-video worker writes for the portrait as the photo input holds it
// (720 pixels high), made once.
const std::string& faceVideo() {
    static testsupport::scratchFolder dir;
    static std::string video;
    if (video.empty()) {
        ofImage photo;
        photo.load(std::string(PHOTOS_DIR) + "/portrait.png");
        photo.resize(720, 720);
        hairVidFace worker;
        worker.setFaceImage(photo);
        worker.setFolder(dir.path() + "/");
        worker.setViewIndex(0);
        worker.makeVideo();  // on this thread; the detector is not launched
        video = worker.getVideoPath();
    }
    return video;
}

int facesFound(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    int found = 0;
    while (std::getline(in, line)) {
        std::size_t at = 0;
        for (int f = 0; f < landmarkFile::successField; ++f) at = line.find(landmarkFile::separator, at) + 2;
        found += line.compare(at, 1, "1") == 0;
    }
    return found;
}

void BM_DetectorOnTheFaceVideo(benchmark::State& state) {
    const std::string& video = faceVideo();
    testsupport::scratchFolder out;
    const std::string file = out.path() + "/det_face/out_of_00";
    const std::vector<std::string> argv = {DETECTOR_PROGRAM, "-f", video, "-q", "-of", file,
                                           "-threads", std::to_string(state.range(0))};
    for (auto _ : state) {
        int code = 0;
        detector::runForOutput(argv, code);
        if (code != 0) {
            state.SkipWithError("the detector failed");
            return;
        }
    }
    state.counters["frames with a face"] = facesFound(file);
}
// Threads 0: one per core.
BENCHMARK(BM_DetectorOnTheFaceVideo)->Arg(0)->Arg(4)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
