#pragma once
// 3D model files through Assimp: the meshes of a file, in the importer's order, each with
// the transform of the node that holds it.
//
// The loader copies everything it needs out of the importer at load time, so it is a plain
// value: it can be copied, and a model loaded into a spare loader can replace the current
// one only once it has been checked. No GL call is made; the meshes are drawn as ofMesh.
// Any thread may use a loader that no other thread uses at the same time.

#include <string>
#include <vector>

#include "ofMatrix4x4.h"
#include "ofMesh.h"
#include "ofVec3f.h"

class ofxAssimpModelLoader {
public:
    // Reads the file; a relative name resolves against the data folder like the other file
    // operations of the toolkit. Without `optimize` every mesh of the file stays a mesh of its
    // own, in file order; with it the importer may merge meshes and nodes. A failure is
    // reported through ofLog (module "ofxAssimpModelLoader") and leaves the loader empty.
    bool loadModel(const std::string& fileName, bool optimize = false);
    // Forgets the model; position and scale are kept.
    void clear();

    bool hasMeshes() const { return !meshes.empty(); }
    unsigned int getMeshCount() const { return static_cast<unsigned int>(meshes.size()); }
    // A copy of mesh i: positions, normals, texture coordinates and colours per vertex,
    // the faces as indices. Triangle meshes are in triangle mode, line and point meshes in
    // line or point mode. An index outside the meshes logs an error and gives an empty mesh.
    ofMesh getMesh(unsigned int i) const;
    // Accumulated node transform (root to the first node that references mesh i), p' = M p.
    // A mesh that no node references, or an index outside the meshes, gives the identity.
    ofMatrix4x4 getMeshTransform(unsigned int i) const;
    // The file the model came from, as resolved; empty while no model is loaded.
    const std::string& getPath() const { return path; }

    // Placement of the whole model, applied by the model matrix: translation times scale.
    void setPosition(float x, float y, float z) { position = ofVec3f(x, y, z); }
    ofVec3f getPosition() const { return position; }
    void setScale(float x, float y, float z) { scale = ofVec3f(x, y, z); }
    ofVec3f getScale() const { return scale; }
    ofMatrix4x4 getModelMatrix() const;

private:
    struct meshEntry {
        ofMesh mesh;
        ofMatrix4x4 transform;
    };
    std::vector<meshEntry> meshes;
    std::string path;
    ofVec3f position{0, 0, 0};
    ofVec3f scale{1, 1, 1};
};
