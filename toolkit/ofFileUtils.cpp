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
#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>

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

// A stream buffer over a file descriptor: 64 KiB at a time, the first failure kept with its
// errno so the caller can say why.
class fdStreamBuf : public std::streambuf {
public:
    explicit fdStreamBuf(int fd) : fd(fd) { setp(buffer, buffer + sizeof buffer); }
    bool failed() const { return failedErrno != 0; }
    int failure() const { return failedErrno; }
    bool drain() {
        const std::size_t n = std::size_t(pptr() - pbase());
        setp(buffer, buffer + sizeof buffer);
        if (failed()) return false;
        if (n > 0 && !writeAll(fd, buffer, n)) {
            failedErrno = errno ? errno : EIO;
            return false;
        }
        return true;
    }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    int fd;
    int failedErrno = 0;
    char buffer[1 << 16];
};

}  // namespace

bool ofFileWriteSet::createFoldersFor(const std::string& path, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> missing;  // innermost first
    for (fs::path p = fs::path(path).parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec)) {
            errno = ec ? ec.value() : EEXIST;
            return failWith(error, "cannot create folder " + it->string());
        }
        madeFolders.push_back(it->string());
    }
    return true;
}

// The temporary file beside the target, filled by `body`, flushed and closed; removed again
// on any failure. The rename waits for commit().
bool ofFileWriteSet::stage(const std::string& path, const std::function<bool(int)>& body, std::string* error) {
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
        bool ok = body(fd);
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
    bool ok = body(fd);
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
    if (!ok) {
        ::unlink(temp.c_str());
        errno = saved;
        return failWith(error, what);
    }
    staged.push_back({target.string(), temp});
    return true;
}

bool ofFileWriteSet::add(const std::string& path, const void* data, std::size_t size, std::string* error) {
    return stage(path, [&](int fd) { return writeAll(fd, data, size); }, error);
}

bool ofFileWriteSet::add(const std::string& path, const std::function<void(std::ostream&)>& produce,
                         std::string* error) {
    return stage(
        path,
        [&](int fd) {
            fdStreamBuf sink(fd);
            std::ostream out(&sink);
            produce(out);
            out.flush();
            if (sink.failed() || !out) {
                errno = sink.failed() ? sink.failure() : EIO;
                return false;
            }
            return true;
        },
        error);
}

bool ofFileWriteSet::commit(std::string* error, std::string* failedPath) {
    // Each replaced file's earlier version stays reachable under a second name until every
    // rename is done, so a rename that fails part way can put the earlier ones back.
    struct earlier {
        bool existed = false;
        std::string backup;  // empty: none could be made
    };
    std::vector<earlier> kept(staged.size());
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const stagedFile& f = staged[i];
        struct stat st {};
        kept[i].existed = ::lstat(f.target.c_str(), &st) == 0;
        if (kept[i].existed) {
            const std::string backup = f.temp + ".old";
            if (::link(f.target.c_str(), backup.c_str()) == 0) kept[i].backup = backup;
        }
        if (::rename(f.temp.c_str(), f.target.c_str()) == 0) continue;

        const int saved = errno;
        if (!kept[i].backup.empty()) ::unlink(kept[i].backup.c_str());
        for (std::size_t j = i; j-- > 0;) {
            if (!kept[j].existed) ::unlink(staged[j].target.c_str());
            else if (!kept[j].backup.empty()) ::rename(kept[j].backup.c_str(), staged[j].target.c_str());
        }
        if (failedPath) *failedPath = f.target;
        staged.erase(staged.begin(), staged.begin() + std::ptrdiff_t(i));
        discard();
        errno = saved;
        return failWith(error, "cannot rename " + f.temp + " to " + f.target);
    }
    for (const earlier& e : kept)
        if (!e.backup.empty()) ::unlink(e.backup.c_str());
    staged.clear();
    madeFolders.clear();
    return true;
}

void ofFileWriteSet::discard() {
    for (const stagedFile& f : staged) ::unlink(f.temp.c_str());
    staged.clear();
    std::error_code ec;
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) fs::remove(*it, ec);
    madeFolders.clear();
}

bool ofWriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error) {
    ofFileWriteSet set;
    return set.add(path, data, size, error) && set.commit(error);
}

bool ofWriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& produce,
                           std::string* error) {
    ofFileWriteSet set;
    return set.add(path, produce, error) && set.commit(error);
}
