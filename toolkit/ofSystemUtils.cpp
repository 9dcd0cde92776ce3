#include "ofSystemUtils.h"
#include "ofTestSeams.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <mutex>

#include "ofFileUtils.h"
#include "ofLog.h"

namespace {
std::mutex gProviderMutex;
std::shared_ptr<ofDialogProvider> gProvider;

std::shared_ptr<ofDialogProvider> provider() {
    std::lock_guard<std::mutex> lock(gProviderMutex);
    if (!gProvider) gProvider = std::make_shared<ofGtkDialogProvider>();
    return gProvider;
}

ofFileDialogResult resultFor(const std::string& path) {
    ofFileDialogResult r;
    if (path.empty()) return r;
    r.filePath = path;
    r.fileName = ofFilePath::getFileName(path);
    r.bSuccess = true;
    return r;
}

// The chooser opens with its name entry shown. Otherwise the first character typed makes it
// build that entry while the keys keep coming, and GTK warns about events for a widget not
// yet realised and a completion without its folder model.
void showLocationEntry() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gtk.Settings.FileChooser", TRUE) : nullptr;
    if (!schema) return;
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new("org.gtk.Settings.FileChooser");
    g_settings_set_string(settings, "location-mode", "filename-entry");
    g_object_unref(settings);
}

bool gtkReady() {
    static int state = -1;  // -1 unknown, 0 unavailable, 1 ready
    if (state < 0) {
        // GSettings would otherwise look for a D-Bus session the tool does not need.
        setenv("GSETTINGS_BACKEND", "memory", 0);
        state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
        // GTK takes the whole locale from the environment, so its dialogs speak the user's
        // language; numbers stay with a point, since every file and console line uses one.
        std::setlocale(LC_NUMERIC, "C");
        if (state) showLocationEntry();
        if (!state) ofLogWarning("ofSystemUtils") << "no display for the file dialog; treated as cancelled";
    }
    return state == 1;
}

void drainGtk() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// The answer came with a key or a click whose other half (the release, the pointer's leave)
// is still on its way, and the chooser may still be completing a typed name. Hidden, the
// dialog takes those events while it is alive; destroyed only then, nothing is left that
// would reach a widget that is gone.
void closeChooser(GtkWidget* dialog) {
    gtk_widget_hide(dialog);
    GdkDisplay* display = gdk_display_get_default();
    for (int round = 0; round < 3; ++round) {
        if (display) gdk_display_sync(display);
        drainGtk();
    }
    gtk_widget_destroy(dialog);
    if (display) gdk_display_sync(display);
    drainGtk();
}

std::string runChooser(GtkFileChooserAction action, const std::string& title, const std::string& startFolder,
                       bool withAllFilesFilter) {
    if (!gtkReady()) return "";
    const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, "");
    }
    if (withAllFilesFilter) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, "All Files (*.*)");
        gtk_file_filter_add_pattern(filter, "*");
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (!startFolder.empty()) gtk_file_chooser_set_current_folder(chooser, startFolder.c_str());
    std::string chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        char* name = gtk_file_chooser_get_filename(chooser);
        if (name) {
            chosen = name;
            g_free(name);
        }
    }
    closeChooser(dialog);
    return chosen;
}
}  // namespace

std::shared_ptr<ofDialogProvider> ofSetDialogProvider(std::shared_ptr<ofDialogProvider> p) {
    std::lock_guard<std::mutex> lock(gProviderMutex);
    std::shared_ptr<ofDialogProvider> old = gProvider;
    gProvider = std::move(p);
    return old;
}

ofFileDialogResult ofSystemLoadDialog(const std::string& title, bool folderSelection, const std::string& defaultPath) {
    return provider()->load(title, folderSelection, defaultPath);
}

ofFileDialogResult ofSystemSaveDialog(const std::string& defaultName, const std::string& messageName) {
    return provider()->save(defaultName, messageName);
}

ofFileDialogResult ofScriptedDialogProvider::next() {
    if (answers.empty()) return {};
    std::string path = answers.front();
    answers.erase(answers.begin());
    return resultFor(path);
}

ofFileDialogResult ofScriptedDialogProvider::load(const std::string& title, bool, const std::string&) {
    requests.push_back({false, title, ""});
    return next();
}

ofFileDialogResult ofScriptedDialogProvider::save(const std::string& defaultName, const std::string& messageName) {
    requests.push_back({true, defaultName, messageName});
    return next();
}

ofFileDialogResult ofGtkDialogProvider::load(const std::string& title, bool folderSelection, const std::string& defaultPath) {
    GtkFileChooserAction action = folderSelection ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    return resultFor(runChooser(action, title, defaultPath, false));
}

ofFileDialogResult ofGtkDialogProvider::save(const std::string&, const std::string&) {
    return resultFor(runChooser(GTK_FILE_CHOOSER_ACTION_SAVE, "Select Output File", "", true));
}
