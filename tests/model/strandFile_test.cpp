// The strand text file engine: the written layout, the reader's keyword handling, its
// conversion messages and the files it refuses; the number helpers it shares with the field file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>

#include "strandFile.h"
#include "textNumbers.h"

namespace {

// Writes into a string, so tests can compare the whole file byte for byte.
std::string written(const ofVec3f& pos, const std::vector<strandPolyline3>& strands) {
    std::ostringstream out;
    writeStrandFile(out, pos, strands);
    return out.str();
}

// Empty limits take the reader's defaults; only the limit test passes smaller ones.
strandFileContent read(const std::string& text, const strandFileLimits& limits = {}) {
    std::istringstream in(text);
    return readStrandFile(in, limits);
}

// Exact comparison, for values that must survive the six-decimal text unchanged.
bool samePoint(const ofVec3f& a, const ofVec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

const ofVec3f kPos(2, 70, -61);

}  // namespace

// appendFixed6 must give what std::fixed with precision 6 gives, and appendDefault what the
// stream's default form gives. The list holds -0.0 (which prints "-0.000000"), values that round
// to zero, and values near the float limits.
TEST(TextNumbers, FixedSixDecimalsAndTheDefaultFormMatchTheStream) {
    const float values[] = {0.0f,   -0.0f,    1.0f,      2.0f,        -61.0f,      0.5f,   1.0f / 3.0f,
                            1e-7f,  -4e-7f,   5e-7f,     123456.789f, 3.4e38f,     -3.4e38f, 8.0f,
                            12.5f,  0.1f,     1e6f,      1234567.0f,  1e-5f,       0.000123456f};
    for (float v : values) {
        std::ostringstream fixedStream, defaultStream;
        fixedStream << std::fixed << std::setprecision(6) << v;
        defaultStream << v;
        std::string fixed, plain;
        textnumbers::appendFixed6(fixed, v);
        textnumbers::appendDefault(plain, v);
        EXPECT_EQ(fixed, fixedStream.str()) << v;
        EXPECT_EQ(plain, defaultStream.str()) << v;
    }
    // Every magnitude the files meet, and the ties of the sixth decimal.
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int n = 0; n < 200000; ++n) {
        std::uint32_t b = bits(rng);
        float v;
        // Reinterprets 32 random bits as a float, so every exponent the format has is met.
        std::memcpy(&v, &b, sizeof v);
        // Odd rounds use k / 1024, with k in [-10000000, 9999999]: at most ten binary fraction
        // digits, so some values lie exactly halfway at the sixth decimal and must round as the
        // stream does.
        if (n % 2) v = float(int(b % 20000000) - 10000000) / 1024.0f;  // exact binary fractions, ties included
        std::ostringstream fixedStream;
        fixedStream << std::fixed << std::setprecision(6) << v;
        std::string fixed;
        textnumbers::appendFixed6(fixed, v);
        // ASSERT stops at the first mismatch and prints its bit pattern.
        ASSERT_EQ(fixed, fixedStream.str()) << b;
    }
}

// The readers skip leading blanks, convert the longest number they can, and accept "+3" and hex
// "0x10" = 16. They refuse an empty text, a keyword, or "+-1". Values past float range are out of
// range.
TEST(TextNumbers, ReadingFollowsTheRuntimeConversions) {
    struct row {
        const char* text;
        textnumbers::readError error;
        float value;
    } rows[] = {
        {"1.5", textnumbers::readError::none, 1.5f},
        {"   -2.25 rest", textnumbers::readError::none, -2.25f},
        {"+3", textnumbers::readError::none, 3.0f},
        {"\t7e2", textnumbers::readError::none, 700.0f},
        {"0x10", textnumbers::readError::none, 16.0f},
        {"", textnumbers::readError::invalid, 0},
        {"next ", textnumbers::readError::invalid, 0},
        {"+-1", textnumbers::readError::invalid, 0},
        {"abc", textnumbers::readError::invalid, 0},
        {"1e39", textnumbers::readError::outOfRange, 0},
        {"-1e39", textnumbers::readError::outOfRange, 0},
    };
    for (const row& r : rows) {
        std::size_t at = 0;
        // Preset to -99, so a reader that left v untouched fails the value check.
        float v = -99;
        EXPECT_EQ(textnumbers::readFloat(r.text, at, v), r.error) << r.text;
        if (r.error == textnumbers::readError::none) {
            EXPECT_EQ(v, r.value) << r.text;
        }
    }
    int n = 0;
    std::size_t at = 0;
    EXPECT_EQ(textnumbers::readInt(" 42", at, n), textnumbers::readError::none);
    EXPECT_EQ(n, 42);
    at = 0;
    // 99999999999 does not fit in an int.
    EXPECT_EQ(textnumbers::readInt("99999999999", at, n), textnumbers::readError::outOfRange);
    at = 0;
    EXPECT_EQ(textnumbers::readInt("x", at, n), textnumbers::readError::invalid);
    // The flag chooses the stoi wording (true) or the stof wording (false); the reader puts these
    // texts into conversionError.
    EXPECT_STREQ(textnumbers::message(textnumbers::readError::invalid, false), "invalid stof argument");
    EXPECT_STREQ(textnumbers::message(textnumbers::readError::outOfRange, false), "stof argument out of range");
    EXPECT_STREQ(textnumbers::message(textnumbers::readError::invalid, true), "invalid stoi argument");
    EXPECT_STREQ(textnumbers::message(textnumbers::readError::outOfRange, true), "stoi argument out of range");
}

// The layout is "pos", the position in six decimals, "scaled", 0, then each strand's points one
// per line followed by "next", and a final "end" with no newline. An empty strand gives a lone
// "next". Here 1e-7 rounds to 0.000000, and -0.0 keeps its sign.
TEST(StrandFileWrite, TheLayoutLineByLine) {
    EXPECT_EQ(written(kPos, {}), "pos\n2.000000 70.000000 -61.000000\nscaled\n0\nend");
    EXPECT_EQ(written(kPos, {{}}), "pos\n2.000000 70.000000 -61.000000\nscaled\n0\nnext\nend");
    EXPECT_EQ(written(ofVec3f(0.5f, -0.0f, 1e-7f), {{ofVec3f(1, 2, 3), ofVec3f(-4.5f, 0.25f, 100)}, {ofVec3f(7, 8, 9)}}),
              "pos\n0.500000 -0.000000 0.000000\nscaled\n0\n"
              "1.000000 2.000000 3.000000\n-4.500000 0.250000 100.000000\nnext\n"
              "7.000000 8.000000 9.000000\nnext\nend");
}

TEST(StrandFileRead, KeywordsAndTheirEdgeCases) {
    // Points after the last "next" are dropped; "end" in the middle is passed over; the line
    // after "size" is dropped whatever it holds; both "pos" lines are reported, in order.
    const strandFileContent f = read(
        "pos\n1 2 3\nscaled\n5\n1 1 1\n2 2 2\nnext\nend\nsize\nnot a number at all\n3 3 3\nnext\n"
        "pos\n-4 5.5 6\nnext\n9 9 9\n8 8 8\nend");
    // Both fields empty means the file was accepted despite the oddities.
    EXPECT_TRUE(f.conversionError.empty());
    EXPECT_TRUE(f.refusal.empty());
    // Strands are (1,1,1),(2,2,2), then (3,3,3), then the empty one after the second "pos";
    // (9,9,9) and (8,8,8) have no closing "next".
    ASSERT_EQ(f.strands.size(), 3u);
    ASSERT_EQ(f.strands[0].size(), 2u);
    EXPECT_TRUE(samePoint(f.strands[0][1], ofVec3f(2, 2, 2)));
    ASSERT_EQ(f.strands[1].size(), 1u);
    EXPECT_TRUE(samePoint(f.strands[1][0], ofVec3f(3, 3, 3)));
    EXPECT_TRUE(f.strands[2].empty());  // a lone "next"
    // Events come in file order: pos, scaled with its value 5, pos.
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.events[0].what, strandFileEvent::position);
    EXPECT_TRUE(samePoint(f.events[0].point, ofVec3f(1, 2, 3)));
    EXPECT_EQ(f.events[1].what, strandFileEvent::scaled);
    EXPECT_EQ(f.events[1].value, 5);
    EXPECT_EQ(f.events[2].what, strandFileEvent::position);
    EXPECT_TRUE(samePoint(f.events[2].point, ofVec3f(-4, 5.5f, 6)));
}

TEST(StrandFileRead, NumbersAreReadOneAfterAnotherAndTheRestIgnored) {
    // Only the first three numbers of a line count ("and more" and the 7 are ignored), and a line
    // "next\r" still counts as the keyword.
    const strandFileContent f = read("  1.5   -2 3e1 and more\nnext\r\n4 5 6 7\r\nnext\r\nend");
    EXPECT_TRUE(f.conversionError.empty());
    ASSERT_EQ(f.strands.size(), 2u);
    EXPECT_TRUE(samePoint(f.strands[0][0], ofVec3f(1.5f, -2, 30)));
    EXPECT_TRUE(samePoint(f.strands[1][0], ofVec3f(4, 5, 6)));
}

// Strand s starts at (s, 0.5, 1); only strand index 10 reports its first point, once, so the event
// is (10, 0.5, 1).
TEST(StrandFileRead, TheEleventhStrandsFirstPointIsReportedOnce) {
    std::string text;
    for (int s = 0; s < 12; ++s) text += std::to_string(s) + " 0.5 1\n" + std::to_string(s) + " 7 7\nnext\n";
    const strandFileContent f = read(text + "end");
    ASSERT_EQ(f.strands.size(), 12u);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].what, strandFileEvent::vertexTen);
    EXPECT_TRUE(samePoint(f.events[0].point, ofVec3f(10, 0.5f, 1)));
    // One strand never reaches index 10, and with no "pos" or "scaled" there is no event at all.
    EXPECT_TRUE(read("1 1 1\nnext\nend").events.empty());
}

TEST(StrandFileRead, ALineThatDoesNotConvertRefusesTheFileWithItsMessage) {
    struct row {
        const char* text;
        const char* message;
        int line;
    } rows[] = {
        {"1 2 3\nnext\nnext \n4 5 6\nnext\nend", "invalid stof argument", 3},  // keyword with a trailing blank
        {"1 2 3\nnext\n1 2\nnext\nend", "invalid stof argument", 3},         // two numbers only
        {"1 2 3\nnext\n\nnext\nend", "invalid stof argument", 3},            // an empty line
        {"1 2 3\nnext\n1e39 0 0\nnext\nend", "stof argument out of range", 3},
        {"scaled\nyes\n1 2 3\nnext\nend", "invalid stoi argument", 2},
        {"1 1 1\nnext\nscaled\n12345678901\nend", "stoi argument out of range", 4},
        {"pos\n1 2\nend", "invalid stof argument", 2},
        {"1 1 1\nnext\npos", "invalid stof argument", 3},  // "pos" as the last line
        {"pos\n1 2 3\n1 1 1\nnext\nend\n\n", "invalid stof argument", 6},  // a blank line after the end
    };
    for (const row& r : rows) {
        const strandFileContent f = read(r.text);
        EXPECT_EQ(f.conversionError, r.message) << r.text;
        EXPECT_EQ(f.refusal, "line " + std::to_string(r.line) + " does not convert (" + r.message + ")") << r.text;
        // Nothing read before the line is handed out: no strands, no position.
        EXPECT_TRUE(f.strands.empty()) << r.text;
        // A refused file yields no events either, even when a "pos" was read before the bad line.
        EXPECT_TRUE(f.events.empty()) << r.text;
    }
}

// A file is accepted only if its last line is "end" (an "end" in the middle is passed over).
// Keywords of the field file such as next_j mark it as the wrong kind.
TEST(StrandFileRead, EmptyFilesFilesCutShortAndFieldFilesAreRefused) {
    struct row {
        const char* what;
        std::string text;
        const char* why;
    } rows[] = {
        {"empty", "", "it is empty"},
        {"no end", "pos\n1 2 3\n1 1 1\nnext\n", "it is cut short: its last line is not \"end\""},
        {"an end in the middle only", "1 1 1\nnext\nend\n2 2 2\nnext\n", "it is cut short: its last line is not \"end\""},
        {"a field file", "voxelScale\n8\nsize\n1 1 1\n0 0 0\nnext_j\nnext_i\nend", "it is an orientation-field file"},
        {"a field without its header", "0 0 0\nnext_j\nnext_i\nend", "it is an orientation-field file"},
    };
    for (const row& r : rows) {
        const strandFileContent f = read(r.text);
        EXPECT_EQ(f.refusal, r.why) << r.what;
        EXPECT_TRUE(f.strands.empty()) << r.what;
        EXPECT_TRUE(f.events.empty()) << r.what;
    }
    // A file the writer made is refused when cut anywhere: every shorter prefix of it.
    const std::string whole = written(kPos, {{ofVec3f(1, 2, 3), ofVec3f(4, 5, 6)}, {}, {ofVec3f(-7.5f, 8, 9)}});
    ASSERT_TRUE(read(whole).refusal.empty());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const strandFileContent f = read(whole.substr(0, n));
        EXPECT_FALSE(f.refusal.empty()) << n;
        EXPECT_TRUE(f.strands.empty()) << n;
        EXPECT_TRUE(f.events.empty()) << n;
    }
    // The writer's file for no strands is whole: it loads to no strands.
    const strandFileContent none = read(written(kPos, {}));
    EXPECT_TRUE(none.refusal.empty()) << none.refusal;
    EXPECT_TRUE(none.strands.empty());
}

// Non-finite values and magnitudes over 1e6 are refused with their line number. These rows have no
// "end", so a bad value is reported before the missing end.
TEST(StrandFileRead, ValuesTheStageCannotUseRefuseTheFile) {
    struct row {
        const char* text;
        const char* why;
    } rows[] = {
        {"1 2 3\nnext\nnan 0 0\nnext\n", "line 3 holds a number that is not finite"},
        {"1 2 3\nnext\n0 inf 0\nnext\n", "line 3 holds a number that is not finite"},
        {"pos\n0 0 -infinity\n", "line 2 holds a number that is not finite"},
        {"1 2 3\nnext\n0 0 2000000\nnext\n", "line 3 holds a number beyond 1e+06"},
        {"pos\n1e30 0 0\n", "line 2 holds a number beyond 1e+06"},
    };
    for (const row& r : rows) {
        const strandFileContent f = read(r.text);
        EXPECT_EQ(f.refusal, r.why) << r.text;
        EXPECT_TRUE(f.strands.empty()) << r.text;
        EXPECT_TRUE(f.events.empty()) << r.text;
    }
    // The limits are inclusive. Three "next" lines are three strands, more than 2. Two points plus
    // four more make 6, more than 5. Exactly 2 strands with 5 points is accepted.
    strandFileLimits small;
    small.maxStrands = 2;
    small.maxPoints = 5;
    EXPECT_EQ(read("next\nnext\nnext\n", small).refusal, "more than 2 strands");
    EXPECT_EQ(read("1 1 1\n1 1 1\nnext\n1 1 1\n1 1 1\n1 1 1\n1 1 1\n", small).refusal, "more than 5 points");
    EXPECT_TRUE(read("1 1 1\n1 1 1\nnext\n1 1 1\n1 1 1\n1 1 1\nnext\nend", small).refusal.empty());
}

TEST(StrandFileRoundTrip, WrittenStrandsReadBackAsWrittenAndRewriteToTheSameBytes) {
    // A fixed seed keeps the file the same on every run; strand s holds s % 7 points, so empty
    // strands are included.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-400.0f, 400.0f);
    std::vector<strandPolyline3> strands(60);
    for (std::size_t s = 0; s < strands.size(); ++s)
        for (std::size_t p = 0; p < s % 7; ++p) strands[s].push_back(ofVec3f(coord(rng), coord(rng), coord(rng)));
    // 0.25, -0.5, 128, 0.015625, 300.125 and -2 are written exactly in six decimals, so they read
    // back with the same bits.
    strands[3] = {ofVec3f(0.25f, -0.5f, 128.0f), ofVec3f(1.0f / 64, 300.125f, -2)};  // exactly representable in six decimals
    const std::string text = written(kPos, strands);
    const strandFileContent back = read(text);
    ASSERT_TRUE(back.conversionError.empty());
    ASSERT_EQ(back.strands.size(), strands.size());
    for (std::size_t s = 0; s < strands.size(); ++s) {
        ASSERT_EQ(back.strands[s].size(), strands[s].size());
        for (std::size_t p = 0; p < strands[s].size(); ++p) {
            // Rounding to six decimals moves a coordinate by at most 5e-7, well inside 5e-6.
            EXPECT_NEAR(back.strands[s][p].x, strands[s][p].x, 5e-6f);
            EXPECT_NEAR(back.strands[s][p].y, strands[s][p].y, 5e-6f);
            EXPECT_NEAR(back.strands[s][p].z, strands[s][p].z, 5e-6f);
        }
    }
    for (std::size_t p = 0; p < 2; ++p) EXPECT_TRUE(samePoint(back.strands[3][p], strands[3][p]));
    // The first event is the "pos" line, holding the position passed to the writer.
    EXPECT_TRUE(samePoint(back.events.at(0).point, kPos));
    // Each value read back prints to the same six decimals again, so the rewrite matches the first
    // text byte for byte.
    EXPECT_EQ(written(kPos, back.strands), text);
}
