// hairModel's volume steps: the buffers from the views (views of another size or without
// results included), the hull of the first "Model Mode" and the field build's console lines.

#include <gtest/gtest.h>

#include <memory>

#include "consoleCapture.h"
#include "headModelFolder.h"
#include "hairModel.h"
#include "hairView.h"

namespace {

ofImage filled(int w, int h, const ofColor& colour) {
    ofImage img;
    img.allocate(w, h, OF_IMAGE_COLOR);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setColor(x, y, colour);
    return img;
}

struct volumeFixture {
    hairModel model;
    std::vector<std::unique_ptr<hairView>> owned;
    std::vector<hairView*> views;
    volumeFixture() {
        model.setupGui(0, 0);
        for (int v = 0; v < 8; ++v) {
            owned.push_back(std::make_unique<hairView>());
            views.push_back(owned.back().get());
        }
    }
};

TEST(hairModelVolume, BuffersFromViewsOfAnySize) {
    volumeFixture f;
    f.model.setImageSize(64, 80);
    for (int v = 0; v < 6; ++v) {
        f.views[v]->setArgmax(filled(64, 80, ofColor(3, 3, 3)));
        f.views[v]->setConfidence(filled(64, 80, ofColor(200, 200, 200)));
    }
    f.views[6]->setArgmax(filled(40, 90, ofColor(3, 3, 3)));  // narrower and taller
    f.views[6]->setConfidence(filled(40, 90, ofColor(200, 200, 200)));
    // view 7: no results at all
    testsupport::consoleCapture out;
    f.model.loadViewBuffers(f.views);
    EXPECT_EQ(testsupport::countOf(out.text(), "change to pointer : image "), 8);
    const float* o = f.model.getViewOrientation();
    const std::uint8_t* c = f.model.getViewConfidence();
    auto at = [](int v, int x, int y) { return (size_t(v) * 80 + y) * 64 + x; };
    EXPECT_EQ(o[at(0, 10, 10)], 84.375f - 3 * 5.625f);
    EXPECT_EQ(c[at(0, 10, 10)], 200);
    EXPECT_EQ(o[at(6, 39, 79)], 84.375f - 3 * 5.625f);
    EXPECT_EQ(o[at(6, 40, 0)], -1000.0f);
    EXPECT_EQ(c[at(6, 63, 79)], 0);
    EXPECT_EQ(o[at(7, 0, 0)], -1000.0f);
    EXPECT_EQ(c[at(7, 32, 40)], 0);
}

TEST(hairModelVolume, HullAndFieldBuildPrintTheirStagesInOrder) {
    volumeFixture f;
    f.model.setImageSize(64, 80);
    for (int v = 0; v < 8; ++v) {
        f.views[v]->setArgmax(filled(64, 80, ofColor(1, 1, 1)));
        f.views[v]->setConfidence(filled(64, 80, ofColor(120, 120, 120)));
    }
    f.model.loadViewBuffers(f.views);
    testsupport::consoleCapture out;
    f.model.buildVisualHull();
    EXPECT_EQ(out.text(), "Start process tensor field\nfinish simple visual hull\n");
    EXPECT_EQ(f.model.tensorField.ni(), 10);
    EXPECT_EQ(f.model.tensorField.nj(), 8);
    int hull = 0;
    for (const ofVec3f& v : f.model.tensorField.cells()) hull += isHullCell(v);
    EXPECT_GT(hull, 0);
    out.clear();
    f.model.generateTensorField();
    const std::string text = out.text();
    const char* order[] = {"Start process tensor field", "finish simple visual hull",
                           "finish affine visual hull - no action", "delete direction in grid inside head mesh",
                           "delete finished", "tensorField_3d_mat finished", "Filling Process time: ",
                           "finish filling vector from outer and inner boundary", "finish hole filling",
                           "smooth the tensor finished", "smooth iteration = ", "Tensor Field Process time: ",
                           "extend the boundary finished", "finish all processes"};
    size_t pos = 0;
    for (const char* line : order) {
        const size_t next = text.find(line, pos);
        ASSERT_NE(next, std::string::npos) << line;
        pos = next;
    }
    EXPECT_EQ(f.model.getVoxelScale(), 8.0f);
    EXPECT_TRUE(f.model.markedField.sameShape(f.model.tensorField));
    for (const ofVec3f& v : f.model.tensorField.cells()) EXPECT_FALSE(isFilledCell(v));
}

TEST(hairModelVolume, BeforeTheFirstModelModeNothingIsRead) {
    volumeFixture f;
    testsupport::consoleCapture out;
    f.model.generateTensorField();
    EXPECT_TRUE(f.model.tensorField.empty());
    EXPECT_TRUE(f.model.markedField.empty());
    EXPECT_NE(out.text().find("finish all processes"), std::string::npos);
}

// With the stand-in head loaded and hair seen everywhere, the build casts its rays against the
// placed head, shrunk: the cells inside it go, those just outside stay, and the head follows
// "Model Position".
class hairModelVolumeHead : public headModelFolder {};

TEST_F(hairModelVolumeHead, TheInsideTestUsesThePlacedHead) {
    load();
    ASSERT_TRUE(model.modelLoaded);
    std::vector<std::unique_ptr<hairView>> owned;
    std::vector<hairView*> views;
    for (int v = 0; v < 8; ++v) {
        owned.push_back(std::make_unique<hairView>());
        owned.back()->setArgmax(filled(400, 480, ofColor(9, 9, 9)));
        owned.back()->setConfidence(filled(400, 480, ofColor(200, 200, 200)));
        views.push_back(owned.back().get());
    }
    model.setImageSize(400, 480);
    {
        testsupport::consoleCapture quiet;
        model.loadViewBuffers(views);
    }
    // The cell whose centre lies nearest a world point.
    auto cellAt = [&](const ofVec3f& p) {
        const int k = int((p.x + 200.0f) / 8.0f), i = int((240.0f - p.y) / 8.0f), j = int((p.z + 200.0f) / 8.0f);
        return model.tensorField.at(i, j, k);
    };
    struct placed {
        ofVec3f position;
    };
    for (const placed& c : {placed{ofVec3f(0, 0, 0)}, placed{ofVec3f(-30, 20, 20)}}) {
        SCOPED_TRACE(c.position);
        setPosition(c.position);
        testsupport::consoleCapture out;
        model.generateTensorField();
        const std::string text = out.text();
        EXPECT_NE(text.find("num face = " + std::to_string(fixturehead::headTriangles(female)) + "\n"),
                  std::string::npos)
            << text.substr(0, 2000);
        EXPECT_NE(text.find(" finished test rt \n"), std::string::npos);
        // The head is 2 x 8 x 16.7 pixels wide, placed with its scalp's centroid at the
        // position: that point and points halfway to the sides are inside.
        EXPECT_TRUE(isEmptyCell(cellAt(c.position)));
        EXPECT_TRUE(isEmptyCell(cellAt(c.position + ofVec3f(60, 0, 0))));
        EXPECT_TRUE(isEmptyCell(cellAt(c.position - ofVec3f(60, 0, 0))));
        // Two cells beyond the sides of the head, the field holds hair.
        EXPECT_FALSE(isEmptyCell(cellAt(c.position + ofVec3f(8 * 16.7f + 16, 0, 0))));
        EXPECT_FALSE(isEmptyCell(cellAt(c.position - ofVec3f(8 * 16.7f + 16, 0, 0))));
    }
}

}  // namespace
