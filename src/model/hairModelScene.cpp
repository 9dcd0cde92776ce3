// The model screen: the only part of the 3D stage that draws.
//
// Every layer is drawn from the data of the frame, as one mesh per layer (boxes, arrows,
// slices, strands) drawn with one call: thousands of hull cells or strand points would
// otherwise cost one draw call each. The colours, the order of the layers and the colour each
// layer leaves behind are those of drawing the boxes one at a time. The two grid box layers
// (hull, marked field) scan every cell of the grid; their meshes are kept and drawn again while
// the grid they were built from is byte for byte the grid of the frame, so an unchanged field
// costs one comparison per frame instead of a scan and a refill of a quarter million vertices.
#include <cmath>
#include <cstring>

#include "hairModel.h"

namespace {

// One colour per vertex, as the boxes would have been drawn in the current drawing colour.
ofFloatColor floatColour(int r, int g, int b, int a) {
    return ofFloatColor(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f);
}

// A batch of axis-aligned boxes, filled (quads with outward normals) or as outlines
// (their twelve edges), per the fill mode in effect when the batch starts.
class boxBatch {
public:
    explicit boxBatch(bool fill = ofGetFill()) {
        mesh.enableColors();
        reset(fill);
    }
    // Empties the batch for boxes in this fill mode; the arrays keep their room.
    void reset(bool fill) {
        filled = fill;
        mesh.clear();
        mesh.setMode(filled ? OF_PRIMITIVE_QUADS : OF_PRIMITIVE_LINES);
    }

    void add(const ofVec3f& c, float edge, const ofFloatColor& colour) {
        const float h = edge * 0.5f;
        if (filled)
            addFaces(c, h, colour);
        else
            addEdges(c, h, colour);
    }
    bool empty() const { return mesh.getNumVertices() == 0; }
    void draw() const { mesh.draw(); }

private:
    void addFaces(const ofVec3f& c, float h, const ofFloatColor& colour) {
        for (const ofBoxFace& f : ofBoxFaces)
            for (const auto& k : f.corner) {
                mesh.addVertex(ofVec3f(c.x + k[0] * h, c.y + k[1] * h, c.z + k[2] * h));
                mesh.addNormal(ofVec3f(f.normal[0], f.normal[1], f.normal[2]));
                mesh.addColor(colour);
            }
    }
    void addEdges(const ofVec3f& c, float h, const ofFloatColor& colour) {
        const float x[2] = {c.x - h, c.x + h}, y[2] = {c.y - h, c.y + h}, z[2] = {c.z - h, c.z + h};
        auto line = [&](const ofVec3f& a, const ofVec3f& b) {
            mesh.addVertex(a);
            mesh.addVertex(b);
            mesh.addColor(colour);
            mesh.addColor(colour);
        };
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                line(ofVec3f(x[0], y[a], z[b]), ofVec3f(x[1], y[a], z[b]));
                line(ofVec3f(x[a], y[0], z[b]), ofVec3f(x[a], y[1], z[b]));
                line(ofVec3f(x[a], y[b], z[0]), ofVec3f(x[a], y[b], z[1]));
            }
    }

    bool filled = true;
    ofMesh mesh;
};

// The grid, frame and fill mode a box layer was built from.
struct gridKey {
    bool valid = false;
    fieldGrid grid;
    fieldFrame frame;
    bool filled = true;

    bool matches(const fieldGrid& g, const fieldFrame& f, bool fill) const {
        return valid && fill == filled && f.width == frame.width && f.height == frame.height &&
               std::memcmp(&f.scale, &frame.scale, sizeof f.scale) == 0 && g.sameShape(grid) &&
               (g.empty() || std::memcmp(g.data(), grid.data(), g.size() * sizeof(ofVec3f)) == 0);
    }
    void set(const fieldGrid& g, const fieldFrame& f, bool fill) {
        grid = g;
        frame = f;
        filled = fill;
        valid = true;
    }
};

// Cell (i, j, k) of a grid of this shape lies inside (not on the border) and has at least one
// empty face neighbour.
bool insideNextToEmpty(const fieldGrid& g, int i, int j, int k) {
    if (i < 1 || j < 1 || k < 1 || i > g.ni() - 2 || j > g.nj() - 2 || k > g.nk() - 2) return false;
    return isEmptyCell(g.at(i - 1, j, k)) || isEmptyCell(g.at(i + 1, j, k)) || isEmptyCell(g.at(i, j - 1, k)) ||
           isEmptyCell(g.at(i, j + 1, k)) || isEmptyCell(g.at(i, j, k - 1)) || isEmptyCell(g.at(i, j, k + 1));
}

// The marked-field colour a cell whose x is 4 sets, by v = |z|; v = 0 sets none.
bool markColour(float v, ofFloatColor& colour) {
    if (!(v > 0)) return false;
    if (v < 10)
        colour = floatColour(0, 0, 255, 127);
    else if (v < 50)
        colour = floatColour(0, 128, 255, 127);
    else if (v < 100)
        colour = floatColour(0, 255, 255, 127);
    else if (v < 150)
        colour = floatColour(0, 255, 128, 127);
    else if (v < 200)
        colour = floatColour(0, 255, 0, 127);
    else if (v < 300)
        colour = floatColour(128, 255, 0, 127);
    else if (v < 400)
        colour = floatColour(255, 255, 0, 127);
    else
        colour = floatColour(255, 128, 0, 127);
    return true;
}

ofColor byteColour(const ofFloatColor& c) {
    auto b = [](float v) { return (unsigned char)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f); };
    return ofColor(b(c.r), b(c.g), b(c.b), b(c.a));
}

// One slice of the orientation field: every cell a strip c - 4v, c, c + 4v, as two segments.
struct sliceBatch {
    ofMesh mesh{OF_PRIMITIVE_LINES};
    sliceBatch() { mesh.enableColors(); }
    void add(const fieldGrid& g, const ofVec3f& c, int i, int j, int k) {
        const ofVec3f v = g.at(i, j, k);
        const bool edge = insideNextToEmpty(g, i, j, k);
        const ofFloatColor a = edge ? ofFloatColor(1, 0, 0, 1) : ofFloatColor(0, 0.3f, 1, 1);
        const ofFloatColor m(1, 1, 0, 1);
        const ofFloatColor b = edge ? ofFloatColor(1, 0.3f, 0, 1) : ofFloatColor(0.3f, 0, 1, 1);
        mesh.addVertex(c - v * 4.0f);
        mesh.addColor(a);
        mesh.addVertex(c);
        mesh.addColor(m);
        mesh.addVertex(c);
        mesh.addColor(m);
        mesh.addVertex(c + v * 4.0f);
        mesh.addColor(b);
    }
    void draw() const {
        ofDisableLighting();
        mesh.draw();
        ofEnableLighting();
    }
};

}  // namespace

// What the scene keeps between frames: the two grid box layers with what they were built
// from, and the strand batches, whose arrays keep their room from frame to frame.
struct sceneLayerCache {
    gridKey hullKey;
    boxBatch hull;

    gridKey markedKey;
    ofColor markedIncoming;  // the drawing colour the first cells inherit
    boxBatch marked;
    ofFloatColor markedLast;
    bool markedSet = false;

    ofMesh strandSegments{OF_PRIMITIVE_LINES};
    boxBatch rootBoxes{false};
};

void hairModel::drawViewPlane(int i) {
    if (i < 0 || i >= int(viewImages.size()) || i >= int(viewPlanes.size())) return;
    const ofImage& image = viewImages[size_t(i)];
    ofPlanePrimitive& plane = viewPlanes[size_t(i)];
    ofPushMatrix();
    ofRotateDeg(45.0f * float(i), 0, 1, 0);
    ofRotateDeg(180, 0, 0, 1);
    ofRotateDeg(180, 0, 1, 0);
    plane.set(float(image.getWidth()), float(image.getHeight()));
    plane.setPosition(0, 0, -2);
    plane.setResolution(2, 2);
    plane.mapTexCoordsFromTexture(image);
    if (image.isAllocated()) plane.draw(image);
    ofPopMatrix();
}

void hairModel::drawScene() {
    const int Wwin = ofGetWidth(), Hwin = ofGetHeight();
    const fieldFrame frame(imageWidth, imageHeight, voxelScale);
    camera.begin();

    // The light is fixed in a frame turned by "Light Rotate" plus the head's yaw.
    ofPushMatrix();
    ofTranslate(0, 0, 20);
    ofRotateDeg(float(lightRotateSlider) + viewYaw, 0, 1, 0);
    const double lightX = 0.3 * Wwin;
    light.setPosition(float(lightX + std::cos(lightX)), float(Hwin / 2), 600);
    ofEnableLighting();
    light.enable();
    ofMesh marker(OF_PRIMITIVE_LINE_STRIP);
    marker.addVertex(ofVec3f(0, 50, 0));
    marker.addVertex(ofVec3f(0, 0, 0));
    marker.addVertex(ofVec3f(50, 0, 0));
    marker.draw();
    ofPopMatrix();

    ofPushMatrix();
    ofTranslate(0, 0, 20);
    ofEnableDepthTest();
    ofDisableLighting();

    if (showAllImages) {
        drawViewPlane(0);
        drawViewPlane(1);
        drawViewPlane(7);
    }
    ofEnableLighting();

    // Face landmarks and, after a fit, the fitted template landmarks.
    if (landmarksReady && showFaceLandmark) {
        ofSetLineWidth(2.5f);
        boxBatch boxes;
        ofFloatColor last;
        bool any = false;
        const int n = int(nPointSlider);
        for (int j = 0; j < 68 && j < int(faceLandmarks3d.size()); ++j) {
            last = j == n ? floatColour(255, 0, 0, 255) : floatColour(255, 0, 0, 127);
            boxes.add(faceLandmarks3d[size_t(j)], 4, last);
            any = true;
            if (shapeMatched && j < int(faceLandMark3d_f.size())) {
                const ofVec3f x = faceLandMark3d_f[size_t(j)] - templateCentroid;
                ofVec3f r;
                r.x = mat_R[0] * x.x + mat_R[1] * x.y + mat_R[2] * x.z;
                r.y = mat_R[3] * x.x + mat_R[4] * x.y + mat_R[5] * x.z;
                r.z = mat_R[6] * x.x + mat_R[7] * x.y + mat_R[8] * x.z;
                last = floatColour(0, 0, 255, 255);
                boxes.add(r * matchScale + landmarkCentroid, 4, last);
            }
        }
        boxes.draw();
        if (any) ofSetColor(byteColour(last));
        ofSetLineWidth(1);
    }

    if (modelLoaded && showModel) {
        ofPushMatrix();
        ofSetColor(255, 255, 255, 255);
        ofRotateDeg(viewYaw, 0, 1, 0);
        if (showWireframe) {
            ofSetColor(0, 0, 0, 255);
            placedHeadMesh1.drawWireframe();
        } else {
            placedHeadMesh1.draw();
        }
        ofPopMatrix();
    }

    // Colliders: a few dozen spheres, placed by the three placement cases with their own
    // factor 0.85, the "no fit" case on the slider's scale.
    if (collidersLoaded && showColliders) {
        const placementParams p = currentPlacement();
        const placementCase pc = choosePlacement(p.matchEnabled, p.fitMade);
        const ofVec3f cg = growthMesh.getCentroid();
        const ofQuaternion q0 = headModel.getMeshCount() > 0 ? headModel.getMeshTransform(0).getRotate() : ofQuaternion();
        const float sliderScale = modelScaleSlider;
        const ofVec3f P = modelPosition.get();
        auto turned = [&](const ofVec3f& v) {
            ofVec3f r;
            r.x = mat_R[0] * v.x + mat_R[1] * v.y + mat_R[2] * v.z;
            r.y = mat_R[3] * v.x + mat_R[4] * v.y + mat_R[5] * v.z;
            r.z = mat_R[6] * v.x + mat_R[7] * v.y + mat_R[8] * v.z;
            return r;
        };
        for (std::size_t i = 0; i < colliders.size() && i < colliderCenters.size() && i < colliderRadii.size(); ++i) {
            const ofVec3f x = q0 * (colliderCenters[i] - cg);
            const float r = colliderRadii[i];
            ofVec3f position;
            float radius;
            switch (pc) {
                case placementCase::fitApplied:
                    position = turned(x - templateCentroid) * 0.85f * matchScale + landmarkCentroid;
                    radius = r * matchScale * 0.85f;
                    break;
                case placementCase::fitNotApplied:
                    position = turned(x - templateCentroid) * 0.85f * modelScale + P + templateCentroid * matchScale;
                    radius = r * sliderScale * 0.85f;
                    break;
                default:
                    position = x * 0.85f * sliderScale + P;
                    radius = r * sliderScale * 0.85f;
                    break;
            }
            colliders[i].setPosition(position);
            colliders[i].setRadius(radius);
            if (showWireframe) {
                ofSetColor(255, 0, 0, 255);
                colliders[i].drawWireframe();
            } else {
                colliders[i].draw();
            }
        }
    }

    // Root normals: one arrow per strand root, shafts and heads each one batch.
    if (showRootNormal && modelLoaded) {
        ofSetColor(0, 0, 0, 255);
        const std::vector<ofVec3f> roots = placedGrowthPoints(objVertices);
        const float angle = float(int(rootAngleSlider));
        ofMesh shafts(OF_PRIMITIVE_LINES), heads(ofGetFill() ? OF_PRIMITIVE_TRIANGLES : OF_PRIMITIVE_LINES);
        const bool filledHeads = ofGetFill();
        const float headSize = 1.0f;
        for (std::size_t k = 0; k < roots.size() && k < vertexNormals.size(); ++k) {
            const ofVec3f n = vertexNormals[k];
            const ofVec3f tip = roots[k] + n.getRotated(angle, n.getCrossed(ofVec3f(0, -1, 0))) * 5.0f;
            const ofVec3f d = tip - roots[k];
            const float len = d.length();
            const ofVec3f dir = len > 0 ? d / len : ofVec3f(0, 0, 1);
            const ofVec3f base = tip - dir * headSize;
            shafts.addVertex(roots[k]);
            shafts.addVertex(base);
            const ofVec3f a = std::fabs(dir.x) < 0.9f ? ofVec3f(1, 0, 0) : ofVec3f(0, 1, 0);
            const ofVec3f u = dir.getCrossed(a).getNormalized(), v = dir.getCrossed(u).getNormalized();
            const int segs = 12;
            const float r = headSize * 0.5f;
            for (int i = 0; i < segs; ++i) {
                const double t0 = TWO_PI * i / segs, t1 = TWO_PI * (i + 1) / segs;
                const ofVec3f n0 = u * float(std::cos(t0)) + v * float(std::sin(t0));
                const ofVec3f n1 = u * float(std::cos(t1)) + v * float(std::sin(t1));
                if (filledHeads) {
                    heads.addVertex(tip);
                    heads.addNormal(dir);
                    heads.addVertex(base + n0 * r);
                    heads.addNormal(n0);
                    heads.addVertex(base + n1 * r);
                    heads.addNormal(n1);
                } else {
                    heads.addVertex(base + n0 * r);
                    heads.addVertex(base + n1 * r);
                }
            }
        }
        shafts.draw();
        heads.draw();
    }

    if (!sceneLayers) sceneLayers = std::make_shared<sceneLayerCache>();
    sceneLayerCache& cache = *sceneLayers;

    // Visual hull: occupied interior cells with an empty face neighbour.
    if (showVisualHull && !tensorField.empty()) {
        ofSetLineWidth(2.5f);
        const fieldGrid& g = tensorField;
        if (!cache.hullKey.matches(g, frame, ofGetFill())) {
            cache.hull.reset(ofGetFill());
            const ofFloatColor cyan = floatColour(0, 255, 255, 100);
            for (int i = 1; i <= g.ni() - 2; ++i)
                for (int j = 1; j <= g.nj() - 2; ++j)
                    for (int k = 1; k <= g.nk() - 2; ++k)
                        if (!isEmptyCell(g.at(i, j, k)) && insideNextToEmpty(g, i, j, k))
                            cache.hull.add(frame.centre(i, j, k), 1, cyan);
            cache.hullKey.set(g, frame, ofGetFill());
        }
        if (!cache.hull.empty()) {
            cache.hull.draw();
            ofSetColor(0, 255, 255, 100);
        }
        ofSetLineWidth(1);
    }

    // Marked field: every cell sets the colour in turn, a cell seen by one view keeps the
    // colour of the cell before it.
    if (showMarkedField) {
        ofSetLineWidth(2.5f);
        const fieldGrid& g = markedField;
        const ofColor incoming = ofGetStyleColor();
        if (!cache.markedKey.matches(g, frame, ofGetFill()) || !(incoming == cache.markedIncoming)) {
            cache.marked.reset(ofGetFill());
            ofFloatColor current =
                ofFloatColor(incoming.r / 255.0f, incoming.g / 255.0f, incoming.b / 255.0f, incoming.a / 255.0f);
            bool set = false;
            for (int i = 0; i < g.ni(); ++i)
                for (int j = 0; j < g.nj(); ++j)
                    for (int k = 0; k < g.nk(); ++k) {
                        const ofVec3f& m = g.at(i, j, k);
                        if (isEmptyCell(m)) {
                            current = floatColour(255, 255, 255, 20);
                            set = true;
                            continue;
                        }
                        if (m.x == 4.0f && markColour(std::fabs(m.z), current)) set = true;
                        cache.marked.add(frame.centre(i, j, k), 1, current);
                    }
            cache.markedKey.set(g, frame, ofGetFill());
            cache.markedIncoming = incoming;
            cache.markedLast = current;
            cache.markedSet = set;
        }
        cache.marked.draw();
        if (cache.markedSet) ofSetColor(byteColour(cache.markedLast));
        ofSetLineWidth(1);
    }

    // Field slices through depth "Section Grid" and through column "Section Grid".
    const int section = sectionGrid;
    if (showTensorFieldZ) {
        ofSetLineWidth(2.5f);
        const fieldGrid& g = tensorField;
        if (section >= 0 && section < g.nj()) {
            sliceBatch slice;
            for (int i = 0; i < g.ni(); ++i)
                for (int k = 0; k < g.nk(); ++k) slice.add(g, frame.centre(i, section, k), i, section, k);
            slice.draw();
        }
        ofSetLineWidth(1);
    }
    if (showTensorFieldX) {
        ofSetLineWidth(2.5f);
        const fieldGrid& g = tensorField;
        if (section >= 0 && section < g.nk()) {
            sliceBatch slice;
            for (int i = 0; i < g.ni(); ++i)
                for (int j = 0; j < g.nj(); ++j) slice.add(g, frame.centre(i, j, section), i, j, section);
            slice.draw();
        }
        ofSetLineWidth(1);
    }

    // The grid cell chosen with "Grid X", "Grid Y" and "Grid Z".
    if (selectGrid) {
        ofSetLineWidth(3.5f);
        const ofVec3f c = frame.centre(int(gridY), int(gridZ), int(gridX));
        ofNoFill();
        ofSetColor(255, 25, 25, 127);
        ofDrawBox(c, 5);
        ofPushMatrix();
        ofTranslate(c);
        ofDrawAxis(1);
        ofPopMatrix();
        ofMesh vectors(OF_PRIMITIVE_LINES);
        vectors.enableColors();
        const ofFloatColor dark(0, 0, 0, 0.8f);
        for (const ofVec3f& u : selectedCellVectors) {
            vectors.addVertex(c - u * 2.0f);
            vectors.addVertex(c);
            vectors.addVertex(c);
            vectors.addVertex(c + u * 2.0f);
            for (int q = 0; q < 4; ++q) vectors.addColor(dark);
        }
        vectors.draw();
        ofFill();
        ofSetLineWidth(1);
    }

    // Strands: the meshes refreshed from the current lists, then every strand up to its cut
    // and "Vertices" as segments of one batch, and the root boxes as outlines of another.
    if (!strandMeshes.empty()) {
        if (showSmoothName)
            refreshSmoothStrandMeshes();
        else
            refreshStrandMeshes();
        ofSetLineWidth(3);
        ofMesh& segments = cache.strandSegments;
        segments.clear();
        segments.enableColors();
        boxBatch& rootBoxes = cache.rootBoxes;
        rootBoxes.reset(false);  // the root boxes are outlines; the strips are drawn in filled mode
        ofFill();
        const int limit = verticesSlider;
        const int selected = strandSelector;
        for (std::size_t i = 0; i < strandMeshes.size(); ++i) {
            const std::vector<ofVec3f>& v = strandMeshes[i].getVertices();
            const std::vector<ofFloatColor>& col = strandMeshes[i].getColors();
            const long long cut = i < strandCutIndex.size() ? strandCutIndex[i] : (long long)v.size();
            long long count = std::min<long long>((long long)v.size(), limit);
            count = std::min(count, cut + 1);
            if (count <= 0) continue;
            rootBoxes.add(v[0], 3, int(i) == selected ? floatColour(255, 0, 0, 255) : floatColour(0, 0, 0, 255));
            for (long long k = 1; k < count; ++k) {
                segments.addVertex(v[size_t(k - 1)]);
                segments.addColor(size_t(k - 1) < col.size() ? col[size_t(k - 1)] : ofFloatColor(1, 1, 1, 1));
                segments.addVertex(v[size_t(k)]);
                segments.addColor(size_t(k) < col.size() ? col[size_t(k)] : ofFloatColor(1, 1, 1, 1));
            }
        }
        rootBoxes.draw();
        segments.draw();
    }
    ofDisableDepthTest();
    ofPopMatrix();

    ofPushMatrix();
    ofTranslate(0, 0, 20);
    ofSetColor(255, 255, 255);
    ofNoFill();
    ofPopMatrix();
    ofDisableLighting();
    ofFill();
    camera.end();

    gui.draw();
    sectionGrid.setPosition(20, Hwin - 60);
    if (imageWidth > 0 || imageHeight > 0) {
        gridX.setPosition(20, Hwin - 120);
        gridY.setPosition(20, Hwin - 100);
        gridZ.setPosition(20, Hwin - 80);
        gridX.draw();
        gridY.draw();
        gridZ.draw();
    }
    sectionGrid.draw();
    strandSelector.draw();
}
