/*
 * Locates and reads the 3D face template that poses are fitted to. The default path is built from
 * the running program's own location. The reader fills a fixed array of 68 points, negating y and
 * z to put them in camera axes.
 */
#include "faceTemplate.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace detector {

std::string defaultTemplatePath() {
    std::error_code ec;
    // /proc/self/exe links to the running program. When it cannot be read, the path falls back to
    // one relative to the working directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "data/landmark3d_female.txt";
    return (self.parent_path().parent_path() / "data" / "landmark3d_female.txt").string();
}

bool readFaceTemplate(const std::string& path, face3d& face, std::string& error) {
    std::error_code ec;
    std::ifstream in(path);
    // Opening can succeed on a folder, so a folder is refused by a test of its own.
    if (!in || std::filesystem::is_directory(path, ec)) {
        error = "cannot open the 3D face template \"" + path + "\"";
        return false;
    }
    std::string line;
    std::getline(in, line);  // the origin
    std::size_t n = 0;
    // Reading stops after 68 points, so any later lines are ignored; a short file leaves n below
    // 68.
    while (n < face.size() && std::getline(in, line)) {
        std::istringstream fields(line);
        point3 p;
        if (!(fields >> p.x >> p.y >> p.z) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            error = "line " + std::to_string(n + 2) + " of the 3D face template \"" + path + "\" is not three numbers";
            return false;
        }
        face[n++] = {p.x, -p.y, -p.z};
    }
    if (n < face.size()) {
        error = "the 3D face template \"" + path + "\" holds " + std::to_string(n) + " points, not 68";
        return false;
    }
    return true;
}

}  // namespace detector
