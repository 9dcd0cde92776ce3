// The strand and orientation-field text files: the "Save Strands 3D", "Load Strands 3D",
// "Save Tensor" and "Load Tensor" actions over the strandFile and fieldFile engines.
//
// A load is all or nothing: a file that cannot be taken whole changes nothing of the model,
// and one line says why.
#include <filesystem>
#include <functional>
#include <iostream>
#include <locale>
#include <sstream>
#include <system_error>

#include "chosenName.h"
#include "fieldFile.h"
#include "hairModel.h"
#include "regularFile.h"
#include "strandFile.h"

namespace {

// Logs the save dialog's outcome; true when the user chose a file.
bool chosenToSave(const ofFileDialogResult& result) {
    ofLogVerbose() << (result.bSuccess ? "User selected a file" : "User hit cancel");
    return result.bSuccess;
}

// The load dialog of both files, with its checks: true when the chosen file exists and its
// extension reads "TXT" in upper case. Whether it is a file to read is the load's own check.
bool chosenToLoad(std::string& path) {
    const ofFileDialogResult result = ofSystemLoadDialog("Select Strands Text File");
    if (!result.bSuccess) {
        ofLogVerbose() << "User hit cancel";
        return false;
    }
    ofLogVerbose() << "User selected loading strands";
    std::error_code ec;
    if (!std::filesystem::exists(result.getPath(), ec)) return false;
    ofLogVerbose() << "The file exists - now checking the type via file extension";
    if (ofToUpper(ofFilePath::getFileExt(result.getName())) != "TXT") return false;
    path = result.getPath();
    return true;
}

// Writes the whole text beside the target and renames it into place, so a failed save
// leaves any earlier file whole. One line on failure: the usual phrase when the file cannot
// be created at all, the reason when writing it failed part way.
bool saveText(const std::string& path, const std::function<void(std::ostream&)>& produce, const char* what) {
    std::string why;
    if (ofWriteFileAtomically(path, produce, &why)) return true;
    if (why.rfind("cannot create ", 0) == 0 || why.rfind("cannot open ", 0) == 0)
        std::cout << "Unable to open file" << std::endl;
    else
        std::cout << what << " failed, nothing written: " << why << std::endl;
    return false;
}

// x, y and z separated by ", ", in the stream's default form.
std::string listed(const ofVec3f& p) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << p.x << ", " << p.y << ", " << p.z;
    return out.str();
}

// The rebuilds after a strand load, as after growth: the smoothed strands, the strand
// meshes, and the cuts of the loaded strands (the previous strands' cuts would cut these at
// indices that mean nothing to them).
void rebuildAfterStrandLoad(hairModel& model) {
    model.rebuildSmoothStrands();
    model.rebuildStrandMeshes();
    model.computeStrandCuts();
}

// Opens the chosen file for a load; false, with the one line that says why, when it is not
// read. `what` names the load in that line.
bool openChosen(regularfile::fileBuf& file, const std::string& path, const char* what) {
    std::string why;
    switch (file.open(path, &why)) {
        case regularfile::outcome::ok:
            std::cout << "Open file Successful" << std::endl;
            return true;
        case regularfile::outcome::cannotOpen:
            std::cout << "Unable to open file" << std::endl;
            return false;
        case regularfile::outcome::notRegular:
            std::cout << what << " not loaded, the file is refused: " << why << std::endl;
            return false;
    }
    return false;
}

// The refusal of a file that was read: the engine's, or a read that failed part way.
std::string refusalOf(const std::string& engineRefusal, const regularfile::fileBuf& file) {
    if (file.failed()) return "it could not be read to its end";
    return engineRefusal;
}

}  // namespace

void hairModel::saveStrands() {
    const ofFileDialogResult result = ofSystemSaveDialog("Save Strands", "message Name Test");
    if (!chosenToSave(result)) return;
    const std::string path = pathWithSuffix(result.getPath(), result.getName(), ".txt");
    // The points are written as the world points they are; the loader takes them back as such.
    const ofVec3f position = modelPosition.get();
    if (!saveText(path, [&](std::ostream& out) { writeStrandFile(out, position, strands); }, "Save Strands")) return;
    std::cout << "Save Strands Successful" << std::endl;
}

void hairModel::loadStrands() {
    std::string path;
    if (!chosenToLoad(path)) return;
    regularfile::fileBuf buffer;
    if (!openChosen(buffer, path, "Strands")) return;
    std::istream in(&buffer);
    strandFileContent file = readStrandFile(in);
    const std::string refusal = refusalOf(file.refusal, buffer);
    if (!refusal.empty()) {
        // Taken in part, such a file would leave a head placed or strands grown from values
        // the stage cannot use, or only part of the hair; nothing of it is taken.
        std::cout << "Strands not loaded, the file is refused: " << refusal << std::endl;
        return;
    }
    for (const strandFileEvent& e : file.events) {
        switch (e.what) {
            case strandFileEvent::position:
                modelPosition = e.point;  // its listener places the head
                std::cout << "Model Position = " << listed(e.point) << std::endl;
                break;
            case strandFileEvent::scaled:
                scaledStrands = e.value != 0;
                std::cout << "bool Strand = " << e.value << std::endl;
                break;
            case strandFileEvent::vertexTen:
                std::cout << "vertex at " << 10 << " = " << listed(e.point) << std::endl;
                break;
        }
    }
    strands = std::move(file.strands);
    rebuildAfterStrandLoad(*this);
    std::cout << "Strands size from load = " << strandMeshes.size() << std::endl;
}

void hairModel::saveTensorField() {
    const ofFileDialogResult result = ofSystemSaveDialog("Save Tensor Field", "message Name Test");
    if (!chosenToSave(result)) return;
    const std::string path = pathWithSuffix(result.getPath(), result.getName(), ".txt");
    if (!saveText(path, [&](std::ostream& out) { writeFieldFile(out, voxelScale, tensorField); }, "Save Tensor Field"))
        return;
    std::cout << "Save Tensor Field Successful" << std::endl;
}

void hairModel::loadTensorField() {
    std::string path;
    if (!chosenToLoad(path)) return;
    regularfile::fileBuf buffer;
    if (!openChosen(buffer, path, "Tensor Field")) return;
    std::istream in(&buffer);
    fieldFileExpectation expect;
    expect.width = imageWidth;
    expect.height = imageHeight;
    expect.voxelScale = voxelScale;
    fieldFileContent file = readFieldFile(in, expect);
    const std::string refusal = refusalOf(file.refusal, buffer);
    if (!refusal.empty()) {
        // The sampling, the growth and the drawing index the field by the shape the views
        // give it; any other grid, or part of one, is kept out, and the field stays as it was.
        std::cout << "Tensor Field not loaded, the file is refused: " << refusal << std::endl;
        return;
    }
    for (const fieldFileEvent& e : file.events) {
        if (e.what == fieldFileEvent::voxelScale)
            std::cout << "voxelScale = " << e.values[0] << std::endl;
        else
            std::cout << "size = " << e.values[0] << ", " << e.values[1] << ", " << e.values[2] << std::endl;
    }
    tensorField = std::move(file.grid);
    if (file.hasVoxelScale) voxelScale = file.voxelScale;
    std::cout << "Tensor Field from load = " << tensorField.ni() << " " << tensorField.nj() << " " << tensorField.nk()
              << std::endl;
}
