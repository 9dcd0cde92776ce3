#include "ofDebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {
std::mutex gDebugOutputMutex;
}

void ofDebugOutput(const std::string& text) {
    std::lock_guard<std::mutex> lock(gDebugOutputMutex);
    // Opened per piece, so a changed working directory is followed and nothing stays open.
    // O_NONBLOCK: a FIFO in the file's place with no reader fails the open instead of waiting
    // for one forever, and a full one drops the rest of the piece; a regular file is unaffected.
    const int fd = ::open(ofDebugOutputFileName, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= std::size_t(n);
    }
    ::close(fd);
}
