// Project folder and files, and photo input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "chosenName.h"
#include "ofApp.h"

namespace {

// The marker's path: a chosen name without the exact ".txt" suffix gets it.
std::string markerPath(const ofFileDialogResult& result) {
    return pathWithSuffix(result.getPath(), result.getName(), ".txt");
}

// The marker is an empty file, created or emptied. A FIFO, a device or a folder in its place
// is not opened: opening a FIFO for writing would wait for a reader forever.
bool createMarker(const std::string& path) {
    if (!ofFile::whyNotRegular(path, false).empty()) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return ::close(fd) == 0 && regular;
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

// Larger images cannot be held through the analysis and the 3D stage.
constexpr long long maxImageSide = 16384;
constexpr long long maxImagePixels = 64LL * 1000 * 1000;

bool imageSizeAllowed(long long w, long long h) {
    return w <= maxImageSide && h <= maxImageSide && w * h <= maxImagePixels;
}

void reportTooLarge(const std::string& path, long long w, long long h) {
    std::cout << "Image too large, not loaded: " << path << " (" << w << " x " << h << "; at most " << maxImageSide
              << " pixels a side and " << maxImagePixels / 1000000 << " megapixels)" << std::endl;
}

// The checks before an image file is decoded, each refusal in one line: only a regular file
// is read (a FIFO would wait for a writer forever, a link to /dev/zero read without end), and
// only one small enough to hold. A file whose header cannot be read is left to the loader,
// which reports it.
bool imageFileAllowed(const std::string& path) {
    const std::string notRegular = ofFile::whyNotRegular(path);
    if (!notRegular.empty()) {
        std::cout << "Image not loaded: " << path << " (" << notRegular << ")" << std::endl;
        return false;
    }
    int w = 0, h = 0;
    if (!ofImage::readSize(path, w, h) || imageSizeAllowed(w, h)) return true;
    reportTooLarge(path, w, h);
    return false;
}

// The file of view `view` in a slot folder of the project folder `folder`.
std::string projectImagePath(const std::string& folder, const projectSlotFolder& slot, int view) {
    return folder + slot.folder + "0" + std::to_string(view) + "_" + ofApp::viewName(view) + ".png";
}
}  // namespace

std::string ofApp::viewName(int index) {
    static const char* const names[8] = {"Front", "Front Left", "Side Left", "Back Left",
                                         "Back",  "Back Right", "Side Right", "Front Right"};
    return index >= 0 && index < 8 ? names[index] : "";
}

bool ofApp::fileExists(const std::string& path) {
    // An input stream opens a folder too on this platform; only a regular file counts.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream file(path);
    return file.is_open();
}

void ofApp::newProjectPressed() { createProject(); }

void ofApp::createProject() {
    ofFileDialogResult result = ofSystemSaveDialog("Save Project", "message Name Test");
    if (!accepted(result)) return;
    if (!createMarker(markerPath(result))) std::cout << "Unable to open file" << std::endl;
    projectFolder = folderOf(result);
    std::cout << "Save Project Successful" << std::endl;
    imageState = mainScreen;
}

void ofApp::saveProjectPressed() {
    ofFileDialogResult result = ofSystemSaveDialog("Save Project", "message Name Test");
    if (!accepted(result)) return;
    const std::string folder = folderOf(result);
    // Every image is written beside its target first and all are renamed into place only
    // when each one was written, so a save that fails part way (a full disk) leaves the
    // project on disk as it was, without a half old, half new set of views.
    // A FIFO, a device or a folder in the place of a file to write (the marker included)
    // refuses the whole save before any image is encoded; nothing of it is written.
    const std::string marker = markerPath(result);
    if (const std::string notRegular = ofFile::whyNotRegular(marker, false); !notRegular.empty()) {
        std::cout << "Save Project failed: could not write " << marker << " (" << notRegular << ")" << std::endl;
        return;
    }
    for (const projectSlotFolder& kept : projectSlotFolders) {
        for (int i = 0; i < 8; ++i) {
            const std::string path = projectImagePath(folder, kept, i);
            const std::string notRegular = ofFile::whyNotRegular(path);
            if (!notRegular.empty() && views[i]->getImage(kept.slot).isAllocated()) {
                std::cout << "Save Project failed: could not write " << path << " (" << notRegular << ")" << std::endl;
                return;
            }
        }
    }
    ofFileWriteSet files;
    for (const projectSlotFolder& kept : projectSlotFolders) {
        for (int i = 0; i < 8; ++i) {
            ofImage image = views[i]->getImage(kept.slot);
            const std::string path = projectImagePath(folder, kept, i);
            // An empty slot is not written and is no failure.
            if (image.isAllocated() && !image.save(path, files)) {
                std::cout << "Save Project failed: could not write " << path << std::endl;
                return;
            }
        }
    }
    std::string notReplaced;
    if (!files.commit(nullptr, &notReplaced)) {
        std::cout << "Save Project failed: could not write " << notReplaced << std::endl;
        return;
    }
    // The marker last, so a failed save adds none either; its own failure is not reported.
    createMarker(marker);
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
            if (!imageFileAllowed(dir.getPath(k))) continue;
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
    // Unlike the other arming events, a load makes the worker ready whatever it holds:
    // results left by the debug key "g" belong to no loaded view and would overwrite one.
    // (A load runs from the start screen, where the worker's thread has never started.)
    if (!filter->isThreadRunning()) filter->arm();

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
    if (!imageFileAllowed(result.getPath())) return;
    ofImage image;
    image.load(result.getPath());
    if (image.isAllocated()) {
        float ratio = image.getWidth() / image.getHeight();
        // A photo more than 720 times as high as it is wide keeps one column.
        const int width = std::max(int(double(ratio) * 720.0), 1);
        // A very wide photo would become too wide once scaled.
        if (!imageSizeAllowed(width, 720)) {
            reportTooLarge(result.getPath(), width, 720);
            return;
        }
        image.resize(width, 720);
    }
    views[currentView]->setOriginal(image);
    lastImageWidth = int(image.getWidth());
    lastImageHeight = int(image.getHeight());
    imageOpened = true;
    filter->armIfIdle();
}
