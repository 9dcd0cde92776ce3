// Saving onto a disk that fills up: nothing written earlier may be lost, and the failure
// must be reported instead of success.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "appHarness.h"
#include "faultChild.h"
#include "ofApp.h"
#include "ofxGui.h"

using namespace apptest;
namespace fs = std::filesystem;
using testsupport::inFaultChild;
using testsupport::kNoPrivateMount;

namespace {

// Random bytes from a seeded Mersenne Twister, so one seed gives one image and PNG cannot shrink
// it much. The saves below rely on this to make files that cross a size limit.
ofImage noiseImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    unsigned char* p = image.getPixels().getData();
    // The cast keeps only the low byte of each 32-bit draw.
    for (int i = 0; i < w * h * 3; ++i) p[i] = static_cast<unsigned char>(rng());
    return image;
}

// True when any entry under `dir` has ".tmp" in its name, which would be a save's leftover. An
// error while walking the tree ends the walk and counts as nothing found.
bool leftoverTemporaries(const std::string& dir) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().find(".tmp") != std::string::npos) return true;
    return false;
}

// A 300 x 300 noise image is 270 000 random bytes, far past the 16 KiB limit, so the write fails
// after the first image already sits in the file.
TEST(ImageSave, WriteErrorsAreReportedAndTheFileKept) {
    scratchFolder dir;
    const std::string path = dir.file("a.png");
    ASSERT_TRUE(patternImage(10, 12, 1).save(path));
    const std::string before = readWholeFile(path);
    // Under a file-size limit, as on a full disk, the write fails part way.
    const int result = inFaultChild([&] {
        int failures = 0;
        // At its default action SIGXFSZ would end the process at the first write past the limit;
        // ignored, the write just fails and the save has to report it.
        std::signal(SIGXFSZ, SIG_IGN);  // as the program's start-up does
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, to 16 x 1024 = 16 384 bytes.
        limit.rlim_cur = 16 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        testing::internal::CaptureStderr();
        const bool saved = noiseImage(300, 300, 1).save(path);
        const std::string said = testing::internal::GetCapturedStderr();
        CHILD_CHECK(!saved);
        // The failure must be reported as exactly one line.
        CHILD_CHECK(countOf(said, "\n") == 1);
        CHILD_CHECK(said.find("couldn't save \"" + path + "\": cannot write ") != std::string::npos);
        // The captured text is printed only when a check failed, to show what the save said.
        if (failures) std::fprintf(stderr, "%s", said.c_str());
        return failures;
    });
    EXPECT_EQ(result, 0);
    // The earlier file's bytes must survive the failed save unchanged.
    EXPECT_EQ(readWholeFile(path), before);
    EXPECT_FALSE(leftoverTemporaries(dir.path()));
}

// /dev/full accepts an open but fails every write. The save must refuse it as a device instead of
// writing it or putting a regular file in its place.
TEST(ImageSave, ADeviceIsNeitherWrittenNorReplaced) {
    struct stat before {};
    ASSERT_EQ(stat("/dev/full", &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(patternImage(64, 64).save("/dev/full"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot open /dev/full: it is a device, not a regular file"), std::string::npos) << said;
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << "/dev/full must stay the device";
    // The same device number shows that the node was not swapped for another.
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_FALSE(leftoverTemporaries("/dev"));
}

// The program itself, not a test that ignores the signal for it, outlives a write past a
// file-size limit: started with no display, under a limit of 0 bytes and SIGXFSZ at its
// default, it writes its error lines into a file and ends as a program without a window
// does, instead of being killed by the signal.
TEST(ProgramStart, TheProgramOutlivesAWritePastAFileSizeLimit) {
    scratchFolder dir;
    // The built program from RUN_DIR, run as a real process.
    const std::string program = std::string(RUN_DIR) + "/hairApp";
    ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program;
    const std::string errors = dir.file("stderr.txt");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit codes 120 to 122 mark a failure in the child's own set-up, apart from the program's
        // exit status 1.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both stdout and stderr go into the file, so every line the program prints meets the
        // limit.
        if (fd < 0 || ::dup2(fd, 2) < 0 || ::dup2(fd, 1) < 0) ::_exit(121);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        std::signal(SIGXFSZ, SIG_DFL);  // an ignored signal would stay ignored across exec
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // With a limit of 0 bytes, any byte written to the file crosses it.
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::alarm(60);  // a watchdog, inherited by the program
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(122);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A death by SIGXFSZ would show here as an ending by signal.
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << " (SIGXFSZ is " << SIGXFSZ << ")";
    ASSERT_TRUE(WIFEXITED(status));
    // With DISPLAY and WAYLAND_DISPLAY unset no window can open, so 1 is the expected ending.
    EXPECT_EQ(WEXITSTATUS(status), 1);  // no window: the application cannot run
    // Size 0 shows that every write failed and none got through.
    EXPECT_EQ(fs::file_size(errors), 0u);  // nothing could be written past the limit
}

// The second image has other dimensions, so a partly replaced file would not read back as it.
TEST(ImageSave, ASaveReplacesTheFileWholeAndKeepsItsMode) {
    scratchFolder dir;
    const std::string path = dir.file("a.png");
    ASSERT_TRUE(patternImage(10, 12, 1).save(path));
    // The mode is set between the two saves, so the check below shows that the second save kept
    // 0640 instead of resetting it.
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

// Every file under `dir` by its relative path, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& dir) {
    // Folders are recorded as "(folder)", so an empty folder that was added or removed also
    // changes the comparison.
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        files[fs::relative(it->path(), dir).string()] =
            it->is_regular_file() ? readWholeFile(it->path().string()) : std::string("(folder)");
    return files;
}

// A null `tmpfsSize` selects the file-size limit instead of a small file system.
struct SaveFault {
    const char* name;
    const char* tmpfsSize;  // a file system this small over the folder; none: a file-size limit
};

TEST(ProjectSave, ASaveThatFailsPartWayLeavesTheEarlierProjectWholeAndSaysSo) {
    // The second save's Confidence images are large and incompressible, so the fault strikes
    // only after every other slot of it was written.
    const std::vector<SaveFault> faults = {{"a full disk", "600k"}, {"a file-size limit", nullptr}};
    for (const SaveFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        scratchFolder dir;
        auto body = [&] {
            int failures = 0;
            AppHarness h;
            ofApp& app = h.app;
            auto save = [&](const std::string& chosen) {
                h.dialogs->push(chosen);
                consoleCapture capture;
                // The limit covers only the save. It is lifted right after it, so the checks that
                // follow can still read and the next save starts fresh.
                if (!fault.tmpfsSize) {
                    std::signal(SIGXFSZ, SIG_IGN);  // as the program's start-up does
                    rlimit limit{};
                    ::getrlimit(RLIMIT_FSIZE, &limit);
                    // 32 x 1024 = 32 768 bytes. The first save's 40 x 30 images each stay under
                    // it.
                    limit.rlim_cur = 32 * 1024;
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    app.saveProjectPressed();
                    limit.rlim_cur = limit.rlim_max;
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                } else {
                    app.saveProjectPressed();
                }
                return capture.text();
            };
            fillEveryView(app, 0, 40, 30);
            // The first save runs with the fault in place and must still succeed, because its
            // files are small.
            CHILD_CHECK(save(dir.file("proj.txt")) == "Save Project Successful\n");
            const std::map<std::string, std::string> before = filesUnder(dir.path());
            // The project file, seven slot folders and 7 x 8 = 56 images make 64 entries.
            CHILD_CHECK(before.size() == 1 + 7 + 7 * 8);

            // Each Confidence image here is 200 x 150 x 3 = 90 000 random bytes, above the 32 KiB
            // limit. Eight of them, 720 000 bytes, exceed the 600k file system.
            fillEveryView(app, 500, 40, 30, [](int i) { return noiseImage(200, 150, unsigned(i + 1)); });
            // One save goes over the existing project, the other into a new empty folder, and each
            // must fail on its own.
            for (const std::string& chosen : {dir.file("proj.txt"), dir.file("fresh/other")}) {
                if (chosen == dir.file("fresh/other")) fs::create_directory(dir.file("fresh"));
                const std::string said = save(chosen);
                std::fprintf(stderr, "%s: the save into %s said: %s", fault.name, chosen.c_str(), said.c_str());
                CHILD_CHECK(said.find("Successful") == std::string::npos);
                CHILD_CHECK(countOf(said, "\n") == 1);
                const std::string named = fs::path(chosen).parent_path().string() + "/Confidence/0";
                // rfind(..., 0) == 0 tests that the message starts with this text. It names
                // Confidence/0, the first image the fault reaches.
                CHILD_CHECK(said.rfind("Save Project failed: could not write " + named, 0) == 0);
            }
            // Byte for byte what the first save wrote: no image of the second, no temporary
            // file, no marker, and nothing in the folder that was empty.
            const std::map<std::string, std::string> after = filesUnder(dir.path());
            std::map<std::string, std::string> expected = before;
            // The test made "fresh" itself, so it is expected as an empty folder. Any file the
            // failed save put there shows up as an extra entry.
            expected["fresh"] = "(folder)";
            CHILD_CHECK(after == expected);
            for (const auto& f : after)
                if (!expected.count(f.first)) std::fprintf(stderr, "left behind: %s\n", f.first.c_str());
            CHILD_CHECK(!leftoverTemporaries(dir.path()));
            return failures;
        };
        // When the mount with a small file system cannot be set up, the result is kNoPrivateMount
        // and that fault is skipped with a note instead of failing.
        const int result = inFaultChild(body, dir.path(), fault.tmpfsSize);
        if (result == kNoPrivateMount) {
            std::printf("skipped %s: no private mount namespace with a tmpfs here (unshare -m)\n", fault.name);
            continue;
        }
        EXPECT_EQ(result, 0);
    }
}

// --- the panels' settings file ------------------------------------------------------------

std::string fileText(const std::string& path) {
    // Reads the whole file as text, for comparing the bytes before and after a save.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two panels sharing one settings.xml, each with its own section. A save of one must keep the
// other's values in the file.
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
    // Pointing the data root at the scratch folder makes "settings.xml" resolve inside it.
    // TearDown points it back at DATA_DIR.
    void SetUp() override { ofSetDataPathRoot(dir.path()); }
    void TearDown() override { ofSetDataPathRoot(DATA_DIR); }
    scratchFolder dir;
};

TEST_F(SettingsSave, AnUnreadableFileIsMovedAsideNotOverwritten) {
    // A cut-off document, an empty file, text that is no XML, and XML under another root element.
    const std::vector<std::string> unreadable = {"<settings><Image><Larger_Size>1</Larger_Size></Ima",
                                                 "", "not xml at all", "<other><Image/></other>"};
    for (const std::string& text : unreadable) {
        SCOPED_TRACE(text);
        // The previous case's .bad file is removed, so each check sees only the text it wrote.
        fs::remove(dir.file("settings.xml.bad"));
        writeTextFile(dir.file("settings.xml"), text);
        TwoPanels p;
        p.iterations = 7;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(p.gabor.saveToFile("settings.xml"));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(countOf(said, "\n"), 1) << said;
        EXPECT_NE(said.find("moved aside"), std::string::npos) << said;
        // The moved-aside file keeps the unreadable text byte for byte.
        EXPECT_EQ(fileText(dir.file("settings.xml.bad")), text);
        p.iterations = 1;
        ASSERT_TRUE(p.gabor.loadFromFile("settings.xml"));
        // Reading 7 back after setting 1 shows that a new, readable file was written.
        EXPECT_EQ(int(p.iterations), 7);
    }
}

TEST_F(SettingsSave, ASaveOntoAFullDiskLeavesTheFileAsItWas) {
    // The body runs over a 64k file system, small enough to fill quickly.
    const int result = inFaultChild([&] {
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
            // 4096-byte blocks fill most of the space. That stream is then cleared and closed, and
            // a second file takes single bytes until not even one fits.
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
        // Only the Image panel saves, and it must fail without touching the file. The Gabor value
        // 2 is never saved.
        const bool saved = p.image.saveToFile("settings.xml");
        const std::string said = testing::internal::GetCapturedStderr();
        std::fprintf(stderr, "full-disk save said: %s", said.c_str());
        CHILD_CHECK(!saved);
        CHILD_CHECK(said.find("couldn't save settings") != std::string::npos);
        CHILD_CHECK(fileText(dir.file("settings.xml")) == before);
        // A full disk must not be taken for an unreadable file and moved aside.
        CHILD_CHECK(!fs::exists(dir.file("settings.xml.bad")));
        CHILD_CHECK(!leftoverTemporaries(dir.path()));
        // Both panels still read their values back.
        CHILD_CHECK(p.image.loadFromFile("settings.xml"));
        CHILD_CHECK(p.gabor.loadFromFile("settings.xml"));
        CHILD_CHECK(p.larger.get());
        // The values read back are those saved before the disk filled: true and 9.
        CHILD_CHECK(int(p.iterations) == 9);
        return failures;
    }, dir.path(), "64k");
    // Without a private mount namespace the test is skipped, not failed.
    if (result == kNoPrivateMount) GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare -m)";
    EXPECT_EQ(result, 0);
}

}  // namespace
