#pragma once
// The 3D view: a light, the mouse-driven orbit camera and two primitives.
#include <cstdint>
#include <vector>

#include "ofColor.h"
#include "ofEvents.h"
#include "ofImage.h"
#include "ofMatrix4x4.h"
#include "ofMesh.h"
#include "ofQuaternion.h"
#include "ofRectangle.h"
#include "ofVec3f.h"

// A fixed-function point light. Its position is taken in the transform that is current
// when it is set (or when the light is enabled), like any vertex.
class ofLight {
public:
    ofLight() = default;
    ofLight(const ofLight&) = delete;
    ofLight& operator=(const ofLight&) = delete;
    ~ofLight();

    void setPosition(float x, float y, float z);
    void setPosition(const ofVec3f& p) { setPosition(p.x, p.y, p.z); }
    ofVec3f getPosition() const { return position; }
    // Switches the light on (and lighting with it) in the current transform.
    void enable();
    void disable();
    bool getIsEnabled() const { return enabled; }
    void setDiffuseColor(const ofFloatColor& c);
    void setSpecularColor(const ofFloatColor& c);
    void setAmbientColor(const ofFloatColor& c);
    ofFloatColor getDiffuseColor() const { return diffuse; }
    ofFloatColor getSpecularColor() const { return specular; }
    ofFloatColor getAmbientColor() const { return ambient; }

private:
    void upload() const;
    int glIndex = -1;
    unsigned generation = 0;
    bool enabled = false;
    ofVec3f position;
    ofFloatColor diffuse{1, 1, 1, 1};
    ofFloatColor specular{1, 1, 1, 1};
    ofFloatColor ambient{0, 0, 0, 1};
};

// Orbit camera around a target. Left drag turns it, right drag moves it nearer or
// farther, middle drag pans; it follows the mouse only while it is being used for drawing
// (begun in the current or the previous frame), and only a drag that starts off the shown
// GUI controls: those listen first and keep the presses that land on them.
// Until a distance is set it sits where the window's pixels at the target's depth appear
// at their own size (60 degree vertical field of view).
class ofEasyCam {
public:
    ofEasyCam();
    ofEasyCam(const ofEasyCam&) = delete;
    ofEasyCam& operator=(const ofEasyCam&) = delete;

    void begin();
    void end();
    void reset();
    void setDistance(float d);
    float getDistance() const;
    void setTarget(const ofVec3f& t) { target = t; }
    ofVec3f getTarget() const { return target; }
    void enableMouseInput() { mouseInput = true; }
    void disableMouseInput() { mouseInput = false; }
    bool getMouseInputEnabled() const { return mouseInput; }
    void setFov(float degrees) { fov = degrees; }
    float getFov() const { return fov; }
    ofQuaternion getOrientation() const { return orientation; }
    void setOrientation(const ofQuaternion& q) { orientation = q; }

    ofVec3f getPosition() const;
    // Projection for the current viewport (the whole window), p' = M p.
    ofMatrix4x4 getProjectionMatrix() const;
    // World to eye coordinates, p' = M p.
    ofMatrix4x4 getModelViewMatrix() const;
    // Window pixel (origin top left) of a world point.
    ofVec3f worldToScreen(const ofVec3f& p) const;

private:
    bool onPressed(ofMouseEventArgs& a);
    bool onDragged(ofMouseEventArgs& a);
    bool onReleased(ofMouseEventArgs& a);
    ofRectangle viewport() const;
    float defaultDistance() const;
    bool isLive() const;

    ofVec3f target;
    ofQuaternion orientation;
    float distance = 0;
    bool distanceSet = false;
    float fov = 60;
    bool mouseInput = true;
    int dragButton = -1;
    float lastX = 0, lastY = 0;
    std::int64_t lastBegun = -10;
    bool begun = false;
    std::vector<ofEventListener> listeners;
};

class ofSpherePrimitive {
public:
    void setRadius(float r) { radius = r; }
    float getRadius() const { return radius; }
    void setPosition(const ofVec3f& p) { position = p; }
    void setPosition(float x, float y, float z) { position = ofVec3f(x, y, z); }
    ofVec3f getPosition() const { return position; }
    void setResolution(int r);
    int getResolution() const { return resolution; }
    // The unit-radius mesh scaled by the radius and placed at the position.
    ofMesh getMesh() const;
    void draw() const;
    void drawWireframe() const;

private:
    float radius = 20;
    int resolution = 16;
    ofVec3f position;
};

// A rectangle in the x-y plane centred on its position, a grid of columns x rows vertices;
// texture coordinate (0, 0) at its corner (-w/2, -h/2), (1, 1) at (w/2, h/2).
class ofPlanePrimitive {
public:
    void set(float w, float h) { width = w; height = h; }
    void setWidth(float w) { width = w; }
    void setHeight(float h) { height = h; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    void setPosition(const ofVec3f& p) { position = p; }
    void setPosition(float x, float y, float z) { position = ofVec3f(x, y, z); }
    ofVec3f getPosition() const { return position; }
    void setResolution(int columns, int rows);
    // Texture coordinates spanning the whole image (the only mapping there is here).
    void mapTexCoordsFromTexture(const ofImage&) { u0 = 0; v0 = 0; u1 = 1; v1 = 1; }
    void mapTexCoords(float a0, float b0, float a1, float b1) { u0 = a0; v0 = b0; u1 = a1; v1 = b1; }
    ofMesh getMesh() const;
    void draw() const;
    // Draws with the image as texture.
    void draw(const ofImage& texture) const;
    void drawWireframe() const;

private:
    float width = 200, height = 100;
    int columns = 6, rows = 4;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    ofVec3f position;
};
