// The console logger: line format, which stream each level goes to, and the threshold.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ofLog.h"

namespace {

struct Captured {
    std::string out, err;
};

// Both streams are captured around f, so each test can check which stream a level used.
Captured capture(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Captured c;
    c.err = testing::internal::GetCapturedStderr();
    c.out = testing::internal::GetCapturedStdout();
    return c;
}

// Leaves the threshold as each test found it.
class Log : public testing::Test {
protected:
    void SetUp() override { saved = ofGetLogLevel(); }
    void TearDown() override { ofSetLogLevel(saved); }
    // Holds the level found at SetUp, which TearDown puts back; the initial value only matters
    // until SetUp runs.
    ofLogLevel saved = OF_LOG_NOTICE;
};

}  // namespace

// This test uses no fixture and expects the default threshold, so it relies on every other test
// restoring the level.
TEST(LogDefaults, ThresholdIsNoticeSoVerboseIsHidden) {
    EXPECT_EQ(ofGetLogLevel(), OF_LOG_NOTICE);
    Captured c = capture([] {
        ofLogVerbose() << "User hit cancel";
        ofLogVerbose("ofApp") << "User selected a file";
        ofLog(OF_LOG_VERBOSE, "getName(): head.txt");
        ofLogNotice() << "shown";
    });
    // Only the notice line shows, and it goes to stdout.
    EXPECT_EQ(c.out, "[notice ] shown\n");
    EXPECT_EQ(c.err, "");
}

TEST_F(Log, EachLevelFormatsItsLineAndPicksItsStream) {
    ofSetLogLevel(OF_LOG_VERBOSE);
    struct Case {
        std::function<void()> emit;
        std::string out, err;
    };
    // Verbose, notice and warning go to stdout, while error and fatal go to stderr. A module name
    // is followed by a colon and a space even when no message follows it.
    const std::vector<Case> cases = {
        {[] { ofLogVerbose() << "User hit cancel"; }, "[verbose] User hit cancel\n", ""},
        {[] { ofLogNotice() << "Start Gabor"; }, "[notice ] Start Gabor\n", ""},
        {[] { ofLogNotice("ofApp") << "load success : " << 3; }, "[notice ] ofApp: load success : 3\n", ""},
        {[] { ofLogWarning("ofThread") << "busy"; }, "[warning] ofThread: busy\n", ""},
        {[] { ofLogError("ofImage") << "couldn't load"; }, "", "[error  ] ofImage: couldn't load\n"},
        {[] { ofLogFatalError() << "gone"; }, "", "[fatal  ] gone\n"},
        {[] { ofLog() << "plain " << 1.5f; }, "[notice ] plain 1.5\n", ""},
        {[] { ofLog(OF_LOG_WARNING) << "w"; }, "[warning] w\n", ""},
        {[] { ofLog(OF_LOG_ERROR, "as one string"); }, "", "[error  ] as one string\n"},
        {[] { ofLogNotice("mod"); }, "[notice ] mod: \n", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        Captured c = capture(cases[i].emit);
        EXPECT_EQ(c.out, cases[i].out);
        EXPECT_EQ(c.err, cases[i].err);
    }
}

TEST_F(Log, FormatPadsLevelNamesToSevenCharacters) {
    // Level names are padded with spaces to seven characters inside the brackets, the length of
    // verbose and warning.
    EXPECT_EQ(ofFormatLogLine(OF_LOG_VERBOSE, "", "m"), "[verbose] m");
    EXPECT_EQ(ofFormatLogLine(OF_LOG_NOTICE, "", "m"), "[notice ] m");
    EXPECT_EQ(ofFormatLogLine(OF_LOG_WARNING, "", "m"), "[warning] m");
    EXPECT_EQ(ofFormatLogLine(OF_LOG_ERROR, "x", "m"), "[error  ] x: m");
    EXPECT_EQ(ofFormatLogLine(OF_LOG_FATAL_ERROR, "x", ""), "[fatal  ] x: ");
}

TEST_F(Log, ThresholdDropsLowerLevels) {
    struct Case {
        ofLogLevel threshold;
        std::string out, err;
    };
    // Each threshold keeps its own level and every higher one. OF_LOG_SILENT drops everything,
    // fatal included.
    const std::vector<Case> cases = {
        {OF_LOG_VERBOSE, "[verbose] v\n[notice ] n\n[warning] w\n", "[error  ] e\n[fatal  ] f\n"},
        {OF_LOG_NOTICE, "[notice ] n\n[warning] w\n", "[error  ] e\n[fatal  ] f\n"},
        {OF_LOG_WARNING, "[warning] w\n", "[error  ] e\n[fatal  ] f\n"},
        {OF_LOG_ERROR, "", "[error  ] e\n[fatal  ] f\n"},
        {OF_LOG_FATAL_ERROR, "", "[fatal  ] f\n"},
        {OF_LOG_SILENT, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << ofGetLogLevelName(k.threshold));
        ofSetLogLevel(k.threshold);
        EXPECT_EQ(ofGetLogLevel(), k.threshold);
        Captured c = capture([] {
            ofLogVerbose() << "v";
            ofLogNotice() << "n";
            ofLogWarning() << "w";
            ofLogError() << "e";
            ofLogFatalError() << "f";
        });
        EXPECT_EQ(c.out, k.out);
        EXPECT_EQ(c.err, k.err);
    }
}

TEST_F(Log, LinesFromSeveralThreadsStayWhole) {
    // 8 threads write 200 lines each, 1600 lines in all.
    constexpr int kThreads = 8, kLines = 200;
    Captured c = capture([] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) ofLogNotice("worker" + std::to_string(t)) << "line " << i << " of " << t;
            });
        for (std::thread& th : threads) th.join();
    });
    std::istringstream lines(c.out);
    // A line that another thread broke into fails to match. The thread number appears twice, so
    // halves of two different threads' lines are caught as well.
    const std::regex whole(R"(\[notice \] worker(\d): line (\d+) of (\d))");
    int count = 0;
    // next[t] is the line number expected next from thread t.
    std::vector<int> next(kThreads, 0);
    for (std::string line; std::getline(lines, line); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << "broken line: " << line;
        int t = std::stoi(m[1]);
        ASSERT_EQ(t, std::stoi(m[3]));
        // Each thread's lines keep their order.
        EXPECT_EQ(std::stoi(m[2]), next[t]++);
    }
    // No line may be lost or split into two.
    EXPECT_EQ(count, kThreads * kLines);
}
