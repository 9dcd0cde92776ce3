// The collision-sphere file: modes, the scaled flag, the console lines, and the lines that
// end the reading early.
#include <gtest/gtest.h>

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

TEST(ColliderFile, OneSphereAndOneLink) {
    colliderFileResult r = read("pos\n2.5\n1 2 3\nlist\n0 1\nend\n");
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(r.radii, std::vector<float>{2.5f});
    ASSERT_EQ(r.centres.size(), 1u);
    EXPECT_EQ(r.centres[0].x, 1);
    EXPECT_EQ(r.centres[0].y, 2);
    EXPECT_EQ(r.centres[0].z, 3);
    ASSERT_EQ(r.links.size(), 1u);
    EXPECT_EQ(r.links[0][0], 0);
    EXPECT_EQ(r.links[0][1], 1);
    EXPECT_FALSE(r.scaledSeen);
    EXPECT_EQ(r.lines, std::vector<std::string>{"vxs = 1 vys = 2 vzs = 3"});
}

TEST(ColliderFile, ModesFlagsAndLenientNumbers) {
    const std::string text =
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
        "end\n";
    colliderFileResult r = read(text);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.radii, (std::vector<float>{1.25f, 6}));
    ASSERT_EQ(r.centres.size(), 2u);
    EXPECT_EQ(r.centres[0].x, -0.5f);
    EXPECT_EQ(r.centres[0].y, 40);
    EXPECT_EQ(r.centres[0].z, 7);
    EXPECT_EQ(r.centres[1].z, 0.125f);
    ASSERT_EQ(r.links.size(), 2u);
    EXPECT_EQ(r.links[1][0], 4);
    EXPECT_EQ(r.links[1][1], 5);
    EXPECT_TRUE(r.scaledSeen);
    EXPECT_FALSE(r.scaled);  // the last "scaled" line wins
    EXPECT_EQ(r.lines, (std::vector<std::string>{"vxs = -0.5 vys = 40 vzs = 7", "bool Strand = 1",
                                                 "vxs = 0 vys = 0 vzs = 0.125", "bool Strand = 0"}));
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

TEST(ColliderFile, EmptyFileReadsNothing) {
    colliderFileResult r = read("");
    EXPECT_TRUE(r.complete);
    EXPECT_TRUE(r.radii.empty());
    EXPECT_TRUE(r.links.empty());
    EXPECT_TRUE(r.lines.empty());
}
