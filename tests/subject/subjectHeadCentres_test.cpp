// The synthetic subject places its head as the application does: the head about the centroid
// of the model loader's mesh 0 (the scalp's distinct corners), the scalp and the roots about
// the centroid of the growth mesh (every triangle corner). A small model where the three
// possible centres (distinct corners, triangle corners, distinct positions) all differ.
#include <gtest/gtest.h>

#include "ofxAssimpModelLoader.h"
#include "scratchFolder.h"
#include "subjectHead.h"

namespace {

// Scalp: four triangle positions and one unused vertex line; position 2 is a corner of two
// triangles with different texture coordinates, so the loader keeps it twice. Corners of the
// scalp: positions 1 2 3, 1 3 4, 2 5 3.
//   triangle corners (9):   mean (42/9, 24/9, 0)
//   distinct corners (6):   mean (5, 2, 0)
//   distinct positions (5): mean (4.8, 2.4, 0)
const char* kModel =
    "o scalp\n"
    "v 0 0 0\nv 6 0 0\nv 6 6 0\nv 0 6 0\nv 12 0 0\nv 100 100 100\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\nvt 0.25 0\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\n"
    "f 1/1/1 3/3/1 4/4/1\n"
    "f 2/5/1 5/6/1 3/3/1\n"
    "o head\n"
    "v 0 0 5\nv 6 0 5\nv 0 6 5\n"
    "vt 0 0\nvn 0 0 -1\n"
    "f 7/7/2 9/7/2 8/7/2\n";

const v3 kPosition{1, 2, 3};
const float kScale = 2;

void expectNear(const v3& got, const v3& want, const char* what, std::size_t i) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what << " " << i;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what << " " << i;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what << " " << i;
}

class SubjectHeadCentres : public testing::Test {
protected:
    void SetUp() override {
        path = folder.file("model.obj");
        testsupport::writeTextFile(path, kModel);
        headPlacement placement;
        placement.scale = kScale;
        placement.position = kPosition;
        std::string error;
        ASSERT_TRUE(loadPlacedHead(path, "", placement, head, error)) << error;
    }
    testsupport::scratchFolder folder;
    std::string path;
    placedHead head;
};

TEST_F(SubjectHeadCentres, TheHeadSitsOnTheDistinctCornersAndTheScalpOnAllCorners) {
    const v3 c0{5, 2, 0}, cg{42.0f / 9, 24.0f / 9, 0};
    const auto place = [](v3 p, v3 centre) { return (p - centre) * kScale + kPosition; };
    const std::vector<v3> headModel = {{0, 0, 5}, {0, 6, 5}, {6, 0, 5}};
    ASSERT_EQ(head.headPoints.size(), headModel.size());
    for (std::size_t i = 0; i < headModel.size(); ++i) expectNear(head.headPoints[i], place(headModel[i], c0), "head", i);

    // Every vertex line of the scalp is a root, the unused one too, in file order.
    const std::vector<v3> scalpModel = {{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}, {12, 0, 0}, {100, 100, 100}};
    ASSERT_EQ(head.rootPoints.size(), scalpModel.size());
    for (std::size_t i = 0; i < scalpModel.size(); ++i) expectNear(head.rootPoints[i], place(scalpModel[i], cg), "root", i);
    ASSERT_EQ(head.scalpPoints.size(), 5u);
    // The surface keeps the positions its triangles use, in the order they first occur.
    for (std::size_t i = 0; i < 5; ++i) expectNear(head.scalpPoints[i], place(scalpModel[i], cg), "scalp", i);
}

TEST_F(SubjectHeadCentres, TheCentreOfTheHeadIsTheModelLoadersMeshZeroCentroid) {
    // The application's head meshes are centred on mesh 0's centroid as the toolkit's loader
    // gives it; the subject's head must sit on the same point.
    ofxAssimpModelLoader loader;
    ASSERT_TRUE(loader.loadModel(path, false));
    ASSERT_GE(loader.getMeshCount(), 2u);
    const ofVec3f c0 = loader.getMesh(0).getCentroid();
    EXPECT_EQ(loader.getMesh(0).getNumVertices(), 6u);
    const ofMesh mesh1 = loader.getMesh(1);
    ASSERT_EQ(mesh1.getNumVertices(), head.headPoints.size());
    for (std::size_t i = 0; i < head.headPoints.size(); ++i) {
        const ofVec3f p = (mesh1.getVertices()[i] - c0) * kScale + ofVec3f(kPosition.x, kPosition.y, kPosition.z);
        expectNear(head.headPoints[i], {p.x, p.y, p.z}, "loader head", i);
    }
}

}  // namespace
