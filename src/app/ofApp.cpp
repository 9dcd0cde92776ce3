/*
 * Drives the application's screens. Setup builds eight hairView cells, an orientation filter
 * worker and a face worker, then wires each button to its handler. update runs every frame and
 * works only on the main and segmentation screens: it hands a queued view to the filter whenever
 * the filter is ready, copies the filter's results back to the view it was given, and starts the
 * face worker when a stored photo waits. imageState picks the screen, displayMode picks the image
 * each view shows, and currentView is the view the landmark buttons act on. The model screen's
 * data is built from the views once, on the first switch to it.
 */
#include "ofApp.h"

#include <iostream>

namespace {
const ofColor highlightColor(0, 100, 255, 255);
const ofColor plainColor(0, 0, 0, 255);
// Entry i labels the button for display mode i + 1, as selectDisplayMode maps them.
const char* const displayModeLabels[8] = {"Show Origianl",     "Show Binary Mask", "Show Segmented",
                                          "Show Edited",       "Show Argmax Index", "Show Orientatio",
                                          "Show Confidence",   "Show Orient&Conf"};
}  // namespace

// The screens are set up in this order: their listeners are registered in it.
void ofApp::setup() {
    imageState = startScreen;
    setupViewsAndWorkers();
    setupStartScreen();
    setupSegmentationScreen();
    setupMainScreen();
    setupModelScreen();
}

void ofApp::setupViewsAndWorkers() {
    cellWidth = 302;
    cellHeight = 403;
    views.clear();
    for (int i = 0; i < 8; ++i) views.push_back(new hairView());
    // The views form a grid of four columns and two rows, each cell 302 by 403 with gaps of 20
    // across and 40 down; view 5, for example, sits at x = 100 + 322 = 422 and y = 120 + 443 =
    // 563.
    for (int i = 0; i < 8; ++i) views[i]->setupView(100 + 322 * (i % 4), 120 + 443 * (i / 4), cellWidth, cellHeight);
    // Only view 0 starts selected, which matches currentView = 0 below.
    for (int i = 0; i < 8; ++i) views[i]->selected = i == 0;
    currentView = 0;

    vidFace = new hairVidFace();
    filter = new hairFilter();
    filter->setupFilter();
    // One flag per landmark slot; landmarkFile::indexOfView maps a view to its slot.
    landmarkReady = {false, false, false};
}

void ofApp::setupStartScreen() {
    const int W = ofGetWidth(), H = ofGetHeight();
    const float buttonX = W / 2.0f - 100;
    newProjectButton.setup("New Project");
    newProjectButton.setPosition(buttonX, 0.75f * H);
    newProjectButton.addListener(this, &ofApp::newProjectPressed, 200);
    loadProjectButton.setup("Load Project");
    // Each button sits 28 pixels (18 + 10) below the one above, so the three stack under the first
    // at three quarters of the window height.
    loadProjectButton.setPosition(buttonX, newProjectButton.getPosition().y + 18 + 10);
    loadProjectButton.addListener(this, &ofApp::loadProjectPressed, 200);
    exitButton.setup("Exit");
    exitButton.setPosition(buttonX, loadProjectButton.getPosition().y + 18 + 10);
}

void ofApp::setupSegmentationScreen() {
    const int W = ofGetWidth(), H = ofGetHeight();
    segmentTools.setup("Segment Tools", "settings.xml", 10, 10);
    segmentTools.add(rectangleToolButton.setup("Rectangle Tool"));
    segmentTools.add(foregroundToolButton.setup("Foreground Tool"));
    segmentTools.add(backgroundToolButton.setup("Background Tool"));
    segmentTools.add(fillStroke.set("Fill Stroke", false));
    segmentTools.add(autoProcess.set("Auto Process", false));
    segmentTools.add(showMask.set("Show Mask", true));
    segmentTools.add(showResultOnly.set("Show Result Only", false));
    segmentTools.add(separate.set("Separate", false));
    segmentTools.setPosition(50, 100);
    rectangleToolButton.addListener(this, &ofApp::rectangleToolPressed, 200);
    foregroundToolButton.addListener(this, &ofApp::foregroundToolPressed, 200);
    backgroundToolButton.addListener(this, &ofApp::backgroundToolPressed, 200);
    fillStroke.addListener(this, &ofApp::fillStrokeChanged, 200);
    // Both sliders run from -255 to 255, start at 0 and share one listener.
    brightnessSlider.setup("Brightness", 0, -255, 255, 500, 20);
    brightnessSlider.setPosition(0, 0);
    brightnessSlider.addListener(this, &ofApp::brightnessContrastChanged, 200);
    contrastSlider.setup("Constrast", 0, -255, 255, 500, 20);
    contrastSlider.setPosition(510, 0);
    contrastSlider.addListener(this, &ofApp::brightnessContrastChanged, 200);
    okButton.setup("OK");
    okButton.setPosition(W / 2.0f + 50, 0.875f * H);
    okButton.addListener(this, &ofApp::okPressed, 200);
    backButton.setup("Back");
    backButton.setPosition(W / 2.0f - 250, 0.875f * H);
    backButton.addListener(this, &ofApp::backPressed, 200);
    // The segmentation screen starts with no marks.
    clearSegmentationMarks();
}

void ofApp::setupGaborPanel(ofxPanel& panel, ofxIntSlider& sizeX, ofxIntSlider& sizeY, ofxFloatSlider& sigmaX,
                            ofxFloatSlider& sigmaY, ofxFloatSlider& lambda, ofxIntSlider& sub,
                            ofxIntSlider& iterations) {
    panel.setup("Gabor Parameters", "settings.xml", 10, 10);
    // The controls are given as default, minimum, maximum; the kernel size defaults to 7 on each
    // axis, within 1 to 14.
    panel.add(sizeX.setup("Kernel sz x", 7, 1, 14));
    panel.add(sizeY.setup("Kernel sz y", 7, 1, 14));
    panel.add(sigmaX.setup("Kernel sigma x", 1.8f, 1.0f, 4.0f));
    panel.add(sigmaY.setup("Kernel sigma y", 2.4f, 1.0f, 4.0f));
    panel.add(lambda.setup("Kernel lambda", 4.0f, 1.0f, 10.0f));
    panel.add(sub.setup("Kernel sub", 20, 1, 40));
    panel.add(iterations.setup("Gabor Iterations", 3, 1, 10));
}

// The main screen with its image, Gabor and landmark panels; the two mode buttons are
// drawn on the model screen too.
void ofApp::setupMainScreen() {
    const int W = ofGetWidth();
    imageModeButton.setup("Image Mode");
    imageModeButton.setPosition(W / 2.0f - 250, 50);
    imageModeButton.addListener(this, &ofApp::imageModePressed, 200);
    modelModeButton.setup("Model Mode");
    modelModeButton.setPosition(W / 2.0f + 50, 50);
    modelModeButton.addListener(this, &ofApp::modelModePressed, 200);
    imagePanel.setup("Image", "settings.xml", 10, 10);
    imagePanel.add(newImageButton.setup("New Image"));
    imagePanel.add(maskImageButton.setup("Mask Image"));
    imagePanel.add(recalculateOrientButton.setup("Re-calculate Orient"));
    imagePanel.add(largerSize.set("Larger Size", false));
    imagePanel.add(show2DLandmark.set("Show 2D Landmark", true));
    // Button i is wired below to the handler that selects mode i + 1.
    for (int i = 0; i < 8; ++i) imagePanel.add(displayModeButtons[i].setup(displayModeLabels[i]));
    imagePanel.add(saveProjectButton.setup("Save Project"));
    imagePanel.setPosition(W - 220, 100);
    newImageButton.addListener(this, &ofApp::openImagePressed, 200);
    maskImageButton.addListener(this, &ofApp::maskImagePressed, 200);
    recalculateOrientButton.addListener(this, &ofApp::recalculateOrientPressed, 200);
    displayModeButtons[0].addListener(this, &ofApp::showOriginalPressed, 200);
    displayModeButtons[1].addListener(this, &ofApp::showBinaryMaskPressed, 200);
    displayModeButtons[2].addListener(this, &ofApp::showSegmentedPressed, 200);
    displayModeButtons[3].addListener(this, &ofApp::showEditedPressed, 200);
    displayModeButtons[4].addListener(this, &ofApp::showArgmaxPressed, 200);
    displayModeButtons[5].addListener(this, &ofApp::showOrientationPressed, 200);
    displayModeButtons[6].addListener(this, &ofApp::showConfidencePressed, 200);
    displayModeButtons[7].addListener(this, &ofApp::showOrientConfPressed, 200);
    saveProjectButton.addListener(this, &ofApp::saveProjectPressed, 200);
    // This runs after the display buttons exist, because it colours them; mode 1 highlights button
    // 0, so the screen opens on the originals.
    selectDisplayMode(1);

    setupGaborPanel(gaborPanel, kernelSizeX, kernelSizeY, kernelSigmaX, kernelSigmaY, kernelLambda, kernelSub,
                    gaborIterations);
    gaborPanel.setPosition(W - 220, 500);

    landmarkPanel.setup("Landmark Menu", "settings.xml", 10, 10);
    landmarkPanel.add(findLandmarkButton.setup("Find Landmark"));
    landmarkPanel.add(updateLandmarkButton.setup("Update Landmark"));
    landmarkPanel.setPosition(W - 220, 430);
    findLandmarkButton.addListener(this, &ofApp::findLandmarkPressed, 200);
    updateLandmarkButton.addListener(this, &ofApp::updateLandmarkPressed, 200);
}

void ofApp::setupModelScreen() {
    model.setupGui(ofGetWidth() - 250, 100);
    // With the flag false, the first Model Mode press builds the model.
    modelBuilt = false;
}

// Views are freed first; each worker is then stopped and joined before it is deleted, and the
// model's view buffers are freed last.
void ofApp::exit() {
    for (hairView*& view : views) {
        delete view;
        view = nullptr;
    }
    views.clear();
    if (filter) {
        // stopThread only asks the thread to end. waitForThread(false) then blocks until it has
        // ended without asking again, so the delete never frees a running worker.
        if (filter->isThreadRunning()) filter->stopThread();
        filter->waitForThread(false);
        delete filter;
        filter = nullptr;
    }
    if (vidFace) {
        if (vidFace->isThreadRunning()) vidFace->stopThread();
        vidFace->waitForThread(false);
        delete vidFace;
        vidFace = nullptr;
    }
    model.freeViewBuffers();
    std::cout << "free memory" << std::endl;
}

void ofApp::windowResized(int, int) {}
void ofApp::dragEvent(ofDragInfo) {}

// Reads the sliders at the moment of each hand-over, so a slider change takes effect only on the
// next filter run.
void ofApp::handGaborParameters() {
    filter->setGaborParameters(kernelSizeX, kernelSizeY, kernelSigmaX, kernelSigmaY, kernelLambda, kernelSub,
                               gaborIterations);
}

void ofApp::update() {
    // On the start and model screens no filter or face work is started or collected.
    if (imageState != mainScreen && imageState != segmentationScreen) return;

    for (int d = 0; d < 8; ++d) {
        // A view goes to the filter only while it is queued and the filter reports ready.
        if (views[d]->getState() == hairView::queued && filter->isReady()) {
            filter->setBinMask(views[d]->getBinMask());
            filter->setSegmented(views[d]->getSegmented());
            filter->setEdited(views[d]->getEdited());
            handGaborParameters();
            // The processing flag is set before the worker starts; the failure branch below clears
            // it again if the run publishes nothing.
            views[d]->setProcessing(true);
            filter->setViewIndex(d);
            filter->startWorker();
        }
    }

    if (filter->hasResults()) {
        int k = filter->getViewIndex();
        // The index is checked before use, because a bad index would go past the eight views.
        if (k >= 0 && k < 8) {
            hairView* view = views[k];
            view->setArgmax(filter->getArgmax());
            view->setOrientation(filter->getOrientation());
            view->setConfidence(filter->getConfidence());
            view->setOrientConf(filter->getOrientation(), filter->getConfidence());
            view->refreshDisplayImages();
            view->setProcessing(false);
        }
        // arm runs whether or not the index named a view.
        filter->arm();
    }
    // A run that failed published nothing: its view is no longer with the worker.
    if (!filter->isThreadRunning() && filter->getState() == 0) {
        int k = filter->getViewIndex();
        if (k >= 0 && k < 8 && views[k]->isProcessing()) views[k]->setProcessing(false);
    }

    // The isThreadRunning check keeps a worker that is already running from being started again.
    for (int i = 0; i < 3; ++i) {
        if (!landmarkReady[i] && vidFace->getState() == hairVidFace::photoStored && !vidFace->isThreadRunning())
            vidFace->startWorker();
    }
}

void ofApp::imageModePressed() { imageState = mainScreen; }
void ofApp::backPressed() { imageState = mainScreen; }

void ofApp::modelModePressed() {
    imageState = modelScreen;
    // After the first build, a press only switches the screen; later changes to the views do not
    // reach the model.
    if (modelBuilt) return;
    // Order matters here: the image size and head model come first, then the project path and the
    // eight original images, then the view buffers the visual hull is built from.
    model.setImageSize(lastImageWidth, lastImageHeight);
    model.loadHeadModel();
    model.setProjectPath(projectFolder);
    for (int i = 0; i < 8; ++i) model.setViewImage(i, views[i]->getOriginal());
    model.loadViewBuffers(views);
    model.buildVisualHull();
    modelBuilt = true;
}

void ofApp::recalculateOrientPressed() {
    for (hairView* view : views) view->requestOrientation();
}

void ofApp::selectDisplayMode(std::uint8_t mode) {
    // The mode is 1-based while the buttons are 0-based: mode 6 highlights button 5, "Show
    // Orientatio". A mode of 0 or above 8 highlights none.
    for (int i = 0; i < 8; ++i) displayModeButtons[i].setBackgroundColor(i + 1 == mode ? highlightColor : plainColor);
    displayMode = mode;
}

void ofApp::showOriginalPressed() { selectDisplayMode(1); }
void ofApp::showBinaryMaskPressed() { selectDisplayMode(2); }
void ofApp::showSegmentedPressed() { selectDisplayMode(3); }
void ofApp::showEditedPressed() { selectDisplayMode(4); }
void ofApp::showArgmaxPressed() { selectDisplayMode(5); }
void ofApp::showOrientationPressed() { selectDisplayMode(6); }
void ofApp::showConfidencePressed() { selectDisplayMode(7); }
void ofApp::showOrientConfPressed() { selectDisplayMode(8); }

void ofApp::faceVideoFromKey(int viewIndex, bool fromGrab) {
    // Only one face run at a time; a key pressed while the worker runs is ignored.
    if (vidFace->isThreadRunning()) return;
    auto handOver = [this, viewIndex](const ofImage& face) {
        vidFace->setFaceImage(face);
        vidFace->setFolder(projectFolder);
        vidFace->setViewIndex(viewIndex);
        vidFace->startWorker();
    };
    if (fromGrab) {
        // Keys are handled after the swap; the grab waits for the end of the next frame's
        // drawing, when the back buffer holds what is about to be shown.
        ofRunAfterDraw([this, handOver] {
            // The deferred call runs a frame later, so the worker is checked again: it may have
            // been freed or started in the meantime.
            if (!vidFace || vidFace->isThreadRunning()) return;
            ofImage grab;
            // The grab takes a 540 by 720 region centred in the window; in a 1680 by 1050 window
            // it starts at x = 840 - 270 = 570 and y = 525 - 360 = 165.
            grab.grabScreen(ofGetWidth() / 2 - 270, ofGetHeight() / 2 - 360, 540, 720);
            handOver(grab);
        });
        return;
    }
    ofImage face = views[viewIndex]->getOriginal();
    // A view with no loaded image starts nothing.
    if (!face.isAllocated()) return;
    handOver(face);
}

void ofApp::keyReleased(int key) {
    switch (key) {
        case 'j': runGrabCut(); break;
        case 'g':
            if (!filter->isThreadRunning()) {
                // This key always works on view 2, whatever currentView is, and only while the
                // filter worker is idle.
                filter->loadFromView(*views[2]);
                handGaborParameters();
                filter->processOrientationSafely();
            }
            break;
        case 'h': recalculateOrientPressed(); break;
        case 'b': break;
        case 'f': views[0]->refreshDisplayImages(); break;
        case 'a': model.generateTensorField(); break;
        case 's': model.generateStrands(); break;
        case 'e': faceVideoFromKey(0, false); break;
        case 'r': faceVideoFromKey(1, false); break;
        case 't': faceVideoFromKey(7, false); break;
        case 'i': faceVideoFromKey(0, true); break;
        case 'u': faceVideoFromKey(1, true); break;
        case 'o': faceVideoFromKey(7, true); break;
        default: break;
    }
    // Every key also goes to the model after the switch, including the keys handled above.
    model.handleKey(key);
}

void ofApp::findLandmarkPressed() {
    if (vidFace->isThreadRunning()) return;
    vidFace->setFaceImage(views[currentView]->getOriginal());
    vidFace->setFolder(projectFolder);
    vidFace->setViewIndex(currentView);
    // A negative index means the view has no landmark slot, so no flag changes. The worker is not
    // started here; update starts it when its state is photoStored and a flag is false.
    const int flag = landmarkFile::indexOfView(currentView);
    if (flag >= 0) landmarkReady[flag] = false;
}

void ofApp::updateLandmarkPressed() {
    const int flag = landmarkFile::indexOfView(currentView);
    // Landmarks are loaded only for a view with a slot whose flag has been set, from the file
    // landmarkFile::path names for the project folder and view.
    if (flag < 0 || !landmarkReady[flag]) return;
    views[currentView]->loadLandmarks(landmarkFile::path(projectFolder, currentView));
}
