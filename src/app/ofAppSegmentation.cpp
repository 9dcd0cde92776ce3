// Segmentation screen: label-mask tools, GrabCut and the commit into the current view.
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "ofApp.h"

namespace {
// The background of the selected tool button; the other two buttons get toolPlain.
const ofColor toolHighlight(0, 100, 255, 255);
const ofColor toolPlain(0, 0, 0, 255);

// One console line for an OpenCV failure, so a bad mask never ends the program.
void reportOpenCvError(const char* where, const cv::Exception& e) {
    // OpenCV messages span several lines; the newlines are replaced with spaces so each failure
    // prints as one line.
    std::string text = e.what();
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::cout << where << ": " << text << std::endl;
}

// The label-mask pixel under a screen point of the segmentation screen.
cv::Point maskPoint(const ofVec2f& p) {
    // Truncates toward zero: screen point (350.7, 120) gives mask pixel (50, 20). Marks are only
    // recorded inside insideWorkingImage, so the result is not negative.
    return cv::Point(int(p.x - ofApp::segmentOriginX), int(p.y - ofApp::segmentOriginY));
}
}  // namespace

void ofApp::maskImagePressed() {
    // Segmentation needs an original photo; any earlier view state is refused.
    if (views[currentView]->getState() < hairView::hasOriginal) return;
    beginSegmentation();
    imageState = segmentationScreen;
}

void ofApp::beginSegmentation() {
    // The original is kept apart so that every brightness or contrast change starts again from it
    // instead of adding up.
    originalImage = views[currentView]->getOriginal();
    workingImage = originalImage;
    applyBrightnessContrast();
    std::cout << int(currentView) << std::endl;
    // On an empty photo a 1x1 placeholder is drawn, and the label mask and the marks are left as
    // they were.
    if (workingImage.getWidth() == 0 || workingImage.getHeight() == 0) {
        std::cout << "error! cannot load image" << std::endl;
        workingImage.allocate(1, 1, OF_IMAGE_COLOR);
        return;
    }
    resetGrabCutMask(workingImage);
    clearSegmentationMarks();
}

void ofApp::clearSegmentationMarks() {
    for (int& c : rectCorners) c = 0;
    fgStroke.clear();
    bgStroke.clear();
    fgFill.clear();
    bgFill.clear();
    fgPolygons.clear();
    bgPolygons.clear();
}

void ofApp::resetGrabCutMask(const ofImage& image) {
    // The whole mask starts as definite background, so foreground has to be marked before GrabCut
    // can run. Clearing grabCutInitialised makes the next run fit new colour models from the mask.
    grabCutMask = cv::Mat(int(image.getHeight()), int(image.getWidth()), CV_8UC1, cv::Scalar(cv::GC_BGD));
    grabCutInitialised = false;
}

void ofApp::applyBrightnessContrast() {
    if (!(originalImage.getWidth() > 0)) return;
    const int B = brightnessSlider;
    const int C = contrastSlider;
    // The contrast factor: C = 0 gives F = 1, and C = 128 gives 383 * 259 / (131 * 255), about
    // 2.97.
    const float F = (float(C) + 255.0f) * 259.0f / ((259.0f - float(C)) * 255.0f);
    ofImage image = originalImage;
    ofPixels& pix = image.getPixels();
    const int channels = pix.getNumChannels();
    const int colourChannels = std::min(channels, 3);
    const std::size_t count = std::size_t(pix.getWidth()) * pix.getHeight();
    unsigned char* p = pix.getData();
    for (std::size_t i = 0; i < count; ++i, p += channels) {
        for (int c = 0; c < colourChannels; ++c) {
            // Brightness is added first, then contrast stretches around 128: a pixel of 100 with B
            // = 10 and F of about 2.97 gives -18 * 2.97 + 128 = 74.5, truncated to 74. Results are
            // clamped to 0 to 255.
            float v = float(p[c] + B - 128) * F + 128.0f;
            int t = int(v);
            p[c] = (unsigned char)(t < 0 ? 0 : (t > 255 ? 255 : t));
        }
        // Alpha is set opaque and is not changed by the adjustment.
        if (channels == 4) p[3] = 255;
    }
    workingImage = image;
}

void ofApp::rectangleToolPressed() {
    rectangleToolButton.setBackgroundColor(toolHighlight);
    foregroundToolButton.setBackgroundColor(toolPlain);
    backgroundToolButton.setBackgroundColor(toolPlain);
    segmentTool = 1;
}

void ofApp::foregroundToolPressed() {
    foregroundToolButton.setBackgroundColor(toolHighlight);
    rectangleToolButton.setBackgroundColor(toolPlain);
    backgroundToolButton.setBackgroundColor(toolPlain);
    // The foreground tool chooses fill (4) or stroke (2) from the current fillStroke setting.
    segmentTool = fillStroke ? 4 : 2;
}

void ofApp::backgroundToolPressed() {
    backgroundToolButton.setBackgroundColor(toolHighlight);
    rectangleToolButton.setBackgroundColor(toolPlain);
    foregroundToolButton.setBackgroundColor(toolPlain);
    segmentTool = fillStroke ? 5 : 3;
}

// Switching fill on or off keeps the side chosen (foreground or background) but changes the mode.
// The rectangle tool and no tool are left as they are.
void ofApp::fillStrokeChanged(bool& on) {
    if (on) {
        if (segmentTool == 2) segmentTool = 4;
        else if (segmentTool == 3) segmentTool = 5;
    } else {
        if (segmentTool == 4) segmentTool = 2;
        else if (segmentTool == 5) segmentTool = 3;
    }
}

void ofApp::brightnessContrastChanged(int&) { applyBrightnessContrast(); }

// The bounds are strict, so the first and last rows and columns are excluded: with a width of 400,
// x runs from 301 to 698.
bool ofApp::insideWorkingImage(float x, float y) const {
    const float W = workingImage.getWidth(), H = workingImage.getHeight();
    return segmentOriginX < x && x < segmentOriginX + (W - 1) && segmentOriginY < y && y < segmentOriginY + (H - 1);
}

void ofApp::mousePressed(int x, int y, int button) {
    if (imageState != segmentationScreen) return;
    // A rectangle starts only with button 0 and only after loadViewImage has opened a photo; both
    // corners start at the press point.
    if (segmentTool == 1 && button == 0 && imageOpened && insideWorkingImage(float(x), float(y))) {
        rectState = 1;
        rectCorners[0] = rectCorners[2] = x;
        rectCorners[1] = rectCorners[3] = y;
    }
}

void ofApp::mouseDragged(int x, int y, int) {
    if (imageState != segmentationScreen) return;
    // While a rectangle is dragged, each axis of the moving corner changes only while it is inside
    // the image, so it stops at the last position inside the image.
    if (segmentTool == 1 && rectState == 1) {
        const float W = workingImage.getWidth(), H = workingImage.getHeight();
        if (segmentOriginX < x && x < segmentOriginX + (W - 1)) rectCorners[2] = x;
        if (segmentOriginY < y && y < segmentOriginY + (H - 1)) rectCorners[3] = y;
        return;
    }
    // One point is added for each drag event, so the gaps between points grow with the speed of
    // the mouse.
    if (segmentTool >= 2 && segmentTool <= 5 && imageOpened && insideWorkingImage(float(x), float(y))) {
        const ofVec2f p{float(x), float(y)};
        if (segmentTool == 2) fgStroke.push_back(p);
        else if (segmentTool == 3) bgStroke.push_back(p);
        else if (segmentTool == 4) fgFill.push_back(p);
        else bgFill.push_back(p);
    }
}

// On release, a dragged rectangle goes into the mask. The pending fill polygon is closed on every
// release, because fillPolygonsIntoMask checks the tool itself.
void ofApp::mouseReleased(int x, int y, int) {
    if (imageState == segmentationScreen) {
        if (segmentTool == 1 && rectState == 1) {
            rectState = 2;
            applyRectangleToMask();
        }
        fillPolygonsIntoMask();
    } else if (imageState == mainScreen) {
        // If several cells report a hit, the highest index wins; a click on no cell keeps the
        // current view.
        int hit = -1;
        for (int i = 0; i < 8; ++i)
            if (views[i]->hitTest(x, y)) hit = i;
        if (hit >= 0) {
            currentView = std::uint8_t(hit);
            for (int i = 0; i < 8; ++i)
                if (i != hit) views[i]->selected = false;
        }
        std::cout << int(currentView) << std::endl;
    }
}

void ofApp::applyRectangleToMask() {
    // Named so that a failed check reads "!mask.empty()" on the console.
    const cv::Mat& mask = grabCutMask;
    try {
        CV_Assert(!mask.empty());
    } catch (const cv::Exception& e) {
        reportOpenCvError("applyRectangleToMask", e);
        return;
    }
    // The whole mask goes back to background first, which also erases polygons already filled into
    // it. Strokes survive because they are only written into the mask in runGrabCut.
    grabCutMask.setTo(cv::GC_BGD);
    const int x0 = rectCorners[0], y0 = rectCorners[1], x1 = rectCorners[2], y1 = rectCorners[3];
    // A rectangle dragged up or to the left covers the same columns and rows as the one
    // dragged down and right between the same two corners.
    grabCutRect = cv::Rect(std::min(x0, x1) - int(segmentOriginX), std::min(y0, y1) - int(segmentOriginY), std::abs(x1 - x0),
                           std::abs(y1 - y0));
    // Clipped to the mask: a rectangle at mask x -5 with width 20 becomes x 0 with width 15.
    cv::Rect inside = grabCutRect & cv::Rect(0, 0, grabCutMask.cols, grabCutMask.rows);
    // Only the rectangle's inside becomes probable foreground; an empty rectangle marks nothing.
    if (inside.area() > 0) grabCutMask(inside).setTo(cv::GC_PR_FGD);
}

void ofApp::fillPolygonsIntoMask() {
    std::vector<ofVec2f>* fill = nullptr;
    std::vector<std::vector<ofVec2f>>* polygons = nullptr;
    int label = 0;
    // The tool picks which pending fill list to use and its label; any other tool returns at the
    // check below.
    if (segmentTool == 5) {
        fill = &bgFill;
        polygons = &bgPolygons;
        label = cv::GC_BGD;
    } else if (segmentTool == 4) {
        fill = &fgFill;
        polygons = &fgPolygons;
        label = cv::GC_FGD;
    }
    if (!fill || fill->empty()) return;
    // All the dragged points form one polygon in drag order; fillPoly closes it from the last
    // point back to the first.
    std::vector<std::vector<cv::Point>> shape(1);
    for (const ofVec2f& p : *fill) shape[0].push_back(maskPoint(p));
    if (!grabCutMask.empty()) cv::fillPoly(grabCutMask, shape, cv::Scalar(label), cv::LINE_8, 0, cv::Point());
    // The points move to the drawn polygons and the pending list is emptied, so the next drag
    // starts a new polygon.
    polygons->push_back(*fill);
    fill->clear();
}

void ofApp::strokesIntoMask() {
    // Each stroke point becomes a filled disc of radius 2. Background strokes are drawn first, so
    // foreground strokes win where the two overlap.
    if (grabCutMask.empty()) return;
    for (const ofVec2f& p : bgStroke)
        cv::circle(grabCutMask, maskPoint(p), 2, cv::Scalar(cv::GC_BGD), cv::FILLED, cv::LINE_8, 0);
    for (const ofVec2f& p : fgStroke)
        cv::circle(grabCutMask, maskPoint(p), 2, cv::Scalar(cv::GC_FGD), cv::FILLED, cv::LINE_8, 0);
}

cv::Mat ofApp::makeBinaryMask(const cv::Mat& labels) {
    // GrabCut labels foreground as 1 (GC_FGD) or 3 (GC_PR_FGD) and background as 0 or 2, so the
    // low bit gives 1 for foreground and 0 for background.
    cv::Mat binary = labels & 1;
    return binary;
}

void ofApp::runGrabCut() {
    ofImage copy = workingImage;
    if (copy.getWidth() == 0 || copy.getHeight() == 0) {
        std::cout << std::endl << " Durn, couldn't read image" << std::endl;
        return;
    }
    const int W = int(copy.getWidth()), H = int(copy.getHeight());
    // GrabCut reads three channels; an alpha channel is dropped, a grey one repeated.
    grabCutInput = copy.getPixels().withChannels(3);
    // The Mat is built around grabCutInput's buffer without copying it; the clone gives
    // grabCutImage its own copy of the pixels.
    grabCutImage = cv::Mat(H, W, CV_8UC3, grabCutInput.getData()).clone();
    strokesIntoMask();
    std::cout << "set ok" << std::endl;

    // The mask is sized when segmentation begins; GrabCut is not called with a mask of another
    // size or type.
    if (grabCutMask.rows != H || grabCutMask.cols != W || grabCutMask.type() != CV_8UC1) {
        std::cout << "grabcut skipped: the label mask does not match the working image" << std::endl;
        return;
    }
    // The first run fits both colour models from the mask, so it needs at least one pixel of each
    // class; probable labels count by their low bit.
    if (!grabCutInitialised) {
        bool background = false, foreground = false;
        // The scan stops early once both classes have been found.
        for (int y = 0; y < H && !(background && foreground); ++y) {
            const unsigned char* row = grabCutMask.ptr<unsigned char>(y);
            for (int x = 0; x < W; ++x) {
                if (row[x] & 1) foreground = true;
                else background = true;
            }
        }
        if (!background || !foreground) {
            std::cout << "grabcut skipped: mark both background and foreground first" << std::endl;
            return;
        }
    }
    try {
        // Runs one iteration per call. Later calls use GC_EVAL, which carries on with the stored
        // colour models. The rectangle is not used when GrabCut starts from the mask.
        cv::grabCut(grabCutImage, grabCutMask, grabCutRect, backgroundModel, foregroundModel, 1,
                    grabCutInitialised ? cv::GC_EVAL : cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception& e) {
        reportOpenCvError("grabcut", e);
        return;
    }
    grabCutInitialised = true;

    // A 7x7 opening (erode, then dilate) smooths the label mask before it is made binary. The
    // default border value means the image edges do not erode the mask.
    cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7), cv::Point(3, 3));
    cv::erode(grabCutMask, grabCutMask, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
    cv::dilate(grabCutMask, grabCutMask, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
    std::cout << "grabcut ok" << std::endl;

    cv::Mat C = makeBinaryMask(grabCutMask);
    ofImage segmented = copy, binary = copy, overlay = copy;
    for (int y = 0; y < H; ++y) {
        const unsigned char* keep = C.ptr<unsigned char>(y);
        const cv::Vec3b* rgb = grabCutImage.ptr<cv::Vec3b>(y);
        for (int x = 0; x < W; ++x) {
            const cv::Vec3b& b = rgb[x];
            if (keep[x]) {
                segmented.setColor(x, y, ofColor(b[0], b[1], b[2], 255));
                binary.setColor(x, y, ofColor(255, 255, 255, 255));
                overlay.setColor(x, y, ofColor(b[0], b[1], b[2], 255));
            } else {
                segmented.setColor(x, y, ofColor(0, 0, 0, 255));
                binary.setColor(x, y, ofColor(0, 0, 0, 255));
                // Pixels outside the result keep red and blue and have green scaled to 40 percent:
                // 200 becomes 80.
                auto g = (unsigned char)(double(b[1]) / 255.0 * 102.0);
                overlay.setColor(x, y, ofColor(b[0], g, b[2], 255));
            }
        }
    }
    segmentedImage = segmented;
    binMaskImage = binary;
    overlayImage = overlay;
    applyBrightnessContrast();
    std::cout << "ok" << std::endl;
}

void ofApp::okPressed() {
    // The screen returns to the main screen even when nothing is committed.
    imageState = mainScreen;
    // Without a GrabCut result there is nothing to commit: empty images would wipe the
    // view's segmentation and, with it, its analysis results.
    if (!segmentedImage.isAllocated() || !binMaskImage.isAllocated()) {
        std::cout << "Nothing committed: no GrabCut result yet (press j to run GrabCut)" << std::endl;
        return;
    }
    hairView* view = views[currentView];
    view->setSegmented(segmentedImage);
    view->setBinMask(binMaskImage);
    // The edited image starts as a copy of the segmented image.
    view->setEdited(segmentedImage);
    // The view always gets the new images, but the analysis worker gets the Gabor parameters and
    // the images, and is armed, only when it can be armed.
    if (filter->canArm()) {
        handGaborParameters();
        filter->setSegmented(segmentedImage);
        filter->setBinMask(binMaskImage);
        filter->setEdited(segmentedImage);
        filter->arm();
    }
    // The face worker's inputs are set only while its thread is not running; if it is running,
    // they keep their earlier values.
    if (!vidFace->isThreadRunning()) {
        vidFace->setFaceImage(view->getOriginal());
        vidFace->setFolder(projectFolder);
        vidFace->setViewIndex(currentView);
    }
}
