#pragma once
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Relative toolkit paths resolve against the data folder ("data/" beside the executable,
// unless set otherwise); absolute paths are kept. The runtime library's own file
// functions keep using the working directory.
std::string ofToDataPath(const std::string& path, bool makeAbsolute = false);
void ofSetDataPathRoot(const std::string& root);
std::string ofGetDataPathRoot();
std::string ofGetExecutableDirectory();

// Writes `size` bytes to `path` so that the file holds either its earlier content or all of
// the new one: the bytes go to a temporary file beside it, every write and the close are
// checked, and only then is it renamed into place. A path naming something other than a
// regular file (a device such as /dev/full) is written directly, with the same checks.
// On failure returns false with the reason in `error`, and the temporary file is removed.
bool ofWriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
// The same for a text written piece by piece into `out`, which goes to the temporary file in
// chunks (no copy of the whole text in memory); a write that fails fails the save.
bool ofWriteFileAtomically(const std::string& path, const std::function<void(std::ostream& out)>& produce,
                           std::string* error = nullptr);

namespace ofFilePath {
std::string getFileName(const std::string& path);        // last component
std::string getBaseName(const std::string& path);        // last component without extension
std::string getFileExt(const std::string& path);         // text after the last dot of the name
std::string getEnclosingDirectory(const std::string& path);  // with a trailing separator
std::string join(const std::string& a, const std::string& b);
}  // namespace ofFilePath

class ofFile {
public:
    // True when the path names an existing regular file or folder.
    static bool doesFileExist(const std::string& path, bool relativeToData = true);
};

// A listing of one folder, sorted as the toolkit sorts paths.
class ofDirectory {
public:
    ofDirectory() = default;
    explicit ofDirectory(const std::string& path) : dirPath(path) {}
    void open(const std::string& path) { dirPath = path; }
    // Lists every entry (files and folders); a missing folder lists nothing.
    std::size_t listDir();
    std::size_t listDir(const std::string& path) { open(path); return listDir(); }
    // Ascending byte order of the paths, except that two names that are both plain
    // whole numbers compare by numeric value.
    void sort();
    std::size_t size() const { return entries.size(); }
    std::string getPath(std::size_t i) const { return entries[i]; }
    std::string getName(std::size_t i) const { return ofFilePath::getFileName(entries[i]); }
    static bool pathLess(const std::string& a, const std::string& b);
    static bool createDirectory(const std::string& path, bool relativeToData = true, bool recursive = false);
    static bool doesDirectoryExist(const std::string& path, bool relativeToData = true);

private:
    std::string dirPath;
    std::vector<std::string> entries;
};
