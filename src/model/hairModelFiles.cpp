// The strand and orientation-field text files: the "Save Strands 3D", "Load Strands 3D",
// "Save Tensor" and "Load Tensor" actions over the strandFile and fieldFile engines.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <sstream>
#include <system_error>

#include "chosenName.h"
#include "fieldFile.h"
#include "hairModel.h"
#include "strandFile.h"

namespace {

// Logs the save dialog's outcome; true when the user chose a file.
bool chosenToSave(const ofFileDialogResult& result) {
    ofLogVerbose() << (result.bSuccess ? "User selected a file" : "User hit cancel");
    return result.bSuccess;
}

// The load dialog of both files, with its checks: true when the chosen file is a regular
// file whose extension reads "TXT" in upper case. A folder is not a file to read.
bool chosenToLoad(std::string& path) {
    const ofFileDialogResult result = ofSystemLoadDialog("Select Strands Text File");
    if (!result.bSuccess) {
        ofLogVerbose() << "User hit cancel";
        return false;
    }
    ofLogVerbose() << "User selected loading strands";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(result.getPath(), ec)) return false;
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
    out << p.x << ", " << p.y << ", " << p.z;
    return out.str();
}

// The rebuilds after a strand load: the smoothed strands, then the strand meshes.
void rebuildAfterStrandLoad(hairModel& model) {
    model.rebuildSmoothStrands();
    model.rebuildStrandMeshes();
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
    std::vector<std::vector<ofVec3f>> read;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cout << "Unable to open file" << std::endl;
    } else {
        std::cout << "Open file Successful" << std::endl;
        strandFileContent file = readStrandFile(in);
        if (!file.refusal.empty()) {
            // Taken in part, such a file would leave a head placed or strands grown from values
            // the stage cannot use; nothing of it is taken.
            std::cout << "Strands not loaded, the file is refused: " << file.refusal << std::endl;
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
        if (!file.conversionError.empty()) std::cout << file.conversionError << std::endl;
        read = std::move(file.strands);
    }
    strands = std::move(read);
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        tensorField.clear();
        std::cout << "Unable to open file" << std::endl;
    } else {
        std::cout << "Open file Successful" << std::endl;
        fieldFileExpectation expect;
        expect.width = imageWidth;
        expect.height = imageHeight;
        expect.voxelScale = voxelScale;
        fieldFileContent file = readFieldFile(in, expect);
        if (!file.refusal.empty()) {
            // The sampling, the growth and the drawing index the field by the shape the views
            // give it; any other grid is kept out, and the field stays as it was.
            if (!file.conversionError.empty()) std::cout << file.conversionError << std::endl;
            std::cout << "Tensor Field not loaded, the file is refused: " << file.refusal << std::endl;
            return;
        }
        for (const fieldFileEvent& e : file.events) {
            if (e.what == fieldFileEvent::voxelScale)
                std::cout << "voxelScale = " << e.values[0] << std::endl;
            else
                std::cout << "size = " << e.values[0] << ", " << e.values[1] << ", " << e.values[2] << std::endl;
        }
        if (!file.conversionError.empty()) std::cout << file.conversionError << std::endl;
        tensorField = std::move(file.grid);
        if (file.hasVoxelScale) voxelScale = file.voxelScale;
    }
    std::cout << "Tensor Field from load = " << tensorField.ni() << " " << tensorField.nj() << " " << tensorField.nk()
              << std::endl;
}
