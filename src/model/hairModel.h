#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fieldGrid.h"
#include "orientationField.h"
#include "viewStack.h"
#include "ofMain.h"
#include "ofxAssimpModelLoader.h"
#include "ofxGui.h"
#include "placement.h"

class hairView;
struct GFSDK_HairAssetDescriptor;
struct sceneLayerCache;

// The 3D stage: head model and placement, view images and per-view orientation buffers,
// voxel grids, strands, and the "Model Menu" panel that runs the 3D steps.
//
// One object with flat members; its operations are split by concern over several files:
// hairModel.cpp (reset, entry operations, keys), hairModelMenu.cpp (the panel and its
// listeners), hairModelHead.cpp (head model, colliders, placement), hairModelVolume.cpp
// (view buffers, visual hull, orientation field), hairModelStrands.cpp, hairModelScene.cpp
// (the only file that draws), hairModelLandmarks.cpp, hairModelFiles.cpp and
// hairModelExport.cpp.
//
// Threads: GUI thread only. Every operation runs to completion inside an event handler;
// the object has no locks.
class hairModel {
public:
    hairModel() = default;
    // Frees the view buffers (freeViewBuffers), whether or not the exit handler did.
    ~hairModel();
    hairModel(const hairModel&) = delete;
    hairModel& operator=(const hairModel&) = delete;

    // Resets the object, then builds the "Model Menu" with its top-left corner at (x, y)
    // and the outside sliders (hairModelMenu.cpp).
    void setupGui(int x, int y);

    // Entry operations of the application (hairModel.cpp).
    void setImageSize(int w, int h);
    void setProjectPath(const std::string& path) { projectPath = path; }
    void setViewImage(int index, ofImage image);
    void freeViewBuffers();
    void handleKey(int key);

    // Head model, colliders and placement (hairModelHead.cpp).
    // Loads the head model of modelSex with its colliders and places it; true when it was
    // taken. A model that cannot be used whole (fewer than two meshes, a first object the own
    // reader refuses or cannot open, numbers that are not finite or out of range, a file that
    // is not a regular file) is not taken: the previous model, its colliders and modelLoaded
    // stay, with one line saying why. The collider file never refuses a model (loadColliders).
    bool loadHeadModel();
    // Replaces the colliders with those of modelSex's collider file. A file that is missing,
    // not a regular file or unreadable gives none ("Unable to open file"); a line without the
    // numbers it needs, or a sphere with a number that is not finite, beyond colliderMaxValue
    // or a negative radius, ends the reading with one line and keeps what came before it.
    // collidersLoaded is set only by a file read to its end.
    void loadColliders();
    void modelScaleChanged(float& value);
    void updateMeshes(ofVec3f& value);
    void shapeMatchEnableChanged(bool& value);

    // View buffers, visual hull and orientation field (hairModelVolume.cpp).
    void loadViewBuffers(const std::vector<hairView*>& views);
    void buildVisualHull();
    void generateTensorField();

    // Strands (hairModelStrands.cpp).
    // The field's principal direction at a world point, (0, 0, 0) where the field is empty.
    ofVec3f sampleTensorDirection(float x, float y, float z) const;
    // One strand per objVertices entry through tensorField, then smoothing, meshes and cuts.
    void generateStrands();
    void rebuildSmoothStrands();
    // New meshes with fresh colours from rand(); sets "Strand Selector" up for the new count.
    void rebuildStrandMeshes();
    // Meshes from the current strand lists, each keeping its strand's colour.
    void refreshStrandMeshes();
    void refreshSmoothStrandMeshes();
    void computeStrandCuts();
    void strandCutSliderChanged(float& value);

    // The model screen (hairModelScene.cpp).
    void drawScene();
    void drawViewPlane(int index);

    // 3D landmarks and the template fit (hairModelLandmarks.cpp).
    // "3D Face Landmark": reads the landmark files of views 0, 1 and 7 from the project
    // folder and triangulates faceLandmarks3d; landmarksReady set by a complete run. A refused
    // file changes nothing; a view never read ends the run with the files that were read
    // stored. Either way faceLandmarks3d and landmarksReady stay as they were.
    void autoAdjustModel();
    // Reads one landmark file into the lists of one landmark view: the last line that
    // carries a face (landmarkFileReader.h); the first field that is no number prints the
    // conversion's message. A file that cannot be opened changes nothing and returns true;
    // false, with nothing changed and one line printed, when no line carries a face or the
    // path names no regular file (a folder, a FIFO, a device).
    bool readLandmarkFile(const std::string& path, ofVec3f& translation, ofVec3f& rotation,
                          std::vector<ofVec2f>& points2d, std::vector<ofVec3f>& points3d);
    // The least-squares world point of one landmark, echoing the stacked projections.
    static ofVec3f triangulatePoint(const ofMatrix3x3& P0, const ofMatrix3x3& P1, const ofMatrix3x3& P2,
                                    const ofVec3f& p0, const ofVec3f& p1, const ofVec3f& p2);
    // Rx(x) Ry(y) Rz(z), angles in radians.
    static ofMatrix3x3 eulerToMatrix(const ofVec3f& angles);
    // "Shape Matching": fits the current sex's template to faceLandmarks3d and hands the
    // similarity to the placement through "Shape Match Enable", "Model Position" and
    // "Model Scale". A fit that cannot be made leaves the previous one in place.
    void shapeMatching();
    // Reads the current sex's template file (a regular file only) into templateOrigin and
    // faceLandMark3d_f.
    void loadLandmarkTemplate();
    // The key "p": the current sex's template rewritten from faceLandmarks3d in model units,
    // all or nothing: a write that fails leaves the old file whole and says so.
    void saveLandmarkTemplate();
    // The upper-left 3x3 block replaced by its symmetric square root.
    static ofMatrix4x4 symmetricSqrt(ofMatrix4x4 m);
    // False, leaving `out` untouched, when the determinant is exactly 0.
    static bool invert4x4(const ofMatrix4x4& m, ofMatrix4x4& out);

    // Strand and orientation-field files (hairModelFiles.cpp).
    void loadTensorField();
    void loadStrands();
    void saveTensorField();
    void saveStrands();

    // The hair-asset export (hairModelExport.cpp). The runtime library is opened from the run
    // folder; its messages go to the debugger output, the export's own lines to the console.
    // An export that cannot be made whole ends with one console line saying why and writes
    // nothing; the success line comes only after the file was written.
    void exportToHairWorks();
    // Fills the descriptor from the strands, the growth mesh and the sex's template; false,
    // the descriptor untouched, when the export cannot go on.
    bool buildHairAsset(GFSDK_HairAssetDescriptor& descriptor);
    // cutStrands from smoothStrands and strandCutIndex.
    void trimStrands();
    // Point j of n spread over the polyline's point indices.
    ofVec3f samplePolyline(const std::vector<ofVec3f>& polyline, int n, int j) const;

    // Listeners that live with the panel (hairModelMenu.cpp).
    void maleModelPressed();
    void femaleModelPressed();
    void allProcessPressed();

    // Read by the application and its tests.
    int getImageWidth() const { return imageWidth; }
    int getImageHeight() const { return imageHeight; }
    float getViewYaw() const { return viewYaw; }
    float getModelScale() const { return modelScale; }
    int getModelSex() const { return modelSex; }
    float getVoxelScale() const { return voxelScale; }
    const std::string& getProjectPath() const { return projectPath; }
    const ofImage& getViewImage(int index) const { return viewImages[index]; }
    const float* getViewOrientation() const { return viewOrientation; }
    const std::uint8_t* getViewConfidence() const { return viewConfidence; }
    ofxPanel& getPanel() { return gui; }

    // 3D view
    ofEasyCam camera;
    ofLight light;
    float viewYaw = 0;
    std::vector<ofVec3f> selectedCellVectors;
    // orientation volume, indexed [row band from the top][depth][column], k fastest
    fieldGrid tensorField;
    fieldGrid markedField;
    float voxelScale = 0;
    float* viewOrientation = nullptr;
    std::uint8_t* viewConfidence = nullptr;
    // view images
    int imageWidth = 0, imageHeight = 0;
    std::vector<ofImage> viewImages;
    std::vector<ofPlanePrimitive> viewPlanes;
    // strands
    std::vector<std::vector<ofVec3f>> strands, smoothStrands, cutStrands, exportStrands;
    std::vector<ofMesh> strandMeshes;
    std::vector<std::string> trackingReport;
    std::vector<int> strandCutIndex;
    // Threads the strand steps run on (growth, smoothing, the meshes): 0 every core, 1 the
    // sequential order; the same strands, colours and meshes either way.
    int strandThreads = 0;
    std::vector<ofVec3f> strandRoots;
    // head model
    ofxAssimpModelLoader headModel;
    ofMesh headMesh, growthMesh;
    std::vector<ofVec3f> objVertices, vertexNormals;
    std::vector<int> objFaceIndices;
    bool modelLoaded = false;
    bool scaledStrands = false;
    int modelSex = 0;
    // colliders
    std::vector<float> colliderRadii;
    std::vector<ofVec3f> colliderCenters;
    std::vector<ofSpherePrimitive> colliders;
    std::vector<std::vector<int>> colliderLinks;
    bool collidersLoaded = false;
    // placement
    float modelScale = 0;
    ofMesh headMesh1Base, headMesh0Base, placedHeadMesh1;
    // landmarks and fit
    ofVec3f headTranslation[3], headRotation[3];
    // per landmark view (views 0, 1, 7): the 68 image points (viewLandmarks2d) and the
    // detector's 68 3D points (viewLandmarks3d)
    std::vector<std::pair<std::vector<ofVec2f>, std::vector<ofVec3f>>> viewLandmarks;
    std::vector<ofVec3f> faceLandmarks3d;
    bool landmarksReady = false, shapeMatched = false;
    std::vector<ofVec3f> faceLandMark3d_f;
    ofMatrix3x3 mat_R;
    ofVec3f landmarkCentroid, templateCentroid;
    float matchScale = 0;
    ofVec3f templateOrigin;
    // project
    std::string projectPath;

    // "Model Menu" and the sliders outside it
    ofxPanel gui;
    ofxButton loadTensorButton, loadStrandsButton, saveTensorButton, saveStrandsButton;
    ofParameter<bool> showAllImages;
    ofxIntSlider verticesSlider;
    ofParameter<bool> showModel;
    ofxButton maleModelButton, femaleModelButton;
    ofParameter<ofVec3f> modelPosition;
    ofxFloatSlider modelScaleSlider, lightRotateSlider;
    ofParameter<bool> showWireframe, showColliders, showFaceLandmark, showRootNormal, showVisualHull,
        showTensorFieldZ, showTensorFieldX, selectGrid, showMarkedField, showSmoothName, shapeMatchEnable;
    ofxIntSlider smoothIterateSlider, rootAngleSlider;
    ofxFloatSlider gravityRootSlider, scoreFilterSlider, accelThresholdSlider;
    ofxIntSlider targetVerticesSlider, nPointSlider;
    ofxButton faceLandmarkButton, shapeMatchingButton, generateTensorsButton, generateStrandsButton,
        allProcessButton, exportButton;
    ofxIntSlider strandSelector, sectionGrid, gridX, gridY, gridZ;

private:
    // The model screen's layers as last built, reused while what they are built from stays the
    // same (hairModelScene.cpp); made on the first frame.
    std::shared_ptr<sceneLayerCache> sceneLayers;
    // The views as the volume engines read them: the two per-view buffers at the stage's size.
    viewStack viewBuffers() const;
    // The head the field build works with: the shrunk inside-test mesh, the placed growth mesh
    // with its corner normals and `placedModelOrigin` (hairModelVolume.cpp).
    void placeFieldHead(triangleSoup& insideMesh, headSurface& surface) const;
    // The reset that set-up starts with.
    void reset();
    void resetTargetVertices(int value);
    // The placement parameters as the controls and the fit hold them now.
    placementParams currentPlacement() const;
    // Growth-mesh points (objVertices entries) placed in world space as strand roots are:
    // the q0 turn about the growth mesh's centroid, then the current placement. Empty
    // without a loaded model.
    std::vector<ofVec3f> placedGrowthPoints(const std::vector<ofVec3f>& points) const;
};
