// The landmark fit engine: the landmark file reader, the triangulation, the template file,
// the square root of the symmetric block, the 4x4 inverse and the similarity fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <stdexcept>
#include <random>
#include <sstream>

#include "landmarkFileLayout.h"
#include "landmarkFit.h"

using namespace landmarkFit;

namespace {

// A data line from explicit field values, closed by one more field (the text after a
// line's last comma is never read).
std::string dataLine(const std::vector<float>& fields, bool closingField = true) {
    std::ostringstream line;
    line << std::setprecision(9);
    for (std::size_t i = 0; i < fields.size(); ++i) line << (i ? ", " : "") << fields[i];
    if (closingField) line << ", 0";
    return line.str();
}

// Fields 0..355 with x_j = 900 + j, y_j = 540 + j, 3D points (j, 2j, 3j), pose 10..15.
std::vector<float> fullFields(float offset = 0) {
    std::vector<float> f(landmarkFile::fieldCount3d, 0);
    for (int i = 0; i < 10; ++i) f[i] = float(i);
    for (int i = 10; i < 16; ++i) f[i] = float(i) + offset;
    for (int j = 0; j < 68; ++j) {
        f[16 + j] = 900 + j + offset;
        f[84 + j] = 540 + j + offset;
        f[152 + j] = float(j) + offset;
        f[220 + j] = float(2 * j) + offset;
        f[288 + j] = float(3 * j) + offset;
    }
    return f;
}

bool readText(const std::string& text, int width, landmarkView& view, std::string& message) {
    std::istringstream in(text);
    return readLandmarkStream(in, width, view, message);
}

const char* const kHeader = "frame, face_id, timestamp\n";

void expectMatNear(const mat3& a, const mat3& b, float tol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

mat3 rotationY(double degrees) {
    const double a = degrees * 0.017453292519943295;
    mat3 r;
    r.m[0][0] = float(std::cos(a)), r.m[0][2] = float(std::sin(a));
    r.m[1][1] = 1;
    r.m[2][0] = float(-std::sin(a)), r.m[2][2] = float(std::cos(a));
    return r;
}

// 68 points spread over a face-sized volume, deterministic.
std::vector<point3> templatePoints() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-8, 8);
    std::vector<point3> t(68);
    for (point3& p : t) p = {u(rng), u(rng) * 1.3f, u(rng) * 0.6f + 5};
    return t;
}

std::vector<point3> transformed(const std::vector<point3>& q, float s, const mat3& R, const point3& move) {
    std::vector<point3> out;
    for (const point3& p : q) {
        const point3 r = apply(R, p);
        out.push_back({s * r.x + move.x, s * r.y + move.y, s * r.z + move.z});
    }
    return out;
}

}  // namespace

TEST(LandmarkFile, MapsDetectorPixelsIntoTheViewImageAndKeepsPoseAndDetectorPoints) {
    landmarkView view;
    std::string message;
    ASSERT_TRUE(readText(kHeader + dataLine(fullFields()) + "\n", 540, view, message));
    ASSERT_EQ(view.points2d.size(), 68u);
    ASSERT_EQ(view.points3d.size(), 68u);
    // W = 540: x 900 -> 900 / 3 x 2 - (1280 - 540) x 0.5 = 230, y 540 -> 360.
    EXPECT_FLOAT_EQ(view.points2d[0].x, 230);
    EXPECT_FLOAT_EQ(view.points2d[0].y, 360);
    EXPECT_FLOAT_EQ(view.points2d[67].x, float((900.0 + 67) / 3 * 2 - 370));
    EXPECT_FLOAT_EQ(view.points2d[67].y, float((540.0 + 67) / 3 * 2));
    EXPECT_EQ(view.translation.x, 10);
    EXPECT_EQ(view.translation.z, 12);
    EXPECT_EQ(view.rotation.x, 13);
    EXPECT_EQ(view.rotation.z, 15);
    EXPECT_EQ(view.points3d[5].x, 5);
    EXPECT_EQ(view.points3d[5].y, 10);
    EXPECT_EQ(view.points3d[67].z, 201);
}

TEST(LandmarkFile, TheLastCompleteLineWithAFaceWins) {
    struct Case {
        const char* name;
        std::string text;
        float x0, z67, x67, tx;
    };
    std::vector<float> exact = fullFields(5);  // 356 fields: z of landmark 67 is the last one
    const std::vector<float> seven = fullFields(7);
    const std::vector<float> shortLine(seven.begin(), seven.begin() + 20);  // fields 0..19
    std::vector<float> cutIn2d(seven.begin(), seven.begin() + 151);           // no comma after field 150
    std::vector<float> faceless(landmarkFile::fieldCount3d, 0);                // success 0, zeros
    const float x0 = float(900.0 / 3 * 2 - 370), x67 = float(967.0 / 3 * 2 - 370);
    const Case cases[] = {
        {"the last of two lines", std::string(kHeader) + dataLine(fullFields()) + "\n" + dataLine(fullFields(5)) + "\n",
         float((905.0) / 3 * 2 - 370), 201 + 5, float((972.0) / 3 * 2 - 370), 15},
        // The z of landmark 67 after the last comma is never read: it keeps the earlier line's.
        {"a 356-field line leaves z of landmark 67", std::string(kHeader) + dataLine(fullFields()) + "\n" +
                                                          dataLine(exact, false) + "\n",
         float(905.0 / 3 * 2 - 370), 201, float(972.0 / 3 * 2 - 370), 15},
        // Lines cut short of the image points take no part: nothing of them mixes into the
        // earlier frame.
        {"a short line is no frame", std::string(kHeader) + dataLine(fullFields()) + "\n" +
                                         dataLine(shortLine, false) + "\n",
         x0, 201, x67, 10},
        {"a line cut in its last y is no frame", std::string(kHeader) + dataLine(fullFields()) + "\n" +
                                                     dataLine(cutIn2d, false) + "\n",
         x0, 201, x67, 10},
        {"a faceless frame after a face", std::string(kHeader) + dataLine(fullFields()) + "\n" + dataLine(faceless) + "\n",
         x0, 201, x67, 10},
        {"a face after a faceless frame", std::string(kHeader) + dataLine(faceless) + "\n" + dataLine(fullFields()) + "\n",
         x0, 201, x67, 10},
        {"a last line without its line end", std::string(kHeader) + dataLine(fullFields()), x0, 201, x67, 10},
        // A line with the image points but cut in the detector's 3D points is a frame; what
        // it does not reach is zero, as nothing came before it.
        {"a line cut in its 3D points", std::string(kHeader) + dataLine(std::vector<float>(exact.begin(), exact.begin() + 200), false),
         float(905.0 / 3 * 2 - 370), 0, float(972.0 / 3 * 2 - 370), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        landmarkView view;
        std::string message;
        ASSERT_TRUE(readText(c.text, 540, view, message));
        EXPECT_FLOAT_EQ(view.points2d[0].x, c.x0);
        EXPECT_FLOAT_EQ(view.points3d[67].z, c.z67);
        EXPECT_FLOAT_EQ(view.points2d[67].x, c.x67);
        EXPECT_EQ(view.translation.x, c.tx);
    }
}

// Files with no usable frame: `view` stays as it was and the message says so.
TEST(LandmarkFile, AFileWithoutACompleteFaceLineIsRefused) {
    std::vector<float> faceless(landmarkFile::fieldCount3d, 0);
    std::vector<float> exact = fullFields(5);
    const std::string cases[] = {
        "",
        kHeader,
        std::string(kHeader) + "\n\n",
        std::string(kHeader) + dataLine(faceless) + "\n" + dataLine(faceless) + "\n",
        std::string(kHeader) + dataLine(fullFields()).substr(0, 400) + "\n",
        std::string(kHeader) + dataLine(std::vector<float>(exact.begin(), exact.begin() + 152), false) + "\n",
        std::string(kHeader) + "some text, and, more, text\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        landmarkView view;
        view.points2d.assign(3, pixel2{7, 8});
        view.translation = {1, 2, 3};
        std::string message;
        EXPECT_FALSE(readText(text, 540, view, message));
        EXPECT_EQ(message, "");
        ASSERT_EQ(view.points2d.size(), 3u);
        EXPECT_EQ(view.points2d[2].y, 8);
        EXPECT_TRUE(view.points3d.empty());
        EXPECT_EQ(view.translation.z, 3);
    }
}

// A field that is no number passes its line over: the other lines still count, and the
// message names the conversion's failure. Alone, the line leaves `view` as it was.
TEST(LandmarkFile, ABadFieldPassesItsLineOverWithTheConversionsMessage) {
    struct Case {
        const char* name;
        int field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"letters in a coordinate", 40, "abc", "invalid stof argument"},
        {"an empty pose field", 11, "", "invalid stof argument"},
        {"not a number", 100, "nan", "invalid stof argument"},
        {"beyond the float range", 30, "1e40", "stof argument out of range"},
        {"below the float range", 300, "-2e-39", "stof argument out of range"},
        {"infinity in a detector 3D point", 200, "inf", "stof argument out of range"},
        {"a decimal comma is no number", 10, ",5", "invalid stof argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = dataLine(fullFields(1));
        // Replace field c.field by the bad text.
        std::size_t pos = 0;
        for (int f = 0; f < c.field; ++f) pos = line.find(", ", pos) + 2;
        const std::size_t end = line.find(",", pos);
        line = line.substr(0, pos) + c.text + line.substr(end);
        for (bool goodFirst : {true, false}) {
            landmarkView view;
            std::string message;
            const std::string good = dataLine(fullFields()) + "\n";
            EXPECT_TRUE(readText(kHeader + (goodFirst ? good + line : line + "\n" + good) + "\n", 540, view, message));
            EXPECT_EQ(message, c.message);
            ASSERT_EQ(view.points2d.size(), 68u);
            EXPECT_FLOAT_EQ(view.points2d[0].x, 230);
            EXPECT_EQ(view.points3d[67].z, 201);
            EXPECT_EQ(view.translation.x, 10);
        }
        landmarkView view;
        view.points2d.assign(68, pixel2{4, 5});
        std::string message;
        EXPECT_FALSE(readText(kHeader + line + "\n", 540, view, message));
        EXPECT_EQ(message, c.message);
        ASSERT_EQ(view.points2d.size(), 68u);
        EXPECT_EQ(view.points2d[0].x, 4);
        EXPECT_EQ(view.points2d[67].y, 5);
        EXPECT_TRUE(view.points3d.empty());
    }
    // Text after the number is ignored, as the conversion does; so is a point in place of
    // the locale's decimal mark: "900.75" reads as 900.75 in every locale.
    std::vector<float> fields = fullFields();
    std::string line = dataLine(fields);
    line.replace(line.find(", 900, ") + 2, 3, "900px");
    line.replace(line.find(", 540, ") + 2, 3, "900.75");
    landmarkView view;
    std::string message;
    EXPECT_TRUE(readText(kHeader + line + "\n", 540, view, message));
    EXPECT_FLOAT_EQ(view.points2d[0].x, 230);
    EXPECT_FLOAT_EQ(view.points2d[0].y, float(900.75 / 3 * 2));
}

TEST(Triangulation, FixedProjectionsAndTheWorkedExamples) {
    mat3 P0, P1, P2;
    landmarkProjections(P0, P1, P2);
    const float c = float(std::cos(double(float(45 * 0.017453292519943295))));
    const float s = float(std::sin(double(float(45 * 0.017453292519943295))));
    // P1 = P0 R(-45), P2 = P0 R(+45): the third rows vanish.
    const mat3 e1{{{c, 0, -s}, {0, 1, 0}, {0, 0, 0}}}, e2{{{c, 0, s}, {0, 1, 0}, {0, 0, 0}}};
    expectMatNear(P1, e1, 0);
    expectMatNear(P2, e2, 0);

    struct Case {
        point3 p0, p1, p7, expected;
        float tol;
    };
    const Case cases[] = {
        {{0, 10, 0}, {0, 10, 0}, {0, 10, 0}, {0, 10, 0}, 1e-5f},
        {{0, 10, 0}, {-10, 10, 0}, {10, 10, 0}, {0, 10, float(20 * std::sin(M_PI / 4))}, 1e-4f},
        // ((x0 + (x1 + x7) cos 45) / 2, (y0 + y1 + y7) / 3, (x7 - x1) sin 45)
        {{4, 1, 0}, {2, 2, 0}, {6, 6, 0}, {float((4 + 8 * std::cos(M_PI / 4)) / 2), 3, float(4 * std::sin(M_PI / 4))}, 1e-4f},
    };
    for (const Case& k : cases) {
        std::ostringstream echo;
        const point3 r = triangulate(P0, P1, P2, k.p0, k.p1, k.p7, &echo);
        EXPECT_NEAR(r.x, k.expected.x, k.tol);
        EXPECT_NEAR(r.y, k.expected.y, k.tol);
        EXPECT_NEAR(r.z, k.expected.z, k.tol);
        // The stacked projections, column by column, each entry followed by a blank.
        std::ostringstream expected;
        for (int col = 0; col < 3; ++col)
            for (const mat3* P : {&P0, &P1, &P2})
                for (int row = 0; row < 3; ++row) expected << P->m[row][col] << " ";
        EXPECT_EQ(echo.str(), expected.str());
    }
    // A world point seen by the three views comes back.
    const point3 world{12.5f, -30, 41};
    const point3 q0 = apply(P0, world), q1 = apply(P1, world), q7 = apply(P2, world);
    const point3 back = triangulate(P0, P1, P2, q0, q1, q7, nullptr);
    EXPECT_NEAR(back.x, world.x, 1e-4);
    EXPECT_NEAR(back.y, world.y, 1e-4);
    EXPECT_NEAR(back.z, world.z, 1e-4);
}

TEST(Triangulation, CentringUsesTheHalfPixelTerms) {
    const point3 p = centredPoint({270, 360}, 540, 720);
    EXPECT_EQ(p.x, 0.5f);
    EXPECT_EQ(p.y, -0.5f);
    EXPECT_EQ(p.z, 0);
    const point3 q = centredPoint({0, 0}, 541, 9);
    EXPECT_EQ(q.x, -270.5f + 0.5f);
    EXPECT_EQ(q.y, 4.5f - 0.5f);
}

TEST(EulerToMatrix, IsRxRyRzAndATurnAboutYAlone) {
    const point3 a{0.3f, -1.1f, 2.0f};
    const mat3 R = eulerToMatrix(a);
    auto rx = [](float t) { mat3 m; m.m[0][0] = 1; m.m[1][1] = std::cos(t); m.m[1][2] = -std::sin(t); m.m[2][1] = std::sin(t); m.m[2][2] = std::cos(t); return m; };
    auto ry = [](float t) { mat3 m; m.m[1][1] = 1; m.m[0][0] = std::cos(t); m.m[0][2] = std::sin(t); m.m[2][0] = -std::sin(t); m.m[2][2] = std::cos(t); return m; };
    auto rz = [](float t) { mat3 m; m.m[2][2] = 1; m.m[0][0] = std::cos(t); m.m[0][1] = -std::sin(t); m.m[1][0] = std::sin(t); m.m[1][1] = std::cos(t); return m; };
    expectMatNear(R, multiply(multiply(rx(a.x), ry(a.y)), rz(a.z)), 1e-6f);
    expectMatNear(multiply(R, transpose(R)), mat3::identity(), 1e-6f);
    expectMatNear(eulerToMatrix({0, float(30 * 0.017453292519943295), 0}), rotationY(30), 1e-7f);
    // An entry formed in double from float sines and cosines.
    const double sx = float(std::sin(double(a.x))), cx = float(std::cos(double(a.x)));
    const double sy = float(std::sin(double(a.y))), sz = float(std::sin(double(a.z))), cz = float(std::cos(double(a.z)));
    EXPECT_EQ(R.m[1][0], float(sx * sy * cz + cx * sz));
}

TEST(LandmarkTemplate, ReadsThreeNumbersPerLineUntilALineDoesNotRead) {
    std::ostringstream seventy, blankAfter68, badIn30;
    seventy << "1 2 3\n";
    blankAfter68 << "1 2 3\n";
    badIn30 << "1 2 3\n";
    for (int j = 0; j < 70; ++j) seventy << j << " " << -j << " " << 0.5 * j << " trailing words\n";
    for (int j = 0; j < 68; ++j) blankAfter68 << j << " " << j << " " << j << "\n";
    blankAfter68 << "\n9 9 9\n";
    for (int j = 0; j < 40; ++j) badIn30 << (j == 30 ? "4 x 5" : "4 4 4") << "\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t points;
        bool complete;
        const char* message;
    };
    const Case cases[] = {
        {"70 point lines", seventy.str(), 70, true, ""},
        {"a blank line after 68", blankAfter68.str(), 68, false, "invalid stof argument"},
        {"a bad number in line 32", badIn30.str(), 30, false, "invalid stof argument"},
        {"a number beyond the float range", "0 0 3\n1 2 3e39\n", 0, false, "stof argument out of range"},
        {"only the origin", "1 2 3", 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        point3 origin;
        std::vector<point3> points;
        const templateRead r = readTemplate(in, origin, points);
        EXPECT_TRUE(r.originRead);
        EXPECT_EQ(origin.z, 3);
        EXPECT_EQ(points.size(), c.points);
        EXPECT_EQ(r.complete, c.complete);
        EXPECT_EQ(r.message, c.message);
    }
    std::istringstream in("0 0 0\n69 -69 34.5 more\n");
    point3 origin;
    std::vector<point3> points;
    readTemplate(in, origin, points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].y, -69);
    EXPECT_EQ(points[0].z, 34.5f);
}

TEST(LandmarkTemplate, WritesTheDefaultFloatFormAndDividesByTheScaleUnlessZero) {
    std::ostringstream out;
    writeTemplate(out, {0.11976f, 4.19162f, -3.65269f}, {{1234567, 0.0001f, 0.00001f}, {-7.5f, 0, 100}});
    EXPECT_EQ(out.str(), "0.11976 4.19162 -3.65269\n1.23457e+06 0.0001 1e-05\n-7.5 0 100\n");
    EXPECT_EQ(templateText({0.11976f, 4.19162f, -3.65269f}, {{1234567, 0.0001f, 0.00001f}, {-7.5f, 0, 100}}), out.str());
    const point3 p = toTemplateUnits({12, 80, -51}, {2, 70, -61}, 2);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.z, 5);
    const point3 q = toTemplateUnits({12, 80, -51}, {2, 70, -61}, 0);
    EXPECT_EQ(q.x, 10);
    EXPECT_EQ(q.y, 10);
    // A written template reads back to the same floats it was written from, to six digits.
    std::istringstream in(out.str());
    point3 origin;
    std::vector<point3> points;
    EXPECT_TRUE(readTemplate(in, origin, points).complete);
    EXPECT_EQ(origin.x, 0.11976f);
    EXPECT_EQ(points[1].x, -7.5f);
}

// A number punctuation that writes a comma and groups thousands, as a user's locale may.
struct commaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(LandmarkTemplate, TheWriterKeepsThePointInAStreamOfAnotherLocale) {
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new commaPunct));
    out << 0.5f;
    ASSERT_EQ(out.str(), "0,5") << "the stream takes the locale";
    out.str("");
    writeTemplate(out, {0.5f, -1234.5f, 2}, {{900.75f, 1e-05f, 1234567}});
    EXPECT_EQ(out.str(), "0.5 -1234.5 2\n900.75 1e-05 1.23457e+06\n");
}

// The template reader's numbers against the C library's conversion in the C locale, which
// it reads as: the same points, messages and refusals.
TEST(LandmarkTemplate, ReadsEveryLineAsTheCLibraryConversionDoes) {
    // The conversion the reader followed before it stopped depending on the locale.
    auto reference = [](const std::string& line, point3& p, std::string& message) {
        try {
            std::size_t at = 0, used = 0;
            float v[3];
            for (float& x : v) {
                x = std::stof(line.substr(at), &used);
                if (std::isnan(x)) throw std::invalid_argument("stof");
                if (std::isinf(x)) throw std::out_of_range("stof");
                at += used;
            }
            p = {v[0], v[1], v[2]};
            return true;
        } catch (const std::invalid_argument&) {
            message = "invalid stof argument";
        } catch (const std::out_of_range&) {
            message = "stof argument out of range";
        }
        return false;
    };
    std::vector<std::string> lines = {
        "1 2 3", "  -4.5e2\t+6 .25 rest", "1,5 2 3", "900.75 1 2", "1e39 0 0", "0 0 -3.5e38", "1e-40 0 0",
        "-1e-46 0 0", "1.17549435e-38 0 0", "0x1p-3 0x10 0X1.8P1", "0x 1 2", "0x-1 2 3", "0xinf 1 2", "0x5ap+-4 1 2",
        "nan 1 2", "1 -inf 2", "infinity", "1e 2e 3e", "1e+ 2 3", "+-1 2 3", "- 1 2", ". 1 2", "1. 2. 3.", "",
        "\r", "1 2", "1 2 3 4", "007 0.0e0 -0"};
    std::mt19937 rng(23);
    const char alphabet[] = "0123456789.eE+-xXpPaAfFnNiI ,\t";
    for (int k = 0; k < 20000; ++k) {
        std::string line;
        const int n = int(rng() % 24);
        for (int i = 0; i < n; ++i) line += alphabet[rng() % (sizeof alphabet - 1)];
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
        point3 a{9, 9, 9}, b{9, 9, 9};
        std::string ma, mb;
        const bool ra = readTemplateLine(line, a, ma), rb = reference(line, b, mb);
        ASSERT_EQ(ra, rb) << "[" << line << "]";
        ASSERT_EQ(ma, mb) << "[" << line << "]";
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "[" << line << "]";
    }
}

TEST(SymmetricSqrt, SquaresBackToTheBlockAndKeepsTheRest) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int trial = 0; trial < 20; ++trial) {
        mat3 B;
        for (auto& row : B.m)
            for (float& v : row) v = u(rng);
        const mat3 A = multiply(transpose(B), B);  // symmetric, positive semi-definite
        mat4 m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] = float(10 * r + c);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = A.m[r][c];
        const mat4 s = symmetricSqrt(m);
        mat3 root;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) root.m[r][c] = s.m[r][c];
        expectMatNear(transpose(root), root, 1e-5f);
        expectMatNear(multiply(root, root), A, 2e-4f * (1 + A.m[0][0] + A.m[1][1] + A.m[2][2]));
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(s.m[r][3], float(10 * r + 3));
            EXPECT_EQ(s.m[3][r], float(30 + r));
        }
    }
    // Only the upper triangle is read.
    mat4 m;
    m.m[0][0] = 4, m.m[1][1] = 9, m.m[2][2] = 16, m.m[1][0] = 100;
    const mat4 s = symmetricSqrt(m);
    EXPECT_NEAR(s.m[0][0], 2, 1e-6);
    EXPECT_NEAR(s.m[1][1], 3, 1e-6);
    EXPECT_NEAR(s.m[2][2], 4, 1e-6);
    EXPECT_NEAR(s.m[1][0], 0, 1e-6);
    // The zero block has the zero root.
    const mat4 z = symmetricSqrt(mat4{});
    EXPECT_EQ(z.m[0][0], 0);
    EXPECT_EQ(z.m[2][1], 0);
}

TEST(Invert4x4, InvertsAndRefusesAnExactlySingularMatrix) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-2, 2);
    for (int trial = 0; trial < 20; ++trial) {
        mat4 a, inv;
        for (auto& row : a.m)
            for (float& v : row) v = u(rng);
        ASSERT_TRUE(invert4x4(a, inv));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a.m[r][k] * inv.m[k][c];
                EXPECT_NEAR(s, r == c ? 1 : 0, 2e-3) << trial;
            }
    }
    mat4 singular, out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) singular.m[r][c] = float(r + c);  // rank 2
    out.m[1][2] = 42;
    EXPECT_FALSE(invert4x4(singular, out));
    EXPECT_EQ(out.m[1][2], 42);
    EXPECT_EQ(out.m[0][0], 0);
}

TEST(SimilarityFit, RecoversKnownSimilarities) {
    const std::vector<point3> q = templatePoints();
    struct Case {
        const char* name;
        float scale;
        mat3 R;
        point3 move;
        float tol;
    };
    const Case cases[] = {
        {"identity", 1, mat3::identity(), {0, 0, 0}, 1e-5f},
        {"scale 2, 90 degrees about y, moved by (5, 0, 0)", 2, rotationY(90), {5, 0, 0}, 1e-4f},
        {"the default head placement", 16.7f, mat3::identity(), {2, 70, -61}, 2e-4f},
        {"a turn about a slanted axis", 13.5f, multiply(rotationY(-25), mat3{{{1, 0, 0}, {0, 0.98480775f, -0.17364818f}, {0, 0.17364818f, 0.98480775f}}}),
         {-4, 60, -40}, 2e-4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<point3> p = transformed(q, c.scale, c.R, c.move);
        const similarity f = fitSimilarity(p.data(), q.data());
        EXPECT_TRUE(f.usable);
        EXPECT_TRUE(f.stretchInverted);
        expectMatNear(f.R, c.R, c.tol);
        EXPECT_NEAR(f.scale, c.scale, c.tol * c.scale);
        mat3 sI = mat3::identity();
        for (auto& row : sI.m)
            for (float& v : row) v *= c.scale;
        expectMatNear(f.S, sI, c.tol * c.scale * 2);
        // landmarkCentroid: the template's centroid turned, scaled and moved.
        const point3 cq = centroid68(q.data()), r = apply(c.R, cq);
        EXPECT_NEAR(f.landmarkCentroid.x, c.scale * r.x + c.move.x, 1e-3);
        EXPECT_NEAR(f.landmarkCentroid.y, c.scale * r.y + c.move.y, 1e-3);
        EXPECT_NEAR(f.landmarkCentroid.z, c.scale * r.z + c.move.z, 1e-3);
        EXPECT_EQ(f.templateCentroid.x, cq.x);
    }
    // Exactly the same points: M, S and R the identity up to rounding, scale 1.
    const similarity same = fitSimilarity(q.data(), q.data());
    expectMatNear(same.M, mat3::identity(), 1e-5f);
    EXPECT_NEAR(same.scale, 1, 1e-5);
}

TEST(SimilarityFit, SingularStretchFallsBackAndADegenerateTemplateIsUnusable) {
    const std::vector<point3> q = templatePoints();
    // All landmarks at one point: M = 0, S = 0 cannot be inverted, R is M itself.
    const std::vector<point3> onePoint(68, point3{3, 4, 5});
    const similarity s = fitSimilarity(onePoint.data(), q.data());
    EXPECT_FALSE(s.stretchInverted);
    EXPECT_TRUE(s.usable);
    expectMatNear(s.R, s.M, 0);
    EXPECT_EQ(s.scale, 0);
    EXPECT_EQ(s.landmarkCentroid.x, 3);
    // A flat template (every z equal) spans no volume: no map exists.
    std::vector<point3> flat = q;
    for (point3& p : flat) p.z = 2;
    const similarity d = fitSimilarity(q.data(), flat.data());
    EXPECT_FALSE(d.usable);
    // A template of one repeated point, likewise.
    const similarity e = fitSimilarity(q.data(), onePoint.data());
    EXPECT_FALSE(e.usable);
}

// Landmarks that no similarity reaches: the template stretched 1.4 on y and 0.8 on z, then
// turned. M = R S is then a rotation times a stretch that is not a multiple of the identity,
// so R must come out as M S^-1 (S^-1 M is no rotation at all).
TEST(SimilarityFit, AStretchedTemplateStillGivesARotationAndItsStretch) {
    const std::vector<point3> q = templatePoints();
    const mat3 turn = multiply(rotationY(35), mat3{{{1, 0, 0}, {0, 0.8660254f, -0.5f}, {0, 0.5f, 0.8660254f}}});
    const float s = 12;
    const mat3 D{{{s, 0, 0}, {0, 1.4f * s, 0}, {0, 0, 0.8f * s}}};
    std::vector<point3> p;
    for (const point3& v : q) {
        const point3 r = apply(multiply(turn, D), v);
        p.push_back({r.x - 7, r.y + 55, r.z - 30});
    }
    const similarity f = fitSimilarity(p.data(), q.data());
    ASSERT_TRUE(f.usable);
    ASSERT_TRUE(f.stretchInverted);
    // R is a proper rotation: R^T R = I and det R = +1.
    expectMatNear(multiply(transpose(f.R), f.R), mat3::identity(), 1e-4f);
    const float det = f.R.m[0][0] * (f.R.m[1][1] * f.R.m[2][2] - f.R.m[1][2] * f.R.m[2][1]) -
                      f.R.m[0][1] * (f.R.m[1][0] * f.R.m[2][2] - f.R.m[1][2] * f.R.m[2][0]) +
                      f.R.m[0][2] * (f.R.m[1][0] * f.R.m[2][1] - f.R.m[1][1] * f.R.m[2][0]);
    EXPECT_NEAR(det, 1, 1e-4);
    // R S gives back M, and both are the turn and the stretch that made the landmarks.
    expectMatNear(multiply(f.R, f.S), f.M, 1e-3f * s);
    expectMatNear(f.M, multiply(turn, D), 1e-3f * s);
    expectMatNear(f.R, turn, 1e-4f);
    expectMatNear(f.S, D, 1e-3f * s);
    // The scale is the mean stretch: (1 + 1.4 + 0.8) / 3 of s.
    EXPECT_NEAR(f.scale, s * 3.2f / 3, 1e-4 * s);
}
