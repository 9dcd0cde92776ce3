/*
 * Builds the landmark file's text and writes it. headerLine and frameLine produce the same columns
 * in the same order: frame, face id, time, confidence, success, face count, box and pose. Then
 * come the 2D points (all x, then all y), the 3D points (all X, Y, then Z) and finally the fit
 * error. Numbers go through fixedNumber, so the text does not depend on the locale. writeFileWhole
 * resolves the target through landmarkFileTarget, writes a temporary file beside it and renames
 * that file over the target.
 */
#include "landmarkWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "landmarkFileLayout.h"
#include "regularFile.h"

namespace detector {

namespace {

// The separator goes only between fields, so no line starts with one.
void add(std::string& line, const std::string& field) {
    if (!line.empty()) line += landmarkFile::separator;
    line += field;
}

}  // namespace

std::string headerLine() {
    std::string h;
    for (const char* name : {"frame", "face_id", "timestamp", "confidence", "success", "face_count", "face_x", "face_y",
                             "face_width", "face_height", "pose_Tx", "pose_Ty", "pose_Tz", "pose_Rx", "pose_Ry", "pose_Rz"})
        add(h, name);
    for (const char* axis : {"x_", "y_", "X_", "Y_", "Z_"})
        for (int i = 0; i < landmarkFile::pointCount; ++i) add(h, axis + std::to_string(i));
    add(h, "pose_rms");
    return h;
}

// to_chars in fixed format writes a plain '.' whatever the locale. Adding 0.0 turns -0.0 into
// +0.0.
std::string fixedNumber(double v, int decimals) {
    char text[400];  // room for the largest double in fixed notation
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, v + 0.0, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";  // more decimals than the room holds: not asked for here
    std::string out(text, r.ptr);
    // A value that rounds to zero is written without a sign.
    if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) out.erase(0, 1);
    return out;
}

// For example, a score of 0 gives 0.5 and a score of 2 gives about 0.881.
double confidenceOf(double score) { return 1.0 / (1.0 + std::exp(-score)); }

std::string frameLine(const frameRecord& r) {
    const bool found = r.face.found;
    const bool posed = found && r.pose.fitted;
    std::string line;
    add(line, std::to_string(r.frame));
    // The face_id column is always 0, since only one face is written per frame.
    add(line, "0");
    add(line, fixedNumber(r.timestamp, 3));
    add(line, fixedNumber(found ? confidenceOf(r.face.score) : 0, 3));
    add(line, found ? "1" : "0");
    add(line, std::to_string(found ? r.face.faceCount : 0));
    for (double v : {r.face.left, r.face.top, r.face.width, r.face.height}) add(line, fixedNumber(found ? v : 0, 1));
    // A pose is written only when a face was found and the fit succeeded; otherwise zero points
    // fill the translation and rotation.
    const point3 t = posed ? r.pose.translation : point3(), a = posed ? r.pose.rotation : point3();
    for (double v : {t.x, t.y, t.z}) add(line, fixedNumber(v, 3));
    for (double v : {a.x, a.y, a.z}) add(line, fixedNumber(v, 6));
    for (int i = 0; i < landmarkFile::pointCount; ++i) add(line, fixedNumber(found ? r.face.points[i].x : 0, 1));
    for (int i = 0; i < landmarkFile::pointCount; ++i) add(line, fixedNumber(found ? r.face.points[i].y : 0, 1));
    // The 3D points go out axis by axis (every X, then every Y, then every Z) to match the X_, Y_
    // and Z_ columns of the header.
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < landmarkFile::pointCount; ++i) {
            const point3& p = r.pose.points[i];
            add(line, fixedNumber(posed ? (axis == 0 ? p.x : axis == 1 ? p.y : p.z) : 0, 3));
        }
    add(line, fixedNumber(posed ? r.pose.rmsError : 0, 3));
    return line;
}

bool landmarkFileTarget(const std::string& path, std::string& target, std::string& error) {
    mode_t mode = 0;
    std::string why;
    // ok accepts the target. notRegular names what is in the way, and cannotOpen falls through to
    // pass on the reason that writeTarget gave.
    switch (regularfile::writeTarget(path, target, mode, why)) {
        case regularfile::outcome::ok: return true;
        case regularfile::outcome::notRegular:
            // A FIFO or a device would be replaced by a plain file, or block the writer.
            error = "\"" + target + "\" " + (S_ISDIR(mode) ? "is a folder" : "is not a regular file");
            return false;
        case regularfile::outcome::cannotOpen: break;
    }
    error = why;
    return false;
}

bool writeFileWhole(const std::string& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string resolved;
    if (!landmarkFileTarget(path, resolved, error)) return false;
    const fs::path target(resolved);
    // A missing folder is created along with its parents.
    if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec)) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot create the folder \"" + target.parent_path().string() + "\": " + ec.message();
            return false;
        }
    }
    // The temporary name carries the process id, so two runs writing the same file do not share a
    // temporary.
    const std::string part = resolved + ".part" + std::to_string(getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write \"" + part + "\"";
            return false;
        }
        out << text;
        // Closing flushes the stream. A failure at this point shows in the stream's state and
        // removes the partial file.
        out.close();
        if (!out) {
            fs::remove(part, ec);
            error = "cannot write \"" + part + "\" whole";
            return false;
        }
    }
    // The rename puts the new file in place in one step, so a reader sees the old or the new file.
    // On failure the temporary is removed and the old file stays.
    fs::rename(part, target, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(part, ec);
        error = "cannot move the landmark file into place at \"" + resolved + "\": " + why;
        return false;
    }
    return true;
}

}  // namespace detector
