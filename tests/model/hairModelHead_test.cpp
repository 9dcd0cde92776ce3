// Loading the head model (console lines, growth lists, normals, colliders, base copies),
// the models it refuses, and the placement run by the menu's value listeners.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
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

// Every byte of what a head load may change: the loader's meshes and transforms, the head
// meshes, growth lists, normals, base copies and placed mesh, the colliders, the flags, the
// sex and the sex's "Target Vertices".
class modelBytes {
public:
    explicit modelBytes(hairModel& m) {
        add(m.headModel.getMeshCount());
        for (unsigned i = 0; i < m.headModel.getMeshCount(); ++i) {
            mesh(m.headModel.getMesh(i));
            add(m.headModel.getMeshTransform(i));
        }
        for (const ofMesh* x : {&m.headMesh, &m.growthMesh, &m.headMesh1Base, &m.headMesh0Base, &m.placedHeadMesh1})
            mesh(*x);
        list(m.objVertices);
        list(m.vertexNormals);
        list(m.objFaceIndices);
        list(m.colliderRadii);
        list(m.colliderCenters);
        add(m.colliders.size());
        for (const ofSpherePrimitive& c : m.colliders) {
            add(c.getRadius());
            add(c.getPosition());
            add(c.getResolution());
        }
        add(m.colliderLinks.size());
        for (const std::vector<int>& l : m.colliderLinks) list(l);
        add(m.modelLoaded);
        add(m.collidersLoaded);
        add(m.scaledStrands);
        add(m.modelSex);
        add(m.modelScale);
        add(m.modelPosition.get());
        add(int(m.targetVerticesSlider));
        add(m.targetVerticesSlider.getShape());
    }
    const std::string& bytes() const { return all; }

private:
    template <typename T>
    void add(const T& v) {
        all.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <typename T>
    void list(const std::vector<T>& v) {
        add(v.size());
        if (!v.empty()) all.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    }
    void mesh(const ofMesh& m) {
        add(int(m.getMode()));
        list(m.getVertices());
        list(m.getNormals());
        list(m.getTexCoords());
        list(m.getColors());
        list(m.getIndices());
    }
    std::string all;
};

// Puts something that is not a regular file where a head or collider file is read.
enum class oddFile { none, folder, fifo, zeroLink };
void plant(const std::string& path, oddFile kind) {
    std::filesystem::remove_all(path);
    switch (kind) {
        case oddFile::none: break;
        case oddFile::folder: std::filesystem::create_directories(path + "/inside"); break;
        case oddFile::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        case oddFile::zeroLink: std::filesystem::create_symlink("/dev/zero", path); break;
    }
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
        EXPECT_EQ(model.modelSex, 1);  // the sex of the head that stays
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

TEST_F(HeadModelTest, AMissingColliderFileLeavesTheModelWithoutColliders) {
    // Missing on the first load: no spheres, the rest of the load goes on.
    std::filesystem::remove(dir.file("data/femaleCollisions.txt"));
    std::string out = load();
    EXPECT_EQ(testsupport::countOf(out, "Unable to open file"), 1);
    EXPECT_EQ(testsupport::countOf(out, "Load Sphere Collider Successful"), 0);
    EXPECT_TRUE(model.colliders.empty());
    EXPECT_FALSE(model.collidersLoaded);
    EXPECT_TRUE(model.modelLoaded);
    EXPECT_GT(model.placedHeadMesh1.getNumVertices(), 0u);

    // A good file, then a missing one: the new model has no colliders, and says so.
    writeTextFile(dir.file("data/femaleCollisions.txt"), "scaled\n1\npos\n2\n0 0 0\n4\n1 1 1\n");
    out = load();
    EXPECT_EQ(testsupport::countOf(out, "Load Sphere Collider Successful"), 1);
    EXPECT_EQ(testsupport::countOf(out, "bool Strand = 1"), 1);
    EXPECT_TRUE(model.collidersLoaded);
    EXPECT_TRUE(model.scaledStrands);
    EXPECT_EQ(model.colliderRadii, (std::vector<float>{2, 4}));
    std::filesystem::remove(dir.file("data/femaleCollisions.txt"));
    out = load();
    EXPECT_EQ(testsupport::countOf(out, "Unable to open file"), 1);
    EXPECT_EQ(testsupport::countOf(out, "Load Sphere Collider Successful"), 0);
    EXPECT_TRUE(model.collidersLoaded);  // as it was: it only lets the (now empty) lists be drawn
    EXPECT_TRUE(model.scaledStrands);
    EXPECT_TRUE(model.colliders.empty());
    EXPECT_TRUE(model.colliderRadii.empty());
    EXPECT_TRUE(model.colliderLinks.empty());

    // The colliders alone, the same way.
    writeTextFile(dir.file("data/femaleCollisions.txt"), "pos\n3\n1 2 3\n");
    {
        consoleCapture capture;
        model.loadColliders();
        EXPECT_EQ(testsupport::countOf(capture.text(), "Load Sphere Collider Successful"), 1);
    }
    EXPECT_EQ(model.colliderRadii, std::vector<float>{3});
    EXPECT_TRUE(model.collidersLoaded);
}

// A head file that cannot be used whole, read over a loaded head either as the other sex's
// ("Male Model") or as a reload of the same sex ("Female Model"): every byte of the model stays,
// the sex included, and one line says why.
TEST_F(HeadModelTest, BadHeadFilesLeaveTheModelByteForByte) {
    load();  // the female stand-in, its colliders and placement
    const std::string good = fixturehead::objText(male);
    const std::size_t faceAt = good.find("\nf ") + 1;
    const std::size_t headAt = good.find("o head\n");
    auto withLine = [&](std::size_t at, const std::string& line) { return good.substr(0, at) + line + good.substr(at); };
    // The head object's second vertex, which the own reader never reaches.
    const std::size_t headSecondV = good.find("\nv ", good.find("\nv ", headAt) + 1) + 1;
    const std::string badHeadVertex =
        good.substr(0, headSecondV) + "v 0 0 1e39" + good.substr(good.find('\n', headSecondV));
    const char garbageBytes[] = "\x7f" "ELF\x02\x01\x01\0\0\0 junk \xff\xfe";
    struct Case {
        const char* name;
        std::string obj;  // the file's content when `kind` is none
        oddFile kind;
        bool ownFileOnly;  // the toolkit reads a good copy elsewhere; only the own reader meets it
        const char* why;   // the one line that says why
    } cases[] = {
        {"empty", "", oddFile::none, false, "gave 0 meshes"},
        {"cut inside a scalp face", good.substr(0, faceAt + 9), oddFile::none, false, "gave 0 meshes"},
        {"a face the own reader cannot read", withLine(faceAt, "f 1//1 2//2 3//3\n"), oddFile::none, false,
         "File can't be read by our simple parser"},
        {"cut before the head object", good.substr(0, headAt), oddFile::none, false, "gave 1 meshes"},
        {"garbage", std::string(garbageBytes, sizeof garbageBytes - 1), oddFile::none, false, "gave 0 meshes"},
        {"vertex beyond the float range", withLine(faceAt, "v 1e40 0 0\n"), oddFile::none, false,
         "holds a number outside the float range"},
        {"vertex beyond the coordinate limit", withLine(faceAt, "v 0 3e6 0\n"), oddFile::none, false,
         "holds a number beyond 1e+06"},
        {"NaN vertex", withLine(faceAt, "v nan 0 0\n"), oddFile::none, false, "holds a number that is not finite"},
        {"infinite normal", withLine(faceAt, "vn 0 -inf 0\n"), oddFile::none, false, "holds a number that is not finite"},
        {"NaN texture coordinate", withLine(faceAt, "vt nan 0\n"), oddFile::none, false, "holds a number that is not finite"},
        {"head vertex beyond the float range", badHeadVertex, oddFile::none, false,
         "mesh 1 holds a vertex that is not finite or beyond 1e+06"},
        {"folder", "", oddFile::folder, false, "\"headModelMale.obj\" refused: it is not a regular file"},
        {"FIFO", "", oddFile::fifo, false, "\"headModelMale.obj\" refused: it is not a regular file"},
        {"link to /dev/zero", "", oddFile::zeroLink, false, "\"headModelMale.obj\" refused: it is not a regular file"},
        {"own file a folder", "", oddFile::folder, true, "\"data/headModelMale.obj\" refused: it is not a regular file"},
        {"own file a FIFO", "", oddFile::fifo, true, "\"data/headModelMale.obj\" refused: it is not a regular file"},
        {"own file a link to /dev/zero", "", oddFile::zeroLink, true,
         "\"data/headModelMale.obj\" refused: it is not a regular file"},
    };
    const std::string femaleText = fixturehead::objText(female);
    std::filesystem::create_directories(dir.file("elsewhere"));
    for (const Case& c : cases) {
        for (bool reload : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reload ? ", as a reload" : ", as the other sex"));
            const std::string before = modelBytes(model).bytes();
            // The file the press reads, in the data folder; its name as the toolkit reads it.
            const std::string name = reload ? "headModelFemale.obj" : "headModelMale.obj";
            plant(dir.file("data/" + name), c.kind);
            if (c.kind == oddFile::none) writeTextFile(dir.file("data/" + name), c.obj);
            if (c.ownFileOnly) {
                writeTextFile(dir.file("elsewhere/" + name), reload ? femaleText : good);
                ofSetDataPathRoot(dir.file("elsewhere/"));
            }
            std::string out;
            {
                consoleCapture capture;
                if (reload) model.femaleModelPressed(); else model.maleModelPressed();
                out = capture.text();
            }
            ofSetDataPathRoot(dir.path() + "/data/");
            std::string why = c.why;
            if (reload) {
                for (std::size_t at = why.find("Male"); at != std::string::npos; at = why.find("Male")) why.replace(at, 4, "Female");
                // The female model's own path has its separator doubled.
                const std::size_t own = why.find("data/headModelFemale");
                if (own != std::string::npos) why.insert(own + 5, "/");
            }
            EXPECT_EQ(testsupport::countOf(out, why), 1) << out;
            EXPECT_EQ(testsupport::countOf(out, "refused") + testsupport::countOf(out, "can't be read"), 1) << out;
            EXPECT_EQ(testsupport::countOf(out, "Load Sphere Collider Successful"), 0);
            EXPECT_TRUE(modelBytes(model).bytes() == before) << "the model changed";
            plant(dir.file("data/" + name), oddFile::none);
            writeTextFile(dir.file("data/" + name), reload ? femaleText : good);
        }
    }
    // The kept head still places: every vertex of it.
    setPosition(ofVec3f(5, 60, -50));
    EXPECT_EQ(model.placedHeadMesh1.getNumVertices(), model.headMesh1Base.getNumVertices());
    EXPECT_EQ(model.placedHeadMesh1.getVertex(0), model.headMesh1Base.getVertex(0) * model.modelScale + ofVec3f(5, 60, -50));
}

// Whatever the collider file holds, the head loads and is placed: a bad line ends the collider
// reading with one line that says where, keeping the spheres before it; a file that exists but
// cannot be read counts as missing. Each file under a first load (the first "Model Mode") and
// as a reload over a loaded head.
TEST_F(HeadModelTest, MalformedColliderFilesNeverStopTheHead) {
    const std::string failing = testsupport::failingReadFile();
    const std::string file = "data/femaleCollisions.txt";
    const std::string ends = "Collider file \"" + file + "\": ";
    enum class odd { none, folder, fifo, zeroLink, failingRead };
    struct Case {
        const char* name;
        std::string text;
        odd kind;
        std::vector<float> radii;  // the spheres taken
        std::size_t links;
        std::string said;          // the one line after the sphere lines
        bool complete;             // read to its end: collidersLoaded set
    } cases[] = {
        {"blank line after the spheres", "pos\n8\n0 2 0\n6\n0 -4 4\n\n4\n0 -10 0\nlist\n0 1\nend\n", odd::none, {8, 6}, 0,
         ends + "line 6 does not hold the numbers it needs (invalid stof argument); the reading ends there, keeping "
                "2 spheres and 0 links read before it",
         false},
        {"\"scaled\" at the end", "pos\n8\n0 2 0\nlist\n0 1\nscaled\n", odd::none, {8}, 1,
         ends + "the file ends after line 6, where a line of numbers must follow (invalid stoi argument); the reading "
                "ends there, keeping 1 sphere and 1 link read before it",
         false},
        {"a radius at the end", "pos\n8\n0 2 0\n6\n", odd::none, {8}, 0,
         ends + "the file ends after line 4, where a line of numbers must follow (invalid stof argument); the reading "
                "ends there, keeping 1 sphere and 0 links read before it",
         false},
        {"a text line", "pos\n8\n0 2 0\nsecond sphere\n0 0 0\n", odd::none, {8}, 0,
         ends + "line 4 does not hold the numbers it needs (invalid stof argument); the reading ends there, keeping "
                "1 sphere and 0 links read before it",
         false},
        {"a text line among the links", "pos\n8\n0 2 0\nlist\n0 1\nzero two\n1 2\n", odd::none, {8}, 1,
         ends + "line 6 does not hold the numbers it needs (invalid stoi argument); the reading ends there, keeping "
                "1 sphere and 1 link read before it",
         false},
        {"NaN", "pos\n8\n0 2 0\n3\n0 nan 0\n4\n0 0 0\n", odd::none, {8}, 0,
         ends + "line 5 holds a number that is not finite; the reading ends there, keeping 1 sphere and 0 links read "
                "before it",
         false},
        {"a negative radius", "pos\n8\n0 2 0\n-2\n0 0 0\n", odd::none, {8}, 0,
         ends + "line 4 holds a negative radius; the reading ends there, keeping 1 sphere and 0 links read before it",
         false},
        {"garbage", "\x01\x02garbage\n\xff\n", odd::none, {}, 0,
         ends + "line 1 does not hold the numbers it needs (invalid stof argument); the reading ends there, keeping "
                "0 spheres and 0 links read before it",
         false},
        {"no sphere", "pos\nlist\n0 1\nend\n", odd::none, {}, 1, ends.substr(0, ends.size() - 2) + " holds no sphere",
         true},
        {"a folder", "", odd::folder, {}, 0, "Unable to open file", false},
        {"a FIFO", "", odd::fifo, {}, 0, "Unable to open file", false},
        {"a link to /dev/zero", "", odd::zeroLink, {}, 0, "Unable to open file", false},
        {"a file whose read fails part way", "", odd::failingRead, {}, 0, "Unable to open file", false},
    };
    const std::string obj = fixturehead::objText(female);
    const std::size_t roots = scalpVertexLines(obj);
    for (const Case& c : cases) {
        if (c.kind == odd::failingRead && failing.empty()) continue;  // no file here fails a read
        for (bool first : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (first ? ", first load" : ", reload"));
            hairModel fresh;
            hairModel& m = first ? fresh : model;
            {
                consoleCapture quiet;
                writeTextFile(dir.file(file), "scaled\n1\npos\n3\n0 0 0\n");
                if (first) fresh.setupGui(1430, 100);
                else model.loadHeadModel();  // a good load before: its colliders, the flag set
            }
            std::filesystem::remove_all(dir.file(file));
            switch (c.kind) {
                case odd::none: writeTextFile(dir.file(file), c.text); break;
                case odd::folder: plant(dir.file(file), oddFile::folder); break;
                case odd::fifo: plant(dir.file(file), oddFile::fifo); break;
                case odd::zeroLink: plant(dir.file(file), oddFile::zeroLink); break;
                case odd::failingRead: std::filesystem::create_symlink(failing, dir.file(file)); break;
            }
            std::string out;
            bool loaded;
            {
                consoleCapture capture;
                loaded = m.loadHeadModel();
                out = capture.text();
            }
            std::filesystem::remove_all(dir.file(file));
            // The head is there and placed.
            EXPECT_TRUE(loaded) << out;
            EXPECT_TRUE(m.modelLoaded);
            EXPECT_EQ(testsupport::countOf(out, "refused"), 0) << out;
            EXPECT_EQ(m.objVertices.size(), roots);
            EXPECT_EQ(m.vertexNormals.size(), roots);
            EXPECT_EQ(m.growthMesh.getNumVertices(), m.objFaceIndices.size());
            EXPECT_GT(m.growthMesh.getNumVertices(), 0u);
            ASSERT_GT(m.headMesh1Base.getNumVertices(), 0u);
            EXPECT_EQ(m.placedHeadMesh1.getNumVertices(), m.headMesh1Base.getNumVertices());
            EXPECT_EQ(m.placedHeadMesh1.getVertex(0), m.headMesh1Base.getVertex(0) * 16.7f + ofVec3f(2, 70, -61));
            // The spheres before the bad line, and one line about the file.
            EXPECT_EQ(m.colliderRadii, c.radii);
            EXPECT_EQ(m.colliderCenters.size(), c.radii.size());
            EXPECT_EQ(m.colliders.size(), c.radii.size());
            if (!c.radii.empty()) {
                EXPECT_EQ(m.colliderCenters[0], ofVec3f(0, 2, 0));
                EXPECT_EQ(m.colliders[0].getRadius(), 8);
                EXPECT_EQ(m.colliders[0].getPosition(), ofVec3f(0, 2, 0));
            }
            EXPECT_EQ(m.colliderLinks.size(), c.links);
            EXPECT_EQ(testsupport::countOf(out, c.said + "\n"), 1) << out;
            EXPECT_EQ(testsupport::countOf(out, "Collider file") + testsupport::countOf(out, "Unable to open file"), 1)
                << out;
            EXPECT_EQ(testsupport::countOf(out, "Load Sphere Collider Successful"), 0);
            // A reading that ends early leaves collidersLoaded and the scaled flag as they were.
            EXPECT_EQ(m.collidersLoaded, c.complete || !first);
            EXPECT_EQ(m.scaledStrands, !first);
        }
    }
    // And the head grows its strands: one from every root.
    writeTextFile(dir.file(file), "pos\n8\n0 2 0\n\n");
    hairModel fresh;
    {
        consoleCapture quiet;
        fresh.setupGui(1430, 100);
        ASSERT_TRUE(fresh.loadHeadModel());
        fresh.setImageSize(480, 480);
        fresh.tensorField.assign(60, 60, 60, ofVec3f(0, 1, 0));
        fresh.generateStrands();
    }
    EXPECT_EQ(fresh.strands.size(), roots);
    for (const std::vector<ofVec3f>& strand : fresh.strands) EXPECT_GT(strand.size(), 1u);
}

// The colliders read alone: the same reading, which replaces the lists.
TEST_F(HeadModelTest, LoadCollidersAloneReadsTheSameWay) {
    load();
    ASSERT_EQ(model.colliderRadii, std::vector<float>{7});
    const std::string head = modelBytes(model).bytes();
    writeTextFile(dir.file("data/femaleCollisions.txt"), "pos\n2\n1 1 1\n-3\n0 0 0\n");
    {
        consoleCapture capture;
        model.loadColliders();
        EXPECT_EQ(capture.text(), "Open file Successful\nvxs = 1 vys = 1 vzs = 1\nCollider file "
                                  "\"data/femaleCollisions.txt\": line 4 holds a negative radius; the reading ends "
                                  "there, keeping 1 sphere and 0 links read before it\n");
    }
    EXPECT_EQ(model.colliderRadii, std::vector<float>{2});
    EXPECT_TRUE(model.collidersLoaded);
    std::filesystem::remove(dir.file("data/femaleCollisions.txt"));
    {
        consoleCapture capture;
        model.loadColliders();
        EXPECT_EQ(capture.text(), "Unable to open file\n");
    }
    EXPECT_TRUE(model.colliderRadii.empty());
    EXPECT_TRUE(model.colliders.empty());
    // Nothing of the head changed but its colliders.
    model.colliderRadii = {7};
    model.colliderCenters = {ofVec3f(0, 1, 0)};
    ofSpherePrimitive sphere;
    sphere.setRadius(7);
    sphere.setPosition(ofVec3f(0, 1, 0));
    model.colliders = {sphere};
    model.colliderLinks = {{0, 0}};
    EXPECT_TRUE(modelBytes(model).bytes() == head);
}

// A head file whose read fails part way is not taken as the whole file: the head is refused
// with one line and every byte of the model stays.
TEST_F(HeadModelTest, AHeadFileWhoseReadFailsPartWayLeavesTheModelByteForByte) {
    const std::string failing = testsupport::failingReadFile();
    if (failing.empty()) GTEST_SKIP() << "no file here fails a read part way";
    load();
    ASSERT_TRUE(model.collidersLoaded);
    const std::string good = fixturehead::objText(male);
    std::filesystem::create_directories(dir.file("elsewhere"));
    writeTextFile(dir.file("elsewhere/headModelMale.obj"), good);
    std::filesystem::remove(dir.file("data/headModelMale.obj"));
    std::filesystem::create_symlink(failing, dir.file("data/headModelMale.obj"));
    // The toolkit's loader reads a good copy; only the own reader meets the failing file.
    ofSetDataPathRoot(dir.file("elsewhere/"));
    const std::string before = modelBytes(model).bytes();
    std::string out;
    {
        consoleCapture capture;
        model.maleModelPressed();
        out = capture.text();
    }
    ofSetDataPathRoot(dir.path() + "/data/");
    EXPECT_EQ(testsupport::countOf(out, "Head model \"data/headModelMale.obj\" refused: it could not be read to its "
                                        "end; the previous model stays\n"),
              1)
        << out;
    EXPECT_EQ(testsupport::countOf(out, "refused"), 1) << out;
    EXPECT_EQ(testsupport::countOf(out, "Load Sphere Collider Successful"), 0);
    EXPECT_TRUE(modelBytes(model).bytes() == before) << "the model changed";
}

// A first load that is refused leaves no model: modelLoaded stays false and nothing is placed.
TEST_F(HeadModelTest, RefusedFirstLoadsLeaveNoModel) {
    const std::string good = fixturehead::objText(female);
    const std::size_t faceAt = good.find("\nf ") + 1;
    struct Case {
        const char* name;
        std::string obj, colliders;
        const char* why;
    } cases[] = {
        {"face without texture indices", good.substr(0, faceAt) + "f 1//1 2//2 3//3\n" + good.substr(faceAt),
         fixturehead::colliderText(), "File can't be read by our simple parser"},
        {"NaN vertex", good.substr(0, faceAt) + "v nan 1 1\n" + good.substr(faceAt), fixturehead::colliderText(),
         "holds a number that is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hairModel fresh;
        {
            consoleCapture quiet;
            fresh.setupGui(1430, 100);
        }
        writeTextFile(dir.file("data/headModelFemale.obj"), c.obj);
        writeTextFile(dir.file("data/femaleCollisions.txt"), c.colliders);
        const std::string before = modelBytes(fresh).bytes();
        std::string out;
        {
            consoleCapture capture;
            EXPECT_FALSE(fresh.loadHeadModel());
            out = capture.text();
        }
        EXPECT_EQ(testsupport::countOf(out, c.why), 1) << out;
        EXPECT_FALSE(fresh.modelLoaded);
        EXPECT_TRUE(modelBytes(fresh).bytes() == before) << "the model changed";
        {
            consoleCapture quiet;
            fresh.modelPosition = ofVec3f(0, 0, 0);
        }
        EXPECT_EQ(fresh.placedHeadMesh1.getNumVertices(), 0u);
    }
    // The own file missing while the toolkit finds its copy elsewhere: no model either.
    writeTextFile(dir.file("elsewhere/headModelFemale.obj"), good);
    ofSetDataPathRoot(dir.file("elsewhere/"));
    std::filesystem::remove(dir.file("data/headModelFemale.obj"));
    hairModel fresh;
    std::string out;
    {
        consoleCapture capture;
        fresh.setupGui(1430, 100);
        EXPECT_FALSE(fresh.loadHeadModel());
        out = capture.text();
    }
    EXPECT_EQ(testsupport::countOf(out, "Impossible to open the file !\n"), 1) << out;
    EXPECT_FALSE(fresh.modelLoaded);
    EXPECT_TRUE(fresh.objVertices.empty());
}
