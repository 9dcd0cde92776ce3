/*
 * Imports a model file through Assimp and copies it into plain toolkit types. loadModel reads the
 * scene with a local importer, walks the node tree once to give each mesh the transform of the
 * first node that references it, then converts every aiMesh to an ofMesh. The scene is freed with
 * the importer when loadModel returns, so nothing keeps pointing into it; the accessors only read
 * the stored entries, and the model matrix comes from position and scale alone.
 */
#include "ofxAssimpModelLoader.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <functional>

#include "ofFileUtils.h"
#include "ofLog.h"

namespace {

ofMatrix4x4 toMatrix(const aiMatrix4x4& a) {
    // Both are row-major with the translation in the last column.
    const float rows[16] = {float(a.a1), float(a.a2), float(a.a3), float(a.a4), float(a.b1), float(a.b2),
                            float(a.b3), float(a.b4), float(a.c1), float(a.c2), float(a.c3), float(a.c4),
                            float(a.d1), float(a.d2), float(a.d3), float(a.d4)};
    return ofMatrix4x4(rows);
}

ofMesh toMesh(const aiMesh& in) {
    ofMesh out;
    // The mode follows the primitive flags only when they name exactly one type; any mix, such as
    // points with triangles, falls through to triangles.
    const unsigned int pointsOnly = aiPrimitiveType_POINT, linesOnly = aiPrimitiveType_LINE;
    int corners = 3;
    if (in.mPrimitiveTypes == pointsOnly) {
        out.setMode(OF_PRIMITIVE_POINTS);
        corners = 1;
    } else if (in.mPrimitiveTypes == linesOnly) {
        out.setMode(OF_PRIMITIVE_LINES);
        corners = 2;
    } else {
        out.setMode(OF_PRIMITIVE_TRIANGLES);
    }
    const unsigned int n = in.mNumVertices;
    out.getVertices().reserve(n);
    for (unsigned int i = 0; i < n; ++i) out.addVertex(ofVec3f(in.mVertices[i].x, in.mVertices[i].y, in.mVertices[i].z));
    if (in.HasNormals())
        for (unsigned int i = 0; i < n; ++i) out.addNormal(ofVec3f(in.mNormals[i].x, in.mNormals[i].y, in.mNormals[i].z));
    // Only the first texture-coordinate and colour sets are copied, and only u and v of each
    // coordinate.
    if (in.HasTextureCoords(0))
        for (unsigned int i = 0; i < n; ++i) out.addTexCoord(ofVec2f(in.mTextureCoords[0][i].x, in.mTextureCoords[0][i].y));
    if (in.HasVertexColors(0))
        for (unsigned int i = 0; i < n; ++i) {
            const aiColor4D& c = in.mColors[0][i];
            out.addColor(ofFloatColor(c.r, c.g, c.b, c.a));
        }
    // A mixed mesh keeps only the faces of its mode, so the index list stays whole primitives.
    out.getIndices().reserve(std::size_t(in.mNumFaces) * corners);
    for (unsigned int f = 0; f < in.mNumFaces; ++f) {
        const aiFace& face = in.mFaces[f];
        // A triangle mesh that also holds a two-index line face keeps its triangles and drops that
        // line's indices.
        if (int(face.mNumIndices) != corners) continue;
        for (unsigned int k = 0; k < face.mNumIndices; ++k) out.addIndex(face.mIndices[k]);
    }
    return out;
}

}  // namespace

bool ofxAssimpModelLoader::loadModel(const std::string& fileName, bool optimize) {
    // Cleared first so that every failure return below leaves the loader empty.
    clear();
    const std::string full = ofToDataPath(fileName);
    unsigned int flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                         aiProcess_ValidateDataStructure;
    if (optimize)
        flags |= aiProcess_OptimizeMeshes | aiProcess_OptimizeGraph | aiProcess_ImproveCacheLocality |
                 aiProcess_RemoveRedundantMaterials;
    Assimp::Importer importer;
    // The scene is owned by the importer and lives only until this function returns.
    const aiScene* scene = importer.ReadFile(full, flags);
    if (!scene) {
        ofLogError("ofxAssimpModelLoader") << "loadModel(): couldn't load \"" << full << "\": " << importer.GetErrorString();
        return false;
    }
    if (scene->mNumMeshes == 0) {
        ofLogError("ofxAssimpModelLoader") << "loadModel(): \"" << full << "\" holds no mesh";
        return false;
    }
    meshes.resize(scene->mNumMeshes);
    std::vector<bool> placed(scene->mNumMeshes, false);
    // Depth first, parents before children: the first node that names a mesh gives its transform.
    std::function<void(const aiNode*, const ofMatrix4x4&)> visit = [&](const aiNode* node, const ofMatrix4x4& parent) {
        if (!node) return;
        // Parent times local, so with column vectors the node's own transform applies first: a
        // vertex (1, 0, 0) under a scale-2 node inside a root translated by (1, 0, 0) lands at (3,
        // 0, 0).
        const ofMatrix4x4 here = parent * toMatrix(node->mTransformation);
        for (unsigned int k = 0; k < node->mNumMeshes; ++k) {
            unsigned int m = node->mMeshes[k];
            // The bounds test skips mesh indices outside the scene; the placed flag keeps the
            // first reference when several nodes share a mesh.
            if (m < placed.size() && !placed[m]) {
                placed[m] = true;
                meshes[m].transform = here;
            }
        }
        for (unsigned int c = 0; c < node->mNumChildren; ++c) visit(node->mChildren[c], here);
    };
    visit(scene->mRootNode, ofMatrix4x4());
    // Meshes keep the scene's order, so the indices stored in the nodes match the entries.
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m) meshes[m].mesh = toMesh(*scene->mMeshes[m]);
    path = full;
    return true;
}

void ofxAssimpModelLoader::clear() {
    meshes.clear();
    path.clear();
}

ofMesh ofxAssimpModelLoader::getMesh(unsigned int i) const {
    if (i >= meshes.size()) {
        ofLogError("ofxAssimpModelLoader") << "getMesh(): mesh " << i << " requested, the model has " << meshes.size();
        return ofMesh();
    }
    return meshes[i].mesh;
}

ofMatrix4x4 ofxAssimpModelLoader::getMeshTransform(unsigned int i) const {
    return i < meshes.size() ? meshes[i].transform : ofMatrix4x4();
}

// With points transformed as M p, scale applies before translation: scale (2, 2, 2) and position
// (10, 0, 0) take (1, 0, 0) to (12, 0, 0).
ofMatrix4x4 ofxAssimpModelLoader::getModelMatrix() const {
    return ofMatrix4x4::newTranslationMatrix(position) * ofMatrix4x4::newScaleMatrix(scale);
}
