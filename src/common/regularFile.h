#pragma once
// Reading a whole file that must be a regular file. Opening a FIFO for reading waits for a
// writer, and a link to a device such as /dev/zero reads without end; both are refused here
// without being read. Plain C++ over POSIX calls: no toolkit.
//
// Threads: any thread; nothing is shared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace regularfile {

enum class readResult {
    read,         // `text` holds the whole file
    cannotOpen,   // missing, not permitted, or a read that failed part way
    notRegular    // a folder, a FIFO, a device (also through a link)
};

// The whole content of the file at `path` into `text` (left as it was unless read).
inline readResult readWhole(const std::string& path, std::string& text) {
    // The path is checked (links followed) before the open, so no device is even opened, and
    // the opened file again, in case the path was replaced in between.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return readResult::notRegular;
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused;
    // O_NOCTTY: a terminal named here does not become the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return readResult::cannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return readResult::cannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return readResult::notRegular;
    }
    std::string bytes;
    if (st.st_size > 0) bytes.reserve(std::size_t(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, std::size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return readResult::cannotOpen;
        }
    }
    ::close(fd);
    text.swap(bytes);
    return readResult::read;
}

}  // namespace regularfile
