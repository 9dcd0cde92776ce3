#include "ofApp.h"
#include "ofMain.h"

int main() {
    ofSetupOpenGL(1680, 1050, OF_WINDOW);
    return ofRunApp(new ofApp());
}
