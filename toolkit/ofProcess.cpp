/*
 * Starts child processes with posix_spawn from an argument vector. ofPipedProcess makes a
 * close-on-exec pipe, gives its read end to the child as standard input and keeps the write end.
 * write loops until every byte is taken. close shuts the write end before waiting, because a child
 * that reads until end-of-file would otherwise never exit. SIGPIPE is ignored once for the whole
 * program, so a broken pipe shows up as a failed write, while each piped child gets the default
 * SIGPIPE back. ofSpawnDetached leaves its child running and reaps it from a detached thread.
 */
#include "ofProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace {
void ignoreBrokenPipes() {
    // A child that exits early must not take the whole program down with SIGPIPE.
    static std::once_flag once;
    // call_once makes the change exactly once, even when called from several threads.
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// The pointers point into argv's strings and are valid only while argv lives unchanged; the
// trailing null ends the list that spawn needs.
std::vector<char*> cArgs(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}
}  // namespace

bool ofPipedProcess::open(const std::vector<std::string>& argv) {
    // Any earlier child is closed and reaped first.
    close();
    if (argv.empty()) return false;
    ignoreBrokenPipes();
    int fds[2];
    // O_CLOEXEC keeps both ends out of programs spawned later; the dup2 copy made as the child's
    // stdin does not carry the flag, so it survives exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The child gets the default broken-pipe behaviour back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored SIGPIPE would be inherited across exec, so it is reset to the default in the
    // child.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args = cArgs(argv);
    pid_t child = -1;
    int rc = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // The parent's read end is already closed, leaving the child as the only reader; when the
    // spawn fails, the write end is closed too.
    if (rc != 0) {
        ::close(fds[1]);
        return false;
    }
    pid = child;
    fd = fds[1];
    return true;
}

bool ofPipedProcess::write(const void* data, std::size_t size) {
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Partial writes move the pointer forward; EINTR retries; any other error, such as a
        // broken pipe once the child has exited, returns false.
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

int ofPipedProcess::close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    int status = -1;
    // waitpid is retried on EINTR; the result is the raw wait status, and -1 when there was no
    // child.
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    return status;
}

bool ofSpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args = cArgs(argv);
    pid_t child = -1;
    // A name with '/' runs as a path, and a name without one is searched on PATH.
    int rc = argv[0].find('/') == std::string::npos
                 ? posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ)
                 : posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) return false;
    try {
        // The thread captures the child id by value and is detached, so it outlives this call and
        // reaps the child whenever it exits.
        std::thread([child] {
            int status;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to reap it: the program still runs, and stays a zombie once it ends.
    }
    return true;
}
