#include "detectVideo.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <fstream>
#include <mutex>
#include <ostream>
#include <thread>

#include "faceLandmarker.h"
#include "faceTemplate.h"
#include "headPose.h"
#include "landmarkWriter.h"
#include "videoFrames.h"

namespace detector {

namespace {

bool readableFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return bool(in);
}

}  // namespace

int workerThreads(int requested, unsigned hardware) {
    if (hardware == 0) return std::max(requested, 1);
    // More threads than the machine runs only add frames held in memory at once.
    return requested > 0 ? std::min(requested, int(hardware)) : int(hardware);
}

int runDetector(const options& o, std::ostream& out, std::ostream& err) {
    std::string error;
    {
        // A folder, a FIFO or a device named by -of is refused before any work is done.
        std::string target;
        if (!landmarkFileTarget(o.outputFile, target, error)) {
            err << error << "\n";
            return 1;
        }
    }
    if (!readableFile(o.video)) {
        err << "cannot read the video \"" << o.video << "\"\n";
        return 1;
    }
    if (!shapeModel::available(o.model, error)) {
        err << error << "\n";
        return 1;
    }
    face3d face;
    const std::string templatePath = o.face3d.empty() ? defaultTemplatePath() : o.face3d;
    if (!readFaceTemplate(templatePath, face, error)) {
        err << error << "\n";
        return 1;
    }
    const double fps = probeFrameRate(o.video);
    videoFrames video;
    if (!video.open(o.video, error)) {
        err << error << "\n";
        return 1;
    }

    // The shape predictor takes a second or two to load: frames are decoded and searched for
    // faces meanwhile, and only placing the points waits for it.
    shapeModel model;
    std::string modelError;
    const std::shared_future<bool> modelLoaded =
        std::async(std::launch::async, [&] { return model.load(o.model, modelError); }).share();

    // The decoder is read by one thread at a time; each thread then works on its own frame.
    std::mutex decoding;
    bool ended = false;
    std::deque<frameRecord> records;  // growing at the back keeps references valid
    std::exception_ptr failure;
    // Each thread waits on a copy of its own of the load's future.
    auto work = [&](std::shared_future<bool> loaded) {
        auto loadedModel = [&]() -> const shapeModel* { return loaded.get() ? &model : nullptr; };
        try {
            faceFinder finder;
            rgbFrame frame;
            for (;;) {
                frameRecord* record = nullptr;
                {
                    std::lock_guard<std::mutex> hold(decoding);
                    if (ended || failure) return;
                    if (!video.next(frame)) {
                        ended = true;
                        return;
                    }
                    records.emplace_back();
                    record = &records.back();
                    record->frame = int(records.size());
                }
                record->timestamp = fps > 0 ? (record->frame - 1) / fps : 0;
                record->face = finder.find(frame, loadedModel);
                if (record->face.faceCount > 0 && !loaded.get()) return;
                if (record->face.found)
                    record->pose = fitHeadPose(face, record->face.points, frame.width, frame.height);
            }
        } catch (...) {
            std::lock_guard<std::mutex> hold(decoding);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    const int threads = workerThreads(o.threads, std::thread::hardware_concurrency());
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work, modelLoaded);
        } catch (const std::system_error&) {
            break;  // the threads that started do the work
        }
    }
    const std::size_t running = helpers.size() + 1;
    work(modelLoaded);
    for (std::thread& t : helpers) t.join();
    const bool decoded = video.close(error);
    if (!modelLoaded.get()) {
        err << modelError << "\n";
        return 1;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            err << "the detector failed: " << e.what() << "\n";
        } catch (...) {
            err << "the detector failed\n";
        }
        return 1;
    }
    if (!decoded) {
        err << error << "\n";
        return 1;
    }

    std::string text = headerLine() + "\n";
    int faces = 0;
    for (const frameRecord& r : records) {
        text += frameLine(r) + "\n";
        faces += r.face.found;
    }
    if (!writeFileWhole(o.outputFile, text, error)) {
        err << error << "\n";
        return 1;
    }
    if (!o.quiet) {
        out << records.size() << " frames, a face in " << faces << ", on " << running << (running == 1 ? " thread" : " threads")
            << "; landmarks written to " << o.outputFile << "\n";
        if (!o.outputVideo.empty()) out << "no output video is written (-ov " << o.outputVideo << " is ignored)\n";
    }
    return 0;
}

int parseAndRun(const std::string& program, const std::vector<std::string>& words, std::ostream& out,
                std::ostream& err) {
    options o;
    std::string error;
    if (!parseOptions(words, o, error)) {
        err << program << ": " << error << "\n" << usage(program);
        return 2;
    }
    if (o.help) {
        out << usage(program);
        return 0;
    }
    return runDetector(o, out, err);
}

}  // namespace detector
