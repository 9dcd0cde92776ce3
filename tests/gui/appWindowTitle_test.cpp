// The application's window carries the tool's name: the program itself is started on the
// test's display and its window is read back from the X server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "scratchFolder.h"

#include "xWindowNames.h"

namespace {

TEST(AppWindowTitle, TheWindowIsNamedAfterTheTool) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr) << "no display";
    testsupport::scratchFolder cwd;
    ASSERT_FALSE(cwd.path().empty());
    const std::string program = HAIR_APP_PROGRAM;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(cwd.path().c_str()) != 0) _exit(127);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    xwindows::window w;
    const bool shown = xwindows::waitFor(d, [](const xwindows::window& x) { return x.width == 1680 && x.height == 1050; }, w);
    int status = 0;
    const bool exitedEarly = waitpid(pid, &status, WNOHANG) == pid;
    if (!exitedEarly) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(d);
    ASSERT_FALSE(exitedEarly) << "the program ended before its window was read";
    ASSERT_TRUE(shown) << "no 1680 x 1050 window appeared";
    EXPECT_EQ(w.netName, "Hair reconstruction from photographs");
    EXPECT_EQ(w.wmName, "Hair reconstruction from photographs");
}

}  // namespace
