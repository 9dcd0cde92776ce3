#include "textNumbers.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdint>
#include <system_error>

namespace textnumbers {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading white space and a '+' are the runtime conversions' and not from_chars'.
// Returns where the number's own text starts.
std::size_t numberStart(const std::string& text, std::size_t at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at + 1 < text.size() && text[at] == '+' && text[at + 1] != '-' && text[at + 1] != '+') ++at;
    return at;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Where a hexadecimal float's text that starts at `p` (just after its "0x") ends, as the
// runtime's conversion reads it: hex digits with at most one point, at least one digit, then
// an optional binary exponent "p", a sign and decimal digits. `p` itself when no digit follows
// (then "0x" reads as the 0 before its x). from_chars alone takes more: a sign after the
// "0x", "inf", "p+-4".
const char* hexFloatEnd(const char* p, const char* last) {
    const char* q = p;
    bool digit = false;
    while (q < last && isHexDigit(*q)) ++q, digit = true;
    if (q < last && *q == '.') {
        ++q;
        while (q < last && isHexDigit(*q)) ++q, digit = true;
    }
    if (!digit) return p;
    if (q < last && (*q == 'p' || *q == 'P')) {
        const char* e = q + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        if (e < last && *e >= '0' && *e <= '9') {
            while (e < last && *e >= '0' && *e <= '9') ++e;
            q = e;
        }
    }
    return q;
}

bool isHexPrefix(const char* digits, const char* last) {
    return last - digits > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
           hexFloatEnd(digits + 2, last) != digits + 2;
}

// The runtime's conversion calls a value that underflows into the subnormal floats out of
// range, unless the text names that subnormal exactly. A subnormal float is exact in a
// double, so the double read of the same text tells (up to a double's own rounding).
bool exactSubnormal(const char* first, const char* last, bool hex, float v) {
    const char* digits = first;
    bool negative = false;
    if (digits < last && *digits == '-') negative = true, ++digits;
    double d = 0;
    const std::from_chars_result r =
        hex ? std::from_chars(digits + 2, last, d, std::chars_format::hex) : std::from_chars(digits, last, d);
    return r.ec == std::errc() && r.ptr == last && (negative ? -d : d) == double(v);
}

void appendWith(std::string& out, float v, std::chars_format format, int precision) {
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v, format, precision);
    out.append(buffer, r.ptr);
}

}  // namespace

void appendFixed6(std::string& out, float v) {
    // A float times 10^6 is exact in a double (24 + 14 bits), and rounding it to the nearest
    // integer, ties to even, is what the stream's conversion does with the exact value. The
    // general conversion is kept for values too large for that integer and for NaN.
    const double d = double(v);
    if (!(std::fabs(d) < 1.0e9)) {
        appendWith(out, v, std::chars_format::fixed, 6);
        return;
    }
    std::uint64_t n = std::uint64_t(std::fabs(std::nearbyint(d * 1.0e6)));
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    for (int digit = 0; digit < 6; ++digit, n /= 10) *--p = char('0' + n % 10);
    *--p = '.';
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (std::signbit(d)) *--p = '-';
    out.append(p, end);
}

void appendDefault(std::string& out, float v) { appendWith(out, v, std::chars_format::general, 6); }

bool nextLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

namespace {
constexpr std::size_t chunk = 1 << 16;
}

lineWriter::lineWriter(std::ostream& out) : out(out) { pending.reserve(chunk + 256); }

void lineWriter::word(const char* w) {
    pending += w;
    pending += '\n';
    spill();
}

void lineWriter::fixed3(float x, float y, float z) {
    appendFixed6(pending, x);
    pending += ' ';
    appendFixed6(pending, y);
    pending += ' ';
    appendFixed6(pending, z);
    pending += '\n';
    spill();
}

void lineWriter::text(const std::string& t) {
    pending += t;
    spill();
}

void lineWriter::flush() {
    if (!pending.empty()) out.write(pending.data(), std::streamsize(pending.size()));
    pending.clear();
}

void lineWriter::spill() {
    if (pending.size() >= chunk) flush();
}

readError readFloat(const std::string& text, std::size_t& at, float& value) {
    std::size_t start = numberStart(text, at);
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    bool negative = false;
    const char* digits = first;
    if (digits < last && *digits == '-') {
        negative = true;
        ++digits;
    }
    std::from_chars_result r;
    float v = 0;
    if (isHexPrefix(digits, last)) {
        // Hexadecimal floats, which the runtime's conversion also takes.
        r = std::from_chars(digits + 2, hexFloatEnd(digits + 2, last), v, std::chars_format::hex);
        if (r.ec == std::errc() && negative) v = -v;
    } else {
        r = std::from_chars(first, last, v);  // "0x" without a hex digit reads as 0
    }
    if (r.ec == std::errc::invalid_argument) return readError::invalid;
    if (r.ec == std::errc::result_out_of_range) return readError::outOfRange;
    value = v;
    at = std::size_t(r.ptr - text.data());
    return readError::none;
}

readError readFloatAsStof(const std::string& text, std::size_t& at, float& value) {
    std::size_t end = at;
    float v = 0;
    const readError e = readFloat(text, end, v);
    if (e != readError::none) return e;
    if (v != 0 && std::fabs(v) < FLT_MIN) {
        const char* first = text.data() + numberStart(text, at);
        const char* digits = first + (*first == '-' ? 1 : 0);
        if (!exactSubnormal(first, text.data() + end, isHexPrefix(digits, text.data() + end), v))
            return readError::outOfRange;
    }
    value = v;
    at = end;
    return readError::none;
}

readError readInt(const std::string& text, std::size_t& at, int& value) {
    std::size_t start = numberStart(text, at);
    long v = 0;
    const std::from_chars_result r = std::from_chars(text.data() + start, text.data() + text.size(), v);
    if (r.ec == std::errc::invalid_argument) return readError::invalid;
    if (r.ec == std::errc::result_out_of_range || v < INT_MIN || v > INT_MAX) return readError::outOfRange;
    value = int(v);
    at = std::size_t(r.ptr - text.data());
    return readError::none;
}

readError readThree(const std::string& text, float v[3]) {
    std::size_t at = 0;
    for (int a = 0; a < 3; ++a) {
        const readError e = readFloat(text, at, v[a]);
        if (e != readError::none) return e;
    }
    return readError::none;
}

std::string unusableValues(const float* v, int n, float maxMagnitude, std::size_t lineNumber) {
    for (int a = 0; a < n; ++a) {
        if (!std::isfinite(v[a])) return "line " + std::to_string(lineNumber) + " holds a number that is not finite";
        if (std::fabs(v[a]) > maxMagnitude) {
            std::string why = "line " + std::to_string(lineNumber) + " holds a number beyond ";
            appendDefault(why, maxMagnitude);
            return why;
        }
    }
    return "";
}

const char* message(readError e, bool integer) {
    switch (e) {
        case readError::none: return "";
        case readError::invalid: return integer ? "invalid stoi argument" : "invalid stof argument";
        case readError::outOfRange: return integer ? "stoi argument out of range" : "stof argument out of range";
    }
    return "";
}

}  // namespace textnumbers
