// The debugger-output channel: pieces appended as they are to debug-output.log in the working
// directory, never to the console, whole even when threads write at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faultChild.h"
#include "ofDebugOutput.h"
#include "scratchFolder.h"

namespace {

// A scratch working directory for each test.
class DebugOutput : public testing::Test {
protected:
    void SetUp() override {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previous = buffer;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(previous.c_str()), 0); }
    testsupport::scratchFolder dir;
    std::string previous;
};

TEST_F(DebugOutput, AppendsPiecesToTheFileInTheWorkingDirectoryNotTheConsole) {
    testsupport::writeTextFile(dir.file("debug-output.log"), "earlier\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ofDebugOutput("GFSDK_HAIR: ERROR: ");
    ofDebugOutput("text");
    ofDebugOutput("\n");
    ofDebugOutput(std::string("a\0b", 3));
    std::cout.flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testsupport::readWholeFile(dir.file("debug-output.log")), std::string("earlier\nGFSDK_HAIR: ERROR: text\na\0b", 35));
    EXPECT_STREQ(ofDebugOutputFileName, "debug-output.log");
}

TEST_F(DebugOutput, FollowsTheWorkingDirectoryAndLosesNothingWhenItCannotWrite) {
    testsupport::writeTextFile(dir.file("sub/.keep"), "");
    ofDebugOutput("first\n");
    ASSERT_EQ(chdir(dir.file("sub").c_str()), 0);
    ofDebugOutput("second\n");
    // A folder in the file's place: the piece is dropped, the program goes on.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    testsupport::writeTextFile(dir.file("blocked/debug-output.log/x"), "");
    ASSERT_EQ(chdir(dir.file("blocked").c_str()), 0);
    ofDebugOutput("dropped\n");
    EXPECT_EQ(testsupport::readWholeFile(dir.file("debug-output.log")), "first\n");
    EXPECT_EQ(testsupport::readWholeFile(dir.file("sub/debug-output.log")), "second\n");
}

TEST_F(DebugOutput, PiecesOfSeveralThreadsStayWhole) {
    const int threads = 4, pieces = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            const std::string piece = "thread " + std::to_string(t) + " " + std::string(40, char('a' + t)) + "\n";
            for (int i = 0; i < pieces; ++i) ofDebugOutput(piece);
        });
    for (std::thread& w : workers) w.join();
    std::istringstream lines(testsupport::readWholeFile(dir.file("debug-output.log")));
    std::vector<int> counts(threads, 0);
    std::string line;
    int total = 0;
    while (std::getline(lines, line)) {
        ++total;
        ASSERT_EQ(line.size(), 49u) << line;
        const int t = line[7] - '0';
        ASSERT_EQ(line, "thread " + std::to_string(t) + " " + std::string(40, char('a' + t)));
        ++counts[t];
    }
    EXPECT_EQ(total, threads * pieces);
    for (int c : counts) EXPECT_EQ(c, pieces);
}

// A FIFO in the file's place: with no reader the piece is dropped at once instead of waiting
// for one (in a child that the watchdog ends should it hang); with a reader it gets the piece.
TEST_F(DebugOutput, AFifoInTheFilesPlaceNeverMakesTheWriterWait) {
    ASSERT_EQ(::mkfifo(dir.file("debug-output.log").c_str(), 0600), 0);
    const int result = testsupport::inWatchedChild([] {
        ofDebugOutput("nobody reads this\n");
        return 0;
    });
    EXPECT_EQ(result, 0);

    const int reader = ::open(dir.file("debug-output.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ofDebugOutput("GFSDK_HAIR: INFO: read\n");
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? std::size_t(n) : 0), "GFSDK_HAIR: INFO: read\n");
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("debug-output.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
