// The per-view orientation buffers, the visual hull and the orientation field: the members,
// controls and console lines around the viewStack, visualHull and orientationField engines.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "hairModel.h"
#include "hairView.h"
#include "fieldParallel.h"
#include "visualHull.h"

namespace {
// Returns an empty pixelView when the image holds no pixels, so a view without results reaches
// convertView as no data instead of a null pointer with a nonzero size.
pixelView pixelsOf(const ofImage& image) {
    const ofPixels& p = image.getPixels();
    if (!p.isAllocated()) return pixelView();
    return pixelView{p.getData(), p.getWidth(), p.getHeight(), p.getNumChannels()};
}

// Steady-clock milliseconds; only the difference between two readings means anything, which is how
// the timing lines below use it.
double clockMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The stack carries the current image size and the same two buffer pointers that loadViewBuffers
// filled, so the engines read the buffers in place.
viewStack hairModel::viewBuffers() const {
    viewStack s;
    s.width = imageWidth;
    s.height = imageHeight;
    s.orientation = viewOrientation;
    s.confidence = viewConfidence;
    return s;
}

void hairModel::loadViewBuffers(const std::vector<hairView*>& views) {
    // Negative sizes clamp to 0. Each buffer holds eight views of H×W: a 640×480 image gives
    // 8·480·640 = 2,457,600 entries. The size_t casts keep that product from overflowing int.
    const int W = std::max(imageWidth, 0), H = std::max(imageHeight, 0);
    // The old buffers are freed before the new ones are allocated, so loading the views again does
    // not keep two sets.
    freeViewBuffers();
    viewOrientation = new float[size_t(8) * size_t(H) * size_t(W)];
    viewConfidence = new std::uint8_t[size_t(8) * size_t(H) * size_t(W)];
    std::cout << "start change to pointer" << std::endl;
    // Always eight views: a slot past the end of the list, or a null view, gets empty images and
    // so reads as uncovered.
    for (std::size_t v = 0; v < 8; ++v) {
        const ofImage argmax = v < views.size() && views[v] ? views[v]->getArgmax() : ofImage();
        const ofImage confidence = v < views.size() && views[v] ? views[v]->getConfidence() : ofImage();
        std::cout << "change to pointer : image " << v << std::endl;
        // Pixels the view's images do not cover (no results, or another size) read as no
        // orientation with confidence 0, which keeps them out of the hull and the fusion.
        convertView(pixelsOf(argmax), pixelsOf(confidence), int(v), W, H, viewOrientation, viewConfidence);
    }
    std::cout << "finished change to pointer" << std::endl;
}

void hairModel::buildVisualHull() {
    std::cout << "Start process tensor field" << std::endl;
    // The scale is set before the frame is built, so the vote and every later reader of the grid
    // use the same cell size.
    voxelScale = 8.0f;
    // The grid is emptied so the vote starts from no cells.
    tensorField.clear();
    const ofVec3f c = modelPosition.get();
    voteVisualHull(viewBuffers(), fieldFrame(imageWidth, imageHeight, voxelScale), c, tensorField);
    std::cout << "finish simple visual hull" << std::endl;
}

void hairModel::placeFieldHead(triangleSoup& insideMesh, headSurface& surface) const {
    insideMesh.corners.clear();
    surface = headSurface();
    if (!modelLoaded) return;
    const placementParams p = currentPlacement();
    const placementCase pc = choosePlacement(p.matchEnabled, p.fitMade);

    // The inside-test mesh: the placed head shrunk by 3% toward the placement's centre, so that
    // hull cells right on the scalp stay.
    point3 ctr = p.position;
    // The shrink centre follows the placement: position plus matchScale times the template
    // centroid without an applied fit, the landmark centroid with one, and the bare position
    // otherwise.
    if (pc == placementCase::fitNotApplied)
        ctr = {p.position.x + p.matchScale * p.templateCentroid.x, p.position.y + p.matchScale * p.templateCentroid.y,
               p.position.z + p.matchScale * p.templateCentroid.z};
    else if (pc == placementCase::fitApplied)
        ctr = p.landmarkCentroid;
    const ofVec3f centre(ctr.x, ctr.y, ctr.z);
    ofMesh shrunk = placedHeadMesh1;
    // Each vertex moves 3% toward the centre: one 100 units away ends up 97 away.
    for (ofVec3f& v : shrunk.getVertices()) v = centre + (v - centre) * 0.97f;
    // Triangle mode makes getUniqueFaces read the vertices as triples.
    shrunk.setMode(OF_PRIMITIVE_TRIANGLES);
    const std::vector<ofMeshFace> faces = shrunk.getUniqueFaces();
    // Three corners of three floats each per face.
    insideMesh.corners.reserve(faces.size() * 9);
    for (const ofMeshFace& f : faces)
        for (int c = 0; c < 3; ++c) {
            const ofVec3f& v = f.getVertex(c);
            insideMesh.corners.insert(insideMesh.corners.end(), {v.x, v.y, v.z});
        }

    // The placed growth mesh, one corner per triangle corner, with the stored (unplaced) normal
    // of each corner's OBJ vertex.
    surface.modelLoaded = true;
    // The origin is where the placement puts the point (0, 0, 0).
    const point3 origin = placePoint(p, pc, point3{});
    surface.modelOrigin = ofVec3f(origin.x, origin.y, origin.z);
    surface.corners = placedGrowthPoints(growthMesh.getVertices());
    surface.cornerNormals.reserve(surface.corners.size());
    for (std::size_t c = 0; c < surface.corners.size(); ++c) {
        // The reader checked every index of the first object; a corner without one gets no normal.
        const int n = c < objFaceIndices.size() ? objFaceIndices[c] - 1 : -1;
        surface.cornerNormals.push_back(n >= 0 && std::size_t(n) < vertexNormals.size() ? vertexNormals[std::size_t(n)]
                                                                                       : ofVec3f(0, 0, 0));
    }
}

// The steps run in order: hull vote, closing, marked grid reset, removal of cells inside the
// shrunk head, view fusion, then the tensor passes.
void hairModel::generateTensorField() {
    std::cout << "Start process tensor field" << std::endl;
    const double t0 = clockMs();
    const ofVec3f c = modelPosition.get();
    voxelScale = 8.0f;
    tensorField.clear();
    const fieldFrame frame(imageWidth, imageHeight, voxelScale);
    const viewStack views = viewBuffers();

    triangleSoup insideMesh;
    headSurface head;
    placeFieldHead(insideMesh, head);

    voteVisualHull(views, frame, c, tensorField);
    std::cout << "finish simple visual hull" << std::endl;
    std::cout << "finish affine visual hull - no action" << std::endl;
    closeVolume(tensorField, 1);
    // The marked grid takes the hull grid's dimensions, so the same (i, j, k) names the same cell
    // in both.
    markedField.reshapeUnset(tensorField.ni(), tensorField.nj(), tensorField.nk());
    fillCells(markedField, ofVec3f(0, 0, 0), 0);

    std::cout << "delete direction in grid inside head mesh" << std::endl;
    if (head.modelLoaded) {
        std::cout << "num face = " << insideMesh.faceCount() << std::endl;
        bvhStatistics stats;
        removeCellsInsideMesh(tensorField, frame, insideMesh, head.modelOrigin, bvhBuildOptions(), &stats);
        std::printf("  BVH statistics:\n");
        std::printf("    # of leaf   nodes: %d\n", stats.numLeafNodes);
        std::printf("    # of branch nodes: %d\n", stats.numBranchNodes);
        std::printf("  Max tree depth   : %d\n", stats.maxTreeDepth);
        std::fflush(stdout);
        std::cout << " finished test rt " << std::endl;
    }
    std::cout << "delete finished" << std::endl;

    // The marked grid is zeroed again right before fusion, so fuseViews starts from unmarked
    // cells.
    fillCells(markedField, ofVec3f(0, 0, 0), 0);
    std::cout << "tensorField_3d_mat finished" << std::endl;

    const double t1 = clockMs();
    selectedCellVectors.clear();
    fusionSettings settings;
    settings.centre = c;
    settings.rootAngle = rootAngleSlider;
    settings.gridX = gridX;
    settings.gridY = gridY;
    settings.gridZ = gridZ;
    // Fusion also returns the vectors of the cell chosen with Grid X, Y and Z; drawScene draws
    // them when a cell is selected.
    selectedCellVectors = fuseViews(tensorField, markedField, frame, views, head, settings, std::cout).selectedCellVectors;
    std::cout << "Filling Process time: " << (clockMs() - t1) / 1000 * 1000 << std::endl;
    std::cout << "finish filling vector from outer and inner boundary" << std::endl;

    // Each tensor pass works on the result of the one before: holes are filled from the initial
    // tensors, then smoothed, then written back as directions before the field is extended.
    tensorGrid tensors;
    initialTensors(tensorField, tensors);
    fillHoles(tensorField, tensors);
    std::cout << "finish hole filling" << std::endl;
    const int iterations = smoothTensors(tensorField, tensors);
    std::cout << "smooth the tensor finished" << std::endl;
    std::cout << "smooth iteration = " << iterations << std::endl;
    assignFilledDirections(tensorField, tensors);
    extendField(tensorField);
    std::cout << "Tensor Field Process time: " << (clockMs() - t0) / 1000 * 1000 << std::endl;
    std::cout << "extend the boundary finished" << std::endl;
    std::cout << "finish all processes" << std::endl;
}
