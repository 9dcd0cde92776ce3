// The head model's own OBJ reader: the first object only, word by word, and the files it
// refuses; then the growth triangles and per-vertex normals built from a complete read.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "objSubsetReader.h"

namespace {

std::vector<float> flat(const std::vector<point3>& v) {
    std::vector<float> out;
    for (const point3& p : v) out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

// First object: a quad of two triangles with uvs and normals; second object: one triangle.
const char* const twoObjects =
    "# exported\n"
    "o scalp\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 2\n"
    "f 1/1/1 2/2/1 3/3/1\n"
    "f 1/1/1 3/3/1 4/4/1\n"
    "o head\n"
    "v 5 5 5\nv 6 5 5\nv 5 6 5\n"
    "vt 0.5 0.5\n"
    "vn 1 0 0\n"
    "f 5/5/2 6/5/2 7/5/2\n";

}  // namespace

TEST(ObjSubsetReader, ReadsOnlyTheFirstObject) {
    objReadResult r = readObjSubset(std::string(twoObjects));
    ASSERT_EQ(r.status, objReadStatus::complete);
    EXPECT_EQ(flat(r.data.vertices), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    ASSERT_EQ(r.data.uvs.size(), 4u);
    EXPECT_EQ(r.data.uvs[2].u, 1);
    EXPECT_EQ(r.data.uvs[2].v, 1);  // no flip
    ASSERT_EQ(r.data.normals.size(), 1u);
    EXPECT_EQ(r.data.normals[0].z, 2);  // not normalised
    EXPECT_EQ(r.data.vertexIndices, (std::vector<int>{1, 2, 3, 1, 3, 4}));
    EXPECT_EQ(r.data.uvIndices, (std::vector<int>{1, 2, 3, 1, 3, 4}));
    EXPECT_EQ(r.data.normalIndices, (std::vector<int>{1, 1, 1, 1, 1, 1}));

    // The same from a stream.
    std::istringstream in(twoObjects);
    objReadResult s = readObjSubset(in);
    EXPECT_EQ(s.status, objReadStatus::complete);
    EXPECT_EQ(flat(s.data.vertices), flat(r.data.vertices));
}

TEST(ObjSubsetReader, WordRules) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<float> vertices;
        std::vector<int> vertexIndices;
    } cases[] = {
        // Corner four is a word of its own, skipped; the next "f" is still read.
        {"four-corner face gives its first three corners",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
         "f 1/1/1 2/1/1 3/1/1 4/1/1\nf 4/1/1 3/1/1 2/1/1\n",
         {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
         {1, 2, 3, 4, 3, 2}},
        {"a comment word \"v\" before any vt adds a vertex, missing numbers 0",
         "# made with v 7 8\nv 1 2 3\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 1/1/1\n",
         {7, 8, 0, 1, 2, 3},
         {1, 2, 1}},
        {"missing numbers count as 0 and the word after them is read as a word",
         "v 1\nv\nv 2 3 4\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n",
         {1, 0, 0, 0, 0, 0, 2, 3, 4},
         {1, 2, 3}},
        {"numbers end at the first non-number",
         "v 1 x 3\nvt 0 0\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n",
         {1, 0, 0},
         {1, 1, 1}},
        {"a comment \"v\" after a vt ends the reading",
         "v 1 1 1\nvt 0 0\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n# v 9 9 9\nf 1/1/1 1/1/1 1/1/1\n",
         {1, 1, 1},
         {1, 1, 1}},
        {"exponents and signs", "v -1.5e1 +2 .5\nvt 0 0\nvn 0 0 1\n", {-15, 2, 0.5f}, {}},
        {"white space of every kind separates words",
         "v\t1\r\n2\v3\fvt 0 0\nvn 0 0 1\n",
         {1, 2, 3},
         {}},
        {"an empty file", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objReadResult r = readObjSubset(std::string(c.text));
        EXPECT_EQ(r.status, objReadStatus::complete);
        EXPECT_EQ(flat(r.data.vertices), c.vertices);
        EXPECT_EQ(r.data.vertexIndices, c.vertexIndices);
    }
}

TEST(ObjSubsetReader, FacesThatCannotBeReadEndTheReading) {
    struct Case {
        const char* name;
        const char* face;
    } cases[] = {
        {"no texture index", "f 1//1 2//1 3//1\n"},
        {"positions only", "f 1 2 3\n"},
        {"two corners", "f 1/1/1 2/1/1\n"},
        {"end of file inside the face", "f 1/1/1 2/1/1 3/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n") +
                           c.face + "\nv 9 9 9\nf 3/1/1 2/1/1 1/1/1\n";
        objReadResult r = readObjSubset(text);
        EXPECT_EQ(r.status, objReadStatus::unreadableFace);
        // What was read before the face stays.
        EXPECT_EQ(r.data.vertices.size(), 3u);
        EXPECT_EQ(r.data.vertexIndices, (std::vector<int>{1, 2, 3}));
    }
}

TEST(ObjSubsetReader, RefusesIndicesOutsideTheirLists) {
    const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n";
    struct Case {
        const char* name;
        const char* face;
        objReadStatus expected;
    } cases[] = {
        {"within", "f 1/1/1 2/2/1 3/2/1", objReadStatus::complete},
        {"position past the end", "f 1/1/1 2/2/1 4/2/1", objReadStatus::indexOutOfRange},
        {"position zero", "f 0/1/1 2/2/1 3/2/1", objReadStatus::indexOutOfRange},
        {"relative (negative) position", "f -1/1/1 2/2/1 3/2/1", objReadStatus::indexOutOfRange},
        {"texture past the end", "f 1/3/1 2/2/1 3/2/1", objReadStatus::indexOutOfRange},
        {"normal past the end", "f 1/1/1 2/2/2 3/2/1", objReadStatus::indexOutOfRange},
        {"beyond int", "f 99999999999/1/1 2/2/1 3/2/1", objReadStatus::indexOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readObjSubset(head + c.face + "\n").status, c.expected);
    }
    // A face before any texture coordinate or normal exists.
    EXPECT_EQ(readObjSubset(std::string("v 0 0 0\nf 1/1/1 1/1/1 1/1/1\n")).status, objReadStatus::indexOutOfRange);
}

TEST(ObjSubsetReader, RefusesWordsLongerThan127Characters) {
    const std::string base = "v 0 0 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n";
    EXPECT_EQ(readObjSubset("# " + std::string(127, 'a') + "\n" + base).status, objReadStatus::complete);
    objReadResult r = readObjSubset("# " + std::string(128, 'a') + "\n" + base);
    EXPECT_EQ(r.status, objReadStatus::wordTooLong);
    EXPECT_TRUE(r.data.vertices.empty());
    // Also after data has been read, and as the last word of the file.
    EXPECT_EQ(readObjSubset(base + "g " + std::string(300, 'x')).status, objReadStatus::wordTooLong);
}

// A number that cannot be used refuses the file, naming its line: the face normals built from
// a vertex at 1e40 are NaN, and a NaN or an infinity cannot be placed.
TEST(ObjSubsetReader, RefusesNumbersThatAreNotFiniteOrOutOfRange) {
    const std::string head = "# head\nv 0 0 0\nv 1 0 0\n";  // lines 1 to 3
    const std::string tail = "vt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n";
    struct Case {
        const char* name;
        std::string text;
        const char* refusal;
    } cases[] = {
        {"beyond the float range", head + "v 1e40 0 0\n" + tail, "line 4 holds a number outside the float range"},
        {"below the float range", head + "v 0 0 -1e-50\n" + tail, "line 4 holds a number outside the float range"},
        {"beyond the coordinate limit", head + "v 0 2e6 0\n" + tail, "line 4 holds a number beyond 1e+06"},
        {"NaN", head + "v 0 nan 0\n" + tail, "line 4 holds a number that is not finite"},
        {"infinity", head + "v -inf 0 0\n" + tail, "line 4 holds a number that is not finite"},
        {"texture coordinate", head + "v 0 1 0\nvt 0 INFINITY\n" + tail, "line 5 holds a number that is not finite"},
        {"normal", head + "v 0 1 0\nvt 0 0\nvn 3e38 0 0\n" + tail, "line 6 holds a number beyond 1e+06"},
        {"the second object's first vertex", head + "v 0 1 0\n" + tail + "o head\nv 1e40 0 0\n",
         "line 9 holds a number outside the float range"},
        {"carriage returns count no extra line", "v 0 0 0\r\nv 1 0 0\r\nv NaN 0 0\r\n" + tail,
         "line 3 holds a number that is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objReadResult r = readObjSubset(c.text);
        EXPECT_EQ(r.status, objReadStatus::unusableNumber);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_LE(r.data.vertices.size(), 3u);
    }
    // The limits, a subnormal and a number with a signed exponent are taken.
    const objReadResult edge = readObjSubset("v 1e6 -1e6 1e-40\nv 1.5E+2 0 0\nv 0 1 0\n" + tail);
    EXPECT_EQ(edge.status, objReadStatus::complete);
    EXPECT_EQ(edge.refusal, "");
    EXPECT_EQ(flat(edge.data.vertices), (std::vector<float>{1e6f, -1e6f, 1e-40f, 150, 0, 0, 0, 1, 0}));
}

// Words that begin like a NaN or an infinity are words: a comment "v names" adds a vertex of
// missing numbers, as any comment "v" does.
TEST(ObjSubsetReader, WordsThatStartLikeNaNOrInfinityAreWords) {
    const objReadResult r =
        readObjSubset(std::string("# v names\n# v 2 info\nv 1 1 1\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n"));
    EXPECT_EQ(r.status, objReadStatus::complete);
    EXPECT_EQ(flat(r.data.vertices), (std::vector<float>{0, 0, 0, 2, 0, 0, 1, 1, 1}));
}

TEST(ObjSubsetGrowth, CornersInFileOrderThreePerFace) {
    objReadResult r = readObjSubset(std::string(twoObjects));
    ASSERT_EQ(r.status, objReadStatus::complete);
    objGrowthData g = buildGrowthData(r.data);
    const std::size_t faces = r.data.vertexIndices.size() / 3;
    ASSERT_EQ(g.positions.size(), 3 * faces);
    ASSERT_EQ(g.texCoords.size(), 3 * faces);
    ASSERT_EQ(g.normals.size(), 3 * faces);
    // Second triangle: corners 1, 3, 4 with uvs 1, 3, 4 and the file's unnormalised normal.
    EXPECT_EQ(flat({g.positions[3], g.positions[4], g.positions[5]}), (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(g.texCoords[5].u, 0);
    EXPECT_EQ(g.texCoords[5].v, 1);
    EXPECT_EQ(g.normals[4].z, 2);
}

TEST(ObjSubsetGrowth, VertexNormalsSumFaceNormalsPerCorner) {
    // Face A (1, 2, 3): (1,0,0) x (0,1,0) = (0,0,1). Face B (1, 4, 2): (0,0,1) x (1,0,0) =
    // (0,1,0). Face C names vertex 3 at two corners; being degenerate it adds zero. Vertex 5
    // is used by no face; vertex 6 repeats vertex 1's position and is a vertex of its own.
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 7 7 7\nv 0 0 0\nvt 0 0\nvn 0 0 1\n"
        "f 1/1/1 2/1/1 3/1/1\n"
        "f 1/1/1 4/1/1 2/1/1\n"
        "f 3/1/1 3/1/1 1/1/1\n";
    objReadResult r = readObjSubset(text);
    ASSERT_EQ(r.status, objReadStatus::complete);
    objGrowthData g = buildGrowthData(r.data);
    ASSERT_EQ(g.vertexNormals.size(), 6u);
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_EQ(flat(g.vertexNormals), (std::vector<float>{0, h, h, 0, h, h, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ObjSubsetGrowth, EachFaceWeighsOncePerCorner) {
    // The same face written twice adds its normal twice: (0,0,1) + 2 (0,1,0), normalised.
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0 0\nvn 0 0 1\n"
        "f 1/1/1 2/1/1 3/1/1\n"
        "f 1/1/1 4/1/1 2/1/1\n"
        "f 1/1/1 4/1/1 2/1/1\n";
    objGrowthData g = buildGrowthData(readObjSubset(text).data);
    const float l = std::sqrt(5.0f);
    EXPECT_EQ(flat({g.vertexNormals[0]}), (std::vector<float>{0, 2 / l, 1 / l}));
    EXPECT_EQ(flat({g.vertexNormals[3]}), (std::vector<float>{0, 1, 0}));
}
