#pragma once
#include <vector>

#include "ofColor.h"
#include "ofVec2f.h"
#include "ofVec3f.h"

enum ofPrimitiveMode {
    OF_PRIMITIVE_TRIANGLES,
    OF_PRIMITIVE_TRIANGLE_STRIP,
    OF_PRIMITIVE_TRIANGLE_FAN,
    OF_PRIMITIVE_LINES,
    OF_PRIMITIVE_LINE_STRIP,
    OF_PRIMITIVE_LINE_LOOP,
    OF_PRIMITIVE_POINTS,
    // Four corners per face: the batched boxes of the scene drawing.
    OF_PRIMITIVE_QUADS,
};

// One triangle: three corners with their normals (zero when the mesh has none).
class ofMeshFace {
public:
    const ofVec3f& getVertex(int i) const { return vertices[i]; }
    void setVertex(int i, const ofVec3f& v) { vertices[i] = v; }
    const ofVec3f& getNormal(int i) const { return normals[i]; }
    void setNormal(int i, const ofVec3f& n) { normals[i] = n; }
    bool hasNormals() const { return withNormals; }
    // Unit normal of the corners' plane, counter-clockwise front.
    ofVec3f getFaceNormal() const {
        return (vertices[1] - vertices[0]).getCrossed(vertices[2] - vertices[0]).getNormalized();
    }
    ofVec3f vertices[3];
    ofVec3f normals[3];
    bool withNormals = false;
};

// Vertices with optional normals, texture coordinates, float colours and indices.
// Only the draw calls touch GL; everything else works without a window.
class ofMesh {
public:
    ofMesh() = default;
    explicit ofMesh(ofPrimitiveMode m) : mode(m) {}

    void setMode(ofPrimitiveMode m) { mode = m; }
    ofPrimitiveMode getMode() const { return mode; }

    void addVertex(const ofVec3f& v) { vertices.push_back(v); }
    void addVertices(const std::vector<ofVec3f>& v) { vertices.insert(vertices.end(), v.begin(), v.end()); }
    void addNormal(const ofVec3f& n) { normals.push_back(n); }
    void addNormals(const std::vector<ofVec3f>& n) { normals.insert(normals.end(), n.begin(), n.end()); }
    void addTexCoord(const ofVec2f& t) { texCoords.push_back(t); }
    void addTexCoords(const std::vector<ofVec2f>& t) { texCoords.insert(texCoords.end(), t.begin(), t.end()); }
    void addColor(const ofFloatColor& c) { colors.push_back(c); }
    void addColors(const std::vector<ofFloatColor>& c) { colors.insert(colors.end(), c.begin(), c.end()); }
    void addIndex(unsigned int i) { indices.push_back(i); }
    void addIndices(const std::vector<unsigned int>& i) { indices.insert(indices.end(), i.begin(), i.end()); }
    void addTriangle(unsigned int a, unsigned int b, unsigned int c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }

    std::vector<ofVec3f>& getVertices() { return vertices; }
    const std::vector<ofVec3f>& getVertices() const { return vertices; }
    std::vector<ofVec3f>& getNormals() { return normals; }
    const std::vector<ofVec3f>& getNormals() const { return normals; }
    std::vector<ofVec2f>& getTexCoords() { return texCoords; }
    const std::vector<ofVec2f>& getTexCoords() const { return texCoords; }
    std::vector<ofFloatColor>& getColors() { return colors; }
    const std::vector<ofFloatColor>& getColors() const { return colors; }
    std::vector<unsigned int>& getIndices() { return indices; }
    const std::vector<unsigned int>& getIndices() const { return indices; }

    std::size_t getNumVertices() const { return vertices.size(); }
    std::size_t getNumNormals() const { return normals.size(); }
    std::size_t getNumTexCoords() const { return texCoords.size(); }
    std::size_t getNumColors() const { return colors.size(); }
    std::size_t getNumIndices() const { return indices.size(); }
    bool hasVertices() const { return !vertices.empty(); }
    bool hasNormals() const { return !normals.empty(); }
    bool hasColors() const { return !colors.empty(); }
    bool hasTexCoords() const { return !texCoords.empty(); }
    bool hasIndices() const { return !indices.empty(); }

    const ofVec3f& getVertex(std::size_t i) const { return vertices[i]; }
    void setVertex(std::size_t i, const ofVec3f& v) { vertices[i] = v; }
    const ofVec3f& getNormal(std::size_t i) const { return normals[i]; }
    void setNormal(std::size_t i, const ofVec3f& n) { normals[i] = n; }
    const ofVec2f& getTexCoord(std::size_t i) const { return texCoords[i]; }
    const ofFloatColor& getColor(std::size_t i) const { return colors[i]; }
    void setColor(std::size_t i, const ofFloatColor& c) { colors[i] = c; }
    unsigned int getIndex(std::size_t i) const { return indices[i]; }

    // Whether drawing uses the per-vertex colours (on by default when there are any).
    void enableColors() { useColors = true; }
    void disableColors() { useColors = false; }
    bool usingColors() const { return useColors; }
    void enableNormals() { useNormals = true; }
    void disableNormals() { useNormals = false; }
    void enableTextures() { useTextures = true; }
    void disableTextures() { useTextures = false; }
    void enableIndices() { useIndices = true; }
    void disableIndices() { useIndices = false; }

    void clear();
    void clearVertices() { vertices.clear(); }
    void clearNormals() { normals.clear(); }
    void clearColors() { colors.clear(); }
    void clearTexCoords() { texCoords.clear(); }
    void clearIndices() { indices.clear(); }

    // Mean of the vertices, summed in order in single precision; (0, 0, 0) without vertices.
    ofVec3f getCentroid() const;
    // The triangles of a triangle-list mesh, one face per three indices (or per three
    // vertices when there are no indices); corners that reach past the vertices end the list.
    std::vector<ofMeshFace> getUniqueFaces() const;

    // Drawing in the current transform; per-vertex colours replace the drawing colour.
    void draw() const;
    // Triangles as their edges; line and point meshes as they are.
    void drawWireframe() const;
    void drawVertices() const;

private:
    void render(int glMode, bool wire) const;
    ofPrimitiveMode mode = OF_PRIMITIVE_TRIANGLES;
    std::vector<ofVec3f> vertices;
    std::vector<ofVec3f> normals;
    std::vector<ofVec2f> texCoords;
    std::vector<ofFloatColor> colors;
    std::vector<unsigned int> indices;
    bool useColors = true, useNormals = true, useTextures = true, useIndices = true;
};

// The cube of half edge 1 about the origin: each face's outward normal and its four corners,
// counter-clockwise seen from outside. Shared by the immediate-mode box and by meshes of boxes.
struct ofBoxFace {
    float normal[3];
    float corner[4][3];
};
extern const ofBoxFace ofBoxFaces[6];
// The same cube's twelve edges, each as its two end corners: four along x, four along y,
// four along z.
extern const float ofBoxEdges[12][2][3];
