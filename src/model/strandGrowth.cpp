#include "strandGrowth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eigenSymmetric3.h"
#include "fieldParallel.h"
#include "textNumbers.h"

namespace {

// floor(v) as a cell index. A value that is not a number, or lies far beyond any grid, gives -2,
// so that the cell and its neighbour at +1 both lie outside.
int floorIndex(float v) {
    if (!(v >= -1e9f && v <= 1e9f)) return -2;
    return int(std::floor(v));
}

bool isZeroVector(const ofVec3f& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The extents a reader may index: the ones the image size and s imply, never beyond the grid's own.
struct readableExtent {
    int nx = 0, ny = 0, nz = 0;  // columns, row bands, depth slices
    bool contains(int column, int band, int depth) const {
        return column >= 0 && column < nx && band >= 0 && band < ny && depth >= 0 && depth < nz;
    }
};

bool usableScale(float s) { return s > 0.0f && s < 1e30f; }

// The sampler's extents: the float quotients truncated toward zero.
readableExtent sampleExtent(const fieldGrid& field, const fieldFrame& f) {
    readableExtent e;
    if (!usableScale(f.scale) || f.width <= 0 || f.height <= 0) return e;
    e.nx = std::min(int(float(f.width) / f.scale), field.nk());
    e.ny = std::min(int(float(f.height) / f.scale), field.ni());
    e.nz = std::min(int(float(f.width) / f.scale), field.nj());
    return e;
}

// The growth's cell look-ups use the field build's extents: W and H divided by s as an integer.
readableExtent cellExtent(const fieldGrid& field, const fieldFrame& f) {
    readableExtent e;
    if (!usableScale(f.scale) || f.width <= 0 || f.height <= 0) return e;
    e.nx = std::min(f.nk(), field.nk());
    e.ny = std::min(f.ni(), field.ni());
    e.nz = std::min(f.nj(), field.nj());
    return e;
}

ofVec3f cellOf(const fieldGrid& field, const readableExtent& extent, const fieldFrame& f, const ofVec3f& q) {
    if (!usableScale(f.scale)) return ofVec3f();
    const float halfW = float(f.width) * 0.5f;
    const float halfH = float(f.height) * 0.5f;
    const int band = floorIndex((halfH - q.y) / f.scale);
    const int depth = floorIndex((q.z + halfW) / f.scale);
    const int column = floorIndex((q.x + halfW) / f.scale);
    if (!extent.contains(column, band, depth)) return ofVec3f();
    return field.at(band, depth, column);
}

ofVec3f sampleWith(const fieldGrid& field, const readableExtent& extent, const fieldFrame& frame,
                   const ofVec3f& p) {
    if (!usableScale(frame.scale)) return ofVec3f();
    const fieldSamplePosition at = samplePosition(frame, p);

    float T[2][2][2][9] = {};  // [i][j][k]: the tensor of corner (gx + i, gy + j, gz + k)
    bool anyCorner = false;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const int column = at.gx + i, band = at.gy + j, depth = at.gz + k;
                if (!extent.contains(column, band, depth)) continue;
                const ofVec3f& v = field.at(band, depth, column);
                if (isEmptyCell(v)) continue;
                anyCorner = true;
                const ofVec3f n = v.getNormalized();
                const float c[3] = {n.x, n.y, n.z};
                for (int r = 0; r < 3; ++r)
                    for (int q = 0; q < 3; ++q) T[i][j][k][3 * r + q] = c[r] * c[q];
            }
    // Nothing to blend: finite weights would give an all-zero blend anyway, and a point that
    // is not a number must not turn the zero tensors into one.
    if (!anyCorner) return ofVec3f();

    // Trilinear blend entry by entry, first along x, then y, then z.
    const float wx0 = 1.0f - at.fx, wy0 = 1.0f - at.fy, wz0 = 1.0f - at.fz;
    bool allZero = true;
    double M[9];
    for (int e = 0; e < 9; ++e) {
        const float a00 = T[0][0][0][e] * wx0 + T[1][0][0][e] * at.fx;
        const float a01 = T[0][0][1][e] * wx0 + T[1][0][1][e] * at.fx;
        const float a10 = T[0][1][0][e] * wx0 + T[1][1][0][e] * at.fx;
        const float a11 = T[0][1][1][e] * wx0 + T[1][1][1][e] * at.fx;
        const float b0 = a00 * wy0 + a10 * at.fy;
        const float b1 = a01 * wy0 + a11 * at.fy;
        const float blend = b0 * wz0 + b1 * at.fz;
        if (blend != 0.0f) allZero = false;
        M[e] = double(blend);
    }
    if (allZero) return ofVec3f();

    double V[9], d[3];
    eigenSymmetric3(M, V, d);
    const int c = largestEigenvalueIndex(d);
    return ofVec3f(float(V[c]), float(V[3 + c]), float(V[6 + c]));
}

void appendFixed(std::vector<std::string>& lines, float v) {
    std::string text;
    textnumbers::appendFixed6(text, v);
    lines.push_back(std::move(text));
}

// The x and the negated y of a vector, as the trace writes image-space quantities.
void appendImagePair(std::vector<std::string>& lines, float x, float y) {
    appendFixed(lines, x);
    appendFixed(lines, 0.0f - y);
}

// One step's lines of the trace, in the order the step produces them.
void traceStep(std::vector<std::string>& lines, size_t pointsSoFar, const ofVec3f& from, bool firstStep,
               const ofVec3f& direction, float px, float py, const fieldFrame& f) {
    lines.push_back("step: " + std::to_string(pointsSoFar));
    lines.emplace_back("pVec = ");
    lines.emplace_back("push position");
    lines.emplace_back("pVec_next = ");
    const float planar = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (planar > 0.0f)
        appendImagePair(lines, direction.x / planar, direction.y / planar);
    else
        appendImagePair(lines, 0.0f, 0.0f);
    lines.emplace_back("position = ");
    if (firstStep)
        appendImagePair(lines, from.x + 0.5f, from.y + 0.5f);
    else
        appendImagePair(lines, from.x, from.y);
    lines.emplace_back("------------------");
    if (px < 0) lines.emplace_back("pos.x < 0 ----- hp=0");
    if (py < 0) lines.emplace_back("pos.y < 0 ----- hp=0");
    if (px >= float(f.width)) lines.emplace_back("pos.x >= w ----- hp=0");
    if (py >= float(f.height)) lines.emplace_back("pos.y >= h ----- hp=0");
}

// About one strand in forty of the image area gets a "|": the root's pixel, truncated, read
// as a row-major pixel index.
bool markedRoot(const ofVec3f& p0, const fieldFrame& f) {
    const long long every = (long long)f.width * (long long)f.height / 40;
    if (every == 0) return false;
    const float fx = float(f.width / 2) + p0.x;
    const float fy = float(f.height / 2) - p0.y;
    if (!(std::fabs(fx) < 1e9f) || !(std::fabs(fy) < 1e9f)) return false;
    const long long px0 = (long long)fx;  // truncation toward zero
    const long long py0 = (long long)fy;
    return (py0 * f.width + px0) % every == 0;
}

// Grows into `points` (the worker's scratch buffer, reused from strand to strand) and leaves
// there the points the strand keeps.
void growOne(const fieldGrid& field, const readableExtent& sampled, const readableExtent& cells,
             const fieldFrame& f, const strandRoot& root, int rootAngle, strandOutcome& outcome,
             std::vector<std::string>* trace, std::vector<ofVec3f>& points) {
    const float s = f.scale;
    const ofVec3f p0 = root.position;

    const ofVec3f d0 = tiltedRootDirection(root.normal, rootAngle);
    ofVec3f pVec = cellOf(field, cells, f, p0).getNormalized();
    outcome.emptyRoot = isZeroVector(pVec);
    if (pVec.dot(d0) < 0.0f) pVec = -pVec;
    // Grow away from the head: a direction that runs into empty space at once is turned round.
    if (isEmptyCell(cellOf(field, cells, f, p0 + pVec * (1.7f * s)))) pVec = -pVec;

    points.clear();
    points.push_back(p0);
    ofVec3f now = pVec;
    int hp = strandFullHealth;
    int steps = 0;
    do {
        const ofVec3f p = points.back();
        ofVec3f next = sampleWith(field, sampled, f, p);
        if (now.dot(next) < 0.0f) next = -next;
        now = now.getNormalized();
        next = next.getNormalized();
        const bool certain = !isZeroVector(next) && double(directionAngle(now, next)) <= strandAngleThreshold &&
                             !isEmptyCell(cellOf(field, cells, f, p));
        if (!certain) next = now;  // straight on; a zero direction stays in place
        hp = certain ? strandFullHealth : hp - 1;

        const ofVec3f pNew = p + next * (0.75f * s);
        points.push_back(pNew);
        now = (pNew - p).getNormalized();

        const float px = float(f.width / 2) + pNew.x;
        const float py = float(f.height / 2) - pNew.y;
        if (px < 0 || py < 0 || px >= float(f.width) || py >= float(f.height)) hp = 0;
        ++steps;
        if (steps >= strandMaxSteps) hp = 0;
        if (trace) traceStep(*trace, points.size() - 1, p, steps == 1, next, px, py, f);
    } while (hp > 0);

    outcome.steps = steps;
    outcome.marked = markedRoot(p0, f);
    // A strand that lost its health ends with four straight guesses; they are not kept.
    points.resize(size_t(keptStrandPoints(int(points.size()))));
}

}  // namespace

fieldSamplePosition samplePosition(const fieldFrame& frame, const ofVec3f& p) {
    const float s = frame.scale;
    const float halfW = float(frame.width) * 0.5f;
    const float halfH = float(frame.height) * 0.5f;
    fieldSamplePosition r;
    r.gx = floorIndex((p.x + halfW) / s);
    r.gy = floorIndex((halfH - p.y) / s);
    r.gz = floorIndex((p.z + halfW) / s);
    // Half a pixel, not half a cell: the fractions come from the point moved by -0.5 on each
    // world axis, so on the row axis (rows run downward) the shift has the opposite sign.
    r.fx = (((p.x - 0.5f) + halfW) - float(r.gx) * s) / s;
    r.fy = ((halfH - (p.y - 0.5f)) - float(r.gy) * s) / s;
    r.fz = (((p.z - 0.5f) + halfW) - float(r.gz) * s) / s;
    return r;
}

ofVec3f sampleTensorDirection(const fieldGrid& field, const fieldFrame& frame, const ofVec3f& p) {
    return sampleWith(field, sampleExtent(field, frame), frame, p);
}

ofVec3f cellAt(const fieldGrid& field, const fieldFrame& frame, const ofVec3f& q) {
    return cellOf(field, cellExtent(field, frame), frame, q);
}

ofVec3f tiltedRootDirection(const ofVec3f& normal, int rootAngle) {
    return normal.getRotated(float(rootAngle), normal.getCrossed(ofVec3f(0.0f, -1.0f, 0.0f)));
}

float directionAngle(const ofVec3f& a, const ofVec3f& b) {
    float c = a.dot(b);
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    return std::acos(c);
}

int keptStrandPoints(int n) { return n - 4 > 4 ? n - 4 : n; }

strandGrowthResult growStrands(const fieldGrid& field, const fieldFrame& frame,
                               const std::vector<strandRoot>& roots, const strandGrowthSettings& settings) {
    strandGrowthResult result;
    const int count = int(roots.size());
    result.strands.resize(roots.size());
    result.outcomes.resize(roots.size());
    const readableExtent sampled = sampleExtent(field, frame);
    const readableExtent cells = cellExtent(field, frame);
    fieldParallelFor(count, settings.threads, [&](int n) {
        // Only the selected strand writes the trace, so no two workers share it.
        std::vector<std::string>* trace = n == settings.selectedStrand ? &result.trace : nullptr;
        thread_local std::vector<ofVec3f> scratch;
        scratch.reserve(strandMaxSteps + 1);
        growOne(field, sampled, cells, frame, roots[size_t(n)], settings.rootAngle, result.outcomes[size_t(n)], trace,
                scratch);
        result.strands[size_t(n)].assign(scratch.begin(), scratch.end());
    });
    return result;
}

std::string growthConsoleMarks(const std::vector<strandOutcome>& outcomes) {
    std::string text;
    for (size_t n = 0; n < outcomes.size(); ++n) {
        const strandOutcome& o = outcomes[n];
        if (o.emptyRoot) text += "error : empty grid no pVec at : " + std::to_string(n) + "\n";
        text.append(size_t(std::max(o.steps, 0)), '-');
        if (o.marked) text += '|';
    }
    return text;
}

std::vector<std::vector<ofVec3f>> smoothStrands(const std::vector<std::vector<ofVec3f>>& strands, int passes,
                                                int threads) {
    std::vector<std::vector<ofVec3f>> out = strands;
    if (passes <= 0) return out;
    // Every pass reads only the strand's previous pass, so each strand can take all its passes
    // on its own: the result is the same as pass by pass over the whole list.
    fieldParallelFor(int(out.size()), threads, [&](int index) {
        std::vector<ofVec3f>& S = out[size_t(index)];
        const size_t n = S.size();
        if (n < 2) return;
        std::vector<ofVec3f> P(n);
        for (int pass = 0; pass < passes; ++pass) {
            P[0] = S[0];
            for (size_t i = 1; i < n; ++i) {
                const ofVec3f d = S[i] - S[i - 1];
                const ofVec3f e = i + 1 < n ? S[i + 1] - S[i - 1] : d;
                P[i] = S[i - 1] + e.getNormalized() * d.length();
            }
            S.swap(P);
        }
    });
    return out;
}

int strandCutIndexOf(const ofVec3f* points, int n, float scoreFilter) {
    int c = 0, d = 0, b = 0;
    bool descended = false;
    for (int k = 0; k < n; ++k) {
        const float g = points[k].y - points[k > 0 ? k - 1 : 0].y;
        if (!descended) {
            if (g < 0.0f) {
                descended = true;
                c = k - 1;
            }
            continue;
        }
        if (g > 0.0f) {
            if (d == 0) b = k;
            ++d;
        }
    }
    const float f = n >= 2 ? float(d) / float((n - 1) - c) : 0.0f;
    return scoreFilter > f ? n - 1 : b;
}

std::vector<int> strandCutIndices(const std::vector<std::vector<ofVec3f>>& strands, float scoreFilter) {
    std::vector<int> cuts(strands.size(), 0);
    for (size_t i = 0; i < strands.size(); ++i)
        cuts[i] = strandCutIndexOf(strands[i].data(), int(strands[i].size()), scoreFilter);
    return cuts;
}

ofFloatColor newStrandColour(int red, int green, int blue) {
    // The generator never gives negative values; a negative one still maps into 0 .. 2549.
    auto channel = [](int r) { return float(((r % 2550) + 2550) % 2550) / 2550.0f; };
    return ofFloatColor(channel(red), channel(green), channel(blue), 1.0f);
}

ofColor strandColourBytes(const ofFloatColor& c) {
    auto byte = [](float v) -> unsigned char {
        if (!(v > 0.0f)) return 0;  // negative, zero or not a number
        if (v > 1.0f) v = 1.0f;
        return (unsigned char)(int)(v * 255.0f);
    };
    return ofColor(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

ofFloatColor keptStrandColour(const ofFloatColor* firstVertexColour) {
    const ofColor bytes = firstVertexColour ? strandColourBytes(*firstVertexColour) : ofColor(0, 0, 0, 1);
    return ofFloatColor(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
}

sliderPlacement strandSelectorPlacement(int strandCount, int windowWidth, int windowHeight) {
    sliderPlacement s;
    s.value = 0;
    s.min = 0;
    s.max = strandCount;
    s.width = float(windowWidth - 240);
    s.height = 18.0f;
    s.x = 20.0f;
    s.y = float(windowHeight - 40);
    return s;
}
