// Loading the head model and its colliders, and placing it: the adapter over the OBJ subset
// reader, the collider file reader and the placement engine.
#include <cmath>
#include <iostream>

#include "colliderFile.h"
#include "hairModel.h"
#include "objSubsetReader.h"
#include "placement.h"
#include "regularFile.h"
#include "textNumbers.h"

namespace {

// The toolkit loads from the data folder; the own readers open from the working directory.
const char* loaderFile(int sex) { return sex == 0 ? "headModelMale.obj" : "headModelFemale.obj"; }
const char* objFile(int sex) { return sex == 0 ? "data/headModelMale.obj" : "data//headModelFemale.obj"; }
const char* colliderFileName(int sex) { return sex == 0 ? "data/maleCollisions.txt" : "data/femaleCollisions.txt"; }

point3 toPoint(const ofVec3f& v) { return {v.x, v.y, v.z}; }
ofVec3f toVec(const point3& p) { return {p.x, p.y, p.z}; }
quat4 toQuat(const ofQuaternion& q) { return {q.x, q.y, q.z, q.w}; }

std::vector<ofVec3f> toVecs(const std::vector<point3>& points) {
    std::vector<ofVec3f> out;
    out.reserve(points.size());
    for (const point3& p : points) out.push_back(toVec(p));
    return out;
}

// A copy of the mesh with every vertex in model space.
ofMesh modelSpaceCopy(const ofMesh& mesh, const ofVec3f& centre, const ofQuaternion& q) {
    ofMesh base = mesh;
    const point3 c = toPoint(centre);
    const quat4 turn = toQuat(q);
    for (ofVec3f& v : base.getVertices()) v = toVec(toModelSpace(toPoint(v), c, turn));
    return base;
}

void printMatrixBlocks(const ofMatrix4x4& m, const std::string& suffix) {
    const ofQuaternion q = m.getRotate();
    std::cout << "get Matrix" << suffix << std::endl << m << std::endl;
    std::cout << "get Translation from Matrix" << suffix << std::endl << m.getTranslation() << std::endl;
    std::cout << "get Rotate from Matrix" << suffix << std::endl << ofMatrix4x4::newRotationMatrix(q) << std::endl;
    std::cout << "get Rotate Euler from Matrix" << suffix << std::endl << q.getEuler() << std::endl;
    std::cout << "get Scale from Matrix" << suffix << std::endl << m.getScale() << std::endl;
}

void refuse(const char* file, const std::string& why) {
    std::cout << "Head model \"" << file << "\" refused: " << why << "; the previous model stays" << std::endl;
}

// Opening a FIFO waits for a writer and reading a device such as /dev/zero never ends: only a
// regular file, or a link to one, is read (regularFile.h). The toolkit's loader opens its file
// by name, so that file is only checked; the own readers read through a regularfile::fileBuf.
const char* const notRegular = "it is not a regular file";
const char* const unreadable = "it could not be read to its end";

// Why the vertices of a loader's mesh cannot be placed, or "".
std::string unusableVertices(const ofMesh& mesh, int index) {
    for (const ofVec3f& v : mesh.getVertices()) {
        const float xyz[3] = {v.x, v.y, v.z};
        for (float c : xyz)
            if (!std::isfinite(c) || std::fabs(c) > objMaxCoordinate) {
                std::string why = "the model loader's mesh " + std::to_string(index) +
                                  " holds a vertex that is not finite or beyond ";
                textnumbers::appendDefault(why, objMaxCoordinate);
                return why;
            }
    }
    return "";
}

std::string counted(std::size_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// Reads the collider file and prints the reading's lines. Colliders are only drawn, so no
// collider file stops the head: a file that is missing, is no regular file or cannot be read
// to its end gives no spheres ("Unable to open file"), and a bad line ends the reading with
// one line that says where, keeping what came before it. False when nothing was read.
bool readColliders(const char* file, colliderFileResult& r) {
    regularfile::fileBuf buffer;
    if (buffer.open(file) != regularfile::outcome::ok) {
        std::cout << "Unable to open file" << std::endl;
        return false;
    }
    std::istream in(&buffer);
    r = readColliderFile(in);
    if (buffer.failed()) {
        r = colliderFileResult();
        std::cout << "Unable to open file" << std::endl;
        return false;
    }
    std::cout << "Open file Successful" << std::endl;
    for (const std::string& line : r.lines) std::cout << line << std::endl;
    if (!r.complete)
        std::cout << "Collider file \"" << file << "\": " << r.failure << "; the reading ends there, keeping "
                  << counted(r.radii.size(), "sphere") << " and " << counted(r.links.size(), "link") << " read before it"
                  << std::endl;
    return true;
}

}  // namespace

bool hairModel::loadHeadModel() {
    // A model is checked in full before it replaces anything, so that a refused file leaves the
    // meshes, the growth lists, their normals, the base copies and the colliders of one model
    // together, and modelLoaded set only when a model is there. The colliders, read once the
    // model is taken, never refuse it.
    if (regularfile::check(ofToDataPath(loaderFile(modelSex))) == regularfile::outcome::notRegular) {
        refuse(loaderFile(modelSex), notRegular);
        return false;
    }
    ofxAssimpModelLoader loader;
    loader.loadModel(loaderFile(modelSex), false);
    if (loader.getMeshCount() < 2) {
        refuse(loaderFile(modelSex), "the model loader gave " + std::to_string(loader.getMeshCount()) +
                                         " meshes, the head needs two (scalp and head)");
        return false;
    }
    const ofMesh mesh0 = loader.getMesh(0);
    const ofMesh mesh1 = loader.getMesh(1);

    std::cout << "get Position : " << loader.getPosition() << std::endl;
    loader.setScale(1, 1, 1);
    std::cout << "cm_model : " << ofVec3f(0, 0, 0) << std::endl;
    std::cout << "get Centroid : " << mesh1.getCentroid() << std::endl;
    std::cout << "get num vertices mesh 0 : " << mesh0.getNumVertices() << std::endl;
    std::cout << "get num vertices mesh 1 : " << mesh1.getNumVertices() << std::endl;
    std::cout << "Mode : " << int(mesh1.getMode()) << std::endl;
    std::cout << "get num vertices mesh 0 : " << mesh0.getNumVertices() << std::endl;
    std::cout << "get num vertices mesh 1 : " << mesh1.getNumVertices() << std::endl;
    printMatrixBlocks(loader.getModelMatrix(), "");
    printMatrixBlocks(loader.getMeshTransform(1), " Mesh");

    ofEnableSeparateSpecularLight();
    std::cout << "load model success" << std::endl;

    objReadResult read;
    {
        regularfile::fileBuf buffer;
        switch (buffer.open(objFile(modelSex))) {
            case regularfile::outcome::ok: break;
            case regularfile::outcome::cannotOpen: std::cout << "Impossible to open the file !" << std::endl; return false;
            case regularfile::outcome::notRegular: refuse(objFile(modelSex), notRegular); return false;
        }
        std::istream in(&buffer);
        read = readObjSubset(in);
        if (buffer.failed()) {
            refuse(objFile(modelSex), unreadable);
            return false;
        }
    }
    switch (read.status) {
        case objReadStatus::complete: break;
        case objReadStatus::unreadableFace:
            std::cout << "File can't be read by our simple parser : ( Try exporting with other options" << std::endl;
            return false;
        case objReadStatus::wordTooLong:
            refuse(objFile(modelSex), "it holds a word longer than " + std::to_string(objMaxWordLength) + " characters");
            return false;
        case objReadStatus::indexOutOfRange:
            refuse(objFile(modelSex), "a face of its first object names a vertex, texture or normal that does not exist");
            return false;
        case objReadStatus::unusableNumber:
            refuse(objFile(modelSex), read.refusal);
            return false;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string why = unusableVertices(i == 0 ? mesh0 : mesh1, i);
        if (!why.empty()) {
            refuse(loaderFile(modelSex), why);
            return false;
        }
    }
    const objSubsetData& d = read.data;
    std::cout << "*** size of temp_vertices = " << d.vertices.size() << std::endl;
    std::cout << "*** size of temp_uvs = " << d.uvs.size() << std::endl;
    std::cout << "*** size of temp_normals = " << d.normals.size() << std::endl;
    std::cout << "*** size of vertexIndices = " << d.vertexIndices.size() << std::endl;
    std::cout << "*** size of uvIndices = " << d.uvIndices.size() << std::endl;
    std::cout << "*** size of normalIndices = " << d.normalIndices.size() << std::endl;

    const objGrowthData g = buildGrowthData(d);
    ofMesh growth(OF_PRIMITIVE_TRIANGLES);
    for (std::size_t i = 0; i < g.positions.size(); ++i) {
        growth.addVertex(toVec(g.positions[i]));
        growth.addTexCoord(ofVec2f(g.texCoords[i].u, g.texCoords[i].v));
        growth.addNormal(toVec(g.normals[i]));
    }
    std::cout << "*** size of growthMesh = " << growth.getNumVertices() << std::endl;
    std::cout << " process normal of each vertex " << std::endl;
    std::cout << "*** size of each vertex normal = " << g.vertexNormals.size() << std::endl;

    headModel = loader;
    headMesh = mesh1;
    objVertices = toVecs(d.vertices);
    objFaceIndices = d.vertexIndices;
    growthMesh = std::move(growth);
    vertexNormals = toVecs(g.vertexNormals);
    modelLoaded = true;
    loadColliders();

    const ofVec3f c0 = mesh0.getCentroid();
    headMesh1Base = modelSpaceCopy(mesh1, c0, headModel.getMeshTransform(1).getRotate());
    headMesh0Base = modelSpaceCopy(mesh0, c0, headModel.getMeshTransform(0).getRotate());
    ofVec3f position = modelPosition.get();
    updateMeshes(position);
    return true;
}

void hairModel::loadColliders() {
    colliders.clear();
    colliderCenters.clear();
    colliderRadii.clear();
    colliderLinks.clear();
    colliderFileResult r;
    const char* file = colliderFileName(modelSex);
    if (!readColliders(file, r)) return;
    for (std::size_t i = 0; i < r.radii.size(); ++i) {
        colliderRadii.push_back(r.radii[i]);
        colliderCenters.push_back(toVec(r.centres[i]));
        ofSpherePrimitive sphere;
        sphere.setRadius(r.radii[i]);
        sphere.setPosition(colliderCenters.back());
        colliders.push_back(sphere);
    }
    for (const auto& link : r.links) colliderLinks.push_back({link[0], link[1]});
    if (r.scaledSeen) scaledStrands = r.scaled;
    // A reading that ended early leaves collidersLoaded as it was.
    if (!r.complete) return;
    collidersLoaded = true;
    if (r.radii.empty())
        std::cout << "Collider file \"" << file << "\" holds no sphere" << std::endl;
    else
        std::cout << "Load Sphere Collider Successful" << std::endl;
}

placementParams hairModel::currentPlacement() const {
    placementParams p;
    p.position = toPoint(modelPosition.get());
    p.scale = modelScale;
    p.matchEnabled = shapeMatchEnable.get();
    p.fitMade = shapeMatched;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.rotation[r][c] = mat_R[r * 3 + c];
    p.matchScale = matchScale;
    p.templateCentroid = toPoint(templateCentroid);
    p.landmarkCentroid = toPoint(landmarkCentroid);
    return p;
}

void hairModel::updateMeshes(ofVec3f&) {
    if (!modelLoaded) return;
    // A first load that was refused leaves no model to place.
    if (headModel.getMeshCount() < 2) return;
    placedHeadMesh1 = headModel.getMesh(1);
    const placementParams p = currentPlacement();
    const placementCase c = choosePlacement(p.matchEnabled, p.fitMade);
    std::vector<ofVec3f>& out = placedHeadMesh1.getVertices();
    const std::vector<ofVec3f>& base = headMesh1Base.getVertices();
    const std::size_t n = std::min(out.size(), base.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = toVec(placePoint(p, c, toPoint(base[i])));
}

void hairModel::modelScaleChanged(float&) {
    modelScale = modelScaleSlider;
    ofVec3f position = modelPosition.get();
    updateMeshes(position);
}

void hairModel::shapeMatchEnableChanged(bool&) {
    if (!modelLoaded) return;
    ofVec3f position = modelPosition.get();
    updateMeshes(position);
}

std::vector<ofVec3f> hairModel::placedGrowthPoints(const std::vector<ofVec3f>& points) const {
    std::vector<ofVec3f> placed;
    if (!modelLoaded) return placed;
    const point3 cg = toPoint(growthMesh.getCentroid());
    // A load refused before any model was taken leaves no mesh transform: no turn then.
    const quat4 q0 = headModel.getMeshCount() > 0 ? toQuat(headModel.getMeshTransform(0).getRotate()) : quat4();
    const placementParams p = currentPlacement();
    const placementCase c = choosePlacement(p.matchEnabled, p.fitMade);
    placed.reserve(points.size());
    for (const ofVec3f& v : points) placed.push_back(toVec(placePoint(p, c, toModelSpace(toPoint(v), cg, q0))));
    return placed;
}
