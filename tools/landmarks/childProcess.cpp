/*
 * Runs a program with its output on a pipe and its input from /dev/null, reads that output, and
 * waits for the program to end. open replaces any earlier child, and close reaps it and returns
 * its exit code.
 */
#include "childProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace detector {

bool childProcess::open(const std::vector<std::string>& argv) {
    close();
    if (argv.empty()) return false;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, except the copy made into its standard
    // output.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = -1;
    const int rc = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    pid = child;
    fd = fds[0];
    return true;
}

bool childProcess::read(void* data, std::size_t size) {
    if (fd < 0) return false;
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // End of file before size bytes counts as failure, like a read error.
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

int childProcess::get() {
    unsigned char c;
    return read(&c, 1) ? int(c) : -1;
}

int childProcess::close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    // -1 when no child was open or it ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string runForOutput(const std::vector<std::string>& argv, int& exitCode) {
    childProcess child;
    std::string out;
    if (!child.open(argv)) {
        exitCode = -1;
        return out;
    }
    for (int c; (c = child.get()) >= 0;) out.push_back(char(c));
    exitCode = child.close();
    return out;
}

}  // namespace detector
