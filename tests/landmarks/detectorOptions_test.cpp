// The detector's command line: the words the face-video worker passes, the options a user
// may add, and every kind of bad command line, in-process and through the real program.
#include <gtest/gtest.h>

#include <sstream>

#include "detectVideo.h"
#include "detectorOptions.h"
#include "detectorVideos.h"

namespace {

using detector::options;
using detector::parseOptions;

// The words given to the parser, and the values each option field must hold after parsing.
struct goodCase {
    std::vector<std::string> words;
    std::string video, outputFile, outputVideo;
    bool quiet;
    int threads;
};

TEST(DetectorOptions, acceptsTheWorkersWordsInAnyOrder) {
    // Blanks, a quote, a semicolon and slashes, so the test shows that a path passes through as
    // one word unchanged.
    const std::string blanks = "/tmp/a b';rm x/";
    const std::vector<goodCase> cases = {
        // Exactly what the face-video worker passes, a folder with blanks, quotes and ';'.
        {{"-f", blanks + "vidFace0.mp4", "-q", "-of", blanks + "det_face/out_of_00", "-ov",
          blanks + "det_face/out_of_00.mp4"},
         blanks + "vidFace0.mp4", blanks + "det_face/out_of_00", blanks + "det_face/out_of_00.mp4", true, 0},
        {{"-of", "o", "-f", "v"}, "v", "o", "", false, 0},
        {{"-q", "-ov", "x.mp4", "-of", "o", "-threads", "3", "-f", "v"}, "v", "o", "x.mp4", true, 3},
        // A later value wins.
        {{"-f", "a", "-f", "b", "-of", "o"}, "b", "o", "", false, 0},
        // A value may itself look like an option word.
        {{"-f", "-q", "-of", "-f"}, "-q", "-f", "", false, 0},
    };
    // No case names a model or a 3D face, so each parse must leave the installed model and an
    // empty face3d.
    for (const goodCase& c : cases) {
        options o;
        std::string error;
        ASSERT_TRUE(parseOptions(c.words, o, error)) << error;
        EXPECT_EQ(o.video, c.video);
        EXPECT_EQ(o.outputFile, c.outputFile);
        EXPECT_EQ(o.outputVideo, c.outputVideo);
        EXPECT_EQ(o.quiet, c.quiet);
        EXPECT_EQ(o.threads, c.threads);
        EXPECT_EQ(o.model, detector::installedModel);
        EXPECT_TRUE(o.face3d.empty());
    }
}

// For each bad line, parseOptions must fail with a reason. parseAndRun must return 2, print
// nothing on out, and print that reason and the usage line on err. An empty -f value counts as a
// missing value, and a negative thread count is refused like a word.
TEST(DetectorOptions, badCommandLinesSayWhyAndExitWithTwo) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-f", "v", "-of", "o", "-x"}, "unknown option \"-x\""},
        {{"-f", "v", "-of", "o", "extra"}, "unknown option \"extra\""},
        {{"-f", "v", "-of", "o", "--quiet"}, "unknown option \"--quiet\""},
        {{"-f", "v", "-of"}, "option -of needs a value"},
        {{"-f", "", "-of", "o"}, "option -f needs a value"},
        {{"-of", "o"}, "no video given (-f)"},
        {{"-f", "v", "-q"}, "no output file given (-of)"},
        {{}, "no video given (-f)"},
        {{"-f", "v", "-of", "o", "-threads", "many"}, "-threads takes a count"},
        {{"-f", "v", "-of", "o", "-threads", "-1"}, "-threads takes a count"},
    };
    for (const auto& [words, reason] : cases) {
        options o;
        std::string error;
        EXPECT_FALSE(parseOptions(words, o, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        std::ostringstream out, err;
        EXPECT_EQ(detector::parseAndRun("FeatureExtraction", words, out, err), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find(reason), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("usage: FeatureExtraction -f VIDEO -of OUTPUT_FILE"), std::string::npos) << err.str();
    }
}

// Runs the built program in a scratch folder. An unknown option exits with 2 before the output
// file "o" is created. -h exits with 0 and prints the usage, including -ov, on standard output
// rather than standard error.
TEST(DetectorOptions, theProgramItselfRefusesAnUnknownOptionAndHelps) {
    testsupport::scratchFolder dir;
    const detectortest::programRun bad = detectortest::runProgram({"-f", "v.mp4", "-of", "o", "-nope"}, dir.path());
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("unknown option \"-nope\""), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("usage: "), std::string::npos) << bad.err;
    EXPECT_FALSE(testsupport::pathExists(dir.file("o")));

    const detectortest::programRun help = detectortest::runProgram({"-h"}, dir.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("-ov OUTPUT_VIDEO"), std::string::npos) << help.out;
}

}  // namespace
