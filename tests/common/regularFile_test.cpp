// Reading only regular files: what is read whole, streamed, or refused, and that nothing that
// is no regular file is waited on or read without end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <istream>
#include <string>

#include "regularFile.h"
#include "scratchFolder.h"

namespace {

using regularfile::outcome;
using testsupport::scratchFolder;
using testsupport::writeTextFile;

enum class kind { text, folder, fifo, linkToZero, linkToText, danglingLink, missing };

// Puts a thing of `k` at `path`; `text` is the content of a text file (and of a link's target).
void plant(const std::string& path, kind k, const std::string& text) {
    switch (k) {
        case kind::text: writeTextFile(path, text); break;
        case kind::folder: std::filesystem::create_directories(path); break;
        case kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case kind::linkToZero: std::filesystem::create_symlink("/dev/zero", path); break;
        case kind::linkToText:
            writeTextFile(path + ".target", text);
            std::filesystem::create_symlink(path + ".target", path);
            break;
        case kind::danglingLink: std::filesystem::create_symlink(path + ".nothing", path); break;
        case kind::missing: break;
    }
}

// Text of `n` bytes in lines of a few lengths, so that lines cross the buffer's edges.
std::string longText(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) {
        s += std::to_string(i);
        s += i % 7 == 0 ? "\n" : " ";
    }
    s.resize(n);
    return s;
}

TEST(regularFile, EachKindOfPathIsReadOrRefusedOnce) {
    const std::size_t bufferSize = 1 << 16;
    struct Case {
        const char* name;
        kind k;
        std::string text;
        outcome expected;
        const char* why;  // whyNotRegular's text when refused
    } cases[] = {
        {"a regular file", kind::text, "line one\nline two\n", outcome::ok, ""},
        {"an empty file", kind::text, "", outcome::ok, ""},
        {"one byte", kind::text, "x", outcome::ok, ""},
        {"exactly one buffer", kind::text, longText(bufferSize), outcome::ok, ""},
        {"one byte more than a buffer", kind::text, longText(bufferSize + 1), outcome::ok, ""},
        {"several buffers", kind::text, longText(3 * bufferSize + 123), outcome::ok, ""},
        {"a link to a regular file", kind::linkToText, "through the link\n", outcome::ok, ""},
        {"a folder", kind::folder, "", outcome::notRegular, "it is a folder, not a regular file"},
        {"a FIFO", kind::fifo, "", outcome::notRegular, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", kind::linkToZero, "", outcome::notRegular, "it is a device, not a regular file"},
        {"a missing file", kind::missing, "", outcome::cannotOpen, ""},
        {"a link to nothing", kind::danglingLink, "", outcome::cannotOpen, ""},
    };
    scratchFolder dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("file" + std::to_string(n++));
        plant(path, c.k, c.text);

        std::string why = "untouched";
        EXPECT_EQ(regularfile::check(path, &why), c.expected);
        EXPECT_EQ(why, c.expected == outcome::notRegular ? c.why : "untouched");

        // Whole: the text replaced only when read.
        std::string text = "what the caller had";
        why = "untouched";
        EXPECT_EQ(regularfile::readWhole(path, text, &why), c.expected);
        EXPECT_EQ(text, c.expected == outcome::ok ? c.text : "what the caller had");
        EXPECT_EQ(why, c.expected == outcome::notRegular ? c.why : "untouched");
        EXPECT_EQ(regularfile::readWhole(path, text), c.expected) << "without a reason asked for";

        // Streamed, line by line, as the strand and field readers read.
        regularfile::fileBuf buffer;
        ASSERT_EQ(buffer.open(path), c.expected);
        std::istream in(&buffer);
        std::string lines, line;
        while (std::getline(in, line)) lines += line + (in.eof() ? "" : "\n");
        EXPECT_EQ(lines, c.expected == outcome::ok ? c.text : "");
        EXPECT_FALSE(buffer.failed());
        if (c.expected == outcome::ok) {
            EXPECT_EQ(buffer.size(), c.text.size());
        }
    }
}

// Reasons for the kinds of file that are not planted above.
TEST(regularFile, SaysWhatAThingIsWhenItIsNoRegularFile) {
    EXPECT_EQ(regularfile::whyNotRegular(S_IFREG | 0644), "");
    EXPECT_EQ(regularfile::whyNotRegular(S_IFBLK), "it is a device, not a regular file");
    EXPECT_EQ(regularfile::whyNotRegular(S_IFCHR), "it is a device, not a regular file");
    EXPECT_EQ(regularfile::whyNotRegular(S_IFSOCK), "it is a socket, not a regular file");
}

// A read that fails part way, as on a failing disk: what was read is not taken as the whole file.
TEST(regularFile, AReadThatFailsPartWayIsNoWholeFile) {
    const std::string failing = testsupport::failingReadFile();
    if (failing.empty()) GTEST_SKIP() << "no file here fails a read part way";
    std::string text = "what the caller had";
    EXPECT_EQ(regularfile::readWhole(failing, text), outcome::cannotOpen);
    EXPECT_EQ(text, "what the caller had");

    regularfile::fileBuf buffer;
    ASSERT_EQ(buffer.open(failing), outcome::ok);
    std::istream in(&buffer);
    std::string line;
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_TRUE(buffer.failed());
}

}  // namespace
