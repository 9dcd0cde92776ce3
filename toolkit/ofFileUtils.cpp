#include "ofFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {
std::mutex gRootMutex;
std::string gDataRoot;  // empty: not yet decided
}

std::string ofGetExecutableDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec).string() + "/";
    return exe.parent_path().string() + "/";
}

void ofSetDataPathRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(gRootMutex);
    gDataRoot = root;
    if (!gDataRoot.empty() && gDataRoot.back() != '/') gDataRoot += '/';
}

std::string ofGetDataPathRoot() {
    std::lock_guard<std::mutex> lock(gRootMutex);
    if (gDataRoot.empty()) gDataRoot = ofGetExecutableDirectory() + "data/";
    return gDataRoot;
}

std::string ofToDataPath(const std::string& path, bool makeAbsolute) {
    if (!path.empty() && path[0] == '/') return path;
    std::string full = ofGetDataPathRoot() + path;
    if (makeAbsolute) {
        std::error_code ec;
        fs::path abs = fs::absolute(full, ec);
        if (!ec) return abs.lexically_normal().string();
    }
    return full;
}

namespace ofFilePath {
std::string getFileName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
std::string getFileExt(const std::string& path) {
    std::string name = getFileName(path);
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}
std::string getBaseName(const std::string& path) {
    std::string name = getFileName(path);
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
std::string getEnclosingDirectory(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
std::string join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}
}  // namespace ofFilePath

bool ofFile::doesFileExist(const std::string& path, bool relativeToData) {
    std::error_code ec;
    std::string full = relativeToData ? ofToDataPath(path) : path;
    return !path.empty() && fs::exists(full, ec);
}

bool ofDirectory::doesDirectoryExist(const std::string& path, bool relativeToData) {
    std::error_code ec;
    return fs::is_directory(relativeToData ? ofToDataPath(path) : path, ec);
}

bool ofDirectory::createDirectory(const std::string& path, bool relativeToData, bool recursive) {
    std::error_code ec;
    std::string full = relativeToData ? ofToDataPath(path) : path;
    if (fs::is_directory(full, ec)) return true;
    return recursive ? fs::create_directories(full, ec) : fs::create_directory(full, ec);
}

std::size_t ofDirectory::listDir() {
    entries.clear();
    std::string full = ofToDataPath(dirPath);
    std::error_code ec;
    if (!fs::is_directory(full, ec)) return 0;
    for (fs::directory_iterator it(full, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(ofFilePath::join(dirPath, it->path().filename().string()));
    }
    sort();
    return entries.size();
}

namespace {
bool isWholeNumber(const std::string& s) {
    return !s.empty() && s.size() < 19 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}
}  // namespace

bool ofDirectory::pathLess(const std::string& a, const std::string& b) {
    std::string na = ofFilePath::getFileName(a), nb = ofFilePath::getFileName(b);
    if (isWholeNumber(na) && isWholeNumber(nb) && na != nb) return std::stoll(na) < std::stoll(nb);
    return a < b;
}

void ofDirectory::sort() { std::sort(entries.begin(), entries.end(), pathLess); }

namespace {

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool failWith(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool ofWriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error) {
    std::error_code ec;
    // The rename goes beside the real file, so a link keeps pointing at it.
    fs::path target = fs::weakly_canonical(fs::path(path), ec);
    if (ec) target = path;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // Not a file that a rename may replace: write into it directly.
        int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return failWith(error, "cannot open " + target.string());
        bool ok = writeAll(fd, data, size);
        int saved = errno;
        if (::close(fd) != 0 && ok) return failWith(error, "cannot close " + target.string());
        errno = saved;
        return ok ? true : failWith(error, "cannot write " + target.string());
    }
    static std::atomic<unsigned> counter{0};
    const std::string temp = target.parent_path().string() + "/." + target.filename().string() + ".tmp" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? (st.st_mode & 07777) : 0666);
    if (fd < 0) return failWith(error, "cannot create " + temp);
    if (exists) ::fchmod(fd, st.st_mode & 07777);
    bool ok = writeAll(fd, data, size);
    std::string what = "cannot write " + temp;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        what = "cannot flush " + temp;
    }
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
        what = "cannot close " + temp;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
        what = "cannot rename " + temp + " to " + target.string();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = saved;
        return failWith(error, what);
    }
    return true;
}
