#pragma once
// Shared by the application tests: a scratch folder, console capture, small images, dialog
// results, landmark-file lines and an application object set up without a window.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ofApp.h"
#include "ofMain.h"

namespace apptest {

// A fresh folder under the system temp folder, removed with its contents at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hairtest-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) root = buffer.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing separator.
    const std::string& path() const { return root; }
    // A path inside the folder.
    std::string file(const std::string& relative) const { return root + "/" + relative; }

private:
    std::string root;
};

// Redirects std::cout into a buffer for its lifetime.
class CoutCapture {
public:
    CoutCapture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string str() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

inline int countOf(const std::string& text, const std::string& phrase) {
    int n = 0;
    for (std::size_t pos = text.find(phrase); pos != std::string::npos; pos = text.find(phrase, pos + phrase.size()))
        ++n;
    return n;
}

inline ofImage solidImage(int w, int h, const ofColor& c, ofImageType type = OF_IMAGE_COLOR) {
    ofImage image;
    image.allocate(w, h, type);
    image.setColor(c);
    return image;
}

// Every pixel different: (x * 7 + seed, y * 5 + seed, x + y + seed) modulo 256.
inline ofImage patternImage(int w, int h, int seed = 0) {
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setColor(x, y, ofColor((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x + y + seed) & 255));
    return image;
}

inline bool samePixels(const ofImage& a, const ofImage& b) { return a.getPixels() == b.getPixels(); }

// True when every pixel of `image` reads as colour `c` (grey as (v, v, v, 255), colour
// without alpha with alpha 255).
inline bool allPixels(const ofImage& image, const ofColor& c) {
    const ofPixels& pix = image.getPixels();
    if (!pix.isAllocated()) return false;
    const int ch = pix.getNumChannels();
    if (ch == 1 && (c.r != c.g || c.r != c.b || c.a != 255)) return false;
    if (ch == 3 && c.a != 255) return false;
    const unsigned char want[4] = {c.r, c.g, c.b, c.a};
    const unsigned char* p = pix.getData();
    for (std::size_t i = 0; i < pix.size(); ++i)
        if (p[i] != want[i % ch]) return false;
    return true;
}

inline void writeTextFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool pathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// A dialog result as an accepting dialog returns it for `path`.
inline ofFileDialogResult dialogResult(const std::string& path) {
    ofFileDialogResult r;
    r.filePath = path;
    r.fileName = ofFilePath::getFileName(path);
    r.bSuccess = true;
    return r;
}

// One data line of the landmark detector: fields 0..151 joined by ", ", with the 68 x
// coordinates in fields 16..83 and the 68 y coordinates in fields 84..151, then a closing
// field, since the text after a line's last comma is never read.
inline std::string landmarkLine(float x, float y) {
    std::ostringstream line;
    for (int i = 0; i < 152; ++i) {
        if (i >= 16 && i < 84) line << x;
        else if (i >= 84) line << y;
        else line << i;
        line << ", ";
    }
    line << "0";
    return line.str();
}

// A header line, then the given data lines.
inline void writeLandmarkFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text = "frame, face_id, timestamp, confidence, success\n";
    for (const std::string& l : lines) text += l + "\n";
    writeTextFile(path, text);
}

// An application object after setup(), without a window, answering dialogs from a script;
// exit() runs once, at the latest when the harness goes.
class AppHarness {
public:
#ifdef DATA_DIR
    explicit AppHarness(const std::string& dataRoot = DATA_DIR)
#else
    explicit AppHarness(const std::string& dataRoot)
#endif
        : dialogs(std::make_shared<ofScriptedDialogProvider>()), object(std::make_unique<ofApp>()), app(*object) {
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dataRoot);
        previousProvider = ofSetDialogProvider(dialogs);
        app.setup();
    }
    ~AppHarness() {
        exit();
        ofSetDialogProvider(previousProvider);
        ofSetDataPathRoot(previousRoot);
    }
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    void exit() {
        if (exited) return;
        exited = true;
        app.exit();
    }

    std::shared_ptr<ofScriptedDialogProvider> dialogs;

private:
    std::unique_ptr<ofApp> object;
    std::shared_ptr<ofDialogProvider> previousProvider;
    std::string previousRoot;
    bool exited = false;

public:
    ofApp& app;
};

}  // namespace apptest
