// The collision-sphere file: modes, the scaled flag, the console lines, and the lines that
// end the reading early.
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
        {"empty file", "", {}, {}, {}, false, false, {}},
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

TEST(ColliderFile, MalformedLinesEndTheReadingAndKeepWhatCameBefore) {
    const std::string good = "pos\n2\n1 1 1\n";
    struct Case {
        const char* name;
        std::string tail;
        const char* message;
        std::size_t spheres, links;
    } cases[] = {
        {"empty line in sphere mode", "\n3\n0 0 0\n", "invalid stof argument", 1, 0},
        {"text line in sphere mode", "sphere two\n0 0 0\n", "invalid stof argument", 1, 0},
        {"centre with two numbers", "3\n1 2\n", "invalid stof argument", 1, 0},
        {"radius at the end of the file", "3\n", "invalid stof argument", 1, 0},
        {"radius without a line end at the end", "3", "invalid stof argument", 1, 0},
        {"radius out of the float range", "1e999\n0 0 0\n", "stof argument out of range", 1, 0},
        {"scaled at the end of the file", "scaled\n", "invalid stoi argument", 1, 0},
        {"scaled with text", "scaled\nyes\n", "invalid stoi argument", 1, 0},
        {"empty line in link mode", "list\n0 1\n\n", "invalid stoi argument", 1, 1},
        {"link with one number", "list\n7\n", "invalid stoi argument", 1, 0},
        {"link out of the int range", "list\n99999999999 1\n", "stoi argument out of range", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colliderFileResult r = read(good + c.tail + "pos\n5\n5 5 5\n");
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.radii.size(), c.spheres);
        EXPECT_EQ(r.centres.size(), c.spheres);
        EXPECT_EQ(r.links.size(), c.links);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back(), c.message);
        EXPECT_EQ(r.lines.front(), "vxs = 1 vys = 1 vzs = 1");
    }
}
