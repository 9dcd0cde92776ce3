// One number of an .apx file: what the C library's reader takes in the "C" locale, no more and
// no less, whatever the process's locale. A table of the forms that matter, then strtod itself
// as the reference over many generated words.
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "apxNumber.h"

namespace {

struct numberCase {
    const char* text;
    bool taken;
    double value;      // when taken
    std::size_t used;  // characters up to the number's end, when taken
};

void PrintTo(const numberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double smallestNormal = std::numeric_limits<double>::min();

const numberCase kNumbers[] = {
    {"0.5", true, 0.5, 3},
    {"-17", true, -17, 3},
    // White space of every kind before the number, the sign right at it.
    {" \t\n\v\f\r-1.25e2", true, -125, 13},
    {"+7", true, 7, 2},
    {"+-7", false, 0, 0},
    {"-+7", false, 0, 0},
    {"--7", false, 0, 0},
    {"- 7", false, 0, 0},
    {"", false, 0, 0},
    {" ", false, 0, 0},
    {".", false, 0, 0},
    {"e5", false, 0, 0},
    {"x", false, 0, 0},
    // What follows a number is left to the caller.
    {"1.5x", true, 1.5, 3},
    {"1.5,2", true, 1.5, 3},
    {"5-3", true, 5, 1},
    {"1.5.5", true, 1.5, 3},
    {"1e", true, 1, 1},
    {"1e+", true, 1, 1},
    {"2E-3", true, 0.002, 4},
    {".5", true, 0.5, 2},
    {"5.", true, 5, 2},
    {"-0", true, -0.0, 2},
    {"0e-99999", true, 0, 8},
    // Hexadecimal: "0x" without a digit after it is a 0 followed by an "x".
    {"0x1.8p1", true, 3, 7},
    {"0X10", true, 16, 4},
    {"-0x.8", true, -0.5, 5},
    {"0x", true, 0, 1},
    {"0xg", true, 0, 1},
    {"0x-1", true, 0, 1},
    {"0x1p", true, 1, 3},
    // Infinities and NaN in any case.
    {"inf", true, inf, 3},
    {"-Infinity", true, -inf, 9},
    {"infinit", true, inf, 3},
    {"NaN", true, nan, 3},
    {"nan(1a)", true, nan, 7},
    {"nan(", true, nan, 3},
    // Beyond a double's range, and below it.
    {"1.7976931348623157e308", true, std::numeric_limits<double>::max(), 22},
    {"1.7976931348623159e308", false, 0, 0},
    {"-1e309", false, 0, 0},
    {"1e-400", false, 0, 0},
    // Subnormals are refused unless a double holds them exactly.
    {"1e-310", false, 0, 0},
    {"0x1p-1074", true, std::numeric_limits<double>::denorm_min(), 9},
    {"0x1p-1075", false, 0, 0},
    {"0x1.8p-1074", false, 0, 0},
    // Around the smallest normal double: what rounds to it from close below is taken, what
    // lies below the point midway to the 53-bit number under it is refused.
    {"2.2250738585072014e-308", true, smallestNormal, 23},
    {"2.22507385850720138e-308", true, smallestNormal, 24},
    {"2.2250738585072012e-308", false, 0, 0},
    {"0x0.fffffffffffffcp-1022", true, smallestNormal, 24},
    {"0x0.fffffffffffff8p-1022", false, 0, 0},
    {"0x1.000000000000000000000001p-1022", true, smallestNormal, 34},
};

class ApxNumber : public testing::TestWithParam<numberCase> {};

TEST_P(ApxNumber, ReadsWhatTheCReaderReads) {
    const numberCase& c = GetParam();
    const std::string text = c.text;
    double value = 12345;
    const char* end = nullptr;
    const bool taken = apxReadNumber(text.data(), text.data() + text.size(), value, end);
    ASSERT_EQ(taken, c.taken);
    if (!taken) {
        EXPECT_EQ(value, 12345) << "a refused number changes nothing";
        return;
    }
    EXPECT_EQ(std::size_t(end - text.data()), c.used);
    if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(value)) << value;
    } else {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ApxNumber, testing::ValuesIn(kNumbers));

// The number may not run past the end it is given, even where the text goes on.
TEST(ApxNumberEnd, StopsAtTheGivenEnd) {
    const char text[] = "12345";
    double value = 0;
    const char* end = nullptr;
    ASSERT_TRUE(apxReadNumber(text, text + 2, value, end));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(end, text + 2);
}

// strtod in the "C" locale (this program never sets another) as the reference, on words made
// of the characters numbers are made of, on numbers in every form, and on the neighbourhood of
// the smallest normal double where underflow begins.
TEST(ApxNumberReference, TakesAndRefusesWhatStrtodDoes) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 random(20240611);
    auto pick = [&](const char* from) { return from[random() % std::strlen(from)]; };
    long compared = 0, differing = 0;
    auto compare = [&](const std::string& word) {
        char* cEnd = nullptr;
        errno = 0;
        const double want = std::strtod(word.c_str(), &cEnd);
        const bool wantTaken = cEnd != word.c_str() && errno != ERANGE;
        double got = 0;
        const char* end = nullptr;
        const bool taken = apxReadNumber(word.data(), word.data() + word.size(), got, end);
        // glibc misses the range error of a few inexact hexadecimal subnormals (those whose
        // only lost bit is the second one); those are refused here like every other.
        const bool hex = word.find_first_of("xX") != std::string::npos;
        if (hex && wantTaken && !taken && std::abs(want) <= smallestNormal) return;
        ++compared;
        bool same = taken == wantTaken;
        if (same && taken) {
            same = end == cEnd && std::signbit(got) == std::signbit(want) &&
                   (std::isnan(want) ? std::isnan(got) : got == want);
        }
        if (!same && ++differing <= 10)
            ADD_FAILURE() << "\"" << word << "\": strtod " << (wantTaken ? "takes " : "refuses ") << want
                          << ", the reader " << (taken ? "takes " : "refuses ") << got;
    };
    for (int i = 0; i < 300000; ++i) {
        std::string word;
        for (int n = 1 + int(random() % 12); n > 0; --n) word += pick("0123456789012345+-.eEpPxXabcfinINFtyN(), \t\v");
        compare(word);

        std::string number;
        number += "  +-"[random() % 4];
        const bool hex = random() % 3 == 0;
        if (hex) number += random() % 2 ? "0x" : "0X";
        for (int n = int(random() % 22); n > 0; --n) number += random() % 9 ? pick(hex ? "0123456789abcdefABCDEF" : "0123456789") : '.';
        if (random() % 2) {
            number += hex ? pick("pP") : pick("eE");
            number += " +-"[random() % 3];
            for (int n = int(random() % 5); n > 0; --n) number += pick("0123456789");
        }
        compare(number);

        // Just below and above the smallest normal double, decimal and hexadecimal.
        std::string near = "2.22507385850720";
        for (int n = int(random() % 12); n > 0; --n) near += pick("0123456789");
        compare(near + "e-308");
        std::string nearHex = random() % 2 ? "0x0.fffffffffffff" : "0x1.0000000000000";
        for (int n = int(random() % 6); n > 0; --n) nearHex += pick("0123456789abcdef");
        compare(nearHex + "p-1022");

        // Doubles of every size written with few or many digits.
        std::uint64_t bits = random();
        if (random() % 4 == 0) bits &= (std::uint64_t(1) << 53) - 1;  // subnormal or barely normal
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) {
            char text[64];
            const std::to_chars_result r =
                std::to_chars(text, text + sizeof text, d, std::chars_format::general, int(1 + random() % 20));
            compare(std::string(text, r.ptr));
        }
    }
    EXPECT_EQ(differing, 0) << "of " << compared;
    EXPECT_GT(compared, 1400000);
}

}  // namespace
