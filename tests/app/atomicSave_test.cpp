// Saving onto a disk that fills up: nothing written earlier may be lost, and the failure
// must be reported instead of success.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "appHarness.h"
#include "ofApp.h"
#include "ofxGui.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

constexpr int kNoPrivateMount = 77;

// Runs `body` in a child process that has a private mount namespace with a tmpfs of `size`
// mounted over `dir`; the body returns its number of failed checks, which it prints to
// stderr. Returns that number, or kNoPrivateMount when the machine allows no such mount.
int inFullableTmpfs(const std::string& dir, const char* size, const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        const std::string options = std::string("size=") + size;
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
            _exit(kNoPrivateMount);
        int failures = body();
        std::fflush(nullptr);
        _exit(failures > 60 ? 60 : failures);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

#define CHILD_CHECK(cond)                                                               \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                                 \
        }                                                                               \
    } while (0)

ofImage noiseImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    unsigned char* p = image.getPixels().getData();
    for (int i = 0; i < w * h * 3; ++i) p[i] = static_cast<unsigned char>(rng());
    return image;
}

bool leftoverTemporaries(const std::string& dir) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().find(".tmp") != std::string::npos) return true;
    return false;
}

TEST(ImageSave, WriteErrorsAreReportedAndADeviceIsNeverReplaced) {
    struct stat before {};
    ASSERT_EQ(stat("/dev/full", &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    EXPECT_FALSE(patternImage(64, 64).save("/dev/full"));
    EXPECT_FALSE(noiseImage(300, 300, 1).save("/dev/full"));
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << "/dev/full must stay the device";
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_FALSE(leftoverTemporaries("/dev"));
}

TEST(ImageSave, ASaveReplacesTheFileWholeAndKeepsItsMode) {
    scratchFolder dir;
    const std::string path = dir.file("a.png");
    ASSERT_TRUE(patternImage(10, 12, 1).save(path));
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(patternImage(20, 8, 2).save(path));
    ofImage back;
    ASSERT_TRUE(back.load(path));
    EXPECT_TRUE(samePixels(back, patternImage(20, 8, 2)));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(leftoverTemporaries(dir.path()));
}

TEST(ProjectSave, ASaveOntoAFullDiskReportsFailureAndKeepsTheEarlierFilesLoadable) {
    scratchFolder dir;
    const int result = inFullableTmpfs(dir.path(), "600k", [&] {
        int failures = 0;
        AppHarness h;
        ofApp& app = h.app;
        std::vector<ofImage> first, second;
        for (int i = 0; i < 8; ++i) {
            first.push_back(patternImage(40, 30, i + 1));
            second.push_back(noiseImage(200, 150, i + 1));  // about 90 kB each, incompressible
        }
        auto save = [&] {
            h.dialogs->push(dir.file("proj.txt"));
            consoleCapture capture;
            app.saveProjectPressed();
            return capture.text();
        };
        for (int i = 0; i < 8; ++i) app.views[i]->setOriginal(first[i]);
        CHILD_CHECK(save() == "Save Project Successful\n");
        for (int i = 0; i < 8; ++i) app.views[i]->setOriginal(second[i]);
        const std::string said = save();
        std::fprintf(stderr, "second save said: %s", said.c_str());
        CHILD_CHECK(said.find("Save Project Successful") == std::string::npos);
        CHILD_CHECK(countOf(said, "\n") == 1);
        CHILD_CHECK(said.rfind("Save Project failed: could not write " + dir.file("Original/"), 0) == 0);
        int kept = 0, replaced = 0;
        for (int i = 0; i < 8; ++i) {
            const std::string name = dir.file("Original/0" + std::to_string(i) + "_" + ofApp::viewName(i) + ".png");
            ofImage back;
            CHILD_CHECK(back.load(name));
            if (samePixels(back, first[i])) ++kept;
            else if (samePixels(back, second[i])) ++replaced;
            else CHILD_CHECK(!"a file holds neither version");
        }
        CHILD_CHECK(kept > 0);
        CHILD_CHECK(kept + replaced == 8);
        CHILD_CHECK(said.find(ofApp::viewName(replaced)) != std::string::npos);  // the first file not written
        CHILD_CHECK(!leftoverTemporaries(dir.path()));
        return failures;
    });
    if (result == kNoPrivateMount) GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare -m)";
    EXPECT_EQ(result, 0);
}

// --- the panels' settings file ------------------------------------------------------------

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TwoPanels {
    ofxPanel image, gabor;
    ofParameter<bool> larger{"Larger Size", false};
    ofxIntSlider iterations;
    TwoPanels() {
        image.setup("Image", "settings.xml");
        image.add(larger);
        gabor.setup("Gabor Parameters", "settings.xml");
        gabor.add(iterations.setup("Gabor Iterations", 3, 1, 10));
    }
};

class SettingsSave : public ::testing::Test {
protected:
    void SetUp() override { ofSetDataPathRoot(dir.path()); }
    void TearDown() override { ofSetDataPathRoot(DATA_DIR); }
    scratchFolder dir;
};

TEST_F(SettingsSave, AnUnreadableFileIsMovedAsideNotOverwritten) {
    const std::vector<std::string> unreadable = {"<settings><Image><Larger_Size>1</Larger_Size></Ima",
                                                 "", "not xml at all", "<other><Image/></other>"};
    for (const std::string& text : unreadable) {
        SCOPED_TRACE(text);
        fs::remove(dir.file("settings.xml.bad"));
        writeTextFile(dir.file("settings.xml"), text);
        TwoPanels p;
        p.iterations = 7;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(p.gabor.saveToFile("settings.xml"));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(countOf(said, "\n"), 1) << said;
        EXPECT_NE(said.find("moved aside"), std::string::npos) << said;
        EXPECT_EQ(fileText(dir.file("settings.xml.bad")), text);
        p.iterations = 1;
        ASSERT_TRUE(p.gabor.loadFromFile("settings.xml"));
        EXPECT_EQ(int(p.iterations), 7);
    }
}

TEST_F(SettingsSave, ASaveOntoAFullDiskLeavesTheFileAsItWas) {
    const int result = inFullableTmpfs(dir.path(), "64k", [&] {
        int failures = 0;
        TwoPanels p;
        p.larger = true;
        p.iterations = 9;
        CHILD_CHECK(p.image.saveToFile("settings.xml"));
        CHILD_CHECK(p.gabor.saveToFile("settings.xml"));
        const std::string before = fileText(dir.file("settings.xml"));
        {
            // Fill the file system to the last byte.
            std::ofstream filler(dir.file("filler"), std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {
            }
            filler.clear();
            filler.close();
            std::ofstream tail(dir.file("filler2"), std::ios::binary);
            while (tail.put('x')) {
            }
        }
        p.larger = false;
        p.iterations = 2;
        testing::internal::CaptureStderr();
        const bool saved = p.image.saveToFile("settings.xml");
        const std::string said = testing::internal::GetCapturedStderr();
        std::fprintf(stderr, "full-disk save said: %s", said.c_str());
        CHILD_CHECK(!saved);
        CHILD_CHECK(said.find("couldn't save settings") != std::string::npos);
        CHILD_CHECK(fileText(dir.file("settings.xml")) == before);
        CHILD_CHECK(!fs::exists(dir.file("settings.xml.bad")));
        CHILD_CHECK(!leftoverTemporaries(dir.path()));
        // Both panels still read their values back.
        CHILD_CHECK(p.image.loadFromFile("settings.xml"));
        CHILD_CHECK(p.gabor.loadFromFile("settings.xml"));
        CHILD_CHECK(p.larger.get());
        CHILD_CHECK(int(p.iterations) == 9);
        return failures;
    });
    if (result == kNoPrivateMount) GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare -m)";
    EXPECT_EQ(result, 0);
}

}  // namespace
