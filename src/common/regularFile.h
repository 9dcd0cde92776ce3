#pragma once
// Reading files that must be regular files: the installed data files and the files a user
// chooses. Opening a FIFO for reading waits for a writer, and a link to a device such as
// /dev/zero reads without end; both are refused here without being read. Plain C++ over
// POSIX calls: no toolkit, so the engines and the views may use it.
//
// Threads: any thread; nothing is shared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <streambuf>
#include <string>

namespace regularfile {

enum class outcome {
    ok,           // a regular file (opened, or read whole)
    cannotOpen,   // missing, not permitted, or a read that failed part way
    notRegular    // a folder, a FIFO, a device (also through a link)
};

// Why a thing of this mode is no file to read ("it is a FIFO, not a regular file"), "" for a
// regular file.
inline std::string whyNotRegular(mode_t mode) {
    if (S_ISREG(mode)) return "";
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "something else";
    return std::string("it is ") + kind + ", not a regular file";
}

// What the path names, links followed, without opening it: for a file that another library
// opens by name. What cannot be looked at counts as cannotOpen, as the open would fail on it.
// `why` (when given) receives whyNotRegular for notRegular.
inline outcome check(const std::string& path, std::string* why = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return outcome::cannotOpen;
    if (S_ISREG(st.st_mode)) return outcome::ok;
    if (why) *why = whyNotRegular(st.st_mode);
    return outcome::notRegular;
}

// A file read through its descriptor, streamed, so a large file is never held whole. The path
// is checked (links followed) before the open, so no device is even opened, and the opened file
// again, in case the path was replaced in between. Read through a std::istream over it; after
// the stream's end, failed() tells a read that failed part way from the file's end.
class fileBuf : public std::streambuf {
public:
    fileBuf() = default;
    fileBuf(const fileBuf&) = delete;
    fileBuf& operator=(const fileBuf&) = delete;
    ~fileBuf() override {
        if (fd >= 0) ::close(fd);
    }

    // Opens `path` for reading; once per buffer. `why` as in check().
    outcome open(const std::string& path, std::string* why = nullptr) {
        const outcome named = check(path, why);
        if (named == outcome::notRegular) return named;
        // O_NONBLOCK: a FIFO put in place after the check opens at once instead of waiting for
        // a writer, and is then refused; O_NOCTTY: a terminal does not become the controlling one.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return outcome::cannotOpen;
        struct stat st {};
        if (::fstat(fd, &st) != 0) return closed(outcome::cannotOpen);
        if (!S_ISREG(st.st_mode)) {
            if (why) *why = whyNotRegular(st.st_mode);
            return closed(outcome::notRegular);
        }
        sizeAtOpen = std::size_t(st.st_size);
        return outcome::ok;
    }
    // The file's size when it was opened (a hint: the file may change while it is read).
    std::size_t size() const { return sizeAtOpen; }
    // A read that failed part way: the text read is not the whole file.
    bool failed() const { return readFailed; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (fd < 0 || readFailed) return traits_type::eof();
        ssize_t n;
        do n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n < 0) readFailed = true;
        if (n <= 0) return traits_type::eof();
        setg(buffer, buffer, buffer + n);
        return traits_type::to_int_type(buffer[0]);
    }

private:
    outcome closed(outcome o) {
        ::close(fd);
        fd = -1;
        return o;
    }
    int fd = -1;
    std::size_t sizeAtOpen = 0;
    bool readFailed = false;
    char buffer[1 << 16];
};

// The whole content of the file at `path` into `text` (left as it was unless read whole).
inline outcome readWhole(const std::string& path, std::string& text, std::string* why = nullptr) {
    fileBuf file;
    const outcome opened = file.open(path, why);
    if (opened != outcome::ok) return opened;
    // Read straight into the text; sgetn gives less than asked only at the end.
    constexpr std::size_t step = 1 << 16;
    std::string bytes;
    bytes.reserve(file.size() + 1);
    std::size_t have = 0;
    for (std::size_t got = step; got == step; have += got) {
        bytes.resize(have + step);
        got = std::size_t(file.sgetn(bytes.data() + have, std::streamsize(step)));
    }
    bytes.resize(have);
    if (file.failed()) return outcome::cannotOpen;
    text.swap(bytes);
    return outcome::ok;
}

// Where a file written at `path` goes: the links at `path` followed one by one, so that the
// file a link leads to (or would lead to, for a link to a name that does not exist yet) is
// written and the link stays. `end` receives that path. ok: a regular file or nothing yet;
// notRegular: something else (a folder, a FIFO, a device), its mode in `mode`; cannotOpen: the
// links cannot be followed (a link that cannot be read, or a loop), `why` says which.
inline outcome writeTarget(const std::string& path, std::string& end, mode_t& mode, std::string& why) {
    end = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(end.c_str(), &st) != 0) {
            // Nothing there yet (a folder on the way missing, or a file where one should be):
            // left to the write, which says so.
            if (errno == ENOENT || errno == ENOTDIR) return outcome::ok;
            why = "cannot look at " + end + ": " + std::strerror(errno);
            return outcome::cannotOpen;
        }
        if (S_ISREG(st.st_mode)) return outcome::ok;
        if (!S_ISLNK(st.st_mode)) {
            mode = st.st_mode;
            return outcome::notRegular;
        }
        // As many as the system itself follows: more is a loop.
        if (links == 40) {
            why = path + " leads through too many links";
            return outcome::cannotOpen;
        }
        std::string to(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(end.c_str(), to.data(), to.size());
        if (n < 0) {
            why = "cannot read the link " + end + ": " + std::strerror(errno);
            return outcome::cannotOpen;
        }
        if (std::size_t(n) == to.size()) {
            why = "the link " + end + " changed while it was read";
            return outcome::cannotOpen;
        }
        to.resize(std::size_t(n));
        // A relative link names a file beside the link.
        const std::size_t slash = end.find_last_of('/');
        end = to.front() == '/' || slash == std::string::npos ? to : end.substr(0, slash + 1) + to;
    }
}

}  // namespace regularfile
