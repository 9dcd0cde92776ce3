#pragma once
// Scratch folders and small file helpers.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// A fresh folder under the system temp folder, removed with its contents at the end.
class scratchFolder {
public:
    scratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hairtest-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) root = buffer.data();
    }
    ~scratchFolder() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    scratchFolder(const scratchFolder&) = delete;
    scratchFolder& operator=(const scratchFolder&) = delete;

    // The folder, without a trailing separator.
    const std::string& path() const { return root; }
    // A path inside the folder.
    std::string file(const std::string& relative) const { return root + "/" + relative; }

private:
    std::string root;
};

// Writes `content` to `path`, creating the folders on the way.
inline void writeTextFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, std::size_t(in.gcount()));
    return bytes;
}

// What a bad-input table puts where a reader expects a file: a text file, or a thing that is
// no regular file, which a reader must refuse without waiting on it (a FIFO) or reading it
// without end (a link to a device).
enum class plantKind { text, folder, fifo, linkToZero };

// Puts a thing of `kind` at `path` (a text file holds `text`); false when it could not.
inline bool plant(const std::string& path, plantKind kind, const std::string& text = "") {
    std::error_code ec;
    switch (kind) {
        case plantKind::text: writeTextFile(path, text); return true;
        case plantKind::folder: return std::filesystem::create_directories(path, ec);
        case plantKind::fifo: return ::mkfifo(path.c_str(), 0600) == 0;
        case plantKind::linkToZero: std::filesystem::create_symlink("/dev/zero", path, ec); return !ec;
    }
    return false;
}

// A regular file whose read fails part way, as on a failing disk: /proc/self/mem, whose first
// page cannot be read. "" where it is not there to fail.
inline std::string failingReadFile() {
    const char* path = "/proc/self/mem";
    const int fd = ::open(path, O_RDONLY);
    char c;
    const bool fails = fd >= 0 && ::read(fd, &c, 1) < 0;
    if (fd >= 0) ::close(fd);
    return fails ? path : "";
}

inline bool pathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace testsupport
