#pragma once
// Checks run in a child process under a fault that must not touch the test itself: a
// file-size limit, a small tmpfs mounted over a folder in a private mount namespace, so
// that a disk fills up, permission bits that bind root too, or a watchdog that turns a hang
// into a failure. The child counts its failed checks (CHILD_CHECK prints each to stderr) and
// exits with that count.
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace testsupport {

// What the child returns when the machine allows no private mount with a tmpfs.
constexpr int kNoPrivateMount = 77;

// What the child returns when it cannot give up root's permission overrides.
constexpr int kNoUnprivileged = 90;
// What inFaultChild returns when the child did not exit (a crash, or the watchdog ended it).
constexpr int kChildKilled = 100;

// Clears the capabilities that let root pass the files' permission bits from this process's
// effective set; root stays the owner of what it made. Call it in a child only.
inline bool dropPermissionOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int bit : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[bit / 32].effective &= ~(1u << (bit % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

struct faultOptions {
    std::string folder;              // where the tmpfs goes
    const char* tmpfsSize = nullptr;  // "64k": a tmpfs this small over `folder`
    bool unprivileged = false;        // held to the permission bits, root too
    unsigned watchdogSeconds = 0;     // the child is ended after this long (SIGALRM)
};

// Runs `body` in a child process under `options`. Returns the body's number of failed checks
// (at most 60), kNoPrivateMount, kNoUnprivileged, or kChildKilled when the child did not exit.
inline int inFaultChild(const std::function<int()>& body, const faultOptions& options) {
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (options.watchdogSeconds) ::alarm(options.watchdogSeconds);
        if (options.tmpfsSize) {
            const std::string size = std::string("size=") + options.tmpfsSize;
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", options.folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
                ::_exit(kNoPrivateMount);
        }
        if (options.unprivileged && ::geteuid() == 0 && !dropPermissionOverrides()) ::_exit(kNoUnprivileged);
        const int failures = body();
        std::cout.flush();
        std::fflush(nullptr);
        ::_exit(failures > 60 ? 60 : failures);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildKilled;
}

// The same with a tmpfs of `tmpfsSize` ("64k") over `folder` when one is given.
inline int inFaultChild(const std::function<int()>& body, const std::string& folder = "",
                        const char* tmpfsSize = nullptr) {
    faultOptions options;
    options.folder = folder;
    options.tmpfsSize = tmpfsSize;
    return inFaultChild(body, options);
}

// `body` in a child that the watchdog ends after `seconds`: a hang becomes kChildKilled.
inline int inWatchedChild(const std::function<int()>& body, unsigned seconds = 30) {
    faultOptions options;
    options.watchdogSeconds = seconds;
    return inFaultChild(body, options);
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
