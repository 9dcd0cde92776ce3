// Numbers read with std::from_chars, which no locale touches. It differs from strtod in three
// ways that this file evens out: it takes no white space and no '+', it knows no "0x" prefix,
// and it takes the subnormal numbers that strtod refuses as underflowing.
#include "apxNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// A non-negative number as its digits in base 10 or 2, without leading or trailing zeros
// (empty for zero), and the power of the base of the first digit.
struct exactNumber {
    std::string digits;
    long long top = 0;
};

// Compares two numbers of the same base: <0, 0 or >0.
int compare(const exactNumber& a, const exactNumber& b) {
    if (a.digits.empty() || b.digits.empty()) return int(!a.digits.empty()) - int(!b.digits.empty());
    if (a.top != b.top) return a.top < b.top ? -1 : 1;
    return a.digits.compare(b.digits);
}

void trim(exactNumber& n) {
    const std::size_t first = n.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        n = exactNumber();
        return;
    }
    n.digits.erase(0, first);
    n.top -= static_cast<long long>(first);
    n.digits.erase(n.digits.find_last_not_of('0') + 1);
}

// The exponent after `mark` (e or p) at p, if there is one; huge ones are clamped, which changes
// no comparison the callers make.
long long exponentAt(const char* p, const char* end, char mark) {
    if (p >= end || (*p | 0x20) != mark) return 0;
    ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    long long e = 0;
    for (; p < end && isDigit(*p); ++p) e = std::min(e * 10 + (*p - '0'), 1000000000LL);
    return negative ? -e : e;
}

// The number in [p, end) as from_chars took it (digits with at most one point, then an
// optional exponent), hexadecimal ones in base 2.
exactNumber exactOf(const char* p, const char* end, bool hex) {
    exactNumber n;
    long long integerDigits = -1;
    std::size_t count = 0;
    for (; p < end && ((hex ? isHexDigit(*p) : isDigit(*p)) || *p == '.'); ++p) {
        if (*p == '.') {
            integerDigits = static_cast<long long>(count);
            continue;
        }
        ++count;
        if (!hex) {
            n.digits += *p;
            continue;
        }
        const int v = hexValue(*p);
        for (int bit = 3; bit >= 0; --bit) n.digits += char('0' + (v >> bit & 1));
    }
    if (integerDigits < 0) integerDigits = static_cast<long long>(count);
    n.top = hex ? 4 * integerDigits - 1 + exponentAt(p, end, 'p') : integerDigits - 1 + exponentAt(p, end, 'e');
    trim(n);
    return n;
}

// A double's exact value (every double is a finite decimal and a finite binary fraction).
exactNumber exactOf(double v, bool binary) {
    if (binary) {
        int exponent = 0;
        double m = std::frexp(std::abs(v), &exponent);  // v = m 2^exponent, m in [0.5, 1)
        exactNumber n;
        n.top = exponent - 1;
        for (int bit = 0; bit < 64 && m > 0; ++bit) {
            m *= 2;
            n.digits += m >= 1 ? '1' : '0';
            if (m >= 1) m -= 1;
        }
        trim(n);
        return n;
    }
    char text[1100];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, std::abs(v), std::chars_format::scientific, 1074);
    return exactOf(text, r.ptr, false);
}

// (a + b) / 2 for a >= b > 0 of the same base.
exactNumber midway(const exactNumber& a, const exactNumber& b, int base) {
    // The sum, digit by digit, aligned at a's first digit, with room for a carry in front and
    // for the half behind.
    const long long shift = a.top - b.top;
    const std::size_t width = std::max(a.digits.size(), b.digits.size() + std::size_t(shift)) + 1;
    std::string sum(width + 1, '0');
    int carry = 0;
    for (std::size_t i = width; i-- > 0;) {
        const long long j = static_cast<long long>(i) - shift;
        int d = carry + (i < a.digits.size() ? a.digits[i] - '0' : 0);
        if (j >= 0 && j < static_cast<long long>(b.digits.size())) d += b.digits[std::size_t(j)] - '0';
        sum[i + 1] = char('0' + d % base);
        carry = d / base;
    }
    sum[0] = char('0' + carry);
    exactNumber half;
    half.top = a.top + 1;
    int rest = 0;
    for (char c : sum) {
        const int d = rest * base + (c - '0');
        half.digits += char('0' + d / 2);
        rest = d % 2;
    }
    trim(half);
    return half;
}

// Where underflow begins, in the base of decimal (10) or hexadecimal (2) input. strtod looks for
// it after rounding to a double's 53 bits with an unbounded exponent: a value underflows when
// it rounds below the smallest normal double, so when it lies below the point midway between
// that double and the 53-bit number under it (the point itself rounds up, to the even one).
// That number is midway between the smallest normal double and the largest subnormal one.
exactNumber underflowPoint(bool binary) {
    const int base = binary ? 2 : 10;
    const double normal = std::numeric_limits<double>::min();
    const exactNumber a = exactOf(normal, binary), below = exactOf(std::nextafter(normal, 0.0), binary);
    return midway(a, midway(a, below, base), base);
}

// Whether strtod reports a range error for the number in [p, end) that from_chars rounded to
// v, a finite double no larger than the smallest normal one.
bool underflows(const char* p, const char* end, bool hex, double v) {
    static const exactNumber decimalPoint = underflowPoint(false), binaryPoint = underflowPoint(true);
    const exactNumber n = exactOf(p, end, hex);
    if (n.digits.empty()) return false;  // zero is exact
    if (compare(n, hex ? binaryPoint : decimalPoint) >= 0) return false;
    return compare(n, exactOf(v, hex)) != 0;
}

}  // namespace

bool apxReadNumber(const char* p, const char* last, double& value, const char*& end) {
    while (p < last && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p < last && (*p == '+' || *p == '-')) return false;  // from_chars itself would take a '-'
    const char* digits = p + 2;
    // "0x" without a hexadecimal digit after it reads as 0, ended at the "x".
    const bool hex = last - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                     (isHexDigit(*digits) || (*digits == '.' && last - digits > 1 && isHexDigit(digits[1])));
    if (!hex) digits = p;
    double v = 0;
    const std::from_chars_result r =
        std::from_chars(digits, last, v, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec != std::errc()) return false;
    if (std::abs(v) <= std::numeric_limits<double>::min() && underflows(digits, r.ptr, hex, v)) return false;
    value = negative ? -v : v;
    end = r.ptr;
    return true;
}
