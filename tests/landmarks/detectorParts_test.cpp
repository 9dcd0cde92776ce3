// The detector's parts on small inputs: the frame reader of the decoder's output, the frame
// rate of the probe, the detector's reduced copy, the 3D face template, the pose fit, the
// line writer and the whole-file write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "detectVideo.h"
#include "detectorVideos.h"
#include "faceLandmarker.h"
#include "faceTemplate.h"
#include "headPose.h"
#include "landmarkWriter.h"
#include "videoFrames.h"

namespace {

using namespace detector;

// The decoder's output is imitated with printf, which turns each backslash-n into a newline; the
// second frame separates its header with spaces, so the reader must accept any whitespace there.
// The first frame is 2 x 1 pixels of 3 bytes, 6 bytes "abcdef"; the second is 1 x 1, 3 bytes
// "xyz".
TEST(DetectorParts, readsPpmFramesFromAProgramsOutput) {
    // Two frames of the decoder's stream, then the end.
    childProcess two;
    ASSERT_TRUE(two.open({"printf", "P6\\n2 1\\n255\\nabcdefP6 1 1 255 xyz"}));
    rgbFrame f;
    ASSERT_TRUE(readPpm(two, f));
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(f.height, 1);
    EXPECT_EQ(std::string(f.pixels.begin(), f.pixels.end()), "abcdef");
    ASSERT_TRUE(readPpm(two, f));
    EXPECT_EQ(f.width, 1);
    EXPECT_EQ(std::string(f.pixels.begin(), f.pixels.end()), "xyz");
    // With both frames consumed the stream is at its end, and the reader reports false rather than
    // an empty frame.
    EXPECT_FALSE(readPpm(two, f));
    EXPECT_EQ(two.close(), 0);

    // Streams that are not frames of 8-bit samples.
    for (const char* bad : {"P5\\n1 1\\n255\\nx", "P6\\n1 1\\n65535\\nxxxxxx", "P6\\n2 2\\n255\\nabc",
                            "P6\\n0 1\\n255\\n", "P6\\n1 x\\n255\\nabc", ""}) {
        childProcess c;
        ASSERT_TRUE(c.open({"printf", bad}));
        // In turn: a grey P5 stream, a maximum of 65535 (two bytes a sample), a 2 x 2 frame
        // needing 12 bytes but given 3, a zero width, a height that is not a number, and an empty
        // stream.
        EXPECT_FALSE(readPpm(c, f)) << bad;
        c.close();
    }
}

TEST(DetectorParts, aProgramThatCannotStartOrFailsIsReported) {
    childProcess missing;
    // A program that cannot be found makes open report false.
    EXPECT_FALSE(missing.open({"no-such-program-for-the-detector"}));
    int code = 0;
    // runForOutput returns the program's standard output and sets code to its exit status.
    EXPECT_EQ(runForOutput({"sh", "-c", "echo out; exit 3"}, code), "out\n");
    EXPECT_EQ(code, 3);
    // A program that never starts leaves code at -1, apart from any exit status.
    runForOutput({"no-such-program-for-the-detector"}, code);
    EXPECT_EQ(code, -1);
}

TEST(DetectorParts, frameRateOfTheProbesOutput) {
    // When the first line is 0/0 the next line is used, as 30000/1001 shows; a plain number is
    // taken as it stands; "N/A", an empty text and only 0/0 lines all give 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"20/1\n20/1\n", 20}, {"0/0\n30000/1001\n", 30000.0 / 1001}, {"25\n", 25},
        {"N/A\n", 0},         {"", 0},                            {"0/0\n0/0\n", 0}};
    for (const auto& [text, rate] : cases) EXPECT_DOUBLE_EQ(parseFrameRate(text), rate) << text;
    // A video the probe cannot read gives a rate of 0.
    EXPECT_EQ(probeFrameRate("/no/such/video.mp4"), 0);
}

TEST(DetectorParts, theDetectorsCopyIsReducedOnlyWhenLarge) {
    struct sizeCase {
        int w, h, rw, rh;
    };
    // The longer side is brought down to 960 with the ratio kept: 1920 x 1080 halves to 960 x 540.
    // Frames whose longer side is at most 960 stay as they are, and 3000 x 1 keeps a height of 1
    // instead of dropping to 0.
    for (const sizeCase& c : std::vector<sizeCase>{
             {1920, 1080, 960, 540}, {1080, 1920, 540, 960}, {640, 480, 640, 480}, {960, 10, 960, 10}, {3000, 1, 960, 1}}) {
        int rw = 0, rh = 0;
        detectionSize(c.w, c.h, rw, rh);
        EXPECT_EQ(rw, c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(rh, c.rh) << c.w << "x" << c.h;
    }
}

// An origin line "1 2 3" that the reader skips, then n points (i, 10 + i, -i).
std::string pointsText(int n) {
    std::string t = "1 2 3\n";
    for (int i = 0; i < n; ++i) t += std::to_string(i) + " " + std::to_string(10 + i) + " " + std::to_string(-i) + "\n";
    return t;
}

TEST(DetectorParts, theFaceTemplateIsReadIntoCameraAxes) {
    testsupport::scratchFolder dir;
    // Seventy points, two more than the template uses, to show the extra ones are ignored.
    testsupport::writeTextFile(dir.file("ok.txt"), pointsText(70));
    face3d face;
    std::string error;
    ASSERT_TRUE(readFaceTemplate(dir.file("ok.txt"), face, error)) << error;
    // The origin line is skipped; y and z change sign; only the first 68 points count.
    EXPECT_EQ(face[0].x, 0);
    EXPECT_EQ(face[0].y, -10);
    EXPECT_EQ(face[5].x, 5);
    // Point 5 is written as (5, 15, -5) and read as (5, -15, 5).
    EXPECT_EQ(face[5].y, -15);
    EXPECT_EQ(face[5].z, 5);
    EXPECT_EQ(face[67].x, 67);

    testsupport::writeTextFile(dir.file("short.txt"), pointsText(67));
    EXPECT_FALSE(readFaceTemplate(dir.file("short.txt"), face, error));
    // One point short is refused, and the message gives the count found.
    EXPECT_NE(error.find("holds 67 points, not 68"), std::string::npos) << error;
    testsupport::writeTextFile(dir.file("bad.txt"), "0 0 0\n1 2 x\n");
    EXPECT_FALSE(readFaceTemplate(dir.file("bad.txt"), face, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(readFaceTemplate(dir.file("missing.txt"), face, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    // A folder in place of the file is refused.
    EXPECT_FALSE(readFaceTemplate(dir.path(), face, error));

    // The generated female head's template is a face: the nose tip (30) nearer the camera
    // than the eyes' corners (36, 45), the chin (8) below the nose bridge (27) in camera axes.
    ASSERT_TRUE(readFaceTemplate(std::string(DATA_DIR) + "/landmark3d_female.txt", face, error)) << error;
    // In camera axes a smaller z is nearer the camera and a larger y is lower in the image.
    EXPECT_LT(face[30].z, face[36].z);
    EXPECT_LT(face[30].z, face[45].z);
    EXPECT_GT(face[8].y, face[27].y);
    EXPECT_LT(face[0].x, face[16].x);
}

// Rx(x) Ry(y) Rz(z), formed here from the definition.
void rotation(const point3& a, double R[3][3]) {
    const double cx = std::cos(a.x), sx = std::sin(a.x), cy = std::cos(a.y), sy = std::sin(a.y), cz = std::cos(a.z),
                 sz = std::sin(a.z);
    const double X[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}, Y[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}},
                 Z[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    // X times Y first, then that product times Z; matrix products do not commute, so this order is
    // what makes the result Rx Ry Rz.
    double XY[3][3] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) XY[r][c] += X[r][k] * Y[k][c];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            R[r][c] = 0;
            for (int k = 0; k < 3; ++k) R[r][c] += XY[r][k] * Z[k][c];
        }
}

TEST(DetectorParts, eulerAnglesUndoTheRotation) {
    // Each set keeps y strictly inside plus or minus 90 degrees, where the angles are recovered
    // one for one; -1.5 comes close to that limit.
    for (const point3& a : std::vector<point3>{{0, 0, 0}, {0.3, -0.2, 0.1}, {-1.2, 0.7, 2.5}, {0.05, -1.5, -3.0}}) {
        double R[3][3];
        rotation(a, R);
        const point3 b = eulerAngles(R);
        EXPECT_NEAR(b.x, a.x, 1e-9);
        EXPECT_NEAR(b.y, a.y, 1e-9);
        EXPECT_NEAR(b.z, a.z, 1e-9);
    }
    // At y = 90 degrees only x + z is fixed: the angles still give the same matrix.
    double R[3][3], S[3][3];
    // With y at 90 degrees the angles cannot be recovered one by one, so the matrices they give
    // are compared instead.
    rotation({0.4, std::acos(-1.0) / 2, 0.3}, R);
    rotation(eulerAngles(R), S);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(S[r][c], R[r][c], 1e-9);
}

TEST(DetectorParts, thePoseFitFindsTheHeadThatMadeTheImage) {
    face3d face;
    std::string error;
    ASSERT_TRUE(readFaceTemplate(std::string(DATA_DIR) + "/landmark3d_female.txt", face, error)) << error;
    // A z of 140 puts the head well in front of the camera, so every point projects with a
    // positive depth.
    const point3 angles{0.12, -0.25, 0.04}, t{3.0, -2.0, 140.0};
    double R[3][3];
    rotation(angles, R);
    // The template seen through the plain pinhole camera of a 1920 x 1080 frame.
    std::array<point2, 68> image;
    std::array<point3, 68> moved;
    for (int i = 0; i < 68; ++i) {
        const point3& p = face[i];
        point3 q{R[0][0] * p.x + R[0][1] * p.y + R[0][2] * p.z + t.x, R[1][0] * p.x + R[1][1] * p.y + R[1][2] * p.z + t.y,
                 R[2][0] * p.x + R[2][1] * p.y + R[2][2] * p.z + t.z};
        moved[i] = q;
        // The focal length is the frame's width, 1920, and the centre is (960, 540): a point at
        // (0, 0, 140) lands on (960, 540).
        image[i] = {1920 * q.x / q.z + 960, 1920 * q.y / q.z + 540};
    }
    // The fit is given only the template, the 2D points and the frame's size, and has to recover
    // the rotation and translation used above.
    const headPose pose = fitHeadPose(face, image, 1920, 1080);
    ASSERT_TRUE(pose.fitted);
    EXPECT_NEAR(pose.translation.x, t.x, 1e-3);
    EXPECT_NEAR(pose.translation.y, t.y, 1e-3);
    // Depth is checked ten times more loosely than the sideways translation.
    EXPECT_NEAR(pose.translation.z, t.z, 1e-2);
    EXPECT_NEAR(pose.rotation.x, angles.x, 1e-5);
    EXPECT_NEAR(pose.rotation.y, angles.y, 1e-5);
    EXPECT_NEAR(pose.rotation.z, angles.z, 1e-5);
    EXPECT_LT(pose.rmsError, 1e-4);
    // pose.points are the template moved into camera axes, compared with the points moved by the
    // true rotation and translation.
    for (int i = 0; i < 68; ++i) {
        EXPECT_NEAR(pose.points[i].x, moved[i].x, 1e-3) << i;
        EXPECT_NEAR(pose.points[i].z, moved[i].z, 1e-2) << i;
    }
}

TEST(DetectorParts, aFrameWithoutAFaceKeepsItsNumberAndTimeAndWritesZeros) {
    frameRecord r;
    r.frame = 7;
    r.timestamp = 0.3;
    r.face.faceCount = 2;    // left over: a frame without a measured face writes none of it
    r.face.left = 12;
    r.pose.fitted = true;
    r.pose.translation = {1, 2, 3};
    const std::vector<std::string> f = detectortest::fields(frameLine(r));
    ASSERT_EQ(int(f.size()), landmarkFile::fieldCountWritten);
    EXPECT_EQ(f[landmarkFile::frameField], "7");
    // The timestamp keeps three decimals: 0.3 becomes "0.300".
    EXPECT_EQ(f[landmarkFile::timestampField], "0.300");
    // Because face.found was never set, all fields but the frame number and time are written as
    // zero, the face count of 2, the left edge of 12 and the fitted translation included.
    for (int i = 0; i < landmarkFile::fieldCountWritten; ++i) {
        if (i == landmarkFile::frameField || i == landmarkFile::timestampField) continue;
        double v = 1;
        ASSERT_TRUE(detectortest::isDecimal(f[i], v)) << i << ": " << f[i];
        EXPECT_EQ(v, 0) << i;
    }
    EXPECT_EQ(f[landmarkFile::successField], "0");

    // The header names every written field, the closing one included.
    const std::vector<std::string> h = detectortest::fields(headerLine());
    ASSERT_EQ(int(h.size()), landmarkFile::fieldCountWritten);
    EXPECT_EQ(h[landmarkFile::successField], "success");
    EXPECT_EQ(h[landmarkFile::firstXField], "x_0");
    // The y names start at firstYField, so 67 fields on is the last point's "y_67".
    EXPECT_EQ(h[landmarkFile::firstYField + 67], "y_67");
    EXPECT_EQ(h[landmarkFile::last3dField], "Z_67");

    // A score of 0 maps to 0.5, a larger score gives a higher value, and even a large score stays
    // at most 1.
    EXPECT_DOUBLE_EQ(confidenceOf(0), 0.5);
    EXPECT_GT(confidenceOf(1), confidenceOf(0.2));
    EXPECT_LE(confidenceOf(50), 1.0);
}

TEST(DetectorParts, aFaceFrameWritesItsPointsPoseAndAMinusFreeZero) {
    frameRecord r;
    r.frame = 1;
    r.face.found = true;
    r.face.faceCount = 1;
    // A score of 0 gives the confidence "0.500" seen below, the same as confidenceOf(0).
    r.face.score = 0.0;
    for (int i = 0; i < 68; ++i) r.face.points[i] = {100.0 + i, 200.0 + i};
    r.pose.fitted = true;
    // -0.0000001 rounds to zero at six decimals and must be written "0.000000", with no minus
    // sign.
    r.pose.rotation = {-0.0000001, 0.5, 0};
    for (int i = 0; i < 68; ++i) r.pose.points[i] = {double(i), -double(i), 100.0 + i};
    const std::vector<std::string> f = detectortest::fields(frameLine(r));
    ASSERT_EQ(int(f.size()), landmarkFile::fieldCountWritten);
    EXPECT_EQ(f[landmarkFile::successField], "1");
    EXPECT_EQ(f[landmarkFile::confidenceField], "0.500");
    EXPECT_EQ(f[landmarkFile::firstRotationField], "0.000000");
    EXPECT_EQ(f[landmarkFile::firstRotationField + 1], "0.500000");
    // 2D points take one decimal: point 5 is 100 + 5, "105.0".
    EXPECT_EQ(f[landmarkFile::firstXField + 5], "105.0");
    EXPECT_EQ(f[landmarkFile::firstYField + 67], "267.0");
    EXPECT_EQ(f[landmarkFile::first3dXField + 3], "3.000");
    EXPECT_EQ(f[landmarkFile::first3dYField + 3], "-3.000");
    // The last field is the z of point 67: 100 + 67 written with three decimals, "167.000".
    EXPECT_EQ(f[landmarkFile::last3dField], "167.000");
    // A fit that failed writes a zero pose but keeps the 2D points.
    r.pose.fitted = false;
    const std::vector<std::string> g = detectortest::fields(frameLine(r));
    EXPECT_EQ(g[landmarkFile::firstXField + 5], "105.0");
    EXPECT_EQ(g[landmarkFile::firstRotationField + 1], "0.000000");
    EXPECT_EQ(g[landmarkFile::last3dField], "0.000");
}

TEST(DetectorParts, theFileIsWrittenWholeIntoAFolderMadeForIt) {
    testsupport::scratchFolder dir;
    std::string error;
    const std::string target = dir.file("project/det_face/out_of_00");
    // Neither project nor det_face exists yet: writing makes both folders.
    ASSERT_TRUE(writeFileWhole(target, "first\n", error)) << error;
    EXPECT_EQ(detectortest::readText(target), "first\n");
    ASSERT_TRUE(writeFileWhole(target, "second\n", error)) << error;
    EXPECT_EQ(detectortest::readText(target), "second\n");
    // Nothing but the file is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("project/det_face"))) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // A folder that cannot be made, and a target that is a folder: the reason, nothing written.
    testsupport::writeTextFile(dir.file("plain"), "x");
    EXPECT_FALSE(writeFileWhole(dir.file("plain/det_face/out_of_00"), "t", error));
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
    EXPECT_FALSE(writeFileWhole(dir.file("project/det_face"), "t", error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    // After both refusals the target still holds the second text.
    EXPECT_EQ(detectortest::readText(target), "second\n");
}

TEST(DetectorParts, numbersAreWrittenInFixedNotationWithAPointInEveryLocale) {
    struct fixedCase {
        double v;
        int decimals;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Exact binary halves round to even: 0.125 gives "0.12", 0.375 gives "0.38", 2.5 gives "2",
    // 3.5 gives "4", 900.75 gives "900.8". A result that is all zeros loses its minus, as -0.0004
    // and -0.00051 show, while -0.0005 keeps it as "-0.001".
    for (const fixedCase& c : std::vector<fixedCase>{
             {0, 3, "0.000"}, {-0.0, 3, "0.000"}, {-0.0004, 3, "0.000"}, {-0.0005, 3, "-0.001"}, {-0.00051, 1, "0.0"},
             {900.75, 1, "900.8"}, {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {2.5, 0, "2"}, {3.5, 0, "4"},
             {-1.25e2, 6, "-125.000000"}, {1e22, 1, "10000000000000000000000.0"}, {123.456, 0, "123"},
             {nan, 3, "nan"}, {-inf, 3, "-inf"}}) {
        EXPECT_EQ(fixedNumber(c.v, c.decimals), c.text) << c.v << " with " << c.decimals;
    }
    // printf in the "C" locale (this program never sets another) as the reference: the same
    // bytes for values of every size the detector writes.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = int(random() % 8);
        // A random fraction scaled by a power of two from 2^-20 to 2^19, so both tiny and large
        // values and from zero to seven decimals are covered.
        const double v = std::ldexp(double(std::int64_t(random())) / 9.2233720368547758e18, int(random() % 40) - 20);
        char want[512];
        // Adding 0.0 turns -0.0 into +0.0, so the reference never starts from a negative zero.
        std::snprintf(want, sizeof want, "%.*f", decimals, v + 0.0);
        std::string w = want;
        // A minus in front of only zeros and a point is dropped, matching the minus-free zero that
        // fixedNumber writes.
        if (w[0] == '-' && w.find_first_not_of("0.", 1) == std::string::npos) w.erase(0, 1);
        ASSERT_EQ(fixedNumber(v, decimals), w) << v << " with " << decimals;
    }
}

TEST(DetectorParts, workerThreadsNeverExceedTheHardwaresThreads) {
    struct threadCase {
        int requested;
        unsigned hardware;
        int threads;
    };
    // A request of 0 takes the machine's count, and a larger request is cut to it. When the
    // machine reports 0 the request is used as it is, with 0 becoming 1.
    for (const threadCase& c : std::vector<threadCase>{
             {0, 8, 8}, {3, 8, 3}, {8, 8, 8}, {9, 8, 8}, {256, 8, 8}, {256, 1, 1}, {1, 64, 1},
             // The count of the machine unknown: what is asked for, one thread by default.
             {0, 0, 1}, {5, 0, 5}}) {
        EXPECT_EQ(workerThreads(c.requested, c.hardware), c.threads) << c.requested << " on " << c.hardware;
    }
}

// The landmark file named through links is written where they lead, and the links stay; a
// name of anything that is not a regular file is refused, and it stays as it was.
TEST(DetectorParts, theFileIsWrittenThroughLinksAndOnlyIntoARegularFile) {
    namespace fs = std::filesystem;
    testsupport::scratchFolder dir;
    fs::create_directories(dir.file("project/det_face"));
    fs::create_directories(dir.file("elsewhere"));
    testsupport::writeTextFile(dir.file("elsewhere/real"), "old\n");
    fs::create_symlink(dir.file("elsewhere/real"), dir.file("project/det_face/absolute"));
    // A relative link is resolved from the folder holding it, two levels up to elsewhere.
    fs::create_symlink("../../elsewhere/real", dir.file("project/det_face/relative"));
    fs::create_symlink("relative", dir.file("project/det_face/chain"));
    // The target does not exist yet; writing through this link creates elsewhere/new.
    fs::create_symlink("../../elsewhere/new", dir.file("project/det_face/dangling"));
    ASSERT_EQ(mkfifo(dir.file("project/det_face/fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.file("project/det_face/fifo"), dir.file("project/det_face/toFifo"));
    fs::create_symlink("/dev/null", dir.file("project/det_face/toDevice"));
    fs::create_symlink(dir.file("elsewhere"), dir.file("project/det_face/toFolder"));
    // Two links that name each other never reach a file and must end in an error, not an endless
    // walk.
    fs::create_symlink("loop2", dir.file("project/det_face/loop1"));
    fs::create_symlink("loop1", dir.file("project/det_face/loop2"));

    struct linkCase {
        const char* name;
        const char* writtenTo;  // null: refused
        const char* reason;
    };
    const std::vector<linkCase> cases = {
        {"absolute", "elsewhere/real", nullptr},
        {"relative", "elsewhere/real", nullptr},
        {"chain", "elsewhere/real", nullptr},
        {"dangling", "elsewhere/new", nullptr},
        {"fifo", nullptr, "is not a regular file"},
        {"toFifo", nullptr, "is not a regular file"},
        {"toDevice", nullptr, "\"/dev/null\" is not a regular file"},
        {"toFolder", nullptr, "is a folder"},
        {"loop1", nullptr, "too many links"},
    };
    for (const linkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.file(std::string("project/det_face/") + c.name);
        // symlink_status describes the name itself, so a link is seen as a link and not as what it
        // leads to.
        const fs::file_status before = fs::symlink_status(name);
        std::string error, target;
        const std::string text = std::string("frames through ") + c.name + "\n";
        // landmarkFileTarget and writeFileWhole must agree: each name is either resolved and
        // written, or refused by both.
        EXPECT_EQ(landmarkFileTarget(name, target, error), c.writtenTo != nullptr) << error;
        EXPECT_EQ(writeFileWhole(name, text, error), c.writtenTo != nullptr) << error;
        // A write through a link must not replace the link with a regular file.
        EXPECT_EQ(fs::symlink_status(name).type(), before.type()) << "the name stays what it was";
        if (c.writtenTo) {
            // Both paths are made canonical, so a relative or chained target still compares equal
            // to the real file.
            EXPECT_EQ(fs::canonical(target), fs::canonical(dir.file(c.writtenTo)));
            EXPECT_EQ(detectortest::readText(dir.file(c.writtenTo)), text);
            EXPECT_EQ(detectortest::readText(name), text);
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    // The fifo was neither written to nor replaced.
    EXPECT_TRUE(fs::is_fifo(dir.file("project/det_face/fifo")));
    // Nothing but the files and links is left behind.
    std::vector<std::string> left;
    for (const char* folder : {"project/det_face", "elsewhere"})
        for (const auto& e : fs::directory_iterator(dir.file(folder))) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // "new" is listed because writing through the dangling link created it, and no other file is
    // left anywhere.
    EXPECT_EQ(left, (std::vector<std::string>{"absolute", "chain", "dangling", "fifo", "loop1", "loop2", "new", "real",
                                              "relative", "toDevice", "toFifo", "toFolder"}));
}

}  // namespace
