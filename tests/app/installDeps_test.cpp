// The dependency installer runs before every start: with everything installed it must not
// touch the package manager at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "appHarness.h"

using namespace apptest;

namespace {

const std::string script = std::string(TEST_SOURCE_DIR) + "/../scripts/install-deps.sh";

void writeTool(const std::string& path, const std::string& body) {
    writeTextFile(path, "#!/usr/bin/env bash\n" + body);
    chmod(path.c_str(), 0755);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the installer with stand-ins for apt-get and sudo that only record their calls.
int runInstaller(const scratchFolder& dir) {
    writeTool(dir.file("bin/apt-get"), "echo \"apt-get $*\" >> " + dir.file("calls") + "\n");
    writeTool(dir.file("bin/sudo"), "\"$@\"\n");
    const std::string command = "PATH='" + dir.file("bin") + "':\"$PATH\" bash '" + script + "' > '" +
                                dir.file("out") + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstallDeps, ReturnsAtOnceWhenEveryPackageIsInstalled) {
    // Every package of the list is installed here (the build itself needs them).
    scratchFolder dir;
    std::filesystem::create_directories(dir.file("bin"));
    EXPECT_EQ(runInstaller(dir), 0) << readAll(dir.file("out"));
    EXPECT_FALSE(pathExists(dir.file("calls"))) << readAll(dir.file("calls"));
    EXPECT_EQ(readAll(dir.file("out")), "");
}

TEST(InstallDeps, UpdatesAndInstallsWhenAPackageIsMissing) {
    scratchFolder dir;
    std::filesystem::create_directories(dir.file("bin"));
    // A package database in which ffmpeg is unknown.
    writeTool(dir.file("bin/dpkg-query"),
              "for a in \"$@\"; do case \"$a\" in -*|*'$'*) ;; ffmpeg) echo 'no ffmpeg' >&2 ;; "
              "*) echo \"installed $a\" ;; esac; done\n");
    EXPECT_EQ(runInstaller(dir), 0) << readAll(dir.file("out"));
    const std::string calls = readAll(dir.file("calls"));
    EXPECT_EQ(calls.rfind("apt-get update -qq\napt-get install -y -qq --no-install-recommends ", 0), 0u) << calls;
    EXPECT_NE(calls.find(" ffmpeg "), std::string::npos) << calls;
}

}  // namespace
