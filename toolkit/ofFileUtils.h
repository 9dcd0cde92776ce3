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

// A set of files written all or nothing. Each file added goes whole to a temporary file beside
// its target (every write, the flush and the close checked); commit() renames them into place
// only when every one was written, so a disk that fills up part way through leaves every target
// as it was. Should a rename itself fail, the files already replaced are put back (their earlier
// versions are kept as hard links until the commit ends; on a file system without hard links
// they cannot be). A set that is discarded, destroyed uncommitted or whose commit fails leaves
// no temporary file behind, nor any folder that createFoldersFor() made for it.
// A target that exists and is neither a regular file nor a link to one (a folder, a FIFO, a
// device) is refused when added, before anything is written: a FIFO would wait for a reader,
// a device would swallow the file; so is a loop of links. A link to a regular file, or to a
// name that does not exist yet, is written through: the file it points at is replaced or made,
// and the link stays.
// Temporary files are named ".NAME.tmpPID-N" (and ".NAME.tmpPID-N.old" for a kept earlier
// version); adding a file removes those beside it that a process no longer running left,
// a save that was killed part way.
// One thread at a time; several sets may be used at once on different threads.
class ofFileWriteSet {
public:
    ofFileWriteSet() = default;
    ~ofFileWriteSet() { discard(); }
    ofFileWriteSet(const ofFileWriteSet&) = delete;
    ofFileWriteSet& operator=(const ofFileWriteSet&) = delete;

    // Creates the missing folders above `path`; those it made are removed again (when empty)
    // if the set is not committed.
    bool createFoldersFor(const std::string& path, std::string* error = nullptr);
    // Writes `size` bytes for `path`. On failure returns false with the reason in `error`;
    // nothing of this file is left, and what was added before stays added.
    bool add(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
    // The same for a text written piece by piece into `out`, which goes to the temporary file in
    // chunks (no copy of the whole text in memory); a write that fails fails the add.
    bool add(const std::string& path, const std::function<void(std::ostream& out)>& produce,
             std::string* error = nullptr);
    // Renames every added file into place, in the order added. On failure returns false with
    // the reason in `error` (naming the temporary file and the target) and the target that
    // could not be replaced in `failedPath`, and every target is as it was before the set (see
    // above). The set is empty afterwards either way.
    bool commit(std::string* error = nullptr, std::string* failedPath = nullptr);
    // Removes the temporary files and the folders made for them; the targets stay as they were.
    void discard();
    // Files added and not yet committed or discarded.
    std::size_t size() const { return staged.size(); }

private:
    struct stagedFile {
        std::string target;
        std::string temp;  // empty: written directly
    };
    bool stage(const std::string& path, const std::function<bool(int)>& body, std::string* error);
    std::vector<stagedFile> staged;
    std::vector<std::string> madeFolders;  // outermost first
};

// One file written through a set of its own: the file holds either its earlier content or all
// of the new one, and on failure returns false with the reason in `error`, leaving no
// temporary file.
bool ofWriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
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
    // Why what the path names (links followed) is no file to read or replace: "it is a FIFO,
    // not a regular file" (or a folder, a device, a socket); "" for a regular file and for a
    // path that names nothing.
    static std::string whyNotRegular(const std::string& path, bool relativeToData = true);
};

// Opens the regular file at `path` (taken as given, links followed) for reading and returns
// its descriptor, which the caller closes; -1 when it is none, with the reason in `why`
// (whyNotRegular's text, or the system's reason it cannot be opened). A FIFO is opened without
// waiting for a writer and refused; a device is refused before it is opened.
int ofOpenRegularFile(const std::string& path, std::string* why = nullptr);

// A listing of one folder, sorted as the toolkit sorts paths.
class ofDirectory {
public:
    ofDirectory() = default;
    explicit ofDirectory(const std::string& path) : dirPath(path) {}
    void open(const std::string& path) { dirPath = path; }
    // Lists the entries (files and folders), hidden ones (names that begin with a dot: another
    // system's ".DS_Store", a killed save's temporary files) only when they are asked for;
    // a missing folder lists nothing.
    std::size_t listDir();
    std::size_t listDir(const std::string& path) { open(path); return listDir(); }
    // Ascending byte order of the paths, except that two names that are both plain
    // whole numbers compare by numeric value.
    void sort();
    // Whether the next listings hold hidden entries; they do not by default.
    void setShowHidden(bool show) { showHidden = show; }
    std::size_t size() const { return entries.size(); }
    std::string getPath(std::size_t i) const { return entries[i]; }
    std::string getName(std::size_t i) const { return ofFilePath::getFileName(entries[i]); }
    static bool pathLess(const std::string& a, const std::string& b);
    static bool createDirectory(const std::string& path, bool relativeToData = true, bool recursive = false);
    static bool doesDirectoryExist(const std::string& path, bool relativeToData = true);

private:
    std::string dirPath;
    bool showHidden = false;
    std::vector<std::string> entries;
};
