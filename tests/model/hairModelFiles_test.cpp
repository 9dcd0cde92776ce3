// The four file actions of the "Model Menu": their dialogs and the suffix rule, the console
// lines, what a load changes in the model, the files refused, and saves that fail without
// losing the file already on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "consoleCapture.h"
#include "faultChild.h"
#include "fieldFile.h"
#include "hairModel.h"
#include "strandFile.h"
#include "scratchFolder.h"
#include "scriptedDialogs.h"

using testsupport::consoleCapture;
using testsupport::pathExists;
using testsupport::writeTextFile;

namespace {

using testsupport::dropPermissionOverrides;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files beside `path` left behind by a save (temporary files start with a dot).
int leftovers(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') ++n;
    return n;
}

std::string bytesOf(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string polylineBytes(const std::vector<std::vector<ofVec3f>>& lists) {
    std::string out = std::to_string(lists.size()) + ";";
    for (const auto& l : lists) out += std::to_string(l.size()) + ":" + bytesOf(l.data(), l.size() * sizeof(ofVec3f));
    return out;
}

std::string gridBytes(const fieldGrid& g) {
    return std::to_string(g.ni()) + " " + std::to_string(g.nj()) + " " + std::to_string(g.nk()) + ":" +
           bytesOf(g.data(), g.size() * sizeof(ofVec3f));
}

// Every member a strand or field load may touch, as bytes, by name.
std::map<std::string, std::string> loadState(hairModel& m) {
    std::map<std::string, std::string> s;
    s["strands"] = polylineBytes(m.strands);
    s["smoothStrands"] = polylineBytes(m.smoothStrands);
    s["cutStrands"] = polylineBytes(m.cutStrands);
    std::string meshes = std::to_string(m.strandMeshes.size()) + ";";
    for (const ofMesh& mesh : m.strandMeshes) {
        meshes += std::to_string(int(mesh.getMode())) + ":" +
                  bytesOf(mesh.getVertices().data(), mesh.getVertices().size() * sizeof(ofVec3f)) + ":" +
                  bytesOf(mesh.getColors().data(), mesh.getColors().size() * sizeof(ofFloatColor));
    }
    s["strandMeshes"] = meshes;
    s["strandCutIndex"] = bytesOf(m.strandCutIndex.data(), m.strandCutIndex.size() * sizeof(int));
    s["tensorField"] = gridBytes(m.tensorField);
    s["markedField"] = gridBytes(m.markedField);
    s["voxelScale"] = bytesOf(&m.voxelScale, sizeof m.voxelScale);
    const ofVec3f position = m.modelPosition.get();
    s["Model Position"] = bytesOf(&position, sizeof position);
    s["scaledStrands"] = m.scaledStrands ? "1" : "0";
    s["placedHeadMesh1"] = bytesOf(m.placedHeadMesh1.getVertices().data(),
                                   m.placedHeadMesh1.getVertices().size() * sizeof(ofVec3f));
    s["Strand Selector"] = std::to_string(int(m.strandSelector)) + " " + std::to_string(m.strandSelector.getMin()) +
                           " " + std::to_string(m.strandSelector.getMax());
    return s;
}

// The names of the members whose bytes differ, "" when none does.
std::string changedMembers(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string changed;
    for (const auto& [name, bytes] : before)
        if (after.at(name) != bytes) changed += name + " ";
    return changed;
}

// Five points whose y goes 10, 9, 8, 9, 10: cut at index 3 by the default "Score Filter".
std::vector<ofVec3f> dipThenClimb(float x) {
    return {ofVec3f(x, 10, 0), ofVec3f(x, 9, 1), ofVec3f(x, 8, 2), ofVec3f(x, 9, 3), ofVec3f(x, 10, 4)};
}

std::string strandText(const ofVec3f& position, const std::vector<strandPolyline3>& strands) {
    std::ostringstream out;
    writeStrandFile(out, position, strands);
    return out.str();
}

std::string fieldText(float scale, const fieldGrid& grid) {
    std::ostringstream out;
    writeFieldFile(out, scale, grid);
    return out.str();
}

class ModelFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        consoleCapture quiet;
        model.setupGui(1430, 100);
    }
    // Runs one action with the dialog answering `answer` ("" cancels); the console text.
    std::string run(void (hairModel::*action)(), const std::string& answer) {
        if (answer.empty())
            dialogs.provider->pushCancel();
        else
            dialogs.provider->push(answer);
        consoleCapture out;
        (model.*action)();
        return out.text();
    }
    // Runs `body` in a child process that is held to the files' permission bits (root passes
    // every permission check) and returns what it printed; `code` gets its exit code. Root
    // only gives up overriding them and stays the owner, so the child still reaches the
    // scratch folder wherever the build folder lies (a clone under a private folder too).
    std::string inUnprivilegedChild(const std::function<void()>& body, int& code) {
        const std::string outFile = dir.file("child-console.txt");
        std::cout.flush();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::geteuid() == 0 && !dropPermissionOverrides()) ::_exit(90);
            std::string text;
            {
                consoleCapture out;
                body();
                text = out.text();
            }
            std::ofstream(outFile, std::ios::binary) << text;
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
        return fileText(outFile);
    }

    // Strands with their smoothed forms, meshes, cuts and export cut, a field, marks, a
    // position: what a refused load must leave as it was. The views are 32 x 16, so the field
    // is 2 x 4 x 4 cells at 8 pixels a cell.
    void giveTheModelWork() {
        consoleCapture quiet;
        model.imageWidth = 32;
        model.imageHeight = 16;
        model.voxelScale = 8;
        model.tensorField.assign(2, 4, 4, ofVec3f(1, 1, 1));
        model.tensorField[1][2][3] = ofVec3f(0.6f, 0.8f, 0);
        model.markedField.assign(2, 4, 4, ofVec3f(0, 0, 0));
        model.markedField[0][1][2] = ofVec3f(3, 0, 0);
        model.modelPosition = ofVec3f(1.5f, -2, 3);
        model.scaledStrands = true;
        model.strands = {dipThenClimb(0), {ofVec3f(0, 0, 0), ofVec3f(0, 1, 0), ofVec3f(0, 2, 1)}, {}, dipThenClimb(5)};
        model.rebuildSmoothStrands();
        model.rebuildStrandMeshes();
        model.computeStrandCuts();
        model.trimStrands();
        model.refreshSmoothStrandMeshes();  // the colours as the first frame leaves them
    }

    // Each row's file, chosen for `action`, is refused with one line (after "Open file
    // Successful" for a file that opened) and leaves the model as it was.
    template <class Row>
    void expectRefused(void (hairModel::*action)(), const std::string& load, const std::vector<Row>& rows) {
        int n = 0;
        for (const Row& r : rows) {
            const std::string path = dir.file("bad" + std::to_string(n++) + ".txt");
            ASSERT_TRUE(testsupport::plant(path, r.kind, r.text)) << r.what;
            const auto before = loadState(model);
            const std::string out = run(action, path);
            const std::string line = load + " not loaded, the file is refused: " + r.why + "\n";
            EXPECT_EQ(out, r.kind == testsupport::plantKind::text ? "Open file Successful\n" + line : line) << r.what;
            EXPECT_EQ(changedMembers(before, loadState(model)), "") << r.what;
        }
    }

    testsupport::scratchFolder dir;
    testsupport::scriptedDialogs dialogs;
    hairModel model;
};

using chosen = testsupport::plantKind;

// A row of a load's bad-input table.
struct badFile {
    const char* what;
    chosen kind;
    std::string text;
    std::string why;  // after "<load> not loaded, the file is refused: "
};

// Appends the rows every load refuses alike: things that are no regular file.
void addNotRegularRows(std::vector<badFile>& rows) {
    rows.push_back({"a folder", chosen::folder, "", "it is a folder, not a regular file"});
    rows.push_back({"a FIFO", chosen::fifo, "", "it is a FIFO, not a regular file"});
    rows.push_back({"a link to /dev/zero", chosen::linkToZero, "", "it is a device, not a regular file"});
}

const char* kEmptyStrandFile = "pos\n2.000000 70.000000 -61.000000\nscaled\n0\nend";

}  // namespace

TEST_F(ModelFiles, SavesAskWithTheirNamesAndTakeTheSuffixOnlyWhenItIsExactlyThere) {
    struct row {
        const char* chosen;
        const char* written;
    } rows[] = {{"hair.txt", "hair.txt"}, {"hair.TXT", "hair.TXT.txt"}, {"ab", "ab.txt"}, {"tx", "tx.txt"},
                {"a.Txt", "a.Txt.txt"}, {".txt", ".txt"}};
    for (const row& r : rows) {
        const std::string strandsOut = run(&hairModel::saveStrands, dir.file(std::string("s-") + r.chosen));
        EXPECT_EQ(strandsOut, "Save Strands Successful\n") << r.chosen;
        EXPECT_TRUE(pathExists(dir.file(std::string("s-") + r.written))) << r.chosen;
        // Names shorter than four characters never hold the suffix.
        const std::string fieldOut = run(&hairModel::saveTensorField, dir.path() + "/" + r.chosen);
        EXPECT_EQ(fieldOut, "Save Tensor Field Successful\n") << r.chosen;
        EXPECT_TRUE(pathExists(dir.file(r.written))) << r.chosen;
        EXPECT_EQ(fileText(dir.file(r.written)), "voxelScale\n8\nsize\n0 0 0\nend") << r.chosen;
    }
    EXPECT_FALSE(pathExists(dir.file("hair.TXT")));
    ASSERT_EQ(dialogs.provider->requests.size(), 2 * std::size(rows));
    EXPECT_TRUE(dialogs.provider->requests[0].save);
    EXPECT_EQ(dialogs.provider->requests[0].title, "Save Strands");
    EXPECT_EQ(dialogs.provider->requests[0].message, "message Name Test");
    EXPECT_EQ(dialogs.provider->requests[1].title, "Save Tensor Field");
    EXPECT_EQ(dialogs.provider->requests[1].message, "message Name Test");
}

TEST_F(ModelFiles, SavingNoStrandsWritesThePositionAndEndOnly) {
    EXPECT_EQ(run(&hairModel::saveStrands, dir.file("none.txt")), "Save Strands Successful\n");
    EXPECT_EQ(fileText(dir.file("none.txt")), kEmptyStrandFile);
}

TEST_F(ModelFiles, CancelledDialogsChangeNothing) {
    model.strands = {{ofVec3f(1, 2, 3)}};
    for (auto action : {&hairModel::saveStrands, &hairModel::saveTensorField, &hairModel::loadStrands,
                        &hairModel::loadTensorField})
        EXPECT_EQ(run(action, ""), "");
    EXPECT_EQ(model.strands.size(), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST_F(ModelFiles, LoadsTakeTxtInAnyCaseAndIgnoreOtherNamesAndMissingFilesWithoutAMessage) {
    writeTextFile(dir.file("strands.Txt"), "1 2 3\nnext\nend");
    writeTextFile(dir.file("strands.text"), "1 2 3\nnext\nend");
    std::filesystem::create_directories(dir.file("folder"));
    ::mkfifo(dir.file("pipe").c_str(), 0600);
    std::filesystem::create_symlink(dir.file("missing.txt"), dir.file("dangling.txt"));
    model.strands = {{ofVec3f(9, 9, 9)}, {}};
    for (const char* ignored : {"strands.text", "missing.txt", "dangling.txt", "folder", "pipe"}) {
        EXPECT_EQ(run(&hairModel::loadStrands, dir.file(ignored)), "") << ignored;
        EXPECT_EQ(run(&hairModel::loadTensorField, dir.file(ignored)), "") << ignored;
    }
    EXPECT_EQ(model.strands.size(), 2u);
    const std::string out = run(&hairModel::loadStrands, dir.file("strands.Txt"));
    EXPECT_EQ(out.rfind("Open file Successful\n", 0), 0u) << out;
    ASSERT_EQ(model.strands.size(), 1u);
    EXPECT_EQ(model.strands[0], std::vector<ofVec3f>{ofVec3f(1, 2, 3)});
    for (const auto& r : dialogs.provider->requests) {
        EXPECT_FALSE(r.save);
        EXPECT_EQ(r.title, "Select Strands Text File");
    }
}

TEST_F(ModelFiles, AStrandLoadReplacesTheStrandsAndRestoresThePosition) {
    std::string text = "pos\n1 2 3\nscaled\n1\nsize\nwhatever\n";
    for (int s = 0; s < 11; ++s) text += std::to_string(s) + " 1 2\n" + std::to_string(s) + " 5 5\nnext\n";
    text += "end\npos\n-4 5.5 6\n7 7 7\nend";  // "end" in the middle; a last point without "next"
    writeTextFile(dir.file("in.txt"), text);
    model.strands = {{ofVec3f(9, 9, 9)}};
    const std::string out = run(&hairModel::loadStrands, dir.file("in.txt"));
    EXPECT_EQ(out, "Open file Successful\nModel Position = 1, 2, 3\nbool Strand = 1\nvertex at 10 = 10, 1, 2\n"
                   "Model Position = -4, 5.5, 6\nStrand size = 11\nStrands size from load = 11\n");
    // The load rebuilt the smoothed strands and one mesh per strand.
    EXPECT_EQ(model.smoothStrands.size(), 11u);
    EXPECT_EQ(model.strandMeshes.size(), 11u);
    EXPECT_EQ(model.modelPosition.get(), ofVec3f(-4, 5.5f, 6));
    EXPECT_TRUE(model.scaledStrands);
    ASSERT_EQ(model.strands.size(), 11u);
    EXPECT_EQ(model.strands[10][1], ofVec3f(10, 5, 5));
}

TEST_F(ModelFiles, StrandLoadsThatFailChangeNothingAndSayWhyInOneLine) {
    giveTheModelWork();
    const std::string good = strandText(ofVec3f(7, 8, 9), {dipThenClimb(1), dipThenClimb(2), dipThenClimb(3)});
    const std::size_t secondStrand = good.find("next\n") + 5;
    std::vector<badFile> rows = {
        {"empty", chosen::text, "", "it is empty"},
        {"cut after a strand", chosen::text, good.substr(0, secondStrand), "it is cut short: its last line is not \"end\""},
        {"cut inside a point", chosen::text, good.substr(0, good.find('\n', secondStrand) + 21),
         "it is cut short: its last line is not \"end\""},
        {"cut inside the position", chosen::text, good.substr(0, 10), "line 2 does not convert (invalid stof argument)"},
        {"binary noise", chosen::text, std::string("\x01\x02\xff\x00garbage\n", 12) + good,
         "line 1 does not convert (invalid stof argument)"},
        {"prose", chosen::text, "These are my strands.\nend", "line 1 does not convert (invalid stof argument)"},
        {"a field file", chosen::text, fieldText(8, fieldGrid(2, 4, 4, ofVec3f(0, 0, 1))),
         "it is an orientation-field file"},
        {"a keyword with a blank after a position", chosen::text, "pos\n5 5 5\n1 1 1\nnext \nend",
         "line 4 does not convert (invalid stof argument)"},
        {"a line after the end", chosen::text, good + "\n1 x 1",
         "line " + std::to_string(testsupport::countOf(good, "\n") + 2) + " does not convert (invalid stof argument)"},
        {"not a number", chosen::text, "1 1 1\nnext\nnan 0 0\nnext\nend", "line 3 holds a number that is not finite"},
        {"an infinite position", chosen::text, "pos\n0 -inf 0\n1 1 1\nnext\nend", "line 2 holds a number that is not finite"},
        {"beyond a float", chosen::text, "1 1 1\nnext\n1e39 0 0\nnext\nend",
         "line 3 does not convert (stof argument out of range)"},
        {"beyond any image", chosen::text, "0 0 2000000\nnext\nend", "line 1 holds a number beyond 1e+06"},
        {"a scaled flag beyond an int", chosen::text, "scaled\n99999999999\n1 1 1\nnext\nend",
         "line 2 does not convert (stoi argument out of range)"},
    };
    addNotRegularRows(rows);
    expectRefused(&hairModel::loadStrands, "Strands", rows);
    // The same file whole loads, so the rows above were refused for what they lack.
    writeTextFile(dir.file("good.txt"), good);
    run(&hairModel::loadStrands, dir.file("good.txt"));
    EXPECT_EQ(model.strands.size(), 3u);
    EXPECT_EQ(model.modelPosition.get(), ofVec3f(7, 8, 9));
}

TEST_F(ModelFiles, RefusedStrandFilesLeaveStrandsAndPositionAsTheyWere) {
    const char* files[] = {"pos\n1 2 3\n1 1 1\nnext\nnan 0 0\nnext\n", "pos\n1e20 0 0\n", "1 1 1\ninf 0 0\nnext\n"};
    model.strands = {{ofVec3f(9, 9, 9)}};
    for (const char* f : files) {
        writeTextFile(dir.file("refused.txt"), f);
        const std::string out = run(&hairModel::loadStrands, dir.file("refused.txt"));
        EXPECT_EQ(out.rfind("Open file Successful\nStrands not loaded, the file is refused: line ", 0), 0u) << out;
        EXPECT_EQ(testsupport::countOf(out, "\n"), 2) << out;
        EXPECT_EQ(model.strands, (std::vector<std::vector<ofVec3f>>{{ofVec3f(9, 9, 9)}}));
        EXPECT_EQ(model.modelPosition.get(), ofVec3f(2, 70, -61));
    }
}

TEST_F(ModelFiles, StrandsRoundTripThroughTheActions) {
    model.strands = {{ofVec3f(1.5f, -2.25f, 300.125f), ofVec3f(0, 0, 0)}, {}, {ofVec3f(-0.5f, 64, 1.0f / 64)}};
    const auto saved = model.strands;
    model.modelPosition = ofVec3f(12.5f, -3, 7);
    ASSERT_EQ(run(&hairModel::saveStrands, dir.file("round")), "Save Strands Successful\n");
    const std::string first = fileText(dir.file("round.txt"));
    model.strands.clear();
    model.modelPosition = ofVec3f(2, 70, -61);
    run(&hairModel::loadStrands, dir.file("round.txt"));
    EXPECT_EQ(model.strands, saved);
    EXPECT_EQ(model.modelPosition.get(), ofVec3f(12.5f, -3, 7));
    run(&hairModel::saveStrands, dir.file("again.txt"));
    EXPECT_EQ(fileText(dir.file("again.txt")), first);
}

TEST_F(ModelFiles, AFieldRoundTripsCellForCellAndLeavesThePlacementAlone) {
    model.imageWidth = 540;
    model.imageHeight = 720;
    model.tensorField.assign(90, 67, 67, ofVec3f(0, 0, 0));
    model.tensorField[0][0][0] = ofVec3f(1, 1, 1);
    model.tensorField[89][66][66] = ofVec3f(0.6f, 0.8f, 0);
    model.tensorField[45][2][7] = ofVec3f(-0.28f, 0.96f, 0);
    const fieldGrid saved = model.tensorField;
    ASSERT_EQ(run(&hairModel::saveTensorField, dir.file("field.txt")), "Save Tensor Field Successful\n");
    EXPECT_EQ(fileText(dir.file("field.txt")).rfind("voxelScale\n8\nsize\n90 67 67\n1.000000 1.000000 1.000000\n", 0), 0u);
    model.tensorField.clear();
    model.modelPosition = ofVec3f(5, 6, 7);
    const std::string out = run(&hairModel::loadTensorField, dir.file("field.txt"));
    EXPECT_EQ(out, "Open file Successful\nvoxelScale = 8\nsize = 90, 67, 67\nTensor Field from load = 90 67 67\n");
    EXPECT_EQ(model.tensorField, saved);  // every value here has at most six decimals
    EXPECT_EQ(model.modelPosition.get(), ofVec3f(5, 6, 7));
}

TEST_F(ModelFiles, AFieldWithoutAVoxelScaleLineKeepsTheScaleAndTheSizeLineIsOnlyPrinted) {
    model.imageWidth = 16;
    model.imageHeight = 8;
    model.voxelScale = 8;  // 1 x 2 x 2 cells
    writeTextFile(dir.file("f.txt"), "size\n7 7 7\n1 0 0\n0 1 0\nnext_j\n0 0 1\n1 1 1\nnext_j\nnext_i\nend");
    const std::string out = run(&hairModel::loadTensorField, dir.file("f.txt"));
    EXPECT_EQ(out, "Open file Successful\nsize = 7, 7, 7\nTensor Field from load = 1 2 2\n");
    EXPECT_EQ(model.voxelScale, 8);
    EXPECT_EQ(model.tensorField[0][1][1], ofVec3f(1, 1, 1));
}

TEST_F(ModelFiles, AFieldOfAnotherShapeIsRefusedAndTheFieldStays) {
    model.imageWidth = 540;
    model.imageHeight = 720;
    model.tensorField.assign(90, 67, 67, ofVec3f(1, 1, 1));
    const fieldGrid before = model.tensorField;
    struct row {
        const char* what;
        std::string text;
    } rows[] = {
        {"a smaller grid", "voxelScale\n8\nsize\n1 1 1\n0 0 0\nnext_j\nnext_i\nend"},
        {"another voxelScale", "voxelScale\n16\nsize\n1 1 1\n0 0 0\nnext_j\nnext_i\nend"},
        {"ragged", "1 1 1\nnext_j\n1 1 1\n1 1 1\nnext_j\nnext_i\nend"},
        {"a letter in a cell after a closed band", "0 0 0\nnext_j\nnext_i\n0 x 0\nnext_j\nnext_i\nend"},
        {"not finite", "0 0 nan\nnext_j\nnext_i\nend"},
    };
    for (const row& r : rows) {
        writeTextFile(dir.file("other.txt"), r.text);
        const std::string out = run(&hairModel::loadTensorField, dir.file("other.txt"));
        EXPECT_NE(out.find("Tensor Field not loaded, the file is refused: "), std::string::npos) << r.what << out;
        EXPECT_EQ(out.find("Tensor Field from load"), std::string::npos) << r.what;
        EXPECT_EQ(model.tensorField, before) << r.what;
        EXPECT_EQ(model.voxelScale, 8) << r.what;
    }
}

TEST_F(ModelFiles, ASaveIntoAReadOnlyFolderSaysSoAndKeepsTheEarlierFile) {
    std::filesystem::create_directories(dir.file("locked"));
    writeTextFile(dir.file("locked/hair.txt"), "earlier");
    ::chmod(dir.file("locked").c_str(), 0555);
    model.strands = {{ofVec3f(1, 2, 3)}};
    for (auto action : {&hairModel::saveStrands, &hairModel::saveTensorField}) {
        dialogs.provider->push(dir.file("locked/hair.txt"));
        int code = -1;
        const std::string out = inUnprivilegedChild([&] { (model.*action)(); }, code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(out, "Unable to open file\n");
        EXPECT_EQ(fileText(dir.file("locked/hair.txt")), "earlier");
        EXPECT_EQ(leftovers(dir.file("locked")), 0);
    }
    ::chmod(dir.file("locked").c_str(), 0755);
}

// A save whose file is a FIFO, a folder or a link to /dev/zero is refused with the usual one
// line before anything is written, and nothing waits on a FIFO: each save runs in a child that
// the watchdog ends should it hang.
TEST_F(ModelFiles, ASaveOntoAThingThatIsNoFileIsRefusedWithOneLine) {
    model.strands = {dipThenClimb(0)};
    model.tensorField.assign(2, 2, 2, ofVec3f(1, 1, 1));
    for (const badFile& r : [] { std::vector<badFile> rows; addNotRegularRows(rows); return rows; }()) {
        SCOPED_TRACE(r.what);
        const std::string path = dir.file("hair.txt");
        ASSERT_TRUE(testsupport::plant(path, r.kind));
        for (auto action : {&hairModel::saveStrands, &hairModel::saveTensorField}) {
            const int result = testsupport::inWatchedChild([&] {
                int failures = 0;
                const std::string out = run(action, path);
                CHILD_CHECK(out == "Unable to open file\n");
                if (failures) std::fprintf(stderr, "%s", out.c_str());
                return failures;
            });
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::filesystem::symlink_status(path).type(),
                      r.kind == chosen::folder ? std::filesystem::file_type::directory
                      : r.kind == chosen::fifo ? std::filesystem::file_type::fifo
                                               : std::filesystem::file_type::symlink);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
        }
        std::filesystem::remove_all(path);
    }
}

TEST_F(ModelFiles, ASaveThatCannotWriteEveryLineKeepsTheEarlierFileWhole) {
    // A file-size limit stands in for a full disk: the write fails part way.
    writeTextFile(dir.file("big.txt"), "earlier");
    model.strands.assign(200, std::vector<ofVec3f>(50, ofVec3f(1, 2, 3)));
    model.tensorField.assign(20, 20, 20, ofVec3f(1, 1, 1));
    for (auto action : {&hairModel::saveStrands, &hairModel::saveTensorField}) {
        dialogs.provider->push(dir.file("big.txt"));
        int code = -1;
        const std::string out = inUnprivilegedChild(
            [&] {
                ::signal(SIGXFSZ, SIG_IGN);  // as the program's start-up does
                rlimit previous{};
                ::getrlimit(RLIMIT_FSIZE, &previous);
                rlimit small = previous;
                small.rlim_cur = 4096;
                ::setrlimit(RLIMIT_FSIZE, &small);
                (model.*action)();
                ::setrlimit(RLIMIT_FSIZE, &previous);
            },
            code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(testsupport::countOf(out, "\n"), 1) << out;
        EXPECT_NE(out.find(" failed, nothing written: cannot write "), std::string::npos) << out;
        EXPECT_EQ(out.find("Successful"), std::string::npos) << out;
        EXPECT_EQ(fileText(dir.file("big.txt")), "earlier");
        EXPECT_EQ(leftovers(dir.path()), 0);
    }
}

TEST_F(ModelFiles, FieldLoadsThatFailChangeNothingAndSayWhyInOneLine) {
    giveTheModelWork();
    fieldGrid other(2, 4, 4, ofVec3f(0, 0, 0));
    other[0][3][1] = ofVec3f(0, 1, 0);
    const std::string good = fieldText(8, other);
    const std::size_t firstCell = good.find("0.000000");
    const std::size_t secondBand = good.find("next_i\n") + 7;
    const int lines = testsupport::countOf(good, "\n") + 1;
    std::vector<badFile> rows = {
        {"empty", chosen::text, "", "it is empty"},
        {"the header only", chosen::text, good.substr(0, firstCell), "it holds no complete band"},
        {"cut before its first band closes", chosen::text, good.substr(0, good.find("next_i")),
         "it holds no complete band"},
        {"cut after its first band", chosen::text, good.substr(0, secondBand),
         "it holds a 1 x 4 x 4 grid, the views need 2 x 4 x 4"},
        {"cut inside a cell", chosen::text, good.substr(0, firstCell + 3), "line 5 does not convert (invalid stof argument)"},
        {"binary noise", chosen::text, std::string("\x01\x02\xff\x00garbage\n", 12) + good,
         "line 1 does not convert (invalid stof argument)"},
        {"a strand file", chosen::text, strandText(ofVec3f(2, 70, -61), {dipThenClimb(0)}), "it is a strand file"},
        {"a whole field and a broken line after it", chosen::text, good + "\n0 x 0",
         "line " + std::to_string(lines + 1) + " does not convert (invalid stof argument)"},
        {"not a number", chosen::text, "0 0 nan\nnext_j\nnext_i\nend", "line 1 holds a number that is not finite"},
        {"beyond a float", chosen::text, "0 0 1e40\nnext_j\nnext_i\nend",
         "line 1 does not convert (stof argument out of range)"},
        {"beyond any direction", chosen::text, "0 0 3e7\nnext_j\nnext_i\nend", "line 1 holds a number beyond 1e+06"},
        {"a voxelScale of 0", chosen::text, "voxelScale\n0\n" + good.substr(good.find("size")),
         "line 2 holds a voxelScale that gives no grid"},
    };
    addNotRegularRows(rows);
    expectRefused(&hairModel::loadTensorField, "Tensor Field", rows);
    // The same file whole loads, so the rows above were refused for what they lack.
    writeTextFile(dir.file("good.txt"), good);
    run(&hairModel::loadTensorField, dir.file("good.txt"));
    EXPECT_EQ(model.tensorField, other);
}

TEST_F(ModelFiles, AFileThatCannotBeOpenedChangesNothing) {
    giveTheModelWork();
    writeTextFile(dir.file("closed.txt"), "1 1 1\nnext\nend");
    ::chmod(dir.file("closed.txt").c_str(), 0000);
    dialogs.provider->push(dir.file("closed.txt"));
    dialogs.provider->push(dir.file("closed.txt"));
    int code = -1;
    const std::string out = inUnprivilegedChild(
        [&] {
            const auto before = loadState(model);
            model.loadStrands();
            model.loadTensorField();
            // What changed travels back in the console text.
            std::cout << "changed: " << changedMembers(before, loadState(model)) << "\n";
        },
        code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(out, "Unable to open file\nUnable to open file\nchanged: \n");
}

TEST_F(ModelFiles, LoadedStrandsGetCutsOfTheirOwn) {
    // The previous strands: three of five points, each cut at index 3.
    model.showSmoothName = false;  // the cuts follow the raw points
    model.strands.assign(3, dipThenClimb(0));
    {
        consoleCapture quiet;
        model.rebuildSmoothStrands();
        model.rebuildStrandMeshes();
        model.computeStrandCuts();
    }
    ASSERT_EQ(model.strandCutIndex, (std::vector<int>{3, 3, 3}));
    // Two strands of twelve points: one that only climbs, one that climbs back for nine of
    // the eleven steps after its first descent (a score of 9/11 against the filter's 0.3).
    std::vector<ofVec3f> climbs, dips;
    for (int k = 0; k < 12; ++k) climbs.push_back(ofVec3f(0, float(k), 0));
    for (int k = 0; k < 12; ++k) dips.push_back(ofVec3f(1, float(k < 3 ? 10 - k : 6 + k), 0));
    writeTextFile(dir.file("twelve.txt"), strandText(ofVec3f(2, 70, -61), {climbs, dips}));
    run(&hairModel::loadStrands, dir.file("twelve.txt"));
    EXPECT_EQ(model.strandCutIndex, (std::vector<int>{11, 3}));
    // An export right after the load keeps the whole first strand and four points of the second.
    model.trimStrands();
    ASSERT_EQ(model.cutStrands.size(), 2u);
    EXPECT_EQ(model.cutStrands[0].size(), 12u);
    EXPECT_EQ(model.cutStrands[1].size(), 4u);
}

TEST_F(ModelFiles, SavedStrandsLoadBackWithTheCutsTheyHadAfterGrowth) {
    // The default view: smoothed meshes, five smoothing passes. Coordinates in 1/64 steps come
    // back exactly, so the smoothing, the meshes and the cuts are the same as before the save.
    std::vector<std::vector<ofVec3f>> grown;
    for (int s = 0; s < 6; ++s) {
        std::vector<ofVec3f> p;
        for (int k = 0; k < 10 + s; ++k)
            p.push_back(ofVec3f(float(s), float((k * 7 + s * 3) % 11 - k % 4), float(k) / 64.0f));
        grown.push_back(p);
    }
    model.strands = grown;
    {
        consoleCapture quiet;
        model.rebuildSmoothStrands();
        model.rebuildStrandMeshes();
        model.computeStrandCuts();
    }
    const std::vector<int> cuts = model.strandCutIndex;
    // Some strands are cut, so whole strands after the load would not pass.
    int cut = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) cut += cuts[i] != int(grown[i].size()) - 1;
    ASSERT_GT(cut, 0);
    ASSERT_EQ(run(&hairModel::saveStrands, dir.file("grown.txt")), "Save Strands Successful\n");
    model.strands.assign(2, dipThenClimb(0));
    model.strandCutIndex = {1, 1};
    run(&hairModel::loadStrands, dir.file("grown.txt"));
    ASSERT_EQ(model.strands, grown);
    EXPECT_EQ(model.strandCutIndex, cuts);
}

TEST_F(ModelFiles, AFileWhoseReadFailsPartWayChangesNothing) {
    const std::string failing = testsupport::failingReadFile();
    if (failing.empty()) GTEST_SKIP() << "no file here fails a read part way";
    giveTheModelWork();
    std::filesystem::create_symlink(failing, dir.file("mem.txt"));
    for (auto action : {&hairModel::loadStrands, &hairModel::loadTensorField}) {
        const auto before = loadState(model);
        const std::string out = run(action, dir.file("mem.txt"));
        EXPECT_EQ(out.rfind("Open file Successful\n", 0), 0u) << out;
        EXPECT_NE(out.find(" not loaded, the file is refused: it could not be read to its end\n"), std::string::npos) << out;
        EXPECT_EQ(testsupport::countOf(out, "\n"), 2) << out;
        EXPECT_EQ(changedMembers(before, loadState(model)), "");
    }
}
