// The detector program on generated videos: the layout of its file (fields, separators, a
// frame without a face, a video without faces), that it is written whole where asked, its
// failures, and the application's two readers of the file: the views and the 3D landmark
// step.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "consoleCapture.h"
#include "detectorVideos.h"
#include "hairModel.h"
#include "hairView.h"
#include "landmarkFileLayout.h"

namespace {

using namespace detectortest;
namespace lf = landmarkFile;

// Which frames of the generated video hold the face: it ends with face frames, so that the
// readers' last data line is a face.
const std::vector<bool> faceFrames = {true, true, false, false, true, true};

class DetectorOutput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::scratchFolder;
        const cv::Mat face = portraitFrame(), blank = blankFrame();
        ASSERT_FALSE(face.empty()) << portraitPath;
        std::vector<cv::Mat> frames;
        for (bool f : faceFrames) frames.push_back(f ? face : blank);
        mixed = dir->file("mixed.mp4");
        ASSERT_TRUE(makeVideo(dir->file("make"), frames, mixed));
        faceless = dir->file("faceless.mp4");
        ASSERT_TRUE(makeVideo(dir->file("make"), {blank, blank, blank}, faceless));
        // The program as the face-video worker starts it, into a det_face folder it makes.
        const programRun r = runProgram({"-f", mixed, "-q", "-of", dir->file("project/det_face/out_of_00"), "-ov",
                                         dir->file("project/det_face/out_of_00.mp4")},
                                        dir->path());
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.out, "") << "-q prints nothing";
        output = new std::string(readText(dir->file("project/det_face/out_of_00")));
    }
    static void TearDownTestSuite() {
        delete output;
        delete dir;
    }
    static std::vector<std::vector<std::string>> rows() {
        std::vector<std::vector<std::string>> out;
        for (const std::string& l : lines(*output)) out.push_back(fields(l));
        return out;
    }
    static double value(const std::vector<std::string>& row, int i) {
        double v = 0;
        EXPECT_TRUE(isDecimal(row[i], v)) << i << ": " << row[i];
        return v;
    }

    static testsupport::scratchFolder* dir;
    static std::string mixed, faceless;
    static std::string* output;
};
testsupport::scratchFolder* DetectorOutput::dir = nullptr;
std::string DetectorOutput::mixed, DetectorOutput::faceless;
std::string* DetectorOutput::output = nullptr;

TEST_F(DetectorOutput, everyLineHasTheLayoutTheReadersExpect) {
    ASSERT_EQ(output->back(), '\n');
    const auto r = rows();
    ASSERT_EQ(r.size(), faceFrames.size() + 1);
    // The header names the columns, as many as every data line has.
    EXPECT_EQ(r[0][lf::frameField], "frame");
    EXPECT_EQ(r[0][lf::timestampField], "timestamp");
    EXPECT_EQ(r[0][lf::confidenceField], "confidence");
    EXPECT_EQ(r[0][lf::successField], "success");
    EXPECT_EQ(r[0][lf::firstTranslationField], "pose_Tx");
    EXPECT_EQ(r[0][lf::firstRotationField + 2], "pose_Rz");
    EXPECT_EQ(r[0][lf::firstXField], "x_0");
    EXPECT_EQ(r[0][lf::first3dZField + 67], "Z_67");
    for (std::size_t k = 0; k < r.size(); ++k) {
        // 357 fields: field 355 is followed by a comma, so the readers take it.
        ASSERT_EQ(int(r[k].size()), lf::fieldCountWritten) << "line " << k;
        for (const std::string& f : r[k]) {
            // Exactly one blank after each comma: no field starts or ends with white space.
            ASSERT_FALSE(f.empty()) << "line " << k;
            EXPECT_NE(f.front(), ' ');
            EXPECT_EQ(f.find(','), std::string::npos);
        }
        if (k == 0) continue;
        for (int i = 0; i < lf::fieldCountWritten; ++i) value(r[k], i);
        EXPECT_EQ(value(r[k], lf::frameField), double(k));
        EXPECT_NEAR(value(r[k], lf::timestampField), (k - 1) / 10.0, 1e-9);
        EXPECT_EQ(r[k][lf::successField], faceFrames[k - 1] ? "1" : "0") << "frame " << k;
    }
}

TEST_F(DetectorOutput, aFrameWithoutAFaceHoldsZerosAfterItsNumberAndTime) {
    const auto r = rows();
    for (std::size_t k = 1; k < r.size(); ++k) {
        if (faceFrames[k - 1]) continue;
        for (int i = 0; i < lf::fieldCountWritten; ++i) {
            if (i == lf::frameField || i == lf::timestampField) continue;
            EXPECT_EQ(value(r[k], i), 0) << "frame " << k << " field " << i;
        }
    }
}

TEST_F(DetectorOutput, theFacesPointsPoseAndThreeDPointsAgree) {
    const auto r = rows();
    for (std::size_t k = 1; k < r.size(); ++k) {
        if (!faceFrames[k - 1]) continue;
        const auto& row = r[k];
        EXPECT_GT(value(row, lf::confidenceField), 0.5);
        EXPECT_LE(value(row, lf::confidenceField), 1.0);
        // The face, and at times the portrait's mission badge, which the detector also takes
        // for a face, with a lower score.
        EXPECT_GE(value(row, lf::faceCountField), 1);
        EXPECT_LE(value(row, lf::faceCountField), 2);
        const cv::Rect2d box(value(row, lf::firstBoxField), value(row, lf::firstBoxField + 1),
                             value(row, lf::firstBoxField + 2), value(row, lf::firstBoxField + 3));
        EXPECT_EQ((box & faceRegion).area(), box.area()) << "the face box lies on the portrait's face";
        auto px = [&](int i) { return cv::Point2d(value(row, lf::firstXField + i), value(row, lf::firstYField + i)); };
        double eyes = 0, mouth = 0;
        for (int i = 36; i < 48; ++i) eyes += px(i).y / 12;
        for (int i = 48; i < 68; ++i) mouth += px(i).y / 20;
        EXPECT_LT(eyes, px(30).y) << "eyes above the nose tip";
        EXPECT_LT(px(30).y, mouth) << "nose tip above the mouth";
        EXPECT_LT(px(36).x, px(45).x) << "point 36 is the eye on the image's left";
        for (int i = 0; i < 68; ++i) EXPECT_TRUE(faceRegion.contains(px(i))) << "point " << i << " " << px(i);

        // The 3D points lie in front of the camera and project back onto the 2D points through
        // the frame's pinhole camera (focal length 1920, centre (960, 540)).
        const double rms = value(row, lf::closingField);
        EXPECT_GT(value(row, lf::firstTranslationField + 2), 0);
        double sum = 0;
        for (int i = 0; i < 68; ++i) {
            const double X = value(row, lf::first3dXField + i), Y = value(row, lf::first3dYField + i),
                         Z = value(row, lf::first3dZField + i);
            ASSERT_GT(Z, 0);
            const cv::Point2d d = cv::Point2d(1920 * X / Z + 960, 1920 * Y / Z + 540) - px(i);
            sum += d.dot(d);
        }
        EXPECT_NEAR(std::sqrt(sum / 68), rms, 0.05 + 0.01 * rms);
        EXPECT_LT(rms, 0.1 * box.width) << "the template fits the face";
        // A face looking at the camera: little turn about the vertical axis.
        EXPECT_LT(std::abs(value(row, lf::firstRotationField + 1)), 0.35);
    }
}

TEST_F(DetectorOutput, aVideoWithoutFacesStillGetsTheHeaderAndAZeroLinePerFrame) {
    const std::string out = dir->file("faceless/det_face/out_of_01");
    const programRun run = runProgram({"-f", faceless, "-of", out}, dir->path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("3 frames, a face in 0"), std::string::npos) << run.out;
    const std::vector<std::string> l = lines(readText(out));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], lines(*output)[0]);
    for (std::size_t k = 1; k < l.size(); ++k) {
        const auto f = fields(l[k]);
        ASSERT_EQ(int(f.size()), lf::fieldCountWritten);
        EXPECT_EQ(f[lf::successField], "0");
        EXPECT_EQ(f[lf::firstXField + 30], "0.0");
    }
}

TEST_F(DetectorOutput, oneThreadOrManyWriteTheSameFile) {
    for (const char* threads : {"1", "3"}) {
        const std::string out = dir->file(std::string("threads") + threads);
        const programRun run = runProgram({"-f", mixed, "-q", "-threads", threads, "-of", out}, dir->path());
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(readText(out), *output) << threads << " threads";
    }
}

TEST_F(DetectorOutput, aFolderWithBlanksQuotesAndSemicolonsIsJustAName) {
    // Blanks, quotes and ";": a command built as one shell string would run "touch pwned".
    const std::string odd = dir->file("a b;touch pwned;'c'\"d\"");
    std::filesystem::create_directories(odd);
    std::filesystem::copy_file(mixed, odd + "/vidFace0.mp4");
    const programRun run = runProgram({"-f", odd + "/vidFace0.mp4", "-q", "-of", odd + "/det_face/out_of_00", "-ov",
                                       odd + "/det_face/out_of_00.mp4"},
                                      dir->path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(readText(odd + "/det_face/out_of_00"), *output);
    EXPECT_FALSE(testsupport::pathExists("pwned"));
    EXPECT_FALSE(testsupport::pathExists(dir->file("pwned")));
    // No output video is written, and nothing but the landmark file is left in det_face.
    EXPECT_FALSE(testsupport::pathExists(odd + "/det_face/out_of_00.mp4"));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(odd + "/det_face")) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(DetectorOutput, failuresSayWhyExitWithOneAndLeaveTheOldFile) {
    const std::string out = dir->file("failures/out_of_00");
    testsupport::writeTextFile(out, "old file\n");
    testsupport::writeTextFile(dir->file("notAVideo.mp4"), "this is text\n");
    testsupport::writeTextFile(dir->file("plain"), "x");
    struct failure {
        std::vector<std::string> words;
        std::string reason;
    };
    const std::vector<failure> cases = {
        {{"-f", dir->file("missing.mp4"), "-of", out}, "cannot read the video"},
        {{"-f", dir->path(), "-of", out}, "cannot read the video"},
        {{"-f", dir->file("notAVideo.mp4"), "-of", out}, "ffmpeg could not decode the video"},
        {{"-f", mixed, "-of", out, "-model", dir->file("missing.dat")}, "libdlib-data"},
        {{"-f", mixed, "-of", out, "-model", dir->file("notAVideo.mp4")}, "is not a dlib shape predictor"},
        {{"-f", mixed, "-of", out, "-face3d", dir->file("missing.txt")}, "cannot open the 3D face template"},
        {{"-f", mixed, "-of", dir->file("plain/det_face/out_of_00")}, "cannot create the folder"},
        {{"-f", mixed, "-of", dir->path()}, "is a folder"},
    };
    for (const failure& c : cases) {
        const programRun run = runProgram(c.words, dir->path());
        EXPECT_EQ(run.code, 1) << c.reason;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(readText(out), "old file\n");
    }
}

TEST_F(DetectorOutput, aLinkIsWrittenThroughAndWhatIsNoRegularFileIsRefused) {
    namespace fs = std::filesystem;
    const std::string folder = dir->file("linked");
    fs::create_directories(folder + "/det_face");
    testsupport::writeTextFile(folder + "/kept", "old file\n");
    fs::create_symlink("../kept", folder + "/det_face/out_of_00");
    const programRun run = runProgram({"-f", mixed, "-q", "-of", folder + "/det_face/out_of_00"}, dir->path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder + "/det_face/out_of_00"));
    EXPECT_EQ(readText(folder + "/kept"), *output);

    // A FIFO, or a link to one, is refused before any work: no reader is waited for, and it
    // stays a FIFO.
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    fs::create_symlink("../fifo", folder + "/det_face/out_of_01");
    for (const std::string& of : {folder + "/fifo", folder + "/det_face/out_of_01"}) {
        SCOPED_TRACE(of);
        const programRun refused = runProgram({"-f", mixed, "-q", "-of", of}, dir->path());
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(lines(refused.err).size(), 1u) << refused.err;
        EXPECT_NE(refused.err.find("/fifo\" is not a regular file"), std::string::npos) << refused.err;
        EXPECT_TRUE(fs::is_fifo(folder + "/fifo"));
    }
}

TEST_F(DetectorOutput, moreThreadsThanTheMachineHasAreNotStarted) {
    const unsigned hardware = std::thread::hardware_concurrency();
    ASSERT_GT(hardware, 0u);
    const std::string out = dir->file("manyThreads");
    const programRun run = runProgram({"-f", mixed, "-threads", "256", "-of", out}, dir->path());
    ASSERT_EQ(run.code, 0) << run.err;
    const unsigned want = std::min(hardware, 256u);
    EXPECT_NE(run.out.find(", on " + std::to_string(want) + (want == 1 ? " thread;" : " threads;")), std::string::npos)
        << run.out;
    EXPECT_EQ(readText(out), *output);
}

// The portrait as the photo input holds it (720 pixels high), the photo of a view.
ofImage viewPhoto() {
    ofImage photo;
    photo.load(portraitPath);
    photo.resize(720, 720);
    return photo;
}

TEST_F(DetectorOutput, theViewsReadTheFaceOntoThePhoto) {
    hairView view;
    view.setupView(100, 120, 302, 403);
    view.setOriginal(viewPhoto());
    testsupport::consoleCapture console;
    view.loadLandmarks(dir->file("project/det_face/out_of_00"));
    EXPECT_TRUE(console.contains("Open file Successful"));
    ASSERT_TRUE(view.getHasLandmarks());
    const std::vector<ofVec2f>& cell = view.getLandmarks();
    ASSERT_EQ(cell.size(), 68u);
    // Back to photo pixels: the frame's face region, 2/3 of it, less the centring of a
    // 720-pixel-wide photo in the 1280-pixel frame.
    const cv::Rect2d inPhoto(faceRegion.x * 2 / 3 - 280, faceRegion.y * 2 / 3, faceRegion.width * 2 / 3,
                             faceRegion.height * 2 / 3);
    double eyes = 0, mouth = 0, nose = 0;
    for (int i = 0; i < 68; ++i) {
        const cv::Point2d p(cell[i].x * 720.0 / 302, cell[i].y * 720.0 / 403);
        EXPECT_TRUE(inPhoto.contains(p)) << i << " " << p;
        if (i >= 36 && i < 48) eyes += p.y / 12;
        if (i >= 48) mouth += p.y / 20;
        if (i == 30) nose = p.y;
    }
    EXPECT_LT(eyes, nose);
    EXPECT_LT(nose, mouth);
}

TEST_F(DetectorOutput, theThreeDLandmarkStepReadsPoseAndPointsOfTheLastLine) {
    hairModel model;
    model.setImageSize(720, 720);
    ofVec3f translation, rotation;
    std::vector<ofVec2f> points2d;
    std::vector<ofVec3f> points3d;
    testsupport::consoleCapture console;
    ASSERT_TRUE(model.readLandmarkFile(dir->file("project/det_face/out_of_00"), translation, rotation, points2d, points3d));
    ASSERT_EQ(points2d.size(), 68u);
    ASSERT_EQ(points3d.size(), 68u);
    const auto last = rows().back();
    EXPECT_FLOAT_EQ(translation.z, float(value(last, lf::firstTranslationField + 2)));
    EXPECT_FLOAT_EQ(rotation.y, float(value(last, lf::firstRotationField + 1)));
    // Field 355, the z of the last 3D point, is read because a field follows it.
    EXPECT_FLOAT_EQ(points3d[67].z, float(value(last, lf::last3dField)));
    EXPECT_GT(points3d[67].z, 0);
    EXPECT_FLOAT_EQ(points3d[0].x, float(value(last, lf::first3dXField)));
    // The 2D points land on the face in the 720 x 720 photo.
    for (const ofVec2f& p : points2d) {
        EXPECT_GT(p.x, faceRegion.x * 2 / 3 - 280);
        EXPECT_LT(p.x, (faceRegion.x + faceRegion.width) * 2 / 3 - 280);
        EXPECT_GT(p.y, faceRegion.y * 2 / 3);
        EXPECT_LT(p.y, (faceRegion.y + faceRegion.height) * 2 / 3);
    }
}

}  // namespace
