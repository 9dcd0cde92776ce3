#include "ofApp.h"
#include "ofMain.h"

int main() {
    // Before the window opens, so that it never shows without its name.
    ofSetWindowTitle("Hair reconstruction from photographs");
    ofSetupOpenGL(1680, 1050, OF_WINDOW);
    return ofRunApp(new ofApp());
}
