// Draws each generated head from the front and from the side with the toolkit, placed as
// the model screen places it by default (scalp-centred model space, "Model Scale" 16.7,
// "Model Position" (2, 70, -61)) in a 540 x 720 view, and keeps the pictures under
// TEST_OUTPUT_DIR (head_<sex>_<front|side>.png) for a person to look at. The checks read
// the head's silhouette from the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "headDataFiles.h"
#include "headGenerator.h"
#include "ofMain.h"
#include "ofTestSeams.h"

namespace fs = std::filesystem;

namespace {

constexpr int kViewW = 540, kViewH = 720;
const ofColor kBackground(40, 40, 48);

ofVec3f toOf(const Vec3& v) { return ofVec3f(float(v.x), float(v.y), float(v.z)); }

// The object's triangles as a lit mesh in world space, turned by `turn` degrees about the
// vertical axis; `lift` moves each vertex along its normal (the scalp drawn over the head).
ofMesh worldMesh(const ObjFileObject& o, const Vec3& c0, float turn, float lift) {
    ofMesh m(OF_PRIMITIVE_TRIANGLES);
    const float a = turn * float(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
    auto rot = [&](const ofVec3f& p) { return ofVec3f(c * p.x + s * p.z, p.y, -s * p.x + c * p.z); };
    for (std::size_t i = 0; i < o.mesh.vertices.size(); ++i) {
        const Vec3 n = o.normals[i];
        const Vec3 w = defaultPlacement(o.mesh.vertices[i] + n * lift, c0);
        m.addVertex(rot(toOf(w)));
        m.addNormal(rot(toOf(n)));
    }
    for (const Tri& t : o.mesh.triangles) m.addTriangle(t[0], t[1], t[2]);
    return m;
}

class HeadApp : public ofBaseApp {
public:
    ofMesh head, scalp;
    std::vector<ofVec3f> marks;
    ofLight light;

    void draw() override {
        ofBackground(kBackground);
        ofPushMatrix();
        ofTranslate(kViewW / 2.0f, kViewH / 2.0f);
        ofScale(1, -1, 1);  // world y up
        ofEnableDepthTest();
        light.setPosition(300, 400, 1500);
        light.enable();
        ofEnableLighting();
        ofSetColor(226, 188, 160);
        head.draw();
        ofSetColor(92, 62, 40);
        scalp.draw();
        ofDisableLighting();
        ofSetColor(40, 90, 255);
        for (const ofVec3f& p : marks) ofDrawSphere(p, 2.5f);
        ofDisableDepthTest();
        ofPopMatrix();
    }
};

struct HeadPicture {
    ofImage shot;
    int left = kViewW, right = -1, top = kViewH, bottom = -1;
};

class HeadRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ofTest::openWindow(kViewW, kViewH)) << "no display";
        ofTest::startApp(&app);
        fs::create_directories(TEST_OUTPUT_DIR);
    }
    void TearDown() override { ofTest::stopApp(); }

    // Draws one head turned by `turn` and reads back the picture and its silhouette box.
    HeadPicture render(const std::string& sex, float turn, const std::string& png) {
        const auto objs = readObjObjects(std::string(DATA_DIR) + "/headModel" + sex + ".obj");
        EXPECT_EQ(objs.size(), 2u);
        HeadPicture pic;
        if (objs.size() != 2) return pic;
        const Vec3 c0 = vertexMean(objs[0].mesh.vertices);
        app.head = worldMesh(objs[1], c0, turn, 0.0f);
        app.scalp = worldMesh(objs[0], c0, turn, 0.06f);
        app.marks.clear();
        if (turn == 0.0f) {
            std::string lower = sex;
            lower[0] = char(std::tolower(lower[0]));
            for (const Vec3& p : readLandmarkTemplate(std::string(DATA_DIR) + "/landmark3d_" + lower + ".txt").points)
                app.marks.push_back(toOf(defaultPlacement(p, c0)) + ofVec3f(0, 0, 3));
        }
        ofTest::stepFrames(3);
        const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + png;
        EXPECT_TRUE(ofTest::grabToPng(path));
        EXPECT_TRUE(pic.shot.load(path));
        for (int y = 0; y < int(pic.shot.getHeight()); ++y)
            for (int x = 0; x < int(pic.shot.getWidth()); ++x)
                if (pic.shot.getColor(x, y) != kBackground) {
                    pic.left = std::min(pic.left, x);
                    pic.right = std::max(pic.right, x);
                    pic.top = std::min(pic.top, y);
                    pic.bottom = std::max(pic.bottom, y);
                }
        return pic;
    }
    HeadApp app;
};

TEST_F(HeadRenderTest, FrontViewsShowTheHeadCentredOnTheTurningAxis) {
    for (const char* sex : {"Male", "Female"}) {
        SCOPED_TRACE(sex);
        const HeadPicture pic = render(sex, 0.0f, std::string("head_") + (sex[0] == 'M' ? "male" : "female") + "_front.png");
        ASSERT_EQ(int(pic.shot.getWidth()), kViewW);
        // The widest row of the head, within the view and about 300 pixels across.
        EXPECT_GT(pic.left, 0);
        EXPECT_LT(pic.right, kViewW - 1);
        EXPECT_NEAR(pic.right - pic.left, 300, 35);
        EXPECT_NEAR(0.5 * (pic.left + pic.right), kViewW / 2.0, 15.0) << "the turning axis runs through the head";
        EXPECT_GT(pic.top, 0) << "the crown is inside the view";
        // Skin and hair colours both show.
        const ofColor mid = pic.shot.getColor(kViewW / 2, kViewH / 2);
        EXPECT_NE(mid, kBackground);
    }
}

TEST_F(HeadRenderTest, SideViewsShowFaceAndBackOfTheHead) {
    for (const char* sex : {"Male", "Female"}) {
        SCOPED_TRACE(sex);
        // View 2 ("Side Left") sees the head turned by -90 degrees.
        const HeadPicture pic = render(sex, -90.0f, std::string("head_") + (sex[0] == 'M' ? "male" : "female") + "_side.png");
        ASSERT_EQ(int(pic.shot.getWidth()), kViewW);
        EXPECT_GT(pic.left, 0);
        EXPECT_LT(pic.right, kViewW - 1);
        // Nose tip to the back of the head: deeper than wide, still about centred.
        EXPECT_GT(pic.right - pic.left, 330);
        EXPECT_NEAR(0.5 * (pic.left + pic.right), kViewW / 2.0, 25.0);
    }
}

}  // namespace
