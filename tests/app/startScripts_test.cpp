// The start and test scripts share one build folder: both configure it only when it holds no
// build system yet (with Ninja, unless it was set up before with another generator), and a
// start on a built tree runs no configure step and builds only the application's targets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appHarness.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

const std::string scripts = std::string(TEST_SOURCE_DIR) + "/../scripts/";

void writeTool(const std::string& path, const std::string& body) {
    writeTextFile(path, "#!/usr/bin/env bash\n" + body);
    chmod(path.c_str(), 0755);
}

// A tree with the real script and stand-ins for everything it calls, each recording its call
// (the working folder's name first) in one file.
class ScriptTree {
public:
    explicit ScriptTree(const std::string& script) {
        fs::create_directories(dir.file("tree/scripts"));
        fs::copy_file(scripts + script, dir.file("tree/scripts/" + script));
        const std::string record = "echo \"$(basename \"$PWD\"): $(basename \"$0\") $*\" >> '" + dir.file("calls") + "'\n";
        writeTool(dir.file("tree/scripts/install-deps.sh"), record);
        for (const char* tool : {"cmake", "ctest", "xvfb-run"}) writeTool(dir.file(std::string("bin/") + tool), record);
        writeTool(dir.file("bin/nproc"), "echo 5\n");
        writeTool(dir.file("tree/build/run/hairApp"), record);
    }
    // Runs the script with or without a display; returns its exit status.
    int run(const std::string& script, bool display) {
        const std::string command = std::string(display ? "DISPLAY=:9 " : "env -u DISPLAY ") + "PATH='" +
                                    dir.file("bin") + "':\"$PATH\" bash '" + dir.file("tree/scripts/" + script) +
                                    "' > '" + dir.file("out") + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string calls() const { return readWholeFile(dir.file("calls")); }
    std::string out() const { return readWholeFile(dir.file("out")); }
    std::string file(const std::string& relative) const { return dir.file("tree/" + relative); }

private:
    scratchFolder dir;
};

struct FolderCase {
    const char* what;
    const char* present;    // the file the build folder holds, if any
    const char* configure;  // the configure call expected, or "" for none
};

const std::vector<FolderCase> folderCases = {
    {"no build folder", nullptr, "tree: cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo\n"},
    {"a built Ninja folder", "build/build.ninja", ""},
    {"a built folder of another generator", "build/Makefile", ""},
    // A configure that stopped part way: cmake keeps the generator its cache names.
    {"a cache without a build system", "build/CMakeCache.txt", "tree: cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo\n"},
};

TEST(StartScripts, BothConfigureOnlyAFolderWithoutABuildSystem) {
    for (const FolderCase& c : folderCases) {
        SCOPED_TRACE(c.what);
        {
            ScriptTree tree("run.sh");
            if (c.present) writeTextFile(tree.file(c.present), "");
            ASSERT_EQ(tree.run("run.sh", true), 0) << tree.out();
            EXPECT_EQ(tree.calls(), std::string("tree: install-deps.sh \n") + c.configure +
                                        "tree: cmake --build build --parallel 5 --target hairApp rundata\n"
                                        "run: hairApp \n");
        }
        {
            ScriptTree tree("test.sh");
            if (c.present) writeTextFile(tree.file(c.present), "");
            ASSERT_EQ(tree.run("test.sh", true), 0) << tree.out();
            EXPECT_EQ(tree.calls(), std::string("tree: install-deps.sh \n") + c.configure +
                                        "tree: cmake --build build --parallel 5\n"
                                        "build: ctest --output-on-failure --parallel 5 --timeout 900\n");
        }
    }
}

TEST(StartScripts, WithoutADisplayTheApplicationStartsUnderXvfb) {
    ScriptTree tree("run.sh");
    writeTextFile(tree.file("build/build.ninja"), "");
    ASSERT_EQ(tree.run("run.sh", false), 0) << tree.out();
    EXPECT_EQ(tree.calls(), "tree: install-deps.sh \n"
                            "tree: cmake --build build --parallel 5 --target hairApp rundata\n"
                            "run: xvfb-run -a -s -screen 0 1920x1080x24 ./hairApp\n");
    EXPECT_EQ(tree.out(), "No display found: starting the application under Xvfb; its window is not visible.\n");
}

TEST(StartScripts, AFailedBuildStartsNothing) {
    ScriptTree tree("run.sh");
    writeTextFile(tree.file("build/build.ninja"), "");
    writeTool(tree.file("../bin/cmake"), "exit 1\n");
    EXPECT_NE(tree.run("run.sh", true), 0);
    EXPECT_EQ(tree.calls(), "tree: install-deps.sh \n");
}

}  // namespace
