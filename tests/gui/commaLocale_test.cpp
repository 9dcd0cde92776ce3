// Numbers read and written the same in a locale that writes decimals with a comma, after a
// real file dialog has started GTK: every reader gets exactly what it gets in the C locale,
// every writer writes exactly the same bytes. The user's locale comes from the environment
// (a de_DE locale built into the build folder), as it would on a German desktop.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apxAsset.h"
#include "colliderFile.h"
#include "hairView.h"
#include "landmarkFiles.h"
#include "landmarkFit.h"
#include "objSubsetReader.h"
#include "ofSystemUtils.h"
#include "ofxGui.h"
#include "scratchFolder.h"
#include "strandFile.h"

using namespace landmarkFit;

namespace {

const char* const commaLocale = "de_DE.UTF-8";

// Everything written to file descriptor 2 (where GTK writes its warnings) while it lives.
class stderrCapture {
public:
    stderrCapture() {
        std::fflush(stderr);
        saved = dup(2);
        file = std::tmpfile();
        if (file) dup2(fileno(file), 2);
    }
    ~stderrCapture() { restore(); }
    std::string text() {
        restore();
        std::string all;
        if (!file) return all;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) all.append(buffer, n);
        return all;
    }

private:
    void restore() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    int saved = -1;
    std::FILE* file = nullptr;
};

// Cancels the file chooser once it has been on the screen for a few ticks.
struct dialogCloser {
    int seen = 0;
};

gboolean closeDialogs(gpointer data) {
    dialogCloser& closer = *static_cast<dialogCloser*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* widget = GTK_WIDGET(w->data);
        if (!GTK_IS_DIALOG(widget) || !gtk_widget_get_mapped(widget)) continue;
        if (++closer.seen == 3) gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

// Shows the toolkit's real GTK open dialog and closes it; returns what reached stderr.
std::string showRealDialog() {
    dialogCloser closer;
    const guint source = g_timeout_add(50, closeDialogs, &closer);
    stderrCapture err;
    const ofFileDialogResult r = ofSystemLoadDialog("Select a jpg or png");
    g_source_remove(source);
    EXPECT_FALSE(r.bSuccess);
    EXPECT_GT(closer.seen, 0) << "no dialog was shown";
    return err.text();
}

// The user's environment; GTK reads it when the first dialog starts it, once per process, so
// what that first dialog leaves is recorded here for the tests to check.
struct firstDialogRecord {
    std::string numeric, messages, ctype, err;
};
firstDialogRecord firstDialog;

class CommaEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("LOCPATH", LOCALE_DIR, 1);
        setenv("LC_ALL", commaLocale, 1);
        unsetenv("LANGUAGE");
        firstDialog.err = showRealDialog();
        firstDialog.numeric = std::setlocale(LC_NUMERIC, nullptr);
        firstDialog.messages = std::setlocale(LC_MESSAGES, nullptr);
        firstDialog.ctype = std::setlocale(LC_CTYPE, nullptr);
    }
};
testing::Environment* const commaEnvironment = testing::AddGlobalTestEnvironment(new CommaEnvironment);

// What one reader or writer gives, as text: values are written as exact float bits, so two
// results are equal only when every number is.
using reading = std::function<std::string(const testsupport::scratchFolder&)>;

std::string bits(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, b, 16);
    return std::string(buffer, r.ptr) + " ";
}
std::string bits(const point3& p) { return bits(p.x) + bits(p.y) + bits(p.z); }

std::string readText(const std::string& path) { return testsupport::readWholeFile(path); }

struct localeCase {
    const char* name;
    reading run;
    // A value from the result that must read exactly as written in the file.
    std::string expectedPart;
};

const char* const objText =
    "# head\n"
    "v -7.3979 3.4692 3.989\n"
    "v 1.25 -2.5 0.125\n"
    "v 0.5 0.75 1e-3\n"
    "vt 0.25 0.75\n"
    "vn 0.5 -0.5 0.7071\n"
    "f 1/1/1 2/1/1 3/1/1\n";

const char* const colliderText =
    "pos\n"
    "12.5\n"
    "1.5 -2.25 3.125\n"
    "0.75\n"
    "-0.5 0.25 8.5\n"
    "list\n"
    "0 1\n"
    "scaled\n"
    "1\n";

std::string templateText() {
    std::string t = "0.5 -1.25 2.75\n";
    for (int i = 0; i < 68; ++i) t += std::to_string(i) + ".25 " + std::to_string(-i) + ".5 0.125\n";
    return t;
}

std::string landmarkFileText(float x, float y) {
    return "frame, face_id, timestamp, confidence, success\n" + testsupport::landmarkLine(x, y) + "\n";
}

const std::vector<localeCase>& cases() {
    static const std::vector<localeCase> all = {
        {"head model (own OBJ reader)",
         [](const testsupport::scratchFolder&) {
             const objReadResult r = readObjSubset(std::string(objText));
             std::string out = r.status == objReadStatus::complete ? "complete " : "refused ";
             for (const point3& p : r.data.vertices) out += bits(p);
             for (const point2& p : r.data.uvs) out += bits(p.u) + bits(p.v);
             for (const point3& p : r.data.normals) out += bits(p);
             return out;
         },
         bits(point3{-7.3979f, 3.4692f, 3.989f})},
        {"collider file",
         [](const testsupport::scratchFolder&) {
             std::istringstream in(colliderText);
             const colliderFileResult r = readColliderFile(in);
             std::string out = r.complete ? "complete " : "refused ";
             for (float v : r.radii) out += bits(v);
             for (const point3& p : r.centres) out += bits(p);
             for (const auto& l : r.links) out += std::to_string(l[0]) + " " + std::to_string(l[1]) + " ";
             for (const std::string& l : r.lines) out += l + "|";
             return out;
         },
         bits(12.5f) + bits(0.75f)},
        {"3D landmark file",
         [](const testsupport::scratchFolder&) {
             std::istringstream in(landmarkFileText(900.75f, 230.5f));
             landmarkView view;
             std::string message;
             const bool read = readLandmarkStream(in, 1280, view, message);
             std::string out = read ? "read " : "refused " + message + " ";
             for (const pixel2& p : view.points2d) out += bits(p.x) + bits(p.y);
             return out;
         },
         // Kept in the photo's pixels.
         bits(landmarkFile::photoX(900.75f, 1280)) + bits(landmarkFile::photoY(230.5f))},
        {"2D landmarks of a view",
         [](const testsupport::scratchFolder& dir) {
             const std::string path = dir.file("landmarks.csv");
             testsupport::writeTextFile(path, landmarkFileText(900.75f, 230.5f));
             hairView view;
             view.loadLandmarks(path);
             std::string out = view.getHasLandmarks() ? "read " : "refused ";
             for (const ofVec2f& p : view.getLandmarks()) out += bits(p.x) + bits(p.y);
             return out;
         },
         // Without an Original the points stay in the photo's pixels.
         bits(landmarkFile::photoX(900.75f, 0)) + bits(landmarkFile::photoY(230.5f))},
        {"landmark template",
         [](const testsupport::scratchFolder&) {
             std::istringstream in(templateText());
             point3 origin;
             std::vector<point3> points;
             const templateRead r = readTemplate(in, origin, points);
             std::string out = (r.complete ? "complete " : "refused " + r.message + " ") + bits(origin);
             for (const point3& p : points) out += bits(p);
             return out;
         },
         bits(point3{0.5f, -1.25f, 2.75f}) + bits(point3{0.25f, 0.5f, 0.125f}) + bits(point3{1.25f, -1.5f, 0.125f})},
        {"landmark template, written",
         [](const testsupport::scratchFolder&) {
             std::ostringstream out;
             writeTemplate(out, point3{0.5f, -1.25f, 2.75f}, {point3{1.25f, -1.5f, 0.125f}, point3{1e-7f, 3e6f, -0.1f}});
             return out.str();
         },
         "0.5 -1.25 2.75\n1.25 -1.5 0.125\n"},
        {"hair-asset template (.apx), read and written again",
         [](const testsupport::scratchFolder&) {
             apxAsset asset;
             std::string error;
             const bool read = apxRead(readText(std::string(DATA_DIR) + "/gm_main_nelu.apx"), asset, error);
             return read ? apxWrite(asset) : "refused: " + error;
         },
         "<NvParameters"},
        {"strand file, written and read back",
         [](const testsupport::scratchFolder&) {
             std::ostringstream out;
             writeStrandFile(out, ofVec3f(1.5f, -2.25f, 0.125f),
                             {{ofVec3f(-7.3979f, 3.4692f, 3.989f), ofVec3f(0.5f, 0.75f, -0.001f)}});
             std::istringstream in(out.str());
             const strandFileContent read = readStrandFile(in);
             std::string text = out.str() + "| read " + read.refusal + read.conversionError + " ";
             for (const strandPolyline3& strand : read.strands)
                 for (const ofVec3f& p : strand) text += bits(p.x) + bits(p.y) + bits(p.z);
             return text;
         },
         "-7.397900 3.469200 3.989000\n"},
        {"panel settings, saved and loaded into a panel",
         [](const testsupport::scratchFolder& dir) {
             const std::string path = dir.file("settings.xml");
             {
                 ofxPanel panel;
                 ofxFloatSlider scale;
                 panel.setup("Model Menu", path);
                 panel.add(scale.setup("Model Scale", 12.5f, 0.0f, 100.0f));
                 panel.saveToFile(path);
             }
             ofxPanel panel;
             ofxFloatSlider scale;
             panel.setup("Model Menu", path);
             panel.add(scale.setup("Model Scale", 16.7f, 0.0f, 100.0f));
             panel.loadFromFile(path);
             return readText(path) + "| loaded " + bits(float(scale));
         },
         "loaded " + bits(12.5f)},
    };
    return all;
}

// The results of every case in the locale in force.
std::vector<std::string> runAll() {
    std::vector<std::string> out;
    for (const localeCase& c : cases()) {
        testsupport::scratchFolder dir;
        out.push_back(c.run(dir));
    }
    return out;
}

}  // namespace

TEST(CommaLocale, TheLocaleWritesDecimalsWithAComma) {
    // Without it every other check here would pass on a reader that follows the locale.
    ASSERT_NE(std::setlocale(LC_ALL, commaLocale), nullptr) << "the de_DE locale was not built into " << LOCALE_DIR;
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.0);
    EXPECT_EQ(std::strtod("0,5", nullptr), 0.5);
    std::setlocale(LC_ALL, "C");
}

TEST(CommaLocale, ADialogKeepsNumbersOnAPointAndTheUserLocaleForItsText) {
    // The dialog that started GTK.
    EXPECT_EQ(firstDialog.numeric, "C");
    EXPECT_EQ(firstDialog.messages, commaLocale);
    EXPECT_EQ(firstDialog.ctype, commaLocale);
    // It and a later one are closed with their events handled: GTK has nothing to complain about.
    const std::string later = showRealDialog();
    for (const std::string& err : {firstDialog.err, later}) {
        EXPECT_EQ(err.find("Gtk-"), std::string::npos) << err;
        EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
    }
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
}

TEST(CommaLocale, EveryReaderAndWriterGivesTheValuesOfTheCLocale) {
    std::setlocale(LC_ALL, "C");
    const std::vector<std::string> expected = runAll();
    for (std::size_t i = 0; i < cases().size(); ++i) {
        EXPECT_NE(expected[i].find(cases()[i].expectedPart), std::string::npos)
            << cases()[i].name << " in the C locale gave " << expected[i];
    }

    showRealDialog();
    // Whatever else may switch the numbers to the user's locale (a library that calls
    // setlocale itself), the readers and writers must not follow it.
    ASSERT_NE(std::setlocale(LC_ALL, commaLocale), nullptr);
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
    const std::vector<std::string> comma = runAll();
    std::setlocale(LC_ALL, "C");
    for (std::size_t i = 0; i < cases().size(); ++i) EXPECT_EQ(comma[i], expected[i]) << cases()[i].name;
}
