#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "imageSlot.h"
#include "landmarkFileLayout.h"
#include "ofMain.h"

// One photograph of the head with its mask, edited image, orientation results, screen
// cell, progress state and 2D face landmarks. Images always cross as copies.
//
// Threads: GUI thread only; the orientation worker gets copies of the images, never the view.
class hairView {
public:
    static constexpr int slotCount = imageSlotCount;
    static constexpr int landmarkCount = landmarkFile::pointCount;

    // The progress state; stored and compared as a byte, and its value is the number of
    // green marks beside the cell.
    enum viewState : std::uint8_t {
        empty = 0,        // no photo
        hasOriginal = 1,  // setOriginal
        queued = 2,       // Edited stored: waits for the orientation worker
        hasResults = 3,   // OrientConf stored
        refreshed = 4     // the cell's images were refreshed from the results
    };

    bool selected = false;
    std::uint8_t state = empty;

    void setupView(int x, int y, int w, int h);

    void setOriginal(ofImage image);
    void setBinMask(ofImage image);
    void setSegmented(ofImage image);
    void setEdited(ofImage image);
    void setArgmax(ofImage image);
    void setOrientation(ofImage image);
    void setConfidence(ofImage image);
    void setOrientConf(ofImage orientation, ofImage confidence);

    void requestOrientation() { state = queued; }
    void setProcessing(bool flag) { processing = flag; }
    bool isProcessing() const { return processing; }
    void refreshDisplayImages();

    ofImage getOriginal() const { return images[slotOriginal]; }
    ofImage getBinMask() const { return images[slotBinMask]; }
    ofImage getSegmented() const { return images[slotSegmented]; }
    ofImage getEdited() const { return images[slotEdited]; }
    ofImage getArgmax() const { return images[slotArgmax]; }
    ofImage getOrientation() const { return images[slotOrientation]; }
    ofImage getConfidence() const { return images[slotConfidence]; }
    // The image stored in a slot (empty for slot 0 and beyond the last slot).
    ofImage getImage(std::uint8_t slot) const { return slot < slotCount ? images[slot] : ofImage(); }
    ofImage getFullImage(std::uint8_t slot) const;
    ofImage getDisplayImage(std::uint8_t slot) const;
    std::uint8_t getState() const { return state; }

    // The cell on the main screen, and what the pixel inspector and a click read.
    void drawCell(std::uint8_t slot, const std::string& name, bool showLandmarks);
    void drawLandmarks(float x, float y) const;
    float getOrientationAt(int x, int y) const;
    float getConfidenceAt(int x, int y) const;
    ofColor getColorAt(int x, int y) const;
    bool hitTest(int x, int y);
    // Reads the detector's landmark file: the last line that carries a face (see
    // landmarkFileReader.h) replaces the landmarks; the other lines are passed over. The first
    // field that is no number prints the conversion's message. A file that cannot be opened
    // changes nothing, silently; a file without a line with a face, or a path that names no
    // regular file, changes nothing and says so.
    void loadLandmarks(const std::string& path);

    int getCellX() const { return cellX; }
    int getCellY() const { return cellY; }
    int getCellWidth() const { return cellWidth; }
    int getCellHeight() const { return cellHeight; }
    int getImageWidth() const { return imageWidth; }
    int getImageHeight() const { return imageHeight; }
    bool getHasLandmarks() const { return hasLandmarks; }
    const std::vector<ofVec2f>& getLandmarks() const { return landmarks; }

private:
    void storeSlot(std::uint8_t slot, ofImage image);

    ofImage images[slotCount];
    std::vector<ofImage> displayImages;
    std::vector<ofImage> fullImages;
    int cellX = 0, cellY = 0, cellWidth = 0, cellHeight = 0;
    ofImage background;
    bool processing = false;
    int imageWidth = 0, imageHeight = 0;
    std::vector<ofVec2f> landmarks;
    bool hasLandmarks = false;
};
