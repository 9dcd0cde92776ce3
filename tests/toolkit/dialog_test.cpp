// The scripted dialog provider that tests install in place of the GTK file chooser.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ofSystemUtils.h"
#include "ofTestSeams.h"

namespace {

// Each test installs a fresh scripted provider and TearDown puts back whatever was installed
// before, so queued answers and recorded requests never carry over between tests.
class ScriptedDialogs : public testing::Test {
protected:
    void SetUp() override {
        scripted = std::make_shared<ofScriptedDialogProvider>();
        // ofSetDialogProvider hands back the provider it replaced; keeping it here is what lets
        // TearDown restore it.
        previous = ofSetDialogProvider(scripted);
    }
    void TearDown() override { ofSetDialogProvider(previous); }
    std::shared_ptr<ofScriptedDialogProvider> scripted;
    std::shared_ptr<ofDialogProvider> previous;
};

// A cancelled dialog reports failure and leaves both path and name empty.
void expectCancelled(const ofFileDialogResult& r) {
    EXPECT_FALSE(r.bSuccess);
    EXPECT_EQ(r.getPath(), "");
    EXPECT_EQ(r.getName(), "");
}

}  // namespace

// Load and save dialogs draw from one queue in push order; the fourth and fifth calls find it
// empty and cancel.
TEST_F(ScriptedDialogs, AnswersInOrderThenCancelsWhenTheQueueIsEmpty) {
    scripted->push("/home/u/heads/anna/anna.txt");
    scripted->push("/home/u/photos/front view.jpg");
    scripted->push("/home/u/out/strands");

    ofFileDialogResult first = ofSystemLoadDialog("Select a jpg or png");
    EXPECT_TRUE(first.bSuccess);
    EXPECT_EQ(first.getPath(), "/home/u/heads/anna/anna.txt");
    EXPECT_EQ(first.getName(), "anna.txt");

    ofFileDialogResult second = ofSystemLoadDialog("Select a jpg or png", false, "/home/u");
    EXPECT_TRUE(second.bSuccess);
    EXPECT_EQ(second.getPath(), "/home/u/photos/front view.jpg");
    EXPECT_EQ(second.getName(), "front view.jpg");

    ofFileDialogResult third = ofSystemSaveDialog("strands.txt", "Save strands");
    EXPECT_TRUE(third.bSuccess);
    EXPECT_EQ(third.getPath(), "/home/u/out/strands");
    EXPECT_EQ(third.getName(), "strands");

    expectCancelled(ofSystemLoadDialog("Select a jpg or png"));
    expectCancelled(ofSystemSaveDialog("a", "b"));
    // Cancelled calls are recorded too, so all five requests count.
    EXPECT_EQ(scripted->requests.size(), 5u);
}

TEST_F(ScriptedDialogs, ExplicitCancelAnswersInItsTurn) {
    scripted->push("/p/a.txt");
    // A queued cancellation is used up in its turn, like an answer, and does not stop the queue.
    scripted->pushCancel();
    scripted->push("/p/b.txt");
    EXPECT_EQ(ofSystemLoadDialog("t").getName(), "a.txt");
    expectCancelled(ofSystemSaveDialog("d", "m"));
    EXPECT_EQ(ofSystemLoadDialog("t").getName(), "b.txt");
    expectCancelled(ofSystemLoadDialog("t"));
}

// Only the first call gets an answer; the other two cancel but are still recorded.
TEST_F(ScriptedDialogs, RecordsEveryRequest) {
    scripted->push("/p/proj/");
    ofSystemLoadDialog("Select a folder", true);
    ofSystemSaveDialog("hair.apx", "Export HairWorks asset");
    ofSystemLoadDialog("");

    ASSERT_EQ(scripted->requests.size(), 3u);
    EXPECT_FALSE(scripted->requests[0].save);
    EXPECT_EQ(scripted->requests[0].title, "Select a folder");
    EXPECT_TRUE(scripted->requests[1].save);
    EXPECT_EQ(scripted->requests[1].title, "hair.apx");  // a save request records its default name
    EXPECT_EQ(scripted->requests[1].message, "Export HairWorks asset");
    EXPECT_FALSE(scripted->requests[2].save);
    EXPECT_EQ(scripted->requests[2].title, "");
    // The single queued answer was taken by the first call.
    EXPECT_TRUE(scripted->answers.empty());
}

// A trailing separator is dropped before taking the name, so "/p/proj/" and "/p/proj" both give
// "proj", and a bare "proj" gives itself.
TEST_F(ScriptedDialogs, NameIsTheLastPathComponent) {
    for (const char* p : {"/p/proj/", "/p/proj", "proj", "/p/x.y/head.TXT"}) scripted->push(p);
    EXPECT_EQ(ofSystemLoadDialog("t", true).getName(), "proj");
    EXPECT_EQ(ofSystemLoadDialog("t", true).getName(), "proj");
    EXPECT_EQ(ofSystemSaveDialog("", "").getName(), "proj");
    ofFileDialogResult r = ofSystemLoadDialog("t");
    // Path "/p/x.y/head.TXT" has 15 characters and name "head.TXT" has 8, so the substring below
    // keeps the first 7: "/p/x.y/".
    EXPECT_EQ(r.getName(), "head.TXT");
    // The application takes the folder as the path minus the name.
    EXPECT_EQ(r.getPath().substr(0, r.getPath().size() - r.getName().size()), "/p/x.y/");
}

// A second install returns the fixture's provider; from then on `other` answers and `scripted`
// records nothing.
TEST_F(ScriptedDialogs, InstallingReturnsThePreviousProvider) {
    auto other = std::make_shared<ofScriptedDialogProvider>();
    std::shared_ptr<ofDialogProvider> was = ofSetDialogProvider(other);
    EXPECT_EQ(was, scripted);
    other->push("/x/from-other.png");
    EXPECT_EQ(ofSystemLoadDialog("t").getName(), "from-other.png");
    EXPECT_TRUE(scripted->requests.empty());
    // Reinstalling `scripted` lets TearDown restore the original provider.
    EXPECT_EQ(ofSetDialogProvider(scripted), other);
}
