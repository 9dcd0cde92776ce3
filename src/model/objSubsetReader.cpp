#include "objSubsetReader.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "textNumbers.h"

namespace {

using textnumbers::readError;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the file's text with the scanning rules the format needs.
class wordCursor {
public:
    explicit wordCursor(const std::string& text) : s(text) {}

    void skipSpace() {
        while (pos < s.size() && isSpace(s[pos])) ++pos;
    }
    bool atEnd() {
        skipSpace();
        return pos >= s.size();
    }
    std::string word() {
        skipSpace();
        std::size_t start = pos;
        while (pos < s.size() && !isSpace(s[pos])) ++pos;
        return s.substr(start, pos - start);
    }
    // A number after optional white space, read as the C locale reads it whatever the
    // process's locale: sign, digits, fraction, exponent (or an infinity or a NaN, which the
    // reader refuses). Nothing is consumed when no number starts here. False with `range` set
    // when the number lies outside the float range.
    bool number(float& out, bool& range) {
        skipSpace();
        std::size_t at = pos;
        float v = 0;
        const readError e = textnumbers::readFloat(s, at, v);
        if (e == readError::outOfRange) range = true;
        if (e != readError::none) return false;
        // "names" or "info" after a "v" in a comment are words, not a NaN or an infinity.
        if (!std::isfinite(v) && at < s.size() && !isSpace(s[at])) return false;
        out = v;
        pos = at;
        return true;
    }
    // An integer after optional white space; one that does not fit an int reads as 0, which
    // no 1-based list accepts.
    bool integer(int& out) {
        skipSpace();
        std::size_t p = pos;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
        std::size_t first = p;
        while (p < s.size() && isDigit(s[p])) ++p;
        if (p == first) return false;
        std::size_t at = pos;
        if (textnumbers::readInt(s, at, out) != readError::none) out = 0;
        pos = p;
        return true;
    }
    // The line the cursor is on, counted from 1.
    std::size_t lineNumber() const {
        return 1 + std::size_t(std::count(s.begin(), s.begin() + std::ptrdiff_t(pos), '\n'));
    }
    bool literal(char c) {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }

private:
    const std::string& s;
    std::size_t pos = 0;
};

// Reads up to n numbers; the first that is missing ends the group, the rest stay 0. False,
// with why in `refusal`, when a number cannot be used: outside the float range, not finite,
// or beyond objMaxCoordinate.
bool numbers(wordCursor& cur, float* out, int n, std::string& refusal) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    bool range = false;
    for (int i = 0; i < n; ++i)
        if (!cur.number(out[i], range)) break;
    if (range) {
        refusal = "line " + std::to_string(cur.lineNumber()) + " holds a number outside the float range";
        return false;
    }
    refusal = textnumbers::unusableValues(out, n, objMaxCoordinate, cur.lineNumber());
    return refusal.empty();
}

bool corner(wordCursor& cur, int& v, int& t, int& n) {
    return cur.integer(v) && cur.literal('/') && cur.integer(t) && cur.literal('/') && cur.integer(n);
}

bool within(const std::vector<int>& indices, std::size_t size) {
    for (int i : indices)
        if (i < 1 || std::size_t(i) > size) return false;
    return true;
}

point3 sub(const point3& a, const point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
point3 cross(const point3& a, const point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
point3 normalised(const point3& v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? point3{v.x / l, v.y / l, v.z / l} : v;
}

}  // namespace

objReadResult readObjSubset(const std::string& text) {
    objReadResult result;
    objSubsetData& d = result.data;
    wordCursor cur(text);
    bool uvSeen = false;
    while (!cur.atEnd()) {
        const std::string w = cur.word();
        if (w.size() > objMaxWordLength) {
            result.status = objReadStatus::wordTooLong;
            return result;
        }
        if (w == "v") {
            float p[3];
            if (!numbers(cur, p, 3, result.refusal)) {
                result.status = objReadStatus::unusableNumber;
                return result;
            }
            if (uvSeen) break;  // the second object's first vertex
            d.vertices.push_back({p[0], p[1], p[2]});
        } else if (w == "vt") {
            float t[2];
            if (!numbers(cur, t, 2, result.refusal)) {
                result.status = objReadStatus::unusableNumber;
                return result;
            }
            d.uvs.push_back({t[0], t[1]});
            uvSeen = true;
        } else if (w == "vn") {
            float n[3];
            if (!numbers(cur, n, 3, result.refusal)) {
                result.status = objReadStatus::unusableNumber;
                return result;
            }
            d.normals.push_back({n[0], n[1], n[2]});
        } else if (w == "f") {
            int v[3], t[3], n[3];
            for (int k = 0; k < 3; ++k) {
                if (!corner(cur, v[k], t[k], n[k])) {
                    result.status = objReadStatus::unreadableFace;
                    return result;
                }
            }
            for (int k = 0; k < 3; ++k) {
                d.vertexIndices.push_back(v[k]);
                d.uvIndices.push_back(t[k]);
                d.normalIndices.push_back(n[k]);
            }
        }
    }
    if (!within(d.vertexIndices, d.vertices.size()) || !within(d.uvIndices, d.uvs.size()) ||
        !within(d.normalIndices, d.normals.size()))
        result.status = objReadStatus::indexOutOfRange;
    return result;
}

objReadResult readObjSubset(std::istream& in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readObjSubset(text);
}

objGrowthData buildGrowthData(const objSubsetData& d) {
    objGrowthData g;
    const std::size_t corners = d.vertexIndices.size();
    g.positions.reserve(corners);
    g.texCoords.reserve(corners);
    g.normals.reserve(corners);
    for (std::size_t i = 0; i < corners; ++i) {
        g.positions.push_back(d.vertices[std::size_t(d.vertexIndices[i] - 1)]);
        g.texCoords.push_back(d.uvs[std::size_t(d.uvIndices[i] - 1)]);
        g.normals.push_back(d.normals[std::size_t(d.normalIndices[i] - 1)]);
    }
    // One pass over the corners in file order adds each vertex's face normals in face order.
    g.vertexNormals.assign(d.vertices.size(), point3{});
    for (std::size_t f = 0; f + 2 < corners; f += 3) {
        const point3& p0 = g.positions[f];
        const point3 n = normalised(cross(sub(g.positions[f + 1], p0), sub(g.positions[f + 2], p0)));
        for (std::size_t k = 0; k < 3; ++k) {
            point3& sum = g.vertexNormals[std::size_t(d.vertexIndices[f + k] - 1)];
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
        }
    }
    for (point3& n : g.vertexNormals) n = normalised(n);
    return g;
}
