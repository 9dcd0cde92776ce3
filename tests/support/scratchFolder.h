#pragma once
// Scratch folders and small file helpers.
#include <stdlib.h>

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

inline bool pathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace testsupport
