// Images on FreeImage: bicubic resize, PNG save and load, undecodable files, pixel
// access and copies. Fixture files are written with OpenCV so that the loader is checked
// against an independent encoder, and saved files are read back with OpenCV as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "consoleCapture.h"
#include "faultChild.h"
#include "ofImage.h"
#include "ofLog.h"
#include "scratchFolder.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder for one test under the build's artifact folder.
std::string freshDir(const std::string& name) {
    fs::path dir = fs::path(TEST_OUTPUT_DIR) / "toolkit_image" / name;
    // Removing the folder before recreating it means a test never sees files left by an earlier
    // run, so a stale file cannot make a check pass or fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// Value of channel c in quadrant q (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
unsigned char quadrantValue(int q, int c) {
    // Each row holds one quadrant's channel values in order, and every channel differs from
    // quadrant to quadrant, so reading the wrong quadrant shows in any channel. An image with
    // fewer than 4 channels uses only the first entries: a 3-channel quadrant 0 holds 10, 200, 30.
    static const unsigned char v[4][4] = {{10, 200, 30, 255}, {240, 20, 90, 128}, {60, 130, 250, 40}, {170, 5, 140, 0}};
    return v[q][c];
}

// Splits at w / 2 and h / 2 with integer division, so for odd sizes the right and bottom quadrants
// get the extra column or row: with w 7, columns 0 to 2 are left and 3 to 6 are right.
ofImage quadrantImage(int w, int h, int channels) {
    ofPixels pix;
    pix.allocate(w, h, channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bottom adds 2 and right adds 1, matching the numbering above quadrantValue. For
            // example, x 5 and y 1 in a 7 x 4 image give 0 + 1, so quadrant 1, top-right.
            int q = (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
            for (int c = 0; c < channels; ++c) pix[pix.getPixelIndex(x, y) + c] = quadrantValue(q, c);
        }
    return ofImage(pix);
}

// Every byte distinct enough that a row flip, a mirror or a channel swap shows.
ofPixels patternPixels(int w, int h, int channels) {
    ofPixels pix;
    pix.allocate(w, h, channels);
    // The unsigned char cast wraps the sum modulo 256. Steps of 7 per column, 31 per row and 67
    // per channel keep neighbouring bytes apart: x 1, y 2, c 1 gives 7 + 62 + 67 + 3 = 139.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                pix[pix.getPixelIndex(x, y) + c] = (unsigned char)(x * 7 + y * 31 + c * 67 + 3);
    return pix;
}

// f runs between gtest's start and end of stderr capture, so the returned text is exactly what f
// wrote to stderr.
std::string captureStderrOf(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// --- resize ---------------------------------------------------------------------------

namespace {
// A source size w x h and the size toW x toH it is resized to.
struct ResizeCase {
    int w, h, toW, toH;
};
}  // namespace

// The parameter is the channel count, set to 1, 3 and 4 by the instantiation below.
class ImageResize : public testing::TestWithParam<int> {};

TEST_P(ImageResize, GivesExactlyTheRequestedSizeAndKeepsChannelsAndLayout) {
    const int channels = GetParam();
    // The cases downscale by a non-integer ratio in each orientation, double exactly, shrink one
    // axis by a pixel while growing the other by one, and quarter the width while quadrupling the
    // height.
    const std::vector<ResizeCase> cases = {
        {700, 1000, 503, 720}, {1000, 700, 720, 503}, {302, 403, 604, 806}, {64, 48, 63, 49}, {80, 80, 20, 320}};
    for (const ResizeCase& rc : cases) {
        SCOPED_TRACE(testing::Message() << channels << " channels, " << rc.w << " x " << rc.h << " -> " << rc.toW
                                        << " x " << rc.toH);
        ofImage img = quadrantImage(rc.w, rc.h, channels);
        img.resize(rc.toW, rc.toH);
        ASSERT_EQ(img.getWidth(), rc.toW);
        ASSERT_EQ(img.getHeight(), rc.toH);
        ASSERT_EQ(img.getPixels().getNumChannels(), channels);
        // Checking the byte count means the buffer is packed with no row padding: 503 x 720 x 3
        // channels is 1086480 bytes.
        EXPECT_EQ(img.getPixels().size(), std::size_t(rc.toW) * rc.toH * channels);
        // Well inside each quadrant the filter sees one constant value.
        const int px[4] = {rc.toW / 8, rc.toW - 1 - rc.toW / 8, rc.toW / 8, rc.toW - 1 - rc.toW / 8};
        // Together with px, each probe sits one eighth of the size in from the outer edges. toW
        // 503 gives columns 62 and 440 and toH 720 gives rows 90 and 629, far from both the border
        // and the middle seam.
        const int py[4] = {rc.toH / 8, rc.toH / 8, rc.toH - 1 - rc.toH / 8, rc.toH - 1 - rc.toH / 8};
        for (int q = 0; q < 4; ++q) {
            const ofPixels& pix = img.getPixels();
            // The tolerance of 1 allows for rounding the filtered value back to a byte.
            for (int c = 0; c < channels; ++c)
                EXPECT_NEAR(int(pix[pix.getPixelIndex(px[q], py[q]) + c]), int(quadrantValue(q, c)), 1)
                    << "quadrant " << q << " channel " << c;
        }
    }
}

// Runs the resize test once each for grey, RGB and RGBA images.
INSTANTIATE_TEST_SUITE_P(Channels, ImageResize, testing::Values(1, 3, 4));

TEST(ImageResizeEdges, UpscaledStepShowsTheBicubicOvershoot) {
    // Bilinear or nearest filters never leave the range of their inputs; a bicubic one rings
    // slightly on both sides of a step and blends across it.
    ofPixels step;
    // A 16 x 4 single-channel step: columns 0 to 7 hold 50 and columns 8 to 15 hold 200.
    step.allocate(16, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) step[step.getPixelIndex(x, y)] = x < 8 ? 50 : 200;
    ofImage img(step);
    // Only the width changes, four times over. Row 2 is then scanned across its 64 columns.
    img.resize(64, 4);
    int lowest = 255, highest = 0, between = 0;
    for (int x = 0; x < 64; ++x) {
        int v = img.getPixels()[img.getPixels().getPixelIndex(x, 2)];
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        // A value counts as blended only if it is more than 10 from both levels, so ringing near
        // 50 or 200 alone does not satisfy the last check.
        if (v > 60 && v < 190) ++between;
    }
    EXPECT_LT(lowest, 50);
    EXPECT_GT(highest, 200);
    EXPECT_GE(between, 2);
    // The outermost columns must still hold the plain levels, so the overshoot is expected only
    // near the step and not at the borders.
    EXPECT_EQ(img.getPixels()[img.getPixels().getPixelIndex(0, 2)], 50);
    EXPECT_EQ(img.getPixels()[img.getPixels().getPixelIndex(63, 2)], 200);
}

TEST(ImageResizeEdges, EmptyImageStaysEmptyAndSameSizeKeepsPixels) {
    ofImage empty;
    // Resizing an image that holds no pixels must not allocate one of the requested size.
    empty.resize(503, 720);
    EXPECT_FALSE(empty.isAllocated());
    EXPECT_EQ(empty.getWidth(), 0);
    EXPECT_EQ(empty.getHeight(), 0);

    ofImage same(patternPixels(33, 21, 3));
    // The pixels must come back byte for byte, so a resize to the current size may not blur
    // anything.
    same.resize(33, 21);
    EXPECT_EQ(same.getPixels(), patternPixels(33, 21, 3));
}

// --- save and load --------------------------------------------------------------------

TEST(ImageFiles, PngRoundTripIntoNewNestedFolders) {
    const std::string dir = freshDir("roundtrip");
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const ofPixels pix = patternPixels(37, 23, channels);
        // Three folders that do not yet exist come before the file, and one folder name and the
        // file name contain spaces, so save has to create the folders. For 3 channels the file is
        // .../new/deeper/Side Left/03_Front Left.png.
        const std::string path = dir + "/new/deeper/Side Left/0" + std::to_string(channels) + "_Front Left.png";
        ASSERT_TRUE(ofImage(pix).save(path));
        ASSERT_TRUE(fs::is_regular_file(path));

        ofImage back;
        ASSERT_TRUE(back.load(path));
        // PNG is lossless, so exact equality is expected. Any difference points to a wrong channel
        // order, a flip or a conversion.
        EXPECT_EQ(back.getPixels(), pix);

        // The file itself holds the channels in the usual order (OpenCV reads BGR).
        cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(m.cols, 37);
        ASSERT_EQ(m.rows, 23);
        ASSERT_EQ(m.channels(), channels);
        ASSERT_EQ(m.depth(), CV_8U);
        // A 3 x 3 grid of corners, edge middles and the centre of the 37 x 23 image, so a row flip
        // or a mirror moves a sampled byte.
        for (int y : {0, 11, 22})
            for (int x : {0, 18, 36}) {
                // ptr gives the start of row y and respects OpenCV's row step; x * channels then
                // reaches the pixel.
                const unsigned char* f = m.ptr<unsigned char>(y) + x * channels;
                const std::size_t i = pix.getPixelIndex(x, y);
                if (channels == 1) {
                    EXPECT_EQ(f[0], pix[i]);
                } else {
                    // OpenCV returns colour files in BGR order, so file byte 2 is red and byte 0
                    // is blue.
                    EXPECT_EQ(f[2], pix[i + 0]) << "red at " << x << "," << y;
                    EXPECT_EQ(f[1], pix[i + 1]) << "green at " << x << "," << y;
                    EXPECT_EQ(f[0], pix[i + 2]) << "blue at " << x << "," << y;
                    if (channels == 4) {
                        EXPECT_EQ(f[3], pix[i + 3]) << "alpha at " << x << "," << y;
                    }
                }
            }
    }
}

TEST(ImageFiles, SaveOverwritesAnExistingFile) {
    const std::string path = freshDir("overwrite") + "/00_Front.png";
    ASSERT_TRUE(ofImage(patternPixels(10, 10, 3)).save(path));
    // A smaller grey image is saved over a larger colour one. The exact reload shows nothing of
    // the first file remains.
    ASSERT_TRUE(ofImage(patternPixels(4, 6, 1)).save(path));
    ofImage back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.getPixels(), patternPixels(4, 6, 1));
}

TEST(ImageFiles, LoadKeepsTheChannelCountOfTheFile) {
    const std::string dir = freshDir("channels");
    struct Case {
        const char* file;
        int cvType;
        int channels;
    };
    // Each channel count appears as 8-bit PNG, and as 16-bit PNG for 1, 3 and 4 channels; JPEG
    // appears only with 1 and 3 channels.
    const std::vector<Case> cases = {
        {"grey.png", CV_8UC1, 1},    {"rgb.png", CV_8UC3, 3},     {"rgba.png", CV_8UC4, 4},
        {"grey.jpg", CV_8UC1, 1},    {"rgb.jpg", CV_8UC3, 3},     {"grey16.png", CV_16UC1, 1},
        {"rgb16.png", CV_16UC3, 3},  {"rgba16.png", CV_16UC4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Flat colour, so the lossy JPEG keeps it nearly exact: R 200, G 100, B 30, A 77
        // (16-bit files hold v * 257, which reads back as v).
        cv::Mat m(12, 9, c.cvType);
        // For 16-bit depths k is 257, so red 200 is stored as 51400 and must load back as 200.
        const double k = CV_MAT_DEPTH(c.cvType) == CV_16U ? 257 : 1;
        if (c.channels == 1) m.setTo(cv::Scalar(150 * k));
        // cv::Scalar lists channels in BGR order, so 30 is blue and 200 is red.
        if (c.channels == 3) m.setTo(cv::Scalar(30 * k, 100 * k, 200 * k));
        if (c.channels == 4) m.setTo(cv::Scalar(30 * k, 100 * k, 200 * k, 77 * k));
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(cv::imwrite(path, m));

        ofImage img;
        ASSERT_TRUE(img.load(path));
        EXPECT_EQ(img.getWidth(), 9);
        EXPECT_EQ(img.getHeight(), 12);
        EXPECT_EQ(img.getPixels().getNumChannels(), c.channels);
        // The image type must agree with the channel count found in the file, not with a fixed
        // default.
        EXPECT_EQ(img.getImageType(), ofChannelsImageType(c.channels));
        ofColor col = img.getColor(4, 6);
        // JPEG is lossy, so a channel may be off by up to 3; the PNG cases must match exactly.
        const int tol = std::string(c.file).find(".jpg") != std::string::npos ? 3 : 0;
        if (c.channels == 1) {
            EXPECT_NEAR(col.r, 150, tol);
        } else {
            EXPECT_NEAR(col.r, 200, tol);
            EXPECT_NEAR(col.g, 100, tol);
            EXPECT_NEAR(col.b, 30, tol);
            // A file without alpha must read back as fully opaque, 255.
            EXPECT_EQ(col.a, c.channels == 4 ? 77 : 255);
        }
    }
}

TEST(ImageFiles, UndecodableInputGivesAnEmptyImageAndAnErrorLine) {
    const std::string dir = freshDir("undecodable");
    {
        std::ofstream garbage(dir + "/garbage.png", std::ios::binary);
        garbage << "this is not an image at all, just some text named like one\n";
    }
    { std::ofstream empty(dir + "/empty.png", std::ios::binary); }
    {
        // A real PNG cut off in the middle of its image data.
        cv::Mat noise(64, 64, CV_8UC3);
        // Random noise compresses poorly, so the encoded PNG stays large and cutting it in half
        // leaves most of the image data missing.
        cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(cv::imencode(".png", noise, bytes));
        // More than 1000 bytes means the half that is kept still reaches past the start of the
        // file.
        ASSERT_GT(bytes.size(), 1000u);
        std::ofstream cut(dir + "/truncated.png", std::ios::binary);
        cut.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() / 2));
    }
    {
        // Only the PNG signature and the start of the header chunk.
        std::ofstream header(dir + "/header_only.png", std::ios::binary);
        const unsigned char sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        header.write(reinterpret_cast<const char*>(sig), sizeof(sig));
    }

    // missing.png is never written, so the loop also covers a path that does not exist.
    for (const char* name : {"garbage.png", "empty.png", "truncated.png", "header_only.png", "missing.png"}) {
        SCOPED_TRACE(name);
        ofImage img(patternPixels(5, 5, 3));  // a previous image must not survive the failed load
        bool ok = true;
        // Stdout is captured around the stderr capture so the last check can show that the error
        // went only to stderr.
        testing::internal::CaptureStdout();
        std::string err = captureStderrOf([&] { ok = img.load(dir + "/" + name); });
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(img.isAllocated());
        EXPECT_EQ(img.getWidth(), 0);
        EXPECT_EQ(img.getHeight(), 0);
        EXPECT_EQ(img.getPixels().size(), 0u);
        // rfind at position 0 tests that stderr starts with the ofImage error prefix.
        EXPECT_EQ(err.rfind("[error  ] ofImage: ", 0), 0u) << "stderr: " << err;
        // The failing file's name must appear in the message.
        EXPECT_NE(err.find(name), std::string::npos) << "stderr: " << err;
        EXPECT_EQ(out, "");
    }
}

// A FIFO, a link to /dev/zero or a folder where an image is read or written is never opened
// by the decoder or written into: one error line names it and says what it is, and nothing
// waits on it. Each kind in a child that the watchdog ends should it hang.
TEST(ImageFiles, AThingThatIsNoRegularFileIsNeitherReadNorWritten) {
    using testsupport::plantKind;
    // name labels the trace, kind selects what is planted at the path, and why is the reason the
    // error text must give.
    struct Case {
        const char* name;
        plantKind kind;
        const char* why;
    } cases[] = {
        {"a FIFO", plantKind::fifo, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", plantKind::linkToZero, "it is a device, not a regular file"},
        {"a folder", plantKind::folder, "it is a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three kinds use the same path, so the folder is recreated empty for each case.
        const std::string dir = freshDir("not_regular");
        const std::string path = dir + "/00_Front.png";
        // The assertion stops this case if the entry could not be planted.
        ASSERT_TRUE(testsupport::plant(path, c.kind));
        // The checks run in a watched child so that a read blocking on the FIFO or the device
        // cannot stall the whole run. The child's return value is the count in failures, and the
        // parent expects 0.
        const int result = testsupport::inWatchedChild([&] {
            int failures = 0;
            ofImage img(patternPixels(5, 5, 3));
            bool ok = true;
            std::string err = captureStderrOf([&] { ok = img.load(path); });
            CHILD_CHECK(!ok);
            CHILD_CHECK(!img.isAllocated());
            // The whole of stderr must be exactly this one line, with the path in quotes followed
            // by the reason.
            CHILD_CHECK(err == "[error  ] ofImage: loadImage(): couldn't load image from \"" + path + "\": " + c.why + "\n");
            int w = -1, h = -1;
            // readSize must fail as well and leave w and h alone, which is why both start at -1.
            CHILD_CHECK(!ofImage::readSize(path, w, h));
            CHILD_CHECK(w == -1 && h == -1);
            err = captureStderrOf([&] { ok = ofImage(patternPixels(5, 5, 3)).save(path); });
            CHILD_CHECK(!ok);
            // Saving must print exactly one line, containing the path and the same reason.
            CHILD_CHECK(testsupport::countOf(err, "\n") == 1);
            CHILD_CHECK(err.find("cannot open " + path + ": " + c.why) != std::string::npos);
            // The captured text is echoed only when a check failed, so a passing child stays
            // quiet.
            if (failures) std::fprintf(stderr, "%s", err.c_str());
            return failures;
        });
        EXPECT_EQ(result, 0);
        // After the child, the planted entry must still be what was planted; no save replaced the
        // FIFO, link or folder with a file.
        EXPECT_EQ(fs::symlink_status(path).type(), c.kind == plantKind::folder ? fs::file_type::directory
                                                   : c.kind == plantKind::fifo ? fs::file_type::fifo
                                                                               : fs::file_type::symlink);
        // The folder still holds only that one entry, so neither call left another file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    // A link to an image is read as the image.
    const std::string dir = freshDir("linked");
    ASSERT_TRUE(ofImage(patternPixels(6, 4, 3)).save(dir + "/real.png"));
    // link.png is a symbolic link to real.png.
    fs::create_symlink(dir + "/real.png", dir + "/link.png");
    ofImage back;
    ASSERT_TRUE(back.load(dir + "/link.png"));
    // Byte 5 is the third channel of pixel 1 in row 0, enough to show that the link's target was
    // decoded.
    EXPECT_EQ(back.getPixels().getData()[5], patternPixels(6, 4, 3).getData()[5]);
    int w = 0, h = 0;
    EXPECT_TRUE(ofImage::readSize(dir + "/link.png", w, h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
}

TEST(ImageFiles, SavingAnEmptyImageWritesNothingAndLogsAnError) {
    const std::string dir = freshDir("empty_save");
    // The Argmax folder does not exist yet, and the file must not appear there.
    const std::string path = dir + "/Argmax/03_Back Left.png";
    bool ok = true;
    std::string err = captureStderrOf([&] { ok = ofImage().save(path); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(path));
    // The error line must come first in stderr.
    EXPECT_EQ(err.rfind("[error  ] ofImage: ", 0), 0u) << "stderr: " << err;

    // A cleared image is empty too.
    ofImage cleared(patternPixels(4, 4, 1));
    cleared.clear();
    err = captureStderrOf([&] { ok = cleared.save(path); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(path));
    // Here the prefix may appear anywhere in stderr, not only at its start.
    EXPECT_NE(err.find("[error  ] ofImage: "), std::string::npos) << "stderr: " << err;
}

// --- pixel access and copies -------------------------------------------------------------

TEST(ImagePixels, SetColorAndGetColorPerChannelCount) {
    struct Case {
        int channels;
        ofColor expected;
    };
    const ofColor written(10, 20, 30, 40);
    const std::vector<Case> cases = {
        {1, ofColor(10, 10, 10, 255)}, {3, ofColor(10, 20, 30, 255)}, {4, ofColor(10, 20, 30, 40)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        ofImage img;
        img.allocate(6, 4, ofChannelsImageType(c.channels));
        ASSERT_TRUE(img.isAllocated());
        // Everything is first filled with transparent black, so the neighbour checks below have a
        // known value.
        img.setColor(ofColor(0, 0, 0, 0));
        img.setColor(5, 2, written);
        EXPECT_EQ(img.getColor(5, 2), c.expected);
        // Rows run top to bottom with interleaved channels.
        const ofPixels& pix = img.getPixels();
        // The index is (y * width + x) * channels; for (5, 2) in a 6-wide image that is 17, times
        // 3 gives 51 for RGB.
        EXPECT_EQ(pix[(2 * 6 + 5) * c.channels], 10);
        if (c.channels >= 3) {
            EXPECT_EQ(pix[(2 * 6 + 5) * c.channels + 2], 30);
        }
        // Neighbours keep the fill colour.
        ofColor fill = c.channels == 4 ? ofColor(0, 0, 0, 0) : ofColor(0, 0, 0, 255);
        EXPECT_EQ(img.getColor(4, 2), fill);
        EXPECT_EQ(img.getColor(5, 1), fill);
        EXPECT_EQ(img.getColor(0, 3), fill);
        // Out of range is ignored rather than written somewhere else.
        ofPixels before = img.getPixels();
        // x 6 and y 4 are one past the last column and row, and -1 is before the first column.
        // None of them may wrap into another pixel.
        img.setColor(6, 0, written);
        img.setColor(-1, 2, written);
        img.setColor(0, 4, written);
        EXPECT_EQ(img.getPixels(), before);
    }
}

TEST(ImagePixels, CopiesAreDeep) {
    ofImage original(patternPixels(8, 5, 3));
    const ofPixels reference = original.getPixels();

    ofImage copied(original);
    ofImage assigned;
    assigned = original;
    copied.setColor(1, 1, ofColor(1, 2, 3));
    // A write through the assigned copy's pixels must not reach the original's buffer.
    assigned.getPixels()[0] = 99;
    // Resizing the copy must not resize the original either.
    assigned.resize(4, 4);
    EXPECT_EQ(original.getPixels(), reference);
    EXPECT_EQ(copied.getColor(1, 1), ofColor(1, 2, 3));
    EXPECT_EQ(assigned.getWidth(), 4);

    // Changing the original leaves the copies alone too.
    ofImage later = original;
    // ofColor(0) overwrites every pixel of original after later was copied from it.
    original.setColor(ofColor(0));
    EXPECT_EQ(later.getPixels(), reference);

    // Pixels taken out of an image are their own.
    ofPixels taken = later.getPixels();
    taken[5] = 1;
    EXPECT_EQ(later.getPixels(), reference);

    // Assigning an image to itself through a reference must leave its pixels intact.
    ofImage& self = later;
    later = self;
    EXPECT_EQ(later.getPixels(), reference);
}
