#pragma once
#include <memory>
#include <string>
#include <vector>

// What a file dialog returns: the chosen full path, its last component and whether the
// user accepted.
class ofFileDialogResult {
public:
    std::string filePath;
    std::string fileName;
    bool bSuccess = false;
    std::string getPath() const { return filePath; }
    std::string getName() const { return fileName; }
};

// The source of dialog answers: GTK 3 by default; tests install a scripted one.
class ofDialogProvider {
public:
    virtual ~ofDialogProvider() = default;
    virtual ofFileDialogResult load(const std::string& title, bool folderSelection, const std::string& defaultPath) = 0;
    // The save dialog always shows the title "Select Output File", the filter
    // "All Files (*.*)" and an empty name; the caller's texts are not shown.
    virtual ofFileDialogResult save(const std::string& defaultName, const std::string& messageName) = 0;
};

class ofGtkDialogProvider : public ofDialogProvider {
public:
    ofFileDialogResult load(const std::string& title, bool folderSelection, const std::string& defaultPath) override;
    ofFileDialogResult save(const std::string& defaultName, const std::string& messageName) override;
};

// Installs a provider (nullptr restores GTK) and returns the previous one.
std::shared_ptr<ofDialogProvider> ofSetDialogProvider(std::shared_ptr<ofDialogProvider> provider);
ofFileDialogResult ofSystemLoadDialog(const std::string& windowTitle = "", bool folderSelection = false,
                                      const std::string& defaultPath = "");
ofFileDialogResult ofSystemSaveDialog(const std::string& defaultName, const std::string& messageName);
