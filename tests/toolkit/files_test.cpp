// Directory listings and their sort order, file tests, the data-path root and the
// all-or-nothing writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ofFileUtils.h"
#include "faultChild.h"
#include "ofImage.h"
#include "scratchFolder.h"

namespace fs = std::filesystem;

namespace {

std::string freshDir(const std::string& name) {
    fs::path dir = fs::path(TEST_OUTPUT_DIR) / "toolkit_files" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

std::vector<std::string> listedNames(ofDirectory& d) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < d.size(); ++i) names.push_back(d.getName(i));
    return names;
}

// Restores the data root each test found.
class DataPath : public testing::Test {
protected:
    void SetUp() override { saved = ofGetDataPathRoot(); }
    void TearDown() override { ofSetDataPathRoot(saved); }
    std::string saved;
};

}  // namespace

// --- sort order --------------------------------------------------------------------------

TEST(DirectorySort, ByteOrderWithNumericWholeNumbers) {
    struct Case {
        std::string a, b;
        bool less;
    };
    const std::vector<Case> cases = {
        {"dir/9", "dir/10", true},  // both whole numbers: by value
        {"dir/10", "dir/9", false},
        {"dir/2", "dir/100", true},
        {"dir/007", "dir/10", true},
        {"dir/10a", "dir/9", true},  // not both whole numbers: bytes
        {"dir/9.png", "dir/10.png", false},
        {"dir/00_Front.png", "dir/01_Front Left.png", true},
        {"dir/07_Front Right.png", "dir/10_Extra.png", true},
        {"dir/B", "dir/a", true},  // upper case sorts before lower case
        {"dir/a", "dir/B", false},
        {"dir/a", "dir/ab", true},
        {"dir/Z.png", "dir/a.png", true},
        {"dir/same", "dir/same", false},
        {"dir/5", "dir/5", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ofDirectory::pathLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

TEST(DirectorySort, StoredViewImagesListInViewOrder) {
    const std::string dir = freshDir("views");
    const std::vector<std::string> views = {"00_Front.png",      "01_Front Left.png", "02_Side Left.png",
                                            "03_Back Left.png",  "04_Back.png",       "05_Back Right.png",
                                            "06_Side Right.png", "07_Front Right.png"};
    // Created out of order so the listing cannot just follow creation.
    for (int i : {5, 0, 7, 2, 6, 1, 4, 3}) touch(dir + "/" + views[i]);

    ofDirectory d(dir);
    EXPECT_EQ(d.listDir(), 8u);
    EXPECT_EQ(listedNames(d), views);
    EXPECT_EQ(d.getPath(0), dir + "/00_Front.png");
    EXPECT_EQ(d.getPath(7), dir + "/07_Front Right.png");
}

TEST(DirectorySort, ListingHoldsEveryEntrySorted) {
    const std::string dir = freshDir("mixed");
    for (const char* n : {"10", "9", "100", "b.txt", "A.png", "a.png", "notes", "2"}) touch(dir + "/" + n);
    fs::create_directory(dir + "/Sub");

    ofDirectory d;
    EXPECT_EQ(d.listDir(dir + "/"), 9u);
    // Numbers among themselves by value; everything else by bytes ('1' < '2' < '9' < 'A' < 'S' < 'a').
    std::vector<std::string> names = listedNames(d);
    EXPECT_EQ(names, (std::vector<std::string>{"2", "9", "10", "100", "A.png", "Sub", "a.png", "b.txt", "notes"}));
    // A listing again from scratch gives the same, not twice as many.
    EXPECT_EQ(d.listDir(), 9u);
    EXPECT_EQ(d.getPath(0), dir + "/2");
}

TEST(DirectorySort, HiddenEntriesAreLeftOutUnlessAskedFor) {
    const std::string dir = freshDir("hidden");
    // What another system or a killed save leaves among the views sorts before them.
    for (const char* n : {"00_Front.png", "01_Front Left.png", ".DS_Store", ".01_Front Left.png.tmp4242-3",
                          ".01_Front Left.png.tmp4242-3.old", "._00_Front.png"})
        touch(dir + "/" + n);
    fs::create_directory(dir + "/.cache");
    ofDirectory d(dir);
    EXPECT_EQ(d.listDir(), 2u);
    EXPECT_EQ(listedNames(d), (std::vector<std::string>{"00_Front.png", "01_Front Left.png"}));
    d.setShowHidden(true);
    EXPECT_EQ(d.listDir(), 7u);
    EXPECT_EQ(listedNames(d),
              (std::vector<std::string>{".01_Front Left.png.tmp4242-3", ".01_Front Left.png.tmp4242-3.old", ".DS_Store",
                                        "._00_Front.png", ".cache", "00_Front.png", "01_Front Left.png"}));
}

TEST(DirectorySort, MissingFolderListsNothing) {
    const std::string dir = freshDir("missing");
    ofDirectory d(dir + "/Confidence/");
    EXPECT_EQ(d.listDir(), 0u);
    EXPECT_EQ(d.size(), 0u);

    // A plain file is not a folder either; and an earlier listing does not linger.
    touch(dir + "/file");
    touch(dir + "/other");
    ofDirectory reused(dir);
    EXPECT_EQ(reused.listDir(), 2u);
    EXPECT_EQ(reused.listDir(dir + "/file"), 0u);
    EXPECT_EQ(reused.size(), 0u);
}

// --- file and folder tests ------------------------------------------------------------------

TEST(FileTests, ExistenceAndRecursiveCreation) {
    const std::string dir = freshDir("exist");
    touch(dir + "/head.txt");
    EXPECT_TRUE(ofFile::doesFileExist(dir + "/head.txt"));
    EXPECT_TRUE(ofFile::doesFileExist(dir));
    EXPECT_FALSE(ofFile::doesFileExist(dir + "/nothing.txt"));
    EXPECT_FALSE(ofFile::doesFileExist(""));

    EXPECT_FALSE(ofDirectory::createDirectory(dir + "/a/b/c", false, false));
    EXPECT_FALSE(fs::exists(dir + "/a"));
    EXPECT_TRUE(ofDirectory::createDirectory(dir + "/a/b/c", false, true));
    EXPECT_TRUE(ofDirectory::doesDirectoryExist(dir + "/a/b/c"));
    EXPECT_TRUE(ofDirectory::createDirectory(dir + "/a/b/c", false, true));  // already there
    EXPECT_FALSE(ofDirectory::doesDirectoryExist(dir + "/head.txt"));
}

TEST(FilePaths, NameParts) {
    EXPECT_EQ(ofFilePath::getFileName("/p/proj/head.txt"), "head.txt");
    EXPECT_EQ(ofFilePath::getFileName("/p/proj/"), "proj");
    EXPECT_EQ(ofFilePath::getFileName("head"), "head");
    EXPECT_EQ(ofFilePath::getFileExt("/p/proj.v2/head.TXT"), "TXT");
    EXPECT_EQ(ofFilePath::getFileExt("/p/proj.v2/head"), "");
    EXPECT_EQ(ofFilePath::getBaseName("/p/a.b.png"), "a.b");
    EXPECT_EQ(ofFilePath::getEnclosingDirectory("/p/proj/head.txt"), "/p/proj/");
    EXPECT_EQ(ofFilePath::join("/p", "x.png"), "/p/x.png");
    EXPECT_EQ(ofFilePath::join("/p/", "x.png"), "/p/x.png");
}

// --- data-path root ---------------------------------------------------------------------

TEST_F(DataPath, DefaultRootIsDataBesideTheExecutable) {
    // The test executables are built into the build folder, the parent of the artifacts.
    const std::string expected = (fs::weakly_canonical(fs::path(TEST_OUTPUT_DIR).parent_path()) / "data").string() + "/";
    const std::string root = ofGetDataPathRoot();
    EXPECT_EQ(root, expected);
    EXPECT_EQ(ofToDataPath("settings.xml"), root + "settings.xml");
}

TEST_F(DataPath, RelativePathsResolveAgainstTheRootAndAbsoluteOnesStay) {
    const std::string dir = freshDir("root");
    ofSetDataPathRoot(dir);  // without a trailing separator on purpose
    EXPECT_EQ(ofGetDataPathRoot(), dir + "/");
    EXPECT_EQ(ofToDataPath("orientcolor.jpg"), dir + "/orientcolor.jpg");
    EXPECT_EQ(ofToDataPath("sub/x.png"), dir + "/sub/x.png");
    EXPECT_EQ(ofToDataPath("/abs/elsewhere/x.png"), "/abs/elsewhere/x.png");
    EXPECT_EQ(ofToDataPath("../up.png", true), fs::path(dir).parent_path().string() + "/up.png");

    ofSetDataPathRoot(dir + "/other/");
    EXPECT_EQ(ofToDataPath("orientcolor.jpg"), dir + "/other/orientcolor.jpg");
}

TEST_F(DataPath, FileAndImageOperationsUseTheRoot) {
    const std::string dir = freshDir("ops");
    ofSetDataPathRoot(dir + "/data/");

    ofPixels pix;
    pix.allocate(3, 2, 3);
    pix.setColor(ofColor(1, 2, 3));
    ASSERT_TRUE(ofImage(pix).save("Original/00_Front.png"));
    EXPECT_TRUE(fs::is_regular_file(dir + "/data/Original/00_Front.png"));
    EXPECT_TRUE(ofFile::doesFileExist("Original/00_Front.png"));
    EXPECT_FALSE(ofFile::doesFileExist("Original/00_Front.png", false));
    EXPECT_TRUE(ofDirectory::doesDirectoryExist("Original"));

    ofImage back;
    ASSERT_TRUE(back.load("Original/00_Front.png"));
    EXPECT_EQ(back.getColor(2, 1), ofColor(1, 2, 3));

    ofDirectory d("Original");
    EXPECT_EQ(d.listDir(), 1u);
    EXPECT_EQ(d.getPath(0), "Original/00_Front.png");

    EXPECT_TRUE(ofDirectory::createDirectory("made/here", true, true));
    EXPECT_TRUE(fs::is_directory(dir + "/data/made/here"));
}

TEST_F(DataPath, WorkingDirectoryChangesDoNotMoveTheDefaultRoot) {
    ofSetDataPathRoot(saved);
    const std::string before = ofToDataPath("x.png");
    const fs::path cwd = fs::current_path();
    const std::string dir = freshDir("cwd");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string after = ofToDataPath("x.png");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(after, before);
}

TEST(AtomicStreamWrite, TheProducedTextReplacesTheFileWholeAndAFailedWriteLeavesItAsItWas) {
    const std::string dir = freshDir("atomic_stream");
    const std::string path = dir + "/out.txt";
    std::ofstream(path) << "earlier";
    // More than one buffer's worth, so the text reaches the file in several pieces.
    std::string expected;
    for (int n = 0; n < 20000; ++n) expected += "line " + std::to_string(n) + "\n";
    std::string why;
    ASSERT_TRUE(ofWriteFileAtomically(path, [&](std::ostream& out) { out << expected; }, &why)) << why;
    std::ifstream in(path, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, expected);

    // A folder that is missing: nothing is created, the reason is given.
    EXPECT_FALSE(ofWriteFileAtomically(dir + "/missing/out.txt", [](std::ostream& out) { out << "x"; }, &why));
    EXPECT_EQ(why.rfind("cannot create ", 0), 0u) << why;
    // A write that fails part way (a file-size limit, as on a full disk): reported as such,
    // and the file keeps the text written before.
    const int limited = testsupport::inFaultChild([&] {
        int failures = 0;
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        CHILD_CHECK(!ofWriteFileAtomically(path, [&](std::ostream& out) { out << expected << expected; }, &reason));
        std::fprintf(stderr, "under the limit: %s\n", reason.c_str());
        CHILD_CHECK(reason.rfind("cannot write " + fs::weakly_canonical(dir).string() + "/.out.txt.tmp", 0) == 0);
        CHILD_CHECK(reason.find(std::strerror(EFBIG)) != std::string::npos);
        return failures;
    });
    EXPECT_EQ(limited, 0);
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), expected);
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "out.txt";
    EXPECT_EQ(entries, 0u);
}

// --- a set of files written all or nothing ---------------------------------------------------

namespace writeset {

using testsupport::readWholeFile;
using testsupport::scratchFolder;
using testsupport::writeTextFile;

// Every name under `dir`, the temporary files of a set included.
std::vector<std::string> allNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(e.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool add(ofFileWriteSet& set, const std::string& path, const std::string& bytes) {
    std::string why;
    const bool ok = set.add(path, bytes.data(), bytes.size(), &why);
    EXPECT_TRUE(ok) << path << ": " << why;
    return ok;
}

TEST(FileWriteSet, NothingChangesUntilTheCommitThenEveryFileIsInPlace) {
    scratchFolder dir;
    writeTextFile(dir.file("a.png"), "old a");
    ::chmod(dir.file("a.png").c_str(), 0640);
    {
        ofFileWriteSet set;
        ASSERT_TRUE(add(set, dir.file("a.png"), "new a"));
        std::string why;
        ASSERT_TRUE(set.createFoldersFor(dir.file("Original/deep/b.png"), &why)) << why;
        ASSERT_TRUE(add(set, dir.file("Original/deep/b.png"), "new b"));
        // A text piece by piece, through the same set.
        ASSERT_TRUE(set.add(dir.file("c.txt"), [](std::ostream& out) { out << "new " << 'c'; }, &why)) << why;
        EXPECT_EQ(set.size(), 3u);
        EXPECT_EQ(readWholeFile(dir.file("a.png")), "old a");
        EXPECT_FALSE(fs::exists(dir.file("Original/deep/b.png")));
        EXPECT_FALSE(fs::exists(dir.file("c.txt")));
        ASSERT_TRUE(set.commit(&why)) << why;
        EXPECT_EQ(set.size(), 0u);
    }
    EXPECT_EQ(readWholeFile(dir.file("a.png")), "new a");
    EXPECT_EQ(readWholeFile(dir.file("Original/deep/b.png")), "new b");
    EXPECT_EQ(readWholeFile(dir.file("c.txt")), "new c");
    EXPECT_EQ(fs::status(dir.file("a.png")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The folders made for the set stay with the files committed into them.
    EXPECT_EQ(allNames(dir.path()),
              (std::vector<std::string>{"Original", "Original/deep", "Original/deep/b.png", "a.png", "c.txt"}));
}

TEST(FileWriteSet, ASetThatIsNotCommittedLeavesEveryTargetAndNoTrace) {
    scratchFolder dir;
    writeTextFile(dir.file("kept/a.png"), "old a");
    for (bool explicitDiscard : {true, false}) {
        SCOPED_TRACE(explicitDiscard ? "discarded" : "destroyed");
        {
            ofFileWriteSet set;
            ASSERT_TRUE(add(set, dir.file("kept/a.png"), "new a"));
            ASSERT_TRUE(set.createFoldersFor(dir.file("kept/made/b.png")));
            ASSERT_TRUE(set.createFoldersFor(dir.file("new/er/c.png")));
            ASSERT_TRUE(add(set, dir.file("kept/made/b.png"), "new b"));
            // A failed add takes nothing back of what was added before it.
            std::string why;
            EXPECT_FALSE(set.add(dir.file("missing/d.png"), "d", 1, &why));
            EXPECT_EQ(why.rfind("cannot create ", 0), 0u) << why;
            EXPECT_EQ(set.size(), 2u);
            if (explicitDiscard) {
                set.discard();
                EXPECT_EQ(set.size(), 0u);
            }
        }
        EXPECT_EQ(allNames(dir.path()), (std::vector<std::string>{"kept", "kept/a.png"}));
        EXPECT_EQ(readWholeFile(dir.file("kept/a.png")), "old a");
    }
}

TEST(FileWriteSet, ARenameThatFailsPutsBackEveryFileAlreadyReplaced) {
    scratchFolder dir;
    writeTextFile(dir.file("one/a.png"), "old a");
    writeTextFile(dir.file("two/c.png"), "old c");
    writeTextFile(dir.file("two/d.png"), "old d");
    ofFileWriteSet set;
    ASSERT_TRUE(add(set, dir.file("one/a.png"), "new a"));
    ASSERT_TRUE(set.createFoldersFor(dir.file("one/new/b.png")));
    ASSERT_TRUE(add(set, dir.file("one/new/b.png"), "new b"));
    ASSERT_TRUE(add(set, dir.file("two/c.png"), "new c"));
    ASSERT_TRUE(add(set, dir.file("two/d.png"), "new d"));
    // Something else takes the third file's temporary away before the renames.
    int removed = 0;
    for (const auto& e : fs::directory_iterator(dir.file("two")))
        if (e.path().filename().string().rfind(".c.png.tmp", 0) == 0) removed += fs::remove(e.path());
    ASSERT_EQ(removed, 1);

    std::string why, failed;
    EXPECT_FALSE(set.commit(&why, &failed));
    EXPECT_EQ(failed, dir.file("two/c.png"));
    EXPECT_EQ(why.rfind("cannot rename ", 0), 0u) << why;
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    EXPECT_EQ(set.size(), 0u);
    EXPECT_EQ(readWholeFile(dir.file("one/a.png")), "old a");
    EXPECT_EQ(readWholeFile(dir.file("two/c.png")), "old c");
    EXPECT_EQ(readWholeFile(dir.file("two/d.png")), "old d");
    EXPECT_EQ(allNames(dir.path()),
              (std::vector<std::string>{"one", "one/a.png", "two", "two/c.png", "two/d.png"}));
}

// The temporary file a set made for `target`, "" when there is none.
std::string temporaryOf(const std::string& target) {
    const fs::path t(target);
    const std::string prefix = "." + t.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(t.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0) return it->path().string();
    return "";
}

// A rename that fails at file `failing` of three: the line names the temporary file and the
// target as they are, every file before it is put back, none after it is touched. Each case in
// a child held to the permission bits (the read-only folder binds root too); a crash there, as
// from reading freed memory under AddressSanitizer, fails the case.
TEST(FileWriteSet, ARenameThatFailsNamesTheRealPathsAndEveryEarlierFileIsPutBack) {
    enum class fault { targetBecameFolder, folderMadeReadOnly, temporaryTakenAway };
    struct Case {
        const char* name;
        fault what;
        std::size_t failing;  // index of the file whose rename fails
        int error;
    } cases[] = {
        {"the first target became a folder", fault::targetBecameFolder, 0, EISDIR},
        {"the second target became a folder", fault::targetBecameFolder, 1, EISDIR},
        {"the second file's folder was made read-only", fault::folderMadeReadOnly, 1, EACCES},
        {"the third file's temporary was taken away", fault::temporaryTakenAway, 2, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratchFolder dir;
        const std::string root = fs::weakly_canonical(dir.path()).string();
        // Long names, so that a path read after it was freed shows as garbage, not by chance right.
        const std::vector<std::string> targets = {root + "/first folder with a long name/00_Front.png",
                                                  root + "/second folder with a long name/01_Front Left.png",
                                                  root + "/third folder with a long name/02_Side Left.png"};
        for (std::size_t i = 0; i < targets.size(); ++i) writeTextFile(targets[i], "old " + std::to_string(i));
        testsupport::faultOptions options;
        options.unprivileged = true;
        options.watchdogSeconds = 60;
        const int result = testsupport::inFaultChild(
            [&] {
                int failures = 0;
                ofFileWriteSet set;
                std::vector<std::string> temps;
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    const std::string bytes = "new " + std::to_string(i);
                    CHILD_CHECK(set.add(targets[i], bytes.data(), bytes.size()));
                    temps.push_back(temporaryOf(targets[i]));
                    CHILD_CHECK(!temps.back().empty());
                }
                const std::string& target = targets[c.failing];
                const std::string folder = fs::path(target).parent_path().string();
                switch (c.what) {
                    case fault::targetBecameFolder:
                        fs::remove(target);
                        fs::create_directory(target);
                        break;
                    case fault::folderMadeReadOnly: ::chmod(folder.c_str(), 0555); break;
                    case fault::temporaryTakenAway: fs::remove(temps[c.failing]); break;
                }
                std::string why, failed;
                CHILD_CHECK(!set.commit(&why, &failed));
                std::fprintf(stderr, "%s: %s\n", c.name, why.c_str());
                CHILD_CHECK(why == "cannot rename " + temps[c.failing] + " to " + target + ": " + std::strerror(c.error));
                CHILD_CHECK(failed == target);
                CHILD_CHECK(set.size() == 0);
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    if (i == c.failing && c.what == fault::targetBecameFolder) continue;
                    CHILD_CHECK(readWholeFile(targets[i]) == "old " + std::to_string(i));
                }
                // No temporary file or kept earlier version is left, but in the read-only folder,
                // which lets nothing be removed.
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    const bool stuck = i == c.failing && c.what == fault::folderMadeReadOnly;
                    for (const auto& e : fs::directory_iterator(fs::path(targets[i]).parent_path())) {
                        const std::string name = e.path().filename().string();
                        if (name[0] == '.' && !(stuck && e.path().string() == temps[i])) {
                            std::fprintf(stderr, "left behind: %s\n", e.path().c_str());
                            ++failures;
                        }
                    }
                }
                ::chmod(folder.c_str(), 0755);
                return failures;
            },
            options);
        ASSERT_NE(result, testsupport::kNoUnprivileged) << "cannot give up root's permission overrides here";
        EXPECT_EQ(result, 0);
        if (c.what == fault::folderMadeReadOnly) {
            // The temporary that could not be removed belongs to a process that has ended: the
            // next save of that file takes it away.
            ASSERT_FALSE(temporaryOf(targets[c.failing]).empty());
            EXPECT_TRUE(ofWriteFileAtomically(targets[c.failing], "again", 5));
            EXPECT_EQ(temporaryOf(targets[c.failing]), "");
            EXPECT_EQ(readWholeFile(targets[c.failing]), "again");
        }
    }
}

// A bare file name that does not exist yet: its temporary file is made in the working folder
// beside it, never in "/" (from where the rename would cross file systems).
TEST(FileWriteSet, TheTemporaryFileOfARelativeNameGoesBesideIt) {
    scratchFolder dir;
    const int result = testsupport::inFaultChild([&] {
        int failures = 0;
        CHILD_CHECK(::chdir(dir.path().c_str()) == 0);
        for (const std::string name : {"landmark3d_male.txt", "sub/settings.xml"}) {
            if (name.find('/') != std::string::npos) fs::create_directories(dir.file("sub"));
            std::string whereItWent, why;
            const bool ok = ofWriteFileAtomically(
                name,
                [&](std::ostream& out) {
                    // While the text is produced, its temporary file is open beside the target.
                    whereItWent = temporaryOf(fs::absolute(name).string());
                    out << "1 2 3\n";
                },
                &why);
            std::fprintf(stderr, "%s: %s %s\n", name.c_str(), whereItWent.c_str(), why.c_str());
            CHILD_CHECK(ok);
            CHILD_CHECK(!whereItWent.empty());
            CHILD_CHECK(temporaryOf("/" + fs::path(name).filename().string()).empty());
            CHILD_CHECK(readWholeFile(dir.file(name)) == "1 2 3\n");
            CHILD_CHECK(temporaryOf(dir.file(name)).empty());
        }
        return failures;
    });
    EXPECT_EQ(result, 0);
}

// A working folder that was removed gives a bare name no absolute form: the save fails (there
// is nowhere beside it to write) and leaves nothing in "/", where a root user could create it.
TEST(FileWriteSet, ABareNameInARemovedWorkingFolderFailsWithoutWritingIntoTheRoot) {
    const std::string name = "hairtest-gone-" + std::to_string(::getpid()) + ".txt";
    const int result = testsupport::inFaultChild([&] {
        int failures = 0;
        {
            scratchFolder gone;
            CHILD_CHECK(::chdir(gone.path().c_str()) == 0);
        }  // removed while it is the working folder
        std::string why, inRoot;
        const bool ok = ofWriteFileAtomically(
            name,
            [&](std::ostream& out) {
                // Were the temporary file made at all, it would be open now.
                inRoot = temporaryOf("/" + name);
                out << "1 2 3\n";
            },
            &why);
        CHILD_CHECK(!ok);
        CHILD_CHECK(!why.empty());
        CHILD_CHECK(inRoot.empty());
        CHILD_CHECK(!fs::exists("/" + name));
        return failures;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(temporaryOf("/" + name), "");
}

// A target that is neither a regular file nor a link to one is refused when added, before
// anything is written and without waiting on it; the thing stays what it was. Each in a child
// that the watchdog ends should it hang.
TEST(FileWriteSet, ATargetThatIsNoRegularFileIsRefusedBeforeAnythingIsWritten) {
    using testsupport::plantKind;
    struct Case {
        const char* name;
        plantKind kind;
        const char* why;
    } cases[] = {
        {"a folder", plantKind::folder, "it is a folder, not a regular file"},
        {"a FIFO", plantKind::fifo, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", plantKind::linkToZero, "it is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratchFolder dir;
        const std::string path = dir.file("strands.txt");
        ASSERT_TRUE(testsupport::plant(path, c.kind));
        const int result = testsupport::inWatchedChild([&] {
            int failures = 0;
            bool produced = false;
            std::string why;
            CHILD_CHECK(!ofWriteFileAtomically(path, [&](std::ostream& out) { produced = true; out << "x"; }, &why));
            CHILD_CHECK(why == "cannot open " + path + ": " + c.why);
            CHILD_CHECK(!produced);
            ofFileWriteSet set;
            CHILD_CHECK(!set.add(path, "x", 1, &why));
            CHILD_CHECK(set.size() == 0);
            return failures;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(allNames(dir.path()), std::vector<std::string>{"strands.txt"});
        EXPECT_EQ(fs::symlink_status(path).type(), c.kind == plantKind::folder ? fs::file_type::directory
                                                   : c.kind == plantKind::fifo ? fs::file_type::fifo
                                                                               : fs::file_type::symlink);
    }
    // A device named directly is refused alike and stays the device.
    struct stat before {};
    ASSERT_EQ(::stat("/dev/full", &before), 0);
    std::string why;
    EXPECT_FALSE(ofWriteFileAtomically("/dev/full", "x", 1, &why));
    EXPECT_EQ(why, "cannot open /dev/full: it is a device, not a regular file");
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(temporaryOf("/dev/full"), "");

    // A link to a regular file is written through: the file changes, the link stays.
    scratchFolder dir;
    writeTextFile(dir.file("real/strands.txt"), "old");
    fs::create_symlink(dir.file("real/strands.txt"), dir.file("strands.txt"));
    ASSERT_TRUE(ofWriteFileAtomically(dir.file("strands.txt"), "new", 3, &why)) << why;
    EXPECT_TRUE(fs::is_symlink(dir.file("strands.txt")));
    EXPECT_EQ(readWholeFile(dir.file("real/strands.txt")), "new");
    EXPECT_EQ(allNames(dir.path()), (std::vector<std::string>{"real", "real/strands.txt", "strands.txt"}));
}

// Links are written through to the file they lead to, whether it exists yet or not, and stay
// links; a loop of links is refused and left as it is.
TEST(FileWriteSet, LinksAreWrittenThroughAndStayLinks) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // link, where it points
        const char* earlier;  // content of real/out.txt before, or null: none
        bool written;
    } cases[] = {
        {"absolute link to a file", {{"out.txt", "@/real/out.txt"}}, "old", true},
        {"relative link to a file", {{"out.txt", "real/out.txt"}}, "old", true},
        {"chain of links", {{"out.txt", "mid.txt"}, {"mid.txt", "real/out.txt"}}, "old", true},
        {"link to a name not made yet", {{"out.txt", "real/out.txt"}}, nullptr, true},
        {"relative chain to a name not made yet", {{"out.txt", "mid.txt"}, {"mid.txt", "real/out.txt"}}, nullptr, true},
        {"loop of links", {{"out.txt", "mid.txt"}, {"mid.txt", "out.txt"}}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratchFolder dir;
        fs::create_directories(dir.file("real"));
        if (c.earlier) writeTextFile(dir.file("real/out.txt"), c.earlier);
        for (const auto& [link, to] : c.links) {
            const std::string where = to[0] == '@' ? dir.path() + (to + 1) : std::string(to);
            fs::create_symlink(where, dir.file(link));
        }
        std::string why;
        EXPECT_EQ(ofWriteFileAtomically(dir.file("out.txt"), "new", 3, &why), c.written) << why;
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir.file(link.first))) << link.first;
        if (c.written) {
            EXPECT_EQ(readWholeFile(dir.file("real/out.txt")), "new");
        } else {
            EXPECT_EQ(why, "cannot open " + dir.file("out.txt") + ": it is a loop of links");
            EXPECT_FALSE(fs::exists(dir.file("real/out.txt")));
        }
        for (const std::string& name : allNames(dir.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// The temporary files a killed save left beside a target go with the next save of that
// target; those of a save still running, of other targets, and whatever only looks alike stay.
TEST(FileWriteSet, ASaveRemovesTheLeftoversOfAKilledSaveBesideItsTarget) {
    scratchFolder dir;
    const std::string target = dir.file("00_Front.png");
    writeTextFile(target, "old");
    writeTextFile(dir.file("01_Front Left.png"), "old 1");
    // A save killed part way: its files were written beside their targets, never renamed.
    const pid_t killed = ::fork();
    if (killed == 0) {
        ofFileWriteSet set;
        set.add(target, "killed", 6);
        set.add(dir.file("01_Front Left.png"), "killed 1", 8);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(temporaryOf(target).empty());
    const std::string dead = std::to_string(killed);
    // A save that is still at work, in another process.
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string alive = std::to_string(running);
    const std::vector<std::string> gone = {".00_Front.png.tmp" + dead + "-17.old"};
    const std::vector<std::string> kept = {
        ".00_Front.png.tmp" + alive + "-2",          ".00_Front.png.tmp" + alive + "-2.old",
        ".00_Front.png.tmp" + std::to_string(::getpid()) + "-9",
        ".00_Front.png.tmp" + dead + "-",            ".00_Front.png.tmp" + dead + "-3.bak",
        ".00_Front.png.tmpx" + dead + "-3",          "00_Front.png.tmp" + dead + "-3",
        ".00_Front.png.tmp" + dead + "-3x",          ".DS_Store"};
    for (const auto& n : gone) writeTextFile(dir.file(n), "x");
    for (const auto& n : kept) writeTextFile(dir.file(n), "x");
    fs::create_directory(dir.file(".00_Front.png.tmp" + dead + "-4"));  // no file of a set

    std::string why;
    EXPECT_TRUE(ofWriteFileAtomically(target, "new", 3, &why)) << why;
    ::kill(running, SIGKILL);
    ::waitpid(running, &status, 0);
    EXPECT_EQ(readWholeFile(target), "new");
    std::vector<std::string> expected = kept;
    expected.push_back(".00_Front.png.tmp" + dead + "-4");
    expected.push_back(fs::path(temporaryOf(dir.file("01_Front Left.png"))).filename().string());  // not saved
    expected.push_back("00_Front.png");
    expected.push_back("01_Front Left.png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(allNames(dir.path()), expected);
    EXPECT_EQ(readWholeFile(dir.file("01_Front Left.png")), "old 1");
}

}  // namespace writeset
