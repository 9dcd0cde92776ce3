// The Assimp model loader: mesh order and content, node transforms, name resolution,
// failures, and the model matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ofFileUtils.h"
#include "ofxAssimpModelLoader.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder under TEST_OUTPUT_DIR/toolkit_assimp, emptied first so that files
// left by an earlier run cannot make a load succeed or fail.
std::string freshDir(const std::string& name) {
    fs::path dir = fs::path(TEST_OUTPUT_DIR) / "toolkit_assimp" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// Returns the full path so it can go straight to loadModel; the temporary stream is flushed and
// closed at the end of the statement, before the path is used.
std::string write(const std::string& dir, const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// A scalp of one triangle with texture coordinates and normals, then a closed head of four.
const char* const twoObjects =
    "o scalp\n"
    "v 0 0 0\nv 2 0 0\nv 0 2 0\n"
    "vt 0.25 0.5\nvt 1 0\nvt 0 1\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\n"
    "o head\n"
    "v 0 0 10\nv 1 0 10\nv 0 1 10\nv 0 0 11\n"
    "f 4 6 5\nf 4 5 7\nf 5 6 7\nf 4 7 6\n";

// Sends std::cerr into a string for its lifetime and puts the earlier buffer back on destruction;
// buffer must stay declared before previous, because members are built in declaration order and
// previous is taken from buffer.rdbuf().
class StderrCapture {
public:
    StderrCapture() : previous(std::cerr.rdbuf(buffer.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf(previous); }
    std::string str() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

// Compares all 16 elements with a tolerance of 1e-5 and names the element that differs.
void expectMatrixNear(const ofMatrix4x4& a, const ofMatrix4x4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << "element " << r << "," << c;
}

}  // namespace

TEST(AssimpLoader, MeshesComeInFileOrderWithTheirAttributes) {
    std::string dir = freshDir("order");
    ofxAssimpModelLoader loader;
    ASSERT_TRUE(loader.loadModel(write(dir, "two.obj", twoObjects)));
    ASSERT_EQ(loader.getMeshCount(), 2u);

    ofMesh scalp = loader.getMesh(0);
    EXPECT_EQ(scalp.getMode(), OF_PRIMITIVE_TRIANGLES);
    ASSERT_EQ(scalp.getNumVertices(), 3u);
    ASSERT_EQ(scalp.getNumIndices(), 3u);
    ASSERT_EQ(scalp.getNumTexCoords(), 3u);
    ASSERT_EQ(scalp.getNumNormals(), 3u);
    // The corner at the origin keeps its own texture coordinate and the file's normal.
    bool foundOrigin = false;
    // The loader may reorder vertices, so the corner is found by its position instead of assuming
    // index 0.
    for (std::size_t i = 0; i < 3; ++i) {
        if (scalp.getVertex(i) != ofVec3f(0, 0, 0)) continue;
        foundOrigin = true;
        EXPECT_FLOAT_EQ(scalp.getTexCoord(i).x, 0.25f);
        EXPECT_FLOAT_EQ(scalp.getTexCoord(i).y, 0.5f);
        EXPECT_EQ(scalp.getNormal(i), ofVec3f(0, 0, 1));
    }
    EXPECT_TRUE(foundOrigin);

    ofMesh head = loader.getMesh(1);
    EXPECT_EQ(head.getNumIndices(), 12u);
    // Bounding box of the head: its four vertices span (0,0,10) to (1,1,11), and four triangles
    // give 12 indices.
    ofVec3f lo(1e9f), hi(-1e9f);
    for (const ofVec3f& v : head.getVertices())
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    EXPECT_EQ(lo, ofVec3f(0, 0, 10));
    EXPECT_EQ(hi, ofVec3f(1, 1, 11));
    // Every index names one of the mesh's own vertices.
    for (unsigned int i : head.getIndices()) EXPECT_LT(i, head.getNumVertices());
    // An OBJ file has no node transforms.
    expectMatrixNear(loader.getMeshTransform(0), ofMatrix4x4());
    expectMatrixNear(loader.getMeshTransform(1), ofMatrix4x4());
}

TEST(AssimpLoader, NodeTransformsAccumulateFromTheRoot) {
    // glTF: a parent node moved by (1, 2, 3) holding a child turned 90 degrees about z and
    // scaled by 2, which holds the one triangle.
    std::string dir = freshDir("nodes");
    // The accessor's min and max bound the triangle to the z = 0 plane between (0,0,0) and
    // (1,1,0).
    const std::string gltf =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
        R"("nodes":[{"translation":[1,2,3],"children":[1]},)"
        R"({"rotation":[0,0,0.70710678,0.70710678],"scale":[2,2,2],"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
        R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
        R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
        R"("min":[0,0,0],"max":[1,1,0]}]})";
    ofxAssimpModelLoader loader;
    ASSERT_TRUE(loader.loadModel(write(dir, "nodes.gltf", gltf)));
    ASSERT_EQ(loader.getMeshCount(), 1u);
    // Scale, then rotate, then translate: the corner (1,0,0) scales to (2,0,0), turns to (0,2,0)
    // and moves to (1,4,3), which the checks below expect.
    ofMatrix4x4 expected = ofMatrix4x4::newTranslationMatrix(ofVec3f(1, 2, 3)) *
                           ofMatrix4x4::newRotationMatrix(90, ofVec3f(0, 0, 1)) *
                           ofMatrix4x4::newScaleMatrix(ofVec3f(2, 2, 2));
    ofMatrix4x4 got = loader.getMeshTransform(0);
    expectMatrixNear(got, expected);
    // The vertices stay in the mesh's own coordinates; the transform is kept beside them.
    EXPECT_EQ(loader.getMesh(0).getNumVertices(), 3u);
    ofVec3f corner = got * ofVec3f(1, 0, 0);
    EXPECT_NEAR(corner.x, 1, 1e-5f);
    EXPECT_NEAR(corner.y, 4, 1e-5f);
    EXPECT_NEAR(corner.z, 3, 1e-5f);
    // A 90 degree turn about z is the quaternion (0, 0, sin 45°, cos 45°), so z and w are both
    // about 0.7071.
    ofQuaternion q = got.getRotate();
    EXPECT_NEAR(q.z, 0.70710678f, 1e-5f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-5f);
}

TEST(AssimpLoader, RelativeNamesResolveAgainstTheDataFolder) {
    std::string dir = freshDir("data");
    write(dir, "head.obj", twoObjects);
    // The data root is put back before the assertion, so a failed load cannot leave it pointing at
    // this test's folder for later tests.
    std::string saved = ofGetDataPathRoot();
    ofSetDataPathRoot(dir + "/");
    ofxAssimpModelLoader loader;
    bool ok = loader.loadModel("head.obj");
    ofSetDataPathRoot(saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(loader.getMeshCount(), 2u);
    EXPECT_EQ(loader.getPath(), dir + "/head.obj");
}

TEST(AssimpLoader, FailuresAreLoggedAndLeaveTheLoaderEmpty) {
    std::string dir = freshDir("fail");
    struct Case {
        const char* name;
        const char* file;     // written when not null
        const char* content;
    } cases[] = {
        {"missing file", nullptr, nullptr},
        {"not a model", "junk.obj", "this is not\x01\x02 a model at all\n"},
        {"no meshes", "points.obj", "v 0 0 0\nv 1 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofxAssimpModelLoader loader;
        // A good model is loaded first so the case shows that a failing load clears what was
        // there, not just that a fresh loader stays empty.
        ASSERT_TRUE(loader.loadModel(write(dir, "good.obj", twoObjects)));
        std::string path = c.file ? write(dir, c.file, c.content) : dir + "/nothing-here.obj";
        // Capture starts after the good load, so only the failing load's log is searched for the
        // error prefix and the path.
        StderrCapture err;
        EXPECT_FALSE(loader.loadModel(path));
        EXPECT_EQ(loader.getMeshCount(), 0u);
        EXPECT_FALSE(loader.hasMeshes());
        EXPECT_TRUE(loader.getPath().empty());
        EXPECT_NE(err.str().find("[error  ] ofxAssimpModelLoader: loadModel(): "), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(path), std::string::npos) << err.str();
    }
}

// Index 2 is one past the model's two meshes; an out-of-range transform index and a loader with no
// model also give empty results instead of failing.
TEST(AssimpLoader, MeshIndexOutsideTheModelGivesAnEmptyMeshAndIdentity) {
    std::string dir = freshDir("range");
    ofxAssimpModelLoader loader;
    ASSERT_TRUE(loader.loadModel(write(dir, "two.obj", twoObjects)));
    StderrCapture err;
    ofMesh none = loader.getMesh(2);
    EXPECT_EQ(none.getNumVertices(), 0u);
    EXPECT_NE(err.str().find("getMesh(): mesh 2 requested, the model has 2"), std::string::npos) << err.str();
    expectMatrixNear(loader.getMeshTransform(7), ofMatrix4x4());
    ofxAssimpModelLoader empty;
    EXPECT_EQ(empty.getMesh(0).getNumVertices(), 0u);
}

// With position (5,-6,7) and scale (2,3,4), the point (1,1,1) scales to (2,3,4) and then moves to
// (7,-3,11), so scale is applied before translation.
TEST(AssimpLoader, ModelMatrixIsPositionTimesScale) {
    ofxAssimpModelLoader loader;
    EXPECT_EQ(loader.getPosition(), ofVec3f(0, 0, 0));
    EXPECT_EQ(loader.getScale(), ofVec3f(1, 1, 1));
    expectMatrixNear(loader.getModelMatrix(), ofMatrix4x4());
    loader.setPosition(5, -6, 7);
    loader.setScale(2, 3, 4);
    ofMatrix4x4 m = loader.getModelMatrix();
    ofVec3f p = m * ofVec3f(1, 1, 1);
    EXPECT_EQ(p, ofVec3f(7, -3, 11));
    EXPECT_EQ(m.getTranslation(), ofVec3f(5, -6, 7));
    EXPECT_EQ(m.getScale(), ofVec3f(2, 3, 4));
}

// The copy is made before clear(), so second keeping both meshes and the head's 12 indices shows
// it holds its own data.
TEST(AssimpLoader, CopiesAreIndependentValues) {
    std::string dir = freshDir("copy");
    ofxAssimpModelLoader first;
    ASSERT_TRUE(first.loadModel(write(dir, "two.obj", twoObjects)));
    ofxAssimpModelLoader second = first;
    first.clear();
    EXPECT_EQ(first.getMeshCount(), 0u);
    ASSERT_EQ(second.getMeshCount(), 2u);
    EXPECT_EQ(second.getMesh(1).getNumIndices(), 12u);
}
