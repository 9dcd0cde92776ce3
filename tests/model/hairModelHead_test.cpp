// Loading the head model (console lines, growth lists, normals, colliders, base copies),
// the models it refuses, and the placement run by the menu's value listeners.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "headModelFolder.h"

using testsupport::consoleCapture;
using testsupport::scratchFolder;
using testsupport::writeTextFile;

using HeadModelTest = headModelFolder;

namespace {

std::vector<ofVec3f> vertices(const ofMesh& m) { return m.getVertices(); }

// Counts the "v" lines of the first object of an OBJ text.
std::size_t scalpVertexLines(const std::string& obj) {
    std::istringstream in(obj);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line)) {
        if (line == "o head") break;
        if (line.rfind("v ", 0) == 0) ++n;
    }
    return n;
}

}  // namespace

TEST_F(HeadModelTest, LoadPrintsItsLinesInOrderAndFillsTheLists) {
    const std::string out = load();
    const char* const expected[] = {
        "get Position : 0, 0, 0\n", "cm_model : 0, 0, 0\n", "get Centroid : ", "get num vertices mesh 0 : ",
        "get num vertices mesh 1 : ", "Mode : 0\n", "get num vertices mesh 0 : ", "get num vertices mesh 1 : ",
        "get Matrix\n1, 0, 0, 0\n0, 1, 0, 0\n0, 0, 1, 0\n0, 0, 0, 1\n", "get Translation from Matrix\n0, 0, 0\n",
        "get Rotate from Matrix\n", "get Rotate Euler from Matrix\n0, 0, 0\n", "get Scale from Matrix\n1, 1, 1\n",
        "get Matrix Mesh\n", "get Translation from Matrix Mesh\n", "get Rotate from Matrix Mesh\n",
        "get Rotate Euler from Matrix Mesh\n", "get Scale from Matrix Mesh\n", "load model success\n",
        "*** size of temp_vertices = ", "*** size of temp_uvs = ", "*** size of temp_normals = ",
        "*** size of vertexIndices = ", "*** size of uvIndices = ", "*** size of normalIndices = ",
        "*** size of growthMesh = ", " process normal of each vertex \n", "*** size of each vertex normal = ",
        "Open file Successful\n", "vxs = 0 vys = 1 vzs = 0\n", "Load Sphere Collider Successful\n"};
    std::size_t at = 0;
    for (const char* line : expected) {
        std::size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        at = found + std::string(line).size();
    }
    EXPECT_TRUE(model.modelLoaded);
    const std::string obj = fixturehead::objText(female);
    const std::size_t scalpVertices = scalpVertexLines(obj);
    EXPECT_EQ(model.objVertices.size(), scalpVertices);
    EXPECT_EQ(model.vertexNormals.size(), scalpVertices);
    EXPECT_NE(out.find("*** size of temp_vertices = " + std::to_string(scalpVertices) + "\n"), std::string::npos);
    const std::size_t faces = model.objFaceIndices.size() / 3;
    EXPECT_GT(faces, 0u);
    EXPECT_EQ(model.growthMesh.getNumVertices(), 3 * faces);
    EXPECT_EQ(model.growthMesh.getNumTexCoords(), 3 * faces);
    EXPECT_EQ(model.growthMesh.getNumNormals(), 3 * faces);
    EXPECT_EQ(model.growthMesh.getMode(), OF_PRIMITIVE_TRIANGLES);
    EXPECT_FALSE(model.growthMesh.hasIndices());
    for (const ofVec3f& n : model.vertexNormals) EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    // The scalp's normals point outward: away from the head's centre.
    EXPECT_GT(model.vertexNormals[0].y, 0.99f);
    ASSERT_EQ(model.colliders.size(), 1u);
    EXPECT_EQ(model.colliderRadii, std::vector<float>{7});
    EXPECT_EQ(model.colliderCenters[0], ofVec3f(0, 1, 0));
    EXPECT_EQ(model.colliders[0].getRadius(), 7);
    EXPECT_EQ(model.colliders[0].getPosition(), ofVec3f(0, 1, 0));
    ASSERT_EQ(model.colliderLinks.size(), 1u);
    EXPECT_TRUE(model.collidersLoaded);
    EXPECT_EQ(model.headMesh.getNumVertices(), model.headModel.getMesh(1).getNumVertices());
}

TEST_F(HeadModelTest, BaseCopiesAreAPlainShiftByMeshZerosCentroidAndThePlacementUsesSixteenPointSeven) {
    load();
    ofMesh mesh0 = model.headModel.getMesh(0), mesh1 = model.headModel.getMesh(1);
    const ofVec3f c0 = mesh0.getCentroid();
    ASSERT_EQ(model.headMesh1Base.getNumVertices(), mesh1.getNumVertices());
    ASSERT_EQ(model.headMesh0Base.getNumVertices(), mesh0.getNumVertices());
    ASSERT_EQ(model.placedHeadMesh1.getNumVertices(), mesh1.getNumVertices());
    EXPECT_FLOAT_EQ(model.modelScale, 16.7f);
    for (std::size_t i = 0; i < mesh1.getNumVertices(); ++i) {
        const ofVec3f base = mesh1.getVertex(i) - c0;
        ASSERT_EQ(model.headMesh1Base.getVertex(i), base);
        ASSERT_EQ(model.placedHeadMesh1.getVertex(i), base * 16.7f + ofVec3f(2, 70, -61));
    }
    for (std::size_t i = 0; i < mesh0.getNumVertices(); ++i) ASSERT_EQ(model.headMesh0Base.getVertex(i), mesh0.getVertex(i) - c0);
    // Everything but the vertices is the loader's.
    EXPECT_EQ(model.placedHeadMesh1.getNormals(), mesh1.getNormals());
    EXPECT_EQ(model.placedHeadMesh1.getIndices(), mesh1.getIndices());
}

TEST_F(HeadModelTest, PlacementCases) {
    load();
    // A model-space point (1, 0, 0) with no fit lands at (18.7, 70, -61).
    model.headMesh1Base.setVertex(0, ofVec3f(1, 0, 0));
    setPosition(ofVec3f(2, 70, -61));
    EXPECT_EQ(model.placedHeadMesh1.getVertex(0), ofVec3f(2 + 16.7f, 70, -61));
    const std::vector<ofVec3f> noFit = vertices(model.placedHeadMesh1);

    // "Shape Match Enable" before any fit leaves the placement as it was.
    {
        consoleCapture quiet;
        model.shapeMatchEnable = true;
    }
    EXPECT_EQ(vertices(model.placedHeadMesh1), noFit);

    // A fit (turn 90 degrees about y, s = 2, cT = 0, t = (5, 6, 7)) applied while the match is on.
    model.shapeMatched = true;
    model.mat_R = ofMatrix3x3(0, 0, 1, 0, 1, 0, -1, 0, 0);
    model.matchScale = 2;
    model.templateCentroid = ofVec3f(0, 0, 0);
    model.landmarkCentroid = ofVec3f(5, 6, 7);
    {
        consoleCapture quiet;
        model.shapeMatchEnable = false;
        model.shapeMatchEnable = true;
    }
    EXPECT_EQ(model.placedHeadMesh1.getVertex(0), ofVec3f(5, 6, 5));
    // With the fit applied, "Model Scale" changes modelScale but not the placed mesh.
    const std::vector<ofVec3f> applied = vertices(model.placedHeadMesh1);
    {
        consoleCapture quiet;
        model.modelScaleSlider = 4.0f;
    }
    EXPECT_FLOAT_EQ(model.modelScale, 4.0f);
    EXPECT_EQ(vertices(model.placedHeadMesh1), applied);
    // Fit made, not applied: (R x) k + P + s cT.
    {
        consoleCapture quiet;
        model.shapeMatchEnable = false;
    }
    EXPECT_EQ(model.placedHeadMesh1.getVertex(0), ofVec3f(0 * 4.0f + 2, 70, -1 * 4.0f - 61));
}

TEST_F(HeadModelTest, BeforeTheFirstLoadTheListenersPlaceNothing) {
    setPosition(ofVec3f(1, 2, 3));
    {
        consoleCapture quiet;
        model.modelScaleSlider = 3.0f;
        model.shapeMatchEnable = true;
    }
    EXPECT_FLOAT_EQ(model.modelScale, 3.0f);
    EXPECT_EQ(model.placedHeadMesh1.getNumVertices(), 0u);
    EXPECT_FALSE(model.modelLoaded);
}

TEST_F(HeadModelTest, MaleModelAfterAFitMatchesSwitchingTheFitOnAfterwards) {
    auto fit = [](hairModel& m) {
        m.shapeMatched = true;
        m.mat_R = ofMatrix3x3(0, -1, 0, 1, 0, 0, 0, 0, 1);
        m.matchScale = 15;
        m.templateCentroid = ofVec3f(0.5f, 1, -2);
        m.landmarkCentroid = ofVec3f(3, 60, 10);
    };
    fit(model);
    {
        consoleCapture quiet;
        model.shapeMatchEnable = true;
        model.maleModelPressed();
    }
    const std::vector<ofVec3f> loadedWithFitOn = vertices(model.placedHeadMesh1);
    ASSERT_FALSE(loadedWithFitOn.empty());

    hairModel other;
    {
        consoleCapture quiet;
        other.setupGui(1430, 100);
        fit(other);
        other.maleModelPressed();
        other.shapeMatchEnable = true;
    }
    EXPECT_EQ(vertices(other.placedHeadMesh1), loadedWithFitOn);
}

TEST_F(HeadModelTest, RefusedModelsKeepThePreviousOne) {
    load();  // the female stand-in
    const std::vector<ofVec3f> placed = vertices(model.placedHeadMesh1);
    const std::vector<ofVec3f> roots = model.objVertices;
    const std::vector<ofVec3f> normals = model.vertexNormals;
    const std::size_t growth = model.growthMesh.getNumVertices();
    const std::size_t mesh1 = model.headModel.getMesh(1).getNumVertices();

    // Assimp reads the scalp's faces with indices over the whole file, the own reader only
    // within the first object: a scalp face naming the head's first vertex passes the one
    // and is refused by the other.
    const std::string good = fixturehead::objText(male);
    const std::size_t faceAt = good.find("\nf ") + 1;
    std::string badIndex = good, noTexture = good;
    badIndex.insert(faceAt, "f 1/1/1 2/2/2 " + std::to_string(scalpVertexLines(good) + 1) + "/1/1\n");
    noTexture.insert(faceAt, "f 1//1 2//2 3//3\n");
    struct Case {
        const char* name;
        std::string obj;   // the male file's content; empty: no file
        const char* line;  // the one line that says why
    } cases[] = {
        {"face index outside the first object", badIndex,
         "a face of its first object names a vertex, texture or normal that does not exist"},
        {"word over 127 characters", "# " + std::string(200, 'w') + "\n" + good, "longer than 127 characters"},
        {"one mesh only", "o scalp\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n",
         "gave 1 meshes, the head needs two"},
        {"no model file", "", "gave 0 meshes, the head needs two"},
        {"face without texture indices", noTexture,
         "File can't be read by our simple parser : ( Try exporting with other options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("data/headModelMale.obj"));
        if (!c.obj.empty()) writeTextFile(dir.file("data/headModelMale.obj"), c.obj);
        std::string out;
        {
            consoleCapture capture;
            model.maleModelPressed();
            out = capture.text();
        }
        EXPECT_EQ(testsupport::countOf(out, c.line), 1) << out;
        EXPECT_EQ(model.modelSex, 0);
        EXPECT_EQ(model.objVertices, roots);
        EXPECT_EQ(model.vertexNormals, normals);
        EXPECT_EQ(model.growthMesh.getNumVertices(), growth);
        EXPECT_EQ(model.headModel.getMesh(1).getNumVertices(), mesh1);
        EXPECT_EQ(vertices(model.placedHeadMesh1), placed);
        // Moving the model still places the kept one, all of it.
        setPosition(ofVec3f(2, 70, -61));
        EXPECT_EQ(vertices(model.placedHeadMesh1), placed);
    }
}

TEST_F(HeadModelTest, MissingOwnFileKeepsThePreviousModel) {
    load();
    const std::vector<ofVec3f> roots = model.objVertices;
    // The toolkit reads from the data folder, the own reader from the working directory:
    // a model only the toolkit finds is stopped by the own reader.
    std::filesystem::create_directories(dir.file("elsewhere/data"));
    writeTextFile(dir.file("elsewhere/data/headModelMale.obj"), fixturehead::objText(male));
    ofSetDataPathRoot(dir.file("elsewhere/data/"));
    std::filesystem::remove(dir.file("data/headModelMale.obj"));
    std::string out;
    {
        consoleCapture capture;
        model.maleModelPressed();
        out = capture.text();
    }
    EXPECT_EQ(testsupport::countOf(out, "load model success"), 1);
    EXPECT_EQ(testsupport::countOf(out, "Impossible to open the file !\n"), 1) << out;
    EXPECT_EQ(testsupport::countOf(out, "*** size of temp_vertices"), 0);
    EXPECT_TRUE(model.modelLoaded);
    EXPECT_EQ(model.objVertices, roots);
}

TEST_F(HeadModelTest, FirstLoadRefusedLeavesNothingToPlace) {
    std::filesystem::remove(dir.file("data/headModelFemale.obj"));
    std::string out;
    {
        consoleCapture capture;
        model.loadHeadModel();
        out = capture.text();
    }
    EXPECT_EQ(testsupport::countOf(out, "refused"), 1) << out;
    EXPECT_FALSE(model.modelLoaded);
    setPosition(ofVec3f(0, 0, 0));
    EXPECT_EQ(model.placedHeadMesh1.getNumVertices(), 0u);
    EXPECT_TRUE(model.objVertices.empty());
}

TEST_F(HeadModelTest, ColliderFileProblemsDoNotStopTheLoad) {
    // Missing: no spheres, the rest of the load goes on.
    std::filesystem::remove(dir.file("data/femaleCollisions.txt"));
    std::string out = load();
    EXPECT_EQ(testsupport::countOf(out, "Unable to open file"), 1);
    EXPECT_TRUE(model.colliders.empty());
    EXPECT_FALSE(model.collidersLoaded);
    EXPECT_GT(model.placedHeadMesh1.getNumVertices(), 0u);

    // Malformed after one good sphere: the sphere stays, the flag is left as it was.
    writeTextFile(dir.file("data/femaleCollisions.txt"), "pos\n3\n1 2 3\nradius\n0 0 0\n");
    out = load();
    EXPECT_EQ(testsupport::countOf(out, "invalid stof argument"), 1) << out;
    EXPECT_EQ(testsupport::countOf(out, "Load Sphere Collider Successful"), 0);
    EXPECT_EQ(model.colliderRadii, std::vector<float>{3});
    EXPECT_FALSE(model.collidersLoaded);

    // A good file, then a bad one: the flag stays set, the lists hold the bad file's spheres.
    writeTextFile(dir.file("data/femaleCollisions.txt"), "scaled\n1\npos\n2\n0 0 0\n4\n1 1 1\n");
    out = load();
    EXPECT_TRUE(model.collidersLoaded);
    EXPECT_TRUE(model.scaledStrands);
    EXPECT_EQ(testsupport::countOf(out, "bool Strand = 1"), 1);
    writeTextFile(dir.file("data/femaleCollisions.txt"), "pos\n\n");
    load();
    EXPECT_TRUE(model.collidersLoaded);
    EXPECT_TRUE(model.colliders.empty());
}
