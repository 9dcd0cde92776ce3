// The four file actions of the "Model Menu": their dialogs and the suffix rule, the console
// lines, what a load changes in the model, the files refused, and saves that fail without
// losing the file already on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "consoleCapture.h"
#include "hairModel.h"
#include "scratchFolder.h"
#include "scriptedDialogs.h"

using testsupport::consoleCapture;
using testsupport::pathExists;
using testsupport::writeTextFile;

namespace {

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
    // Runs `body` in a child process without root's privileges (root passes every permission
    // check) and returns what it printed; `code` gets its exit code.
    std::string inUnprivilegedChild(const std::function<void()>& body, int& code) {
        ::chmod(dir.path().c_str(), 0777);
        const std::string outFile = dir.file("child-console.txt");
        std::cout.flush();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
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

    testsupport::scratchFolder dir;
    testsupport::scriptedDialogs dialogs;
    hairModel model;
};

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

TEST_F(ModelFiles, LoadsTakeTxtInAnyCaseAndIgnoreOtherFilesWithoutAMessage) {
    writeTextFile(dir.file("strands.Txt"), "1 2 3\nnext\nend");
    writeTextFile(dir.file("strands.text"), "1 2 3\nnext\nend");
    std::filesystem::create_directories(dir.file("folder.txt"));
    model.strands = {{ofVec3f(9, 9, 9)}, {}};
    for (const char* ignored : {"strands.text", "missing.txt", "folder.txt"}) {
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
    text += "end\npos\n-4 5.5 6\n7 7 7\n";  // "end" in the middle; a last point without "next"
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

TEST_F(ModelFiles, ALineThatDoesNotConvertKeepsTheStrandsClosedBeforeIt) {
    writeTextFile(dir.file("bad.txt"), "1 1 1\nnext\n2 2 2\nnext \n3 3 3\nnext\n");
    const std::string out = run(&hairModel::loadStrands, dir.file("bad.txt"));
    EXPECT_NE(out.find("Open file Successful\ninvalid stof argument\nStrand size = 1\nStrands size from load = 1\n"), std::string::npos)
        << out;
    ASSERT_EQ(model.strands.size(), 1u);
    EXPECT_EQ(model.strands[0][0], ofVec3f(1, 1, 1));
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
                ::signal(SIGXFSZ, SIG_IGN);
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

TEST_F(ModelFiles, AFileThatCannotBeOpenedEmptiesWhatItWouldReplace) {
    writeTextFile(dir.file("closed.txt"), "1 1 1\nnext\n");
    ::chmod(dir.file("closed.txt").c_str(), 0000);
    model.strands = {{ofVec3f(9, 9, 9)}};
    model.tensorField.assign(1, 1, 1, ofVec3f(1, 1, 1));
    dialogs.provider->push(dir.file("closed.txt"));
    dialogs.provider->push(dir.file("closed.txt"));
    int code = -1;
    const std::string out = inUnprivilegedChild(
        [&] {
            model.loadStrands();
            model.loadTensorField();
            // The counts travel back in the console text.
            std::cout << "strands " << model.strands.size() << " cells " << model.tensorField.size() << "\n";
        },
        code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(out, "Unable to open file\nStrand size = 0\nStrands size from load = 0"
                   "\nUnable to open file\nTensor Field from load = 0 0 0\nstrands 0 cells 0\n");
}
