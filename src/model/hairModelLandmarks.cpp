// The 3D face landmarks, the landmark template and the shape match: the adapter over the
// landmarkFit engine. It reads and writes the files, prints the console lines, and hands a
// fit to the placement through the "Model Menu" controls.
#include <filesystem>
#include <iostream>
#include <sstream>

#include "hairModel.h"
#include "landmarkFileReader.h"
#include "landmarkFit.h"
#include "ofFileUtils.h"
#include "regularFile.h"

namespace {

using landmarkFit::mat3;
using landmarkFit::mat4;

// Each of these converters copies x, y and z field by field, with no scaling.
point3 toPoint(const ofVec3f& v) { return {v.x, v.y, v.z}; }
ofVec3f toVec(const point3& p) { return {p.x, p.y, p.z}; }

// Reads the nine entries in index order as rows of three: entry n goes to row n/3 and column n%3,
// so a[5] lands in m[1][2]. The toOf below uses the same mapping in reverse, so a round trip keeps
// every entry in place.
mat3 toMat3(const ofMatrix3x3& a) {
    mat3 m;
    for (int n = 0; n < 9; ++n) m.m[n / 3][n % 3] = a[n];
    return m;
}
ofMatrix3x3 toOf(const mat3& m) {
    ofMatrix3x3 a;
    for (int n = 0; n < 9; ++n) a[n] = m.m[n / 3][n % 3];
    return a;
}
// Copies m[r][c] entry by entry with no transpose, so both sides must use the same row and column
// convention. The matching toOf does the same.
mat4 toMat4(const ofMatrix4x4& a) {
    mat4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = a.m[r][c];
    return m;
}
ofMatrix4x4 toOf(const mat4& m) {
    ofMatrix4x4 a;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a.m[r][c] = m.m[r][c];
    return a;
}

// A sex of 1 selects the female template; any other value, 0 included, selects the male one. The
// name is opened as given, with no folder prefix.
const char* templateFile(int sex) { return sex == 1 ? "landmark3d_female.txt" : "landmark3d_male.txt"; }

// Converts the first n entries of v. The caller must make sure v holds at least n of them.
std::vector<point3> toPoints(const std::vector<ofVec3f>& v, std::size_t n) {
    std::vector<point3> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(toPoint(v[i]));
    return out;
}

}  // namespace

// Returns true and leaves all four outputs untouched when the file cannot be opened, so a missing
// file keeps the caller's previous view. It returns false for a file that is not regular or a
// stream with no face. Only a found face overwrites the translation, the rotation and both point
// lists.
bool hairModel::readLandmarkFile(const std::string& path, ofVec3f& translation, ofVec3f& rotation,
                                 std::vector<ofVec2f>& points2d, std::vector<ofVec3f>& points3d) {
    std::string text;
    switch (regularfile::readWhole(path, text)) {
        case regularfile::outcome::cannotOpen: return true;
        case regularfile::outcome::notRegular:
            std::cout << "The landmark file " << path << " is not a regular file; it is not read" << std::endl;
            return false;
        case regularfile::outcome::ok: break;
    }
    std::cout << "Open file Successful" << std::endl;
    std::istringstream in(text);
    landmarkFit::landmarkView view;
    std::string message;
    // The image width is passed to the reader, and any message it leaves is printed whether or not
    // a face was found.
    const bool found = landmarkFit::readLandmarkStream(in, imageWidth, view, message);
    if (!message.empty()) std::cout << message << std::endl;
    if (!found) {
        std::cout << landmarkFile::noFaceLine(path) << std::endl;
        return false;
    }
    translation = toVec(view.translation);
    rotation = toVec(view.rotation);
    // Each list is cleared before it is filled, so it holds exactly the view's points and nothing
    // from an earlier file.
    points2d.clear();
    for (const landmarkFit::pixel2& p : view.points2d) points2d.emplace_back(p.x, p.y);
    points3d.clear();
    for (const point3& p : view.points3d) points3d.push_back(toVec(p));
    return true;
}

ofMatrix3x3 hairModel::eulerToMatrix(const ofVec3f& angles) { return toOf(landmarkFit::eulerToMatrix(toPoint(angles))); }

ofVec3f hairModel::triangulatePoint(const ofMatrix3x3& P0, const ofMatrix3x3& P1, const ofMatrix3x3& P2,
                                    const ofVec3f& p0, const ofVec3f& p1, const ofVec3f& p2) {
    return toVec(landmarkFit::triangulate(toMat3(P0), toMat3(P1), toMat3(P2), toPoint(p0), toPoint(p1), toPoint(p2),
                                          &std::cout));
}

void hairModel::autoAdjustModel() {
    // A run that ends early leaves faceLandmarks3d and landmarksReady as they were: the
    // landmarks of the last complete run stay in use and on screen.
    if (viewLandmarks.size() < std::size_t(landmarkFile::viewCount)) viewLandmarks.resize(landmarkFile::viewCount);
    // The three files are read into copies: a refused file leaves every view as it was.
    auto lists = viewLandmarks;
    // Each pose starts from the current head values, because readLandmarkFile returns true without
    // writing when a file is missing; that view then keeps its old pose.
    ofVec3f translation[landmarkFile::viewCount], rotation[landmarkFile::viewCount];
    for (int k = 0; k < landmarkFile::viewCount; ++k) {
        translation[k] = headTranslation[k];
        rotation[k] = headRotation[k];
        if (!readLandmarkFile(landmarkFile::path(projectPath, landmarkFile::views[k]), translation[k], rotation[k],
                              lists[k].first, lists[k].second))
            return;
    }
    // Lists and poses are committed only after all three files were accepted. They stay committed
    // even when the count check below stops the run.
    viewLandmarks = std::move(lists);
    for (int k = 0; k < landmarkFile::viewCount; ++k) {
        headTranslation[k] = translation[k];
        headRotation[k] = rotation[k];
    }
    // A view whose file was never read keeps an empty or short list, so triangulation needs
    // exactly pointCount 2D points in every view.
    for (int k = 0; k < landmarkFile::viewCount; ++k) {
        if (viewLandmarks[k].first.size() != std::size_t(landmarkFit::pointCount)) {
            std::cout << "No landmark file of view " << landmarkFile::views[k]
                      << " read yet; the 3D face landmarks stay as they were" << std::endl;
            return;
        }
    }
    std::cout << "camera projection : " << std::endl << camera.getProjectionMatrix() << std::endl;

    // landmarkProjections fills one projection per view. They are converted once here because
    // triangulatePoint takes toolkit matrices.
    mat3 P0, P1, P2;
    landmarkFit::landmarkProjections(P0, P1, P2);
    const ofMatrix3x3 oP0 = toOf(P0), oP1 = toOf(P1), oP2 = toOf(P2);
    // Maps landmark j of view k from pixel coordinates to coordinates centred on the image, using
    // both its width and height.
    auto centred = [&](int k, int j) {
        const ofVec2f& p = viewLandmarks[k].first[j];
        return toVec(landmarkFit::centredPoint({p.x, p.y}, imageWidth, imageHeight));
    };
    // Landmarks are rebuilt in index order j, and landmarksReady is set only once all pointCount
    // points exist.
    faceLandmarks3d.clear();
    for (int j = 0; j < landmarkFit::pointCount; ++j)
        faceLandmarks3d.push_back(triangulatePoint(oP0, oP1, oP2, centred(0, j), centred(1, j), centred(2, j)));
    std::cout << "Auto Adjust Model Finished" << std::endl;
    landmarksReady = true;
}

// The template list is cleared first, so a failed read leaves it empty. templateCentroid then
// keeps its old value, because it is only recomputed below.
void hairModel::loadLandmarkTemplate() {
    faceLandMark3d_f.clear();
    const char* name = templateFile(modelSex);
    std::string text;
    switch (regularfile::readWhole(name, text)) {
        case regularfile::outcome::cannotOpen: std::cout << "Unable to open file" << std::endl; break;
        case regularfile::outcome::notRegular:
            std::cout << "The landmark template " << name << " is not a regular file; it is not read" << std::endl;
            break;
        case regularfile::outcome::ok: {
            std::cout << "Open file Successful" << std::endl;
            std::istringstream in(text);
            // The origin goes in and out, starting from the current templateOrigin, and whatever
            // readTemplate leaves there is kept.
            point3 origin = toPoint(templateOrigin);
            std::vector<point3> points;
            const landmarkFit::templateRead r = landmarkFit::readTemplate(in, origin, points);
            templateOrigin = toVec(origin);
            // Points read before an incomplete ending are kept and printed as well.
            for (std::size_t i = 0; i < points.size(); ++i) {
                faceLandMark3d_f.push_back(toVec(points[i]));
                std::cout << "faceLandMark3d_f " << i << " : " << points[i].x << ", " << points[i].y << ", "
                          << points[i].z << std::endl;
            }
            if (!r.complete)
                std::cout << r.message << std::endl;
            else if (faceLandMark3d_f.size() < std::size_t(landmarkFit::pointCount))
                std::cout << "The landmark template " << name << " holds " << faceLandMark3d_f.size() << " points, "
                          << landmarkFit::pointCount << " are needed" << std::endl;
            break;
        }
    }
    // Only the first pointCount points feed the centroid; a template with fewer points leaves
    // templateCentroid as it was.
    if (faceLandMark3d_f.size() >= std::size_t(landmarkFit::pointCount)) {
        const std::vector<point3> points = toPoints(faceLandMark3d_f, landmarkFit::pointCount);
        templateCentroid = toVec(landmarkFit::centroid68(points.data()));
    }
}

// Needs exactly pointCount face landmarks. The in-memory template is replaced before the file
// checks below, so it changes even when the write is refused.
void hairModel::saveLandmarkTemplate() {
    if (faceLandmarks3d.size() != std::size_t(landmarkFit::pointCount)) return;
    const point3 position = toPoint(modelPosition.get());
    const float s = modelScaleSlider;
    faceLandMark3d_f.clear();
    for (const ofVec3f& p : faceLandmarks3d)
        faceLandMark3d_f.push_back(toVec(landmarkFit::toTemplateUnits(toPoint(p), position, s)));
    const char* name = templateFile(modelSex);
    // A FIFO or a device in the template's place would take the write (or wait for a reader)
    // and could never be read back as a template. (A folder fails to open, as it should.)
    std::error_code ec;
    // The error_code form does not throw. A path that does not exist passes the check and is
    // created.
    const auto status = std::filesystem::status(name, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        std::cout << "The landmark template " << name << " is not a regular file; it is not written" << std::endl;
        return;
    }
    // The origin is the model position in template units, measured from zero and scaled with
    // modelScale. The points above use the slider value instead.
    const ofVec3f origin = toVec(landmarkFit::toTemplateUnits(position, point3{}, modelScale));
    const std::string text =
        landmarkFit::templateText(toPoint(origin), toPoints(faceLandMark3d_f, faceLandMark3d_f.size()));
    // Written beside the old template and renamed into place: a full disk or a file-size
    // limit leaves the old template whole.
    std::string why;
    if (!ofWriteFileAtomically(name, text.data(), text.size(), &why)) {
        // rfind with position 0 is a starts-with test on the reason text. Open or create failures
        // print the short line, and every other failure names the file and the reason.
        if (why.rfind("cannot create ", 0) == 0 || why.rfind("cannot open ", 0) == 0)
            std::cout << "Unable to open file" << std::endl;
        else
            std::cout << "Unable to write file " << name << ", the old template stays: " << why << std::endl;
        return;
    }
    // templateOrigin moves only after a successful write.
    templateOrigin = origin;
}

// Re-reads the template from its file on each run. Nothing is fitted unless both lists hold at
// least pointCount points.
void hairModel::shapeMatching() {
    loadLandmarkTemplate();
    const std::size_t n = landmarkFit::pointCount;
    if (faceLandmarks3d.size() < n || faceLandMark3d_f.size() < n) return;
    const std::vector<point3> landmarks = toPoints(faceLandmarks3d, n), templ = toPoints(faceLandMark3d_f, n);
    const landmarkFit::similarity f = landmarkFit::fitSimilarity(landmarks.data(), templ.data());

    std::cout << "mat_A : " << std::endl << toOf(f.M) << std::endl;
    // An unusable fit leaves matchScale, mat_R, both centroids and shapeMatched from the previous
    // fit.
    if (!f.usable) {
        std::cout << "Shape Matching stopped: the template or the face landmarks span no volume, the previous fit stays"
                  << std::endl;
        return;
    }
    if (!f.stretchInverted) std::cout << "no inverse for S" << std::endl;
    matchScale = f.scale;
    std::cout << "mat_S : " << std::endl << toOf(f.S) << std::endl;
    std::cout << "scale : " << std::endl << matchScale << std::endl;
    std::cout << "mat_R : " << std::endl << toOf(f.R) << std::endl;

    // The fit's fields are stored before shapeMatchEnable is set, so the listener it triggers
    // places the head with the new fit.
    mat_R = toOf(f.R);
    const ofVec3f cT = toVec(f.landmarkCentroid);
    landmarkCentroid = cT;
    shapeMatched = true;
    // Each control runs its listener, which re-places the head when one is loaded.
    shapeMatchEnable = true;
    // Chosen so the scaled template centroid lands on the landmark centroid. For example, cT
    // (10,0,0), scale 2 and templateCentroid (3,0,0) give a position of (4,0,0).
    modelPosition = cT - matchScale * templateCentroid;
    const ofVec2f at = modelScaleSlider.getPosition();
    // setup resets the slider's position, so the saved position is put back afterwards.
    modelScaleSlider.setup("Model Scale", matchScale, 0.0f, 20.0f, 200, 18);
    modelScaleSlider.setPosition(at.x, at.y);
}

ofMatrix4x4 hairModel::symmetricSqrt(ofMatrix4x4 m) { return toOf(landmarkFit::symmetricSqrt(toMat4(m))); }

// On failure out is left untouched and false is returned.
bool hairModel::invert4x4(const ofMatrix4x4& m, ofMatrix4x4& out) {
    mat4 inv;
    if (!landmarkFit::invert4x4(toMat4(m), inv)) return false;
    out = toOf(inv);
    return true;
}
