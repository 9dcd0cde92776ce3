// The GTK file chooser without a display: the dialogs report a cancellation instead of
// ending the program. Its own executable, so GTK's one-time set-up sees no display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ofSystemUtils.h"

namespace {

class NoDisplay : public testing::Environment {
public:
    void SetUp() override {
        setenv("DISPLAY", "", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
};

testing::Environment* const noDisplay = testing::AddGlobalTestEnvironment(new NoDisplay);

void expectCancelled(const ofFileDialogResult& r) {
    EXPECT_FALSE(r.bSuccess);
    EXPECT_EQ(r.getPath(), "");
    EXPECT_EQ(r.getName(), "");
}

}  // namespace

TEST(GtkDialogWithoutDisplay, ReportsCancellation) {
    // The default provider is the GTK one.
    expectCancelled(ofSystemLoadDialog("Select a jpg or png"));
    expectCancelled(ofSystemLoadDialog("Select a folder", true, "/tmp"));
    expectCancelled(ofSystemSaveDialog("strands.txt", "Save strands"));
    // Asked again after the failed set-up, still no abort.
    expectCancelled(ofSystemLoadDialog("Select a jpg or png"));

    ofGtkDialogProvider gtk;
    expectCancelled(gtk.load("t", false, ""));
    expectCancelled(gtk.save("d", "m"));
}
