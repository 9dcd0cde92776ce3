// The shared-library loader: open, symbol lookup, the loader's reason on failure, closing on
// destruction, and moves that hand the library on without closing it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <string>
#include <utility>

#include "ofSharedLibrary.h"
#include "scratchFolder.h"

namespace {

using cosine = double (*)(double);
const char* kMath = "libm.so.6";

// Whether the system still has `path` loaded, asked without loading it.
bool stillLoaded(const char* path) {
    void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

TEST(SharedLibrary, OpensLooksUpAndCallsASymbol) {
    ofSharedLibrary lib;
    EXPECT_FALSE(lib.isOpen());
    ASSERT_TRUE(lib.open(kMath)) << lib.getError();
    EXPECT_TRUE(lib.isOpen());
    EXPECT_EQ(lib.getError(), "");
    auto f = reinterpret_cast<cosine>(lib.getSymbol("cos"));
    ASSERT_NE(f, nullptr) << lib.getError();
    EXPECT_EQ(f(0.0), 1.0);
    EXPECT_EQ(f(1.0), std::cos(1.0));
}

TEST(SharedLibrary, FailuresGiveTheLoadersReason) {
    testsupport::scratchFolder dir;
    testsupport::writeTextFile(dir.file("fake.so"), "not a library");
    struct failing {
        std::string path;
        const char* phrase;
    };
    for (const failing& f : {failing{dir.file("missing.so"), "No such file"}, failing{dir.file("fake.so"), "fake.so"}}) {
        SCOPED_TRACE(f.path);
        ofSharedLibrary lib;
        EXPECT_FALSE(lib.open(f.path));
        EXPECT_FALSE(lib.isOpen());
        EXPECT_NE(lib.getError().find(f.phrase), std::string::npos) << lib.getError();
        EXPECT_EQ(lib.getSymbol("cos"), nullptr);
        EXPECT_EQ(lib.getError(), "no library is open");
    }
    ofSharedLibrary lib;
    ASSERT_TRUE(lib.open(kMath));
    EXPECT_EQ(lib.getSymbol("no_such_symbol_here"), nullptr);
    EXPECT_NE(lib.getError().find("no_such_symbol_here"), std::string::npos) << lib.getError();
    // A later success clears the reason.
    EXPECT_NE(lib.getSymbol("sin"), nullptr);
    EXPECT_EQ(lib.getError(), "");
}

// A library no one else in this program loads, so its unloading can be seen.
class SharedLibraryLifetime : public testing::Test {
protected:
    void SetUp() override {
        path = LOADER_PLUGIN;
        ASSERT_FALSE(stillLoaded(path.c_str())) << "the test needs the library not loaded yet";
    }
    std::string path;
};

TEST_F(SharedLibraryLifetime, ClosesOnDestructionAndOnCloseOnly) {
    {
        ofSharedLibrary lib;
        ASSERT_TRUE(lib.open(path)) << lib.getError();
        EXPECT_TRUE(stillLoaded(path.c_str()));
        ofSharedLibrary moved(std::move(lib));
        EXPECT_FALSE(lib.isOpen());
        EXPECT_TRUE(moved.isOpen());
        auto answer = reinterpret_cast<int (*)()>(moved.getSymbol("loaderPluginAnswer"));
        ASSERT_NE(answer, nullptr) << moved.getError();
        EXPECT_EQ(answer(), 42);
        ofSharedLibrary assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(stillLoaded(path.c_str())) << "a move hands the library on";
        assigned.close();
        EXPECT_FALSE(assigned.isOpen());
        EXPECT_FALSE(stillLoaded(path.c_str()));
        assigned.close();  // again: nothing
        ASSERT_TRUE(assigned.open(path));
    }
    EXPECT_FALSE(stillLoaded(path.c_str())) << "destruction closes it";
}

}  // namespace
