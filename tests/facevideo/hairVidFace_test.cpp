// The face-video worker: its command lines, the framing of one frame, and whole videos
// written through the real encoder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hairVidFace.h"
#include "imageHelpers.h"

namespace {

// Makes a fresh, empty directory under the system temp folder, named with the process id so that
// separate test processes never share one; leftovers from an earlier run are removed first.
std::filesystem::path scratch(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

using testsupport::solidImage;

// Polls every 10 ms for up to 12000 rounds (about 120 s), then fails the test if the worker thread
// is still running.
void runToEnd(hairVidFace& worker) {
    worker.startWorker();
    for (int i = 0; i < 12000 && worker.isThreadRunning(); ++i) usleep(10000);
    ASSERT_FALSE(worker.isThreadRunning());
}

TEST(hairVidFace, commandLinesAreArgumentVectors) {
    // The encoder reads raw 1920x1080 RGBA frames at 20 per second from stdin ("-i -") and flips
    // them with vflip. The output path, blank included, is the last element.
    const std::vector<std::string> encoder = hairVidFace::encoderArguments("/p q/vidFace1.mp4");
    const std::vector<std::string> expected = {"ffmpeg", "-r", "20", "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                                               "1920x1080", "-i", "-", "-threads", "0", "-preset", "fast", "-y",
                                               "-pix_fmt", "yuv420p", "-crf", "21", "-vf", "vflip",
                                               "/p q/vidFace1.mp4"};
    EXPECT_EQ(encoder, expected);
    // A folder with blanks, quotes and ';' stays one argument each time.
    const std::string folder = "/tmp/a b';rm x/";
    const std::vector<std::string> detector = hairVidFace::detectorArguments(folder, folder + "vidFace7.mp4", 7);
    const std::vector<std::string> expectedDetector = {"OpenFace/FeatureExtraction", "-f", folder + "vidFace7.mp4",
                                                       "-q", "-of", folder + "det_face/out_of_07", "-ov",
                                                       folder + "det_face/out_of_07.mp4"};
    EXPECT_EQ(detector, expectedDetector);
}

TEST(hairVidFace, aFrameLandsUpsideDownAndCentred) {
    // 810 x 1080 (a 540 x 720 photo scaled to the frame height), rows coloured by index.
    cv::Mat image(1080, 810, CV_8UC3);
    // Channel 0 holds r % 256 and channel 1 holds r / 256, so a buffer row reveals its source row.
    // For example, row 300 gives (44, 1).
    for (int r = 0; r < image.rows; ++r) image.row(r).setTo(cv::Scalar(r % 256, r / 256, 7));
    // A marked pixel at image row 5, column 0 locates the left edge after the flip. It should land
    // at y = 1080 - 5 = 1075 and x = 960 - 810 / 2 = 555.
    image.at<cv::Vec3b>(5, 0) = cv::Vec3b(1, 2, 3);
    std::vector<unsigned char> buffer;
    // Centres the image at (960, 540) in a 1920x1080 RGBA buffer, resizing the buffer to hold the
    // frame.
    hairVidFace::writeFrameInto(buffer, image, 960, 540);
    ASSERT_EQ(buffer.size(), std::size_t(1920) * 1080 * 4);
    auto at = [&](int x, int y) { return buffer.data() + (std::size_t(y) * 1920 + x) * 4; };
    // Image row 0 would fall on buffer row 1080: buffer row 0 stays black.
    EXPECT_EQ(at(960, 0)[0], 0);
    EXPECT_EQ(at(960, 0)[3], 0);
    // Row r lands on buffer row 1080 - r; column 0 at x = 960 - 405.
    EXPECT_EQ(at(960, 1080 - 1)[0], 1);
    EXPECT_EQ(at(960, 1080 - 300)[0], 300 % 256);
    EXPECT_EQ(at(960, 1080 - 300)[1], 1);
    const unsigned char* corner = at(555, 1075);
    EXPECT_EQ(corner[0], 1);
    EXPECT_EQ(corner[1], 2);
    EXPECT_EQ(corner[2], 3);
    // Written pixels get alpha 255; uncovered pixels keep alpha 0, which the edge checks below
    // rely on.
    EXPECT_EQ(corner[3], 255);
    EXPECT_EQ(at(554, 1075)[3], 0);  // left of the image
    EXPECT_EQ(at(555 + 810, 1075)[3], 0);  // right of it
    // A picture wider than the frame is clipped at both edges, never written outside.
    cv::Mat wide(10, 4000, CV_8UC3, cv::Scalar(9, 9, 9));
    // Centred at x = 100, the 4000 columns span -1900 to 2100, so both buffer columns 0 and 1919
    // are covered and the rest is cut off.
    hairVidFace::writeFrameInto(buffer, wide, 100, 540);
    EXPECT_EQ(at(0, 540)[0], 9);
    EXPECT_EQ(at(1919, 540)[0], 9);
}

TEST(hairVidFace, videosOfOrdinaryNarrowAndEmptyPhotos) {
    const auto folder = scratch("vidface_test");
    struct Case {
        const char* name;
        ofImage photo;
        int view;
        bool video;
    };
    const Case cases[] = {
        {"portrait-sized photo", solidImage(540, 720, ofColor(200, 120, 80)), 0, true},
        {"photo narrower than one column at frame height", solidImage(1, 1200, ofColor(50, 60, 70)), 1, true},
        {"photo without pixels", ofImage(), 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hairVidFace worker;
        worker.setFaceImage(c.photo);
        // Setting an image moves the state to 2, and every case, the empty photo included, must
        // end in 3 after the run.
        EXPECT_EQ(worker.getState(), 2);
        worker.setFolder(folder.string() + "/");
        worker.setViewIndex(c.view);
        runToEnd(worker);
        EXPECT_EQ(worker.getState(), 3);
        const std::string video = folder.string() + "/vidFace" + std::to_string(c.view) + ".mp4";
        EXPECT_EQ(worker.getVideoPath(), video);
        // A photo with pixels always yields 94 frames, whatever its size. One without pixels
        // yields no frames and no file, but the path is still reported.
        EXPECT_EQ(worker.getFrameCount(), c.video ? 94 : 0);
        EXPECT_EQ(std::filesystem::exists(video), c.video);
        if (c.video) {
            EXPECT_GT(std::filesystem::file_size(video), 0u);
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(hairVidFace, aFaceImageIsReadAsRgb) {
    hairVidFace worker;
    ofImage rgba;
    rgba.allocate(3, 2, OF_IMAGE_COLOR_ALPHA);
    rgba.setColor(ofColor(10, 20, 30, 40));
    worker.setFaceImage(rgba);
    // The alpha-bearing image is stored with three channels: the alpha of 40 is dropped and the
    // first three channels keep their order.
    ASSERT_EQ(worker.getFaceImage().type(), CV_8UC3);
    EXPECT_EQ(worker.getFaceImage().at<cv::Vec3b>(1, 2), cv::Vec3b(10, 20, 30));
}

}  // namespace
