/*
 * Keeps each image of a view in three forms: `images` as given, `fullImages` as a full-size copy,
 * and `displayImages` scaled to the screen cell. `setupView` fills the last two with black
 * placeholders, and each setter goes through `storeSlot`, which refreshes all three forms of its
 * slot. `drawCell` paints the cell, its progress marks, a processing veil and the landmarks; the
 * first draw after results arrive, with no analysis running, rebuilds the display copies. The
 * pixel queries read the stored images, and `loadLandmarks` turns the detector's coordinates into
 * cell coordinates, which `drawLandmarks` maps back to image pixels.
 */
#include "hairView.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "argmaxCode.h"
#include "landmarkFileReader.h"
#include "orientConf.h"
#include "regularFile.h"

namespace {
const ofColor selectionColor(228, 62, 34, 255);
const ofColor doneColor(0, 255, 50, 255);
const ofColor pendingColor(255, 0, 50, 255);
const ofColor veilColor(255, 255, 255, 100);
const ofColor white(255, 255, 255, 255);
const ofColor black(0, 0, 0, 255);

// A look-up outside the image it reads (or on an image without pixels) answers as a
// white pixel would.
ofColor pixelOrWhite(const ofImage& image, int x, int y) {
    const ofPixels& pix = image.getPixels();
    if (!pix.isAllocated() || x < 0 || y < 0 || x >= pix.getWidth() || y >= pix.getHeight()) return white;
    return pix.getColor(x, y);
}
}  // namespace

void hairView::setupView(int x, int y, int w, int h) {
    background.allocate(w, h, OF_IMAGE_COLOR);
    background.setColor(ofColor(0, 0, 0, 255));
    cellX = x;
    cellY = y;
    cellWidth = w;
    cellHeight = h;
    selected = false;
    state = empty;
    // The display placeholders are copied while the background still has the cell size, and only
    // then is it resized for the full-size placeholders; for a 270 x 360 cell the display copies
    // are 270 x 360 and the full ones 540 x 720.
    displayImages.assign(slotCount, background);
    background.resize(540, 720);
    fullImages.assign(slotCount, background);
    processing = false;
    hasLandmarks = false;
}

// The vectors are grown here so that a view that never ran `setupView` can still store images; the
// slot in `images` and in `fullImages` keeps the image's own size.
void hairView::storeSlot(std::uint8_t slot, ofImage image) {
    images[slot] = image;
    if (fullImages.size() < slotCount) fullImages.resize(slotCount);
    if (displayImages.size() < slotCount) displayImages.resize(slotCount);
    fullImages[slot] = image;
    displayImages[slot] = std::move(image);
    displayImages[slot].resize(cellWidth, cellHeight);
}

void hairView::setOriginal(ofImage image) {
    // The Original's size is the one the landmark scaling in `loadLandmarks` and `drawLandmarks`
    // divides and multiplies by.
    imageWidth = int(image.getWidth());
    imageHeight = int(image.getHeight());
    storeSlot(slotOriginal, std::move(image));
    state = hasOriginal;
}

void hairView::setBinMask(ofImage image) { storeSlot(slotBinMask, std::move(image)); }
void hairView::setSegmented(ofImage image) { storeSlot(slotSegmented, std::move(image)); }

void hairView::setEdited(ofImage image) {
    storeSlot(slotEdited, std::move(image));
    // Storing an Edited image sets `queued` from any state, so a view with results drops back to
    // two green marks.
    state = queued;
}

void hairView::setArgmax(ofImage image) { storeSlot(slotArgmax, std::move(image)); }
void hairView::setOrientation(ofImage image) { storeSlot(slotOrientation, std::move(image)); }
void hairView::setConfidence(ofImage image) { storeSlot(slotConfidence, std::move(image)); }

void hairView::setOrientConf(ofImage orientation, ofImage confidence) {
    images[slotOrientConf] = orientation;
    storeSlot(slotOrientConf, makeOrientConf(orientation, confidence));
    state = hasResults;
}

void hairView::refreshDisplayImages() {
    if (displayImages.size() < fullImages.size()) displayImages.resize(fullImages.size());
    for (std::size_t s = 0; s < fullImages.size(); ++s) {
        displayImages[s] = fullImages[s];
        displayImages[s].resize(cellWidth, cellHeight);
    }
    std::cout << "resize image" << std::endl;
}

ofImage hairView::getFullImage(std::uint8_t slot) const {
    if (slot >= fullImages.size()) return ofImage();
    return fullImages[slot];
}

ofImage hairView::getDisplayImage(std::uint8_t slot) const {
    if (slot >= displayImages.size()) return ofImage();
    return displayImages[slot];
}

void hairView::drawCell(std::uint8_t slot, const std::string& name, bool showLandmarks) {
    ofFill();
    if (selected) {
        ofSetColor(selectionColor);
        ofDrawRectangle(cellX - 5, cellY - 20, 5, cellHeight + 20);
    }
    ofSetColor(white);
    // Moving to `refreshed` makes the rebuild happen once per set of results, not on every frame.
    if (!processing && state == hasResults) {
        refreshDisplayImages();
        state = refreshed;
    }
    if (slot < displayImages.size()) displayImages[slot].draw(cellX, cellY);
    // The state's value is the count of green marks, from the top: state 2 gives two green
    // quarters above two red ones.
    for (int j = 0; j < 4; ++j) {
        ofSetColor(j < state ? doneColor : pendingColor);
        ofDrawRectangle(cellX + cellWidth, cellY + (j * cellHeight) / 4, 5, cellHeight / 4);
    }
    if (processing) {
        ofSetColor(veilColor);
        ofDrawRectangle(cellX, cellY, cellWidth, cellHeight);
        ofSetColor(black);
        ofDrawRectangle(cellX + cellWidth / 2 - 70, cellY + cellHeight / 2 - 20, 115, 20);
        ofSetColor(white);
        ofDrawBitmapString("Processing...", cellX + cellWidth / 2 - 65, cellY + cellHeight / 2 - 7);
    }
    if (hasLandmarks && showLandmarks) {
        for (const ofVec2f& p : landmarks) {
            ofSetColor(selectionColor);
            ofDrawCircle(cellX + p.x, cellY + p.y, 2);
            ofSetColor(black);
            ofDrawCircle(cellX + p.x, cellY + p.y, 1);
        }
    }
    ofSetColor(selected ? selectionColor : black);
    ofDrawRectangle(cellX, cellY - 20, 115, 20);
    ofSetColor(white);
    ofDrawBitmapString(name, cellX + 5, cellY - 7);
}

void hairView::drawLandmarks(float x, float y) const {
    if (!hasLandmarks) return;
    for (const ofVec2f& p : landmarks) {
        // Landmarks are kept in cell coordinates, so this scales them by image size over cell
        // size: for an image 1080 wide in a 270-wide cell, a point at 100 is drawn 400 to the
        // right of `x`.
        float qx = float(imageWidth) * p.x / float(cellWidth) + x;
        float qy = float(imageHeight) * p.y / float(cellHeight) + y;
        ofSetColor(selectionColor);
        ofDrawCircle(qx, qy, 2);
        ofSetColor(black);
        ofDrawCircle(qx, qy, 1);
    }
}

float hairView::getOrientationAt(int x, int y) const {
    return argmaxOrientation(pixelOrWhite(images[slotArgmax], x, y).r);
}

float hairView::getConfidenceAt(int x, int y) const {
    return float(pixelOrWhite(images[slotConfidence], x, y).r);
}

ofColor hairView::getColorAt(int x, int y) const { return pixelOrWhite(images[slotOrientation], x, y); }

bool hairView::hitTest(int x, int y) {
    // The bounds are strict, so a click on the cell's border misses; a miss leaves `selected` as
    // it was.
    if (cellX < x && x < cellX + cellWidth && cellY < y && y < cellY + cellHeight) {
        selected = true;
        return true;
    }
    return false;
}

void hairView::loadLandmarks(const std::string& path) {
    std::string text;
    switch (regularfile::readWhole(path, text)) {
        case regularfile::outcome::cannotOpen: return;
        case regularfile::outcome::notRegular:
            std::cout << "The landmark file " << path << " is not a regular file; it is not read" << std::endl;
            return;
        case regularfile::outcome::ok: break;
    }
    std::cout << "Open file Successful" << std::endl;
    std::istringstream file(text);
    const landmarkFile::fileRead read = landmarkFile::readFile(file, landmarkFile::lastYField);
    if (!read.conversionMessage.empty()) std::cout << read.conversionMessage << std::endl;
    if (!read.found) {
        std::cout << landmarkFile::noFaceLine(path) << std::endl;
        return;
    }
    // Without an Original there is no image size to map into the cell; the points are
    // then kept in image pixels rather than divided by zero.
    const float sx = imageWidth > 0 ? float(cellWidth) / float(imageWidth) : 1.0f;
    const float sy = imageHeight > 0 ? float(cellHeight) / float(imageHeight) : 1.0f;
    landmarks.assign(landmarkCount, ofVec2f(0, 0));
    for (int i = 0; i < landmarkCount; ++i) {
        landmarks[i].x = sx * landmarkFile::photoX(read.numbers.field[landmarkFile::firstXField + i], imageWidth);
        landmarks[i].y = sy * landmarkFile::photoY(read.numbers.field[landmarkFile::firstYField + i]);
    }
    hasLandmarks = true;
}
