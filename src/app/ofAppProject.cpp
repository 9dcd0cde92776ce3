// Project folder and files, and photo input.
#include <fstream>
#include <iostream>

#include "ofApp.h"

namespace {
const char* const slotFolders[7] = {"Original/", "BinMask/", "Segmented/", "Edited/", "Argmax/", "Orientation/",
                                    "Confidence/"};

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

// The chosen path minus as many characters as the chosen name has.
std::string folderOf(const ofFileDialogResult& result) {
    const std::string& path = result.getPath();
    const std::string& name = result.getName();
    if (name.size() > path.size()) return "";
    return path.substr(0, path.size() - name.size());
}

// The orientation worker may be armed outside the frame update only while its thread is
// idle and no finished run waits to be collected.
void armWorker(hairFilter* filter) {
    if (!filter->isThreadRunning() && filter->getState() != 3) filter->setState(5);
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
    if (!result.bSuccess) {
        ofLogVerbose() << "User hit cancel";
        return;
    }
    ofLogVerbose() << "User selected a file";
    if (!createMarker(result)) std::cout << "Unable to open file" << std::endl;
    projectFolder = folderOf(result);
    std::cout << "Save Project Successful" << std::endl;
    imageState = mainScreen;
}

void ofApp::saveProjectPressed() {
    ofFileDialogResult result = ofSystemSaveDialog("Save Project", "message Name Test");
    if (!result.bSuccess) {
        ofLogVerbose() << "User hit cancel";
        return;
    }
    ofLogVerbose() << "User selected a file";
    createMarker(result);
    const std::string folder = folderOf(result);
    for (int slot = 0; slot < 7; ++slot) {
        for (int i = 0; i < 8; ++i) {
            ofImage image;
            switch (slot) {
                case 0: image = views[i]->getOriginal(); break;
                case 1: image = views[i]->getBinMask(); break;
                case 2: image = views[i]->getSegmented(); break;
                case 3: image = views[i]->getEdited(); break;
                case 4: image = views[i]->getArgmax(); break;
                case 5: image = views[i]->getOrientation(); break;
                default: image = views[i]->getConfidence(); break;
            }
            image.save(folder + slotFolders[slot] + "0" + std::to_string(i) + "_" + viewName(i) + ".png");
        }
    }
    std::cout << "Save Project Successful" << std::endl;
}

void ofApp::loadProjectPressed() {
    ofFileDialogResult result = ofSystemLoadDialog("Select a jpg or png", false, "");
    if (!result.bSuccess) {
        ofLogVerbose() << "User hit cancel";
        return;
    }
    ofLogVerbose() << "User selected a file";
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

    for (int slot = 0; slot < 7; ++slot) {
        ofDirectory dir(projectFolder + slotFolders[slot]);
        dir.listDir();
        for (std::size_t k = 0; k < dir.size() && k < 8; ++k) {
            ofImage image;
            image.load(dir.getPath(k));
            hairView* view = views[k];
            switch (slot) {
                case 0:
                    view->setOriginal(image);
                    ofLogVerbose() << "load success : " << k;
                    if (k == 0) {
                        lastImageWidth = int(image.getWidth());
                        lastImageHeight = int(image.getHeight());
                    }
                    break;
                case 1: view->setBinMask(image); break;
                case 2: view->setSegmented(image); break;
                case 3: view->setEdited(image); break;
                case 4: view->setArgmax(image); break;
                case 5: view->setOrientation(image); break;
                default:
                    view->setConfidence(image);
                    view->setOrientConf(view->getOrientation(), image);
                    break;
            }
        }
    }
    armWorker(filter);

    const int landmarkViews[3] = {0, 1, 7};
    for (int f = 0; f < 3; ++f) {
        int v = landmarkViews[f];
        std::string path = projectFolder + "det_face/out_of_0" + std::to_string(v);
        if (fileExists(path)) {
            landmarkReady[f] = true;
            views[v]->loadLandmarks(path);
        }
    }
}

void ofApp::openImagePressed() {
    ofFileDialogResult result = ofSystemLoadDialog("Select a jpg or png", false, "");
    if (!result.bSuccess) {
        ofLogVerbose() << "User hit cancel";
        return;
    }
    ofLogVerbose() << "User selected a file";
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
    armWorker(filter);
}
