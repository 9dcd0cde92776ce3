#include "ofFileUtils.h"

#include <unistd.h>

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
