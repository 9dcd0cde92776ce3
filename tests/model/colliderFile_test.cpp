// The collision-sphere file: modes, the scaled flag, the console lines, and the lines that
// end the reading early, keeping what came before them.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "colliderFile.h"

namespace {

colliderFileResult read(const std::string& text) {
    std::istringstream in(text);
    return readColliderFile(in);
}

}  // namespace

// Whole files read to their end: every sphere, link and flag, and the console lines.
TEST(ColliderFile, CompleteFilesReadEverySphereLinkAndFlag) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> radii;
        std::vector<std::array<float, 3>> centres;
        std::vector<std::array<int, 2>> links;
        bool scaledSeen, scaled;
        std::vector<std::string> lines;
    } cases[] = {
        {"one sphere and one link", "pos\n2.5\n1 2 3\nlist\n0 1\nend\n", {2.5f}, {{1, 2, 3}}, {{0, 1}}, false,
         false, {"vxs = 1 vys = 2 vzs = 3"}},
        {"modes, flags and lenient numbers",
         "1.25 radius in cm\n"        // sphere mode at the start; text after the number ignored
         "  -0.5\t 4e1 7 and more\n"  // leading blanks; the rest after z ignored
         "next\n"
         "scaled\n"
         "3\n"
         "list\n"
         "2 3\n"
         "4   5 trailing\n"
         "pos\n"                      // back to spheres
         "6\r\n"                      // a carriage return from another system
         "0 0 0.125\r\n"
         "scaled\n"
         "0\n"
         "end\n",
         {1.25f, 6},
         {{-0.5f, 40, 7}, {0, 0, 0.125f}},
         {{2, 3}, {4, 5}},
         true,
         false,  // the last "scaled" line wins
         {"vxs = -0.5 vys = 40 vzs = 7", "bool Strand = 1", "vxs = 0 vys = 0 vzs = 0.125", "bool Strand = 0"}},
        // Every line ended "\r\n": the keywords must still be known for what they are, or
        // "list" would be read as a radius and "scaled" as a sphere.
        {"carriage returns on keyword lines",
         "pos\r\n3\r\n1 2 3\r\nnext\r\nscaled\r\n1\r\nlist\r\n0 0\r\npos\r\n4\r\n5 6 7\r\nend\r\n",
         {3, 4},
         {{1, 2, 3}, {5, 6, 7}},
         {{0, 0}},
         true,
         true,
         {"vxs = 1 vys = 2 vzs = 3", "bool Strand = 1", "vxs = 5 vys = 6 vzs = 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const colliderFileResult r = read(c.text);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.radii, c.radii);
        std::vector<std::array<float, 3>> centres;
        for (const point3& p : r.centres) centres.push_back({p.x, p.y, p.z});
        EXPECT_EQ(centres, c.centres);
        EXPECT_EQ(r.links, c.links);
        EXPECT_EQ(r.scaledSeen, c.scaledSeen);
        EXPECT_EQ(r.scaled, c.scaled);
        EXPECT_EQ(r.lines, c.lines);
    }
}

TEST(ColliderFile, MalformedLinesEndTheReadingAndSayWhere) {
    const std::string good = "pos\n2\n1 1 1\n";  // lines 1 to 3
    struct Case {
        const char* name;
        std::string tail;
        const char* failure;
        std::size_t spheres, links;
    } cases[] = {
        {"empty line in sphere mode", "\n3\n0 0 0\n",
         "line 4 does not hold the numbers it needs (invalid stof argument)", 1, 0},
        {"text line in sphere mode", "sphere two\n0 0 0\n",
         "line 4 does not hold the numbers it needs (invalid stof argument)", 1, 0},
        {"centre with two numbers", "3\n1 2\n", "line 5 does not hold the numbers it needs (invalid stof argument)",
         1, 0},
        {"keyword where the centre should be", "3\n", "line 5 does not hold the numbers it needs (invalid stof argument)",
         1, 0},
        {"radius running into the next keyword", "3",  // "3pos": radius 3, then the centre line "5"
         "line 5 does not hold the numbers it needs (invalid stof argument)", 1, 0},
        {"radius out of the float range", "1e999\n0 0 0\n",
         "line 4 does not hold the numbers it needs (stof argument out of range)", 1, 0},
        {"scaled followed by a keyword", "scaled\n",
         "line 5 does not hold the numbers it needs (invalid stoi argument)", 1, 0},
        {"scaled with text", "scaled\nyes\n", "line 5 does not hold the numbers it needs (invalid stoi argument)", 1,
         0},
        {"empty line in link mode", "list\n0 1\n\n", "line 6 does not hold the numbers it needs (invalid stoi argument)",
         1, 1},
        {"link with one number", "list\n7\n", "line 5 does not hold the numbers it needs (invalid stoi argument)", 1, 0},
        {"link out of the int range", "list\n99999999999 1\n",
         "line 5 does not hold the numbers it needs (stoi argument out of range)", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colliderFileResult r = read(good + c.tail + "pos\n5\n5 5 5\n");
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.failure, c.failure);
        // The reading ended there: what came before is in the lists, nothing after it.
        EXPECT_EQ(r.radii.size(), c.spheres);
        EXPECT_EQ(r.centres.size(), c.spheres);
        EXPECT_EQ(r.links.size(), c.links);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.front(), "vxs = 1 vys = 1 vzs = 1");
        EXPECT_EQ(r.lines.size(), 1u);
    }
}

TEST(ColliderFile, FilesThatEndWhereNumbersMustFollow) {
    struct Case {
        const char* name;
        std::string text;
        const char* failure;
    } cases[] = {
        {"radius at the end of the file", "pos\n2\n1 1 1\n3\n",
         "the file ends after line 4, where a line of numbers must follow (invalid stof argument)"},
        {"radius without a line end", "pos\n2\n1 1 1\n3",
         "the file ends after line 4, where a line of numbers must follow (invalid stof argument)"},
        {"scaled at the end of the file", "pos\n2\n1 1 1\nscaled\n",
         "the file ends after line 4, where a line of numbers must follow (invalid stoi argument)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colliderFileResult r = read(c.text);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.radii.size(), 1u);
    }
}

// Spheres whose numbers read but no sphere can have end the reading like a line without its
// numbers: that sphere is not taken, those before it are, nothing after it is read.
TEST(ColliderFile, UnusableSpheresEndTheReading) {
    const std::string good = "pos\n2\n1 1 1\n";  // lines 1 to 3
    const std::string after = "pos\n5\n5 5 5\nlist\n0 1\n";
    struct Case {
        const char* name;
        std::string text;
        const char* failure;
        std::size_t links;
    } cases[] = {
        {"NaN radius", good + "nan\n0 0 0\n", "line 4 holds a number that is not finite", 0},
        {"infinite radius", good + "inf\n0 0 0\n", "line 4 holds a number that is not finite", 0},
        {"radius beyond the limit", good + "1e7\n0 0 0\n", "line 4 holds a number beyond 1e+06", 0},
        {"negative radius", good + "-0.5\n0 0 0\n", "line 4 holds a negative radius", 0},
        {"NaN centre", good + "3\n0 NaN 0\n", "line 5 holds a number that is not finite", 0},
        {"infinite centre", good + "3\n0 0 -infinity\n", "line 5 holds a number that is not finite", 0},
        {"centre beyond the limit", good + "3\n-2e6 0 0\n", "line 5 holds a number beyond 1e+06", 0},
        {"a bad sphere after links", good + "list\n0 0\npos\n-1\n0 0 0\n", "line 7 holds a negative radius", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const colliderFileResult r = read(c.text + after);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.radii, std::vector<float>{2});
        ASSERT_EQ(r.centres.size(), 1u);
        EXPECT_EQ(r.centres[0].x, 1);
        EXPECT_EQ(r.links.size(), c.links);
        EXPECT_EQ(r.lines, std::vector<std::string>{"vxs = 1 vys = 1 vzs = 1"});
    }
    // The limits themselves and a radius of zero are taken.
    const colliderFileResult edge = read("0\n1e6 -1e6 0\n-0\n0 0 0\n1e6\n0 0 0\n");
    EXPECT_TRUE(edge.complete);
    EXPECT_EQ(edge.failure, "");
    EXPECT_EQ(edge.radii, (std::vector<float>{0, -0.0f, 1e6f}));
}

// Files read to their end without a sphere are complete: saying so is the caller's part.
TEST(ColliderFile, FilesWithoutSpheresAreReadToTheirEnd) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t links;
        bool scaledSeen;
    } cases[] = {
        {"empty file", "", 0, false},
        {"keywords only", "pos\nnext\nend\n", 0, false},
        {"links only", "list\n0 1\n1 2\nend\n", 2, false},
        {"a flag only", "scaled\n1\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const colliderFileResult r = read(c.text);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.failure, "");
        EXPECT_TRUE(r.radii.empty());
        EXPECT_EQ(r.links.size(), c.links);
        EXPECT_EQ(r.scaledSeen, c.scaledSeen);
    }
    // A blank line alone is a radius line without its number.
    const colliderFileResult blank = read("\n");
    EXPECT_FALSE(blank.complete);
    EXPECT_EQ(blank.failure, "line 1 does not hold the numbers it needs (invalid stof argument)");
}
