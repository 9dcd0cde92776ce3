#pragma once
#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hairFilter.h"
#include "hairModel.h"
#include "hairVidFace.h"
#include "hairView.h"
#include "ofMain.h"
#include "ofxGui.h"

// The application: screens, panels, input handlers, the eight views, the two workers and
// the 3D stage. It alone hands data between them.
//
// Threads: GUI thread only; it polls the workers' state bytes in update and touches their
// inputs and results only while their threads are not running.
class ofApp : public ofBaseApp {
public:
    // The screen shown, in imageState; stored and compared as a byte.
    enum screen : std::uint8_t { startScreen = 0, segmentationScreen = 112, mainScreen = 120, modelScreen = 200 };

    void setup() override;
    void update() override;
    void draw() override;
    void exit() override;
    void windowResized(int w, int h) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;
    void dragEvent(ofDragInfo info) override;

    // Project files and photo input.
    static std::string viewName(int index);
    static bool fileExists(const std::string& path);
    void newProjectPressed();
    void createProject();
    void saveProjectPressed();
    void loadProjectPressed();
    void loadProject(const ofFileDialogResult& result);
    void openImagePressed();
    void loadViewImage(const ofFileDialogResult& result);

    // Screens and display modes.
    void imageModePressed();
    void modelModePressed();
    void backPressed();
    void recalculateOrientPressed();
    void showOriginalPressed();
    void showBinaryMaskPressed();
    void showSegmentedPressed();
    void showEditedPressed();
    void showArgmaxPressed();
    void showOrientationPressed();
    void showConfidencePressed();
    void showOrientConfPressed();

    // Landmark menu.
    void findLandmarkPressed();
    void updateLandmarkPressed();

    // Segmentation.
    void maskImagePressed();
    void beginSegmentation();
    void resetGrabCutMask(const ofImage& image);
    void applyBrightnessContrast();
    void rectangleToolPressed();
    void foregroundToolPressed();
    void backgroundToolPressed();
    void fillStrokeChanged(bool& on);
    void brightnessContrastChanged(int& value);
    void applyRectangleToMask();
    void fillPolygonsIntoMask();
    void strokesIntoMask();
    void runGrabCut();
    static cv::Mat makeBinaryMask(const cv::Mat& labels);
    void okPressed();

    // --- state (members that more than one concern uses) ---
    std::uint8_t imageState = startScreen;
    std::uint8_t currentView = 0;
    std::vector<hairView*> views;
    hairVidFace* vidFace = nullptr;
    hairFilter* filter = nullptr;
    int lastImageWidth = 0, lastImageHeight = 0;
    int cellWidth = 302, cellHeight = 403;
    std::uint8_t displayMode = 1;
    std::array<bool, 3> landmarkReady{{false, false, false}};
    hairModel model;
    bool modelBuilt = false;
    std::string projectFolder;
    int inspectPixel[2] = {0, 0};
    float inspectOrientation = 0;
    float inspectConfidence = 0;
    ofColor inspectColor{0, 0, 0, 0};
    float inspectDirection[2] = {0, 0};

    // --- segmentation state ---
    ofImage originalImage, workingImage;
    // Top-left corner of the working image on the segmentation screen; label-mask pixels
    // are screen pixels minus it.
    static constexpr float segmentOriginX = 300.0f, segmentOriginY = 100.0f;
    cv::Mat grabCutMask;
    cv::Rect grabCutRect{0, 0, 0, 0};
    bool grabCutInitialised = false;
    int segmentTool = 0;  // 1 rectangle, 2 fg stroke, 3 bg stroke, 4 fg fill, 5 bg fill
    std::uint8_t rectState = 0;
    int rectCorners[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 in screen pixels
    std::vector<ofVec2f> fgStroke, bgStroke, fgFill, bgFill;
    std::vector<std::vector<ofVec2f>> fgPolygons, bgPolygons;
    bool imageOpened = false;
    // GrabCut inputs, colour models and results
    ofPixels grabCutInput;
    cv::Mat grabCutImage;
    cv::Mat backgroundModel, foregroundModel;
    ofImage segmentedImage, binMaskImage, overlayImage;

    // --- controls: start screen ---
    ofxButton newProjectButton, loadProjectButton, exitButton;
    // segmentation screen
    ofxPanel segmentTools;
    ofxButton rectangleToolButton, foregroundToolButton, backgroundToolButton;
    ofParameter<bool> fillStroke, autoProcess, showMask, showResultOnly, separate;
    ofxIntSlider brightnessSlider, contrastSlider;
    ofxButton okButton, backButton;
    // main screen
    ofxButton imageModeButton, modelModeButton;
    ofxPanel imagePanel;
    ofxButton newImageButton, maskImageButton, recalculateOrientButton;
    ofParameter<bool> largerSize, show2DLandmark;
    std::array<ofxButton, 8> displayModeButtons;  // index = display mode - 1
    ofxButton saveProjectButton;
    ofxPanel landmarkPanel;
    ofxButton findLandmarkButton, updateLandmarkButton;
    ofxPanel gaborPanel;
    ofxIntSlider kernelSizeX, kernelSizeY;
    ofxFloatSlider kernelSigmaX, kernelSigmaY, kernelLambda;
    ofxIntSlider kernelSub, gaborIterations;
    // Fills `panel` as "Gabor Parameters" with these sliders: their labels, starting values
    // and ranges, in the order they are shown.
    static void setupGaborPanel(ofxPanel& panel, ofxIntSlider& sizeX, ofxIntSlider& sizeY, ofxFloatSlider& sigmaX,
                                ofxFloatSlider& sigmaY, ofxFloatSlider& lambda, ofxIntSlider& sub,
                                ofxIntSlider& iterations);

private:
    // Set-up, one function per screen (ofApp.cpp).
    void setupViewsAndWorkers();
    void setupStartScreen();
    void setupSegmentationScreen();
    void setupMainScreen();
    void setupModelScreen();

    void selectDisplayMode(std::uint8_t mode);
    void clearSegmentationMarks();
    void handGaborParameters();
    void drawSegmentationScreen();
    void drawMainScreen();
    bool insideWorkingImage(float x, float y) const;
    void faceVideoFromKey(int viewIndex, bool fromGrab);
};
