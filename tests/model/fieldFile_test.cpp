// The orientation-field text file engine: the written layout, shapes taken from "next_j" and
// "next_i" alone, and the files it refuses before any reader could index outside the grid.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "fieldFile.h"
#include "sampleField.h"

namespace {

std::string written(float scale, const fieldGrid& grid) {
    std::ostringstream out;
    writeFieldFile(out, scale, grid);
    return out.str();
}

fieldFileExpectation views(int w, int h, float scale = 8) {
    fieldFileExpectation e;
    e.width = w;
    e.height = h;
    e.voxelScale = scale;
    return e;
}

fieldFileContent read(const std::string& text, const fieldFileExpectation& e) {
    std::istringstream in(text);
    return readFieldFile(in, e);
}


}  // namespace

TEST(FieldFileWrite, TheLayoutLineByLine) {
    EXPECT_EQ(written(8, fieldGrid()), "voxelScale\n8\nsize\n0 0 0\nend");
    fieldGrid g(2, 1, 2, ofVec3f(0, 0, 0));
    g[0][0][1] = ofVec3f(1, 1, 1);
    g[1][0][0] = ofVec3f(0.6f, -0.8f, 0);
    EXPECT_EQ(written(0.5f, g),
              "voxelScale\n0.5\nsize\n2 1 2\n"
              "0.000000 0.000000 0.000000\n1.000000 1.000000 1.000000\nnext_j\nnext_i\n"
              "0.600000 -0.800000 0.000000\n0.000000 0.000000 0.000000\nnext_j\nnext_i\nend");
}

TEST(FieldFileWrite, AFullFieldForTheUsualViewsBeginsWithItsHeader) {
    const std::string text = written(8, sampleFullField());
    EXPECT_EQ(text.rfind("voxelScale\n8\nsize\n90 67 67\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 11), "\nnext_i\nend");
}

TEST(FieldFileRead, TheGridTakesItsShapeFromTheClosingLinesNotFromSize) {
    // 8 x 16 views at 8 pixels a cell: 2 x 1 x 1 cells. The "size" line says 5 5 5. The cell
    // after the last "next_j" of band 0 opens the first row of band 1; the row and the band
    // still open at the end are dropped.
    const fieldFileContent f = read(
        "size\n5 5 5\n1 0 0\nnext_j\n0 1 0\nnext_i\nend\nnext_j\nnext_i\n9 9 9\nnext_j\n7 7 7\n", views(8, 16, 8));
    ASSERT_TRUE(f.refusal.empty()) << f.refusal;
    EXPECT_FALSE(f.hasVoxelScale);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].what, fieldFileEvent::size);
    EXPECT_EQ(f.events[0].values[0], 5);
    EXPECT_EQ(f.shape.bands, 2u);
    EXPECT_EQ(f.shape.rows, 1u);
    EXPECT_EQ(f.shape.cells, 1u);
    ASSERT_EQ(f.grid.ni(), 2);
    ASSERT_EQ(f.grid.nk(), 1);
    EXPECT_EQ(f.grid[0][0][0], ofVec3f(1, 0, 0));
    EXPECT_EQ(f.grid[1][0][0], ofVec3f(0, 1, 0));
}

TEST(FieldFileRead, AVoxelScaleLineSetsTheGridItMustMatch) {
    // 32 x 16 views at 8 pixels a cell make 2 x 4 x 4 cells; the file's 16 makes 1 x 2 x 2.
    fieldGrid small(1, 2, 2, ofVec3f(1, 1, 1));
    const fieldFileContent f = read(written(16, small), views(32, 16, 8));
    ASSERT_TRUE(f.refusal.empty()) << f.refusal;
    EXPECT_TRUE(f.hasVoxelScale);
    EXPECT_EQ(f.voxelScale, 16);
    EXPECT_EQ(f.grid, small);
    EXPECT_EQ(f.events.at(0).what, fieldFileEvent::voxelScale);
    EXPECT_EQ(f.events.at(1).what, fieldFileEvent::size);
}

TEST(FieldFileRead, FilesWithoutACompleteBandAndStrandFilesAreRefused) {
    struct row {
        const char* what;
        std::string text;
        const char* why;
    } rows[] = {
        {"empty", "", "it is empty"},
        {"an empty field", written(8, fieldGrid()), "it holds no complete band"},
        {"rows without a band", "voxelScale\n8\n1 1 1\nnext_j\n", "it holds no complete band"},
        {"a strand file", "pos\n2.000000 70.000000 -61.000000\nscaled\n0\n1 1 1\nnext\nend", "it is a strand file"},
        {"strand points and a next", "1 1 1\nnext\nend", "it is a strand file"},
    };
    for (const row& r : rows) {
        const fieldFileContent f = read(r.text, views(540, 720));
        EXPECT_EQ(f.refusal, r.why) << r.what;
        EXPECT_TRUE(f.grid.empty()) << r.what;
        EXPECT_TRUE(f.events.empty()) << r.what;
        EXPECT_FALSE(f.hasVoxelScale) << r.what;
    }
}

TEST(FieldFileRead, ShapesTheViewsDoNotBuildAreRefused) {
    struct row {
        const char* what;
        std::string text;
        std::string why;
    } rows[] = {
        {"one row short", written(8, fieldGrid(90, 66, 67)), "it holds a 90 x 66 x 67 grid, the views need 90 x 67 x 67"},
        {"another voxelScale", written(4, fieldGrid(90, 67, 67)), "it holds a 90 x 67 x 67 grid, the views need 180 x 135 x 135"},
        {"ragged rows", "1 1 1\nnext_j\n1 1 1\n1 1 1\nnext_j\nnext_i\n", "its bands or rows differ in length"},
        {"ragged bands", "1 1 1\nnext_j\nnext_i\n1 1 1\nnext_j\n1 1 1\nnext_j\nnext_i\n",
         "its bands or rows differ in length"},
    };
    for (const row& r : rows) {
        const fieldFileContent f = read(r.text, views(540, 720));
        EXPECT_EQ(f.refusal.substr(0, r.why.size()), r.why) << r.what << ": " << f.refusal;
        EXPECT_TRUE(f.grid.empty()) << r.what;
    }
    // A grid the views do not know yet (no image size) is refused at its first cell.
    EXPECT_EQ(read("0 0 0\nnext_j\nnext_i\n", views(0, 0)).refusal, "more cells than the 0 x 0 x 0 grid of the views holds");
}

TEST(FieldFileRead, AHugeFileStopsAtTheFirstCellBeyondTheGrid) {
    // 4 x 4 views at 2 pixels a cell hold 2 x 2 x 2 cells; the ninth cell line ends the read.
    std::string text;
    for (int n = 0; n < 1000; ++n) text += "1 1 1\n";
    std::istringstream in(text);
    const fieldFileContent f = readFieldFile(in, views(4, 4, 2));
    EXPECT_EQ(f.refusal, "more cells than the 2 x 2 x 2 grid of the views holds");
    EXPECT_GT(in.tellg(), 0);
    EXPECT_LT(in.tellg(), std::streampos(10 * 6));
}

TEST(FieldFileRead, ValuesAndScalesTheStageCannotUseAreRefused) {
    struct row {
        const char* text;
        const char* why;
    } rows[] = {
        {"1 1 1\nnan 0 0\n", "line 2 holds a number that is not finite"},
        {"-inf 0 0\n", "line 1 holds a number that is not finite"},
        {"0 0 3e7\n", "line 1 holds a number beyond 1e+06"},
        {"voxelScale\n0\n", "line 2 holds a voxelScale that gives no grid"},
        {"voxelScale\n-8\n", "line 2 holds a voxelScale that gives no grid"},
        {"voxelScale\nnan\n", "line 2 holds a voxelScale that gives no grid"},
        {"voxelScale\n1e20\n", "line 2 holds a voxelScale that gives no grid"},
    };
    for (const row& r : rows) EXPECT_EQ(read(r.text, views(540, 720)).refusal, r.why) << r.text;
    fieldFileExpectation tight = views(540, 720);
    tight.maxCells = 100000;
    EXPECT_EQ(read("voxelScale\n4\n", tight).refusal.rfind("voxelScale 4 gives a grid of 180 x 135 x 135 cells", 0), 0u);
}

TEST(FieldFileRead, TruncatedAndCorruptedFiles) {
    fieldGrid g(2, 4, 4, ofVec3f(0, 0, 0));
    g[1][2][3] = ofVec3f(1, 1, 1);
    const std::string good = written(8, g);  // 32 x 16 views at 8 pixels a cell
    const std::size_t firstCell = good.find("0.000000");
    const std::size_t secondBand = good.find("next_i\n") + 7;
    struct row {
        const char* what;
        std::string text;
        const char* conversion;  // the message that ends the read, or ""
        bool refused;            // the file is not taken
    } rows[] = {
        {"the whole file", good, "", false},
        {"without its last line", good.substr(0, good.size() - 3), "", false},
        {"cut inside the second band", good.substr(0, secondBand + 40), "invalid stof argument", true},
        {"cut after the first band", good.substr(0, secondBand), "", true},
        {"cut inside a number", good.substr(0, firstCell + 3), "invalid stof argument", true},
        {"cut after the header", good.substr(0, firstCell), "", true},  // no cells: no band
        {"a letter in a cell", good.substr(0, secondBand) + "0 x 0\n" + good.substr(secondBand), "invalid stof argument", true},
        {"a keyword with a blank", good.substr(0, secondBand) + "next_j \n" + good.substr(secondBand), "invalid stof argument", true},
        {"a number out of range", good.substr(0, secondBand) + "0 0 1e40\n", "stof argument out of range", true},
        {"a broken size line", "size\n90 67\n" + good, "invalid stof argument", true},
        {"a broken voxelScale line", "voxelScale\neight\n" + good, "invalid stof argument", true},
        {"binary noise", std::string("\x01\x02\xff\x00garbage", 11) + good, "invalid stof argument", true},
        {"a broken line after the end", good + "\n0 x 0", "invalid stof argument", true},
    };
    for (const row& r : rows) {
        const fieldFileContent f = read(r.text, views(32, 16, 8));
        EXPECT_EQ(f.conversionError, r.conversion) << r.what;
        EXPECT_EQ(!f.refusal.empty(), r.refused) << r.what << ": " << f.refusal;
        if (f.refusal.empty()) {
            EXPECT_EQ(f.grid, g) << r.what;
        } else {
            EXPECT_TRUE(f.grid.empty()) << r.what;
            EXPECT_TRUE(f.events.empty()) << r.what;
        }
        if (*r.conversion) {
            EXPECT_NE(f.refusal.find(std::string(" does not convert (") + r.conversion + ")"), std::string::npos) << r.what;
        }
    }
    // Cut anywhere, the file is refused, except right after its last band closes: only "end"
    // is missing then, and the grid is whole. A cut inside "end" leaves a line that does not
    // convert.
    const std::size_t lastBandClosed = good.rfind("next_i\n") + 6;  // its keyword whole
    for (std::size_t n = 0; n < good.size(); ++n) {
        const fieldFileContent f = read(good.substr(0, n), views(32, 16, 8));
        if (n == lastBandClosed || n == lastBandClosed + 1) {
            EXPECT_TRUE(f.refusal.empty()) << n << ": " << f.refusal;
            EXPECT_EQ(f.grid, g) << n;
        } else {
            EXPECT_FALSE(f.refusal.empty()) << n;
            EXPECT_TRUE(f.grid.empty()) << n;
        }
    }
}

TEST(FieldFileRoundTrip, AFullFieldReadsBackCellForCellAsWritten) {
    const fieldGrid g = sampleFullField();
    const std::string text = written(8, g);
    const fieldFileContent back = read(text, views(540, 720));
    ASSERT_TRUE(back.refusal.empty()) << back.refusal;
    ASSERT_TRUE(back.conversionError.empty());
    ASSERT_TRUE(back.grid.sameShape(g));
    for (std::size_t n = 0; n < g.size(); ++n) {
        const ofVec3f a = g.cells()[n], b = back.grid.cells()[n];
        ASSERT_NEAR(a.x, b.x, 6e-7f);
        ASSERT_NEAR(a.y, b.y, 6e-7f);
        ASSERT_NEAR(a.z, b.z, 6e-7f);
        // Empty and hull cells come back exactly: the readers compare them exactly.
        if (a == ofVec3f(0, 0, 0) || a == ofVec3f(1, 1, 1)) {
            ASSERT_EQ(a, b);
        }
    }
    EXPECT_EQ(written(8, back.grid), text);
}
