// Project folder and files, and photo input.
#include <fstream>
#include <iostream>

#include "ofApp.h"

namespace {

bool endsWithTxt(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

// The marker is an empty file; a chosen name without the exact ".txt" suffix gets it.
bool createMarker(const ofFileDialogResult& result) {
    std::string path = result.getPath();
    if (!endsWithTxt(result.getName())) path += ".txt";
    std::ofstream marker(path, std::ios::out | std::ios::trunc);
    return marker.is_open();
}

// Logs the dialog's outcome; true when the user chose a file.
bool accepted(const ofFileDialogResult& result) {
    ofLogVerbose() << (result.bSuccess ? "User selected a file" : "User hit cancel");
    return result.bSuccess;
}

// The chosen path minus as many characters as the chosen name has.
std::string folderOf(const ofFileDialogResult& result) {
    const std::string& path = result.getPath();
    const std::string& name = result.getName();
    if (name.size() > path.size()) return "";
    return path.substr(0, path.size() - name.size());
}
}  // namespace

std::string ofApp::viewName(int index) {
    static const char* const names[8] = {"Front", "Front Left", "Side Left", "Back Left",
                                         "Back",  "Back Right", "Side Right", "Front Right"};
    return index >= 0 && index < 8 ? names[index] : "";
}

bool ofApp::fileExists(const std::string& path) {
    std::ifstream file(path);
    return file.is_open();
}

void ofApp::newProjectPressed() { createProject(); }

void ofApp::createProject() {
    ofFileDialogResult result = ofSystemSaveDialog("Save Project", "message Name Test");
    if (!accepted(result)) return;
    if (!createMarker(result)) std::cout << "Unable to open file" << std::endl;
    projectFolder = folderOf(result);
    std::cout << "Save Project Successful" << std::endl;
    imageState = mainScreen;
}

void ofApp::saveProjectPressed() {
    ofFileDialogResult result = ofSystemSaveDialog("Save Project", "message Name Test");
    if (!accepted(result)) return;
    createMarker(result);
    const std::string folder = folderOf(result);
    for (const projectSlotFolder& kept : projectSlotFolders) {
        for (int i = 0; i < 8; ++i) {
            ofImage image = views[i]->getImage(kept.slot);
            image.save(folder + kept.folder + "0" + std::to_string(i) + "_" + viewName(i) + ".png");
        }
    }
    std::cout << "Save Project Successful" << std::endl;
}

void ofApp::loadProjectPressed() {
    ofFileDialogResult result = ofSystemLoadDialog("Select a jpg or png", false, "");
    if (!accepted(result)) return;
    loadProject(result);
    imageState = mainScreen;
}

void ofApp::loadProject(const ofFileDialogResult& result) {
    ofLogVerbose() << "getName(): " << result.getName();
    ofLogVerbose() << "getPath(): " << result.getPath();
    if (!ofFile::doesFileExist(result.getPath())) return;
    ofLogVerbose() << "The file exists - now checking the type via file extension";
    if (ofToUpper(ofFilePath::getFileExt(result.getName())) != "TXT") return;
    projectFolder = folderOf(result);

    for (const projectSlotFolder& kept : projectSlotFolders) {
        ofDirectory dir(projectFolder + kept.folder);
        dir.listDir();
        for (std::size_t k = 0; k < dir.size() && k < 8; ++k) {
            ofImage image;
            image.load(dir.getPath(k));
            hairView* view = views[k];
            switch (kept.slot) {
                case slotOriginal:
                    view->setOriginal(image);
                    ofLogVerbose() << "load success : " << k;
                    if (k == 0) {
                        lastImageWidth = int(image.getWidth());
                        lastImageHeight = int(image.getHeight());
                    }
                    break;
                case slotBinMask: view->setBinMask(image); break;
                case slotSegmented: view->setSegmented(image); break;
                case slotEdited: view->setEdited(image); break;
                case slotArgmax: view->setArgmax(image); break;
                case slotOrientation: view->setOrientation(image); break;
                case slotConfidence:
                    view->setConfidence(image);
                    view->setOrientConf(view->getOrientation(), image);
                    break;
                default: break;
            }
        }
    }
    filter->armIfIdle();

    for (int f = 0; f < landmarkFile::viewCount; ++f) {
        int v = landmarkFile::views[f];
        std::string path = landmarkFile::path(projectFolder, v);
        if (fileExists(path)) {
            landmarkReady[f] = true;
            views[v]->loadLandmarks(path);
        }
    }
}

void ofApp::openImagePressed() {
    ofFileDialogResult result = ofSystemLoadDialog("Select a jpg or png", false, "");
    if (!accepted(result)) return;
    loadViewImage(result);
}

void ofApp::loadViewImage(const ofFileDialogResult& result) {
    ofLogVerbose() << "getName(): " << result.getName();
    ofLogVerbose() << "getPath(): " << result.getPath();
    if (!ofFile::doesFileExist(result.getPath())) return;
    ofLogVerbose() << "The file exists - now checking the type via file extension";
    std::string ext = ofToUpper(ofFilePath::getFileExt(result.getName()));
    if (ext != "JPG" && ext != "PNG") return;
    ofImage image;
    image.load(result.getPath());
    if (image.isAllocated()) {
        float ratio = image.getWidth() / image.getHeight();
        image.resize(int(double(ratio) * 720.0), 720);
    }
    views[currentView]->setOriginal(image);
    lastImageWidth = int(image.getWidth());
    lastImageHeight = int(image.getHeight());
    imageOpened = true;
    filter->armIfIdle();
}
