#include "ofFileUtils.h"

#include <fcntl.h>
#include <signal.h>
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

namespace {
// Why a thing of this mode is no file to read or replace, "" for a regular file.
std::string modeNotRegular(mode_t mode) {
    if (S_ISREG(mode)) return "";
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "something else";
    return std::string("it is ") + kind + ", not a regular file";
}
}  // namespace

std::string ofFile::whyNotRegular(const std::string& path, bool relativeToData) {
    const std::string full = relativeToData ? ofToDataPath(path) : path;
    struct stat st {};
    if (path.empty() || ::stat(full.c_str(), &st) != 0) return "";
    return modeNotRegular(st.st_mode);
}

int ofOpenRegularFile(const std::string& path, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (why) *why = modeNotRegular(st.st_mode);
        return -1;
    }
    // O_NONBLOCK: a FIFO put in place since the look above opens at once instead of waiting
    // for a writer, and is refused below; O_NOCTTY: a terminal never becomes the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = S_ISREG(st.st_mode) ? std::string(std::strerror(errno)) : modeNotRegular(st.st_mode);
        ::close(fd);
        return -1;
    }
    // A regular file's reads never wait; the reader gets a plain descriptor.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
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
        const std::string name = it->path().filename().string();
        if (!showHidden && name[0] == '.') continue;
        entries.push_back(ofFilePath::join(dirPath, name));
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

namespace {

const char* const kTempMark = ".tmp";  // ".NAME" + kTempMark + "PID-N"

// The process id in a temporary file's name of the set's own pattern for `name`
// (".NAME.tmpPID-N" or ".NAME.tmpPID-N.old"); 0 when the name is none.
pid_t temporaryOwner(const std::string& entry, const std::string& name) {
    const std::string prefix = "." + name + kTempMark;
    if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t i = prefix.size();
    auto digits = [&] {
        const std::size_t start = i;
        while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i]))) ++i;
        return i - start;
    };
    const std::size_t pidStart = i;
    const std::size_t pidDigits = digits();
    if (pidDigits == 0 || pidDigits > 9 || i >= entry.size() || entry[i] != '-') return 0;
    ++i;
    if (digits() == 0) return 0;
    const std::string rest = entry.substr(i);
    if (!rest.empty() && rest != ".old") return 0;
    return pid_t(std::stol(entry.substr(pidStart, pidDigits)));
}

// Removes beside `target` the temporary files of the set's pattern left by a process that no
// longer runs: a save killed part way. Those of a running process (this one included) are
// another save's, still at work; nothing else is touched.
void removeDeadTemporaries(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = temporaryOwner(it->path().filename().string(), name);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
    }
}

// Where the links at `p` itself lead, followed one by one (the folders above are resolved
// by weakly_canonical, which cannot follow a link to a name that does not exist yet). Still a
// link after as many steps as the system follows: a loop.
fs::path linkEnd(fs::path p) {
    for (int step = 0; step < 40; ++step) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return p;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

}  // namespace

// The temporary file beside the target, filled by `body`, flushed and closed; removed again
// on any failure. The rename waits for commit().
bool ofFileWriteSet::stage(const std::string& path, const std::function<bool(int)>& body, std::string* error) {
    if (path.empty()) {
        errno = ENOENT;
        return failWith(error, "cannot create a file without a name");
    }
    std::error_code ec;
    // Made absolute first, so that the temporary file of a relative name goes into the working
    // folder beside it (a bare name has no parent of its own); then the links resolved, so the
    // rename goes beside the real file and a link keeps pointing at it, also a link to a name
    // that does not exist yet.
    fs::path target = fs::absolute(fs::path(path), ec);
    if (ec) target = path;
    target = linkEnd(target);
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        if (error) *error = "cannot open " + path + ": it is a loop of links";
        return false;
    }
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // Refused before anything is written. The reason is in the text: errno says nothing.
        if (error) *error = "cannot open " + path + ": " + modeNotRegular(st.st_mode);
        return false;
    }
    // A relative name stays bare when the working folder is gone (no absolute form): its
    // temporary still goes beside it, never into "/".
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    removeDeadTemporaries(folder, target.filename().string());
    static std::atomic<unsigned> counter{0};
    const std::string temp = folder + "/." + target.filename().string() + kTempMark +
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
        // Copies: `f` lives in `staged`, which the clean-up below empties.
        const std::string failedTemp = f.temp, failedTarget = f.target;
        if (!kept[i].backup.empty()) ::unlink(kept[i].backup.c_str());
        for (std::size_t j = i; j-- > 0;) {
            if (!kept[j].existed) ::unlink(staged[j].target.c_str());
            else if (!kept[j].backup.empty()) ::rename(kept[j].backup.c_str(), staged[j].target.c_str());
        }
        staged.erase(staged.begin(), staged.begin() + std::ptrdiff_t(i));
        discard();
        if (failedPath) *failedPath = failedTarget;
        errno = saved;
        return failWith(error, "cannot rename " + failedTemp + " to " + failedTarget);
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
