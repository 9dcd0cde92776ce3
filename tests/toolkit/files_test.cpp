// Directory listings and their sort order, file tests, the data-path root and the
// all-or-nothing writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ofFileUtils.h"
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
    // A device that takes no bytes: the write fails and is reported as such.
    EXPECT_FALSE(ofWriteFileAtomically("/dev/full", [&](std::ostream& out) { out << expected; }, &why));
    EXPECT_EQ(why.rfind("cannot write /dev/full", 0), 0u) << why;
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
        names.push_back(fs::relative(e.path(), dir).string());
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

}  // namespace writeset
