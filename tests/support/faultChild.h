#pragma once
// Checks run in a child process under a fault that must not touch the test itself: a
// file-size limit, or a small tmpfs mounted over a folder in a private mount namespace, so
// that a disk fills up. The child counts its failed checks (CHILD_CHECK prints each to
// stderr) and exits with that count.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace testsupport {

// What the child returns when the machine allows no private mount with a tmpfs.
constexpr int kNoPrivateMount = 77;

// Runs `body` in a child process; with `tmpfsSize` ("64k"), over a tmpfs of that size mounted
// on `folder`. Returns the body's number of failed checks (at most 60), kNoPrivateMount, or
// 100 when the child did not exit.
inline int inFaultChild(const std::function<int()>& body, const std::string& folder = "",
                        const char* tmpfsSize = nullptr) {
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (tmpfsSize) {
            const std::string options = std::string("size=") + tmpfsSize;
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
                ::_exit(kNoPrivateMount);
        }
        const int failures = body();
        std::cout.flush();
        std::fflush(nullptr);
        ::_exit(failures > 60 ? 60 : failures);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}  // namespace testsupport

// One check inside the child: prints where it failed and counts it in `failures`.
#define CHILD_CHECK(cond)                                                                 \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)
