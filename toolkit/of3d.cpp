/*
 * Provides fixed-function OpenGL lights, a mouse-driven orbit camera, and sphere and plane meshes.
 * Lights share a file-wide table of eight slots mapped to GL_LIGHT0 upward; the table is cleared
 * whenever ofGLContextGeneration changes, and each ofLight remembers its slot and the generation
 * it took it in. The camera sits at a distance from target along its orientation, pushes
 * projection and modelview matrices in begin, and pops them in end. It reacts to drags only if
 * begin ran this frame or the previous one. Primitives rebuild their mesh on every draw call.
 */
#include "of3d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "ofAppRunner.h"
#include "ofConstants.h"
#include "ofGLInternal.h"
#include "ofGraphics.h"

// ---- ofLight ---------------------------------------------------------------------------------

namespace {
constexpr int kMaxLights = 8;
bool gLightUsed[kMaxLights] = {};
unsigned gLightGeneration = 0;

// Marks and returns the lowest free slot, or -1 when all eight are taken; a changed context
// generation first clears the table, because slots from the old context no longer match any
// enabled GL light.
int takeLightSlot() {
    if (gLightGeneration != ofGLContextGeneration()) {
        std::fill(std::begin(gLightUsed), std::end(gLightUsed), false);
        gLightGeneration = ofGLContextGeneration();
    }
    for (int i = 0; i < kMaxLights; ++i) {
        if (!gLightUsed[i]) {
            gLightUsed[i] = true;
            return i;
        }
    }
    return -1;
}
}  // namespace

ofLight::~ofLight() {
    // Only a slot taken in the current generation is freed, so a light left over from an old
    // context cannot release a slot that another light now holds.
    if (glIndex >= 0 && generation == ofGLContextGeneration()) {
        gLightUsed[glIndex] = false;
        if (ofGLHasContext()) glDisable(GLenum(GL_LIGHT0 + glIndex));
    }
}

void ofLight::upload() const {
    // Without a context or a slot nothing is sent; the values stay in the object and enable
    // uploads them later.
    if (!ofGLHasContext() || glIndex < 0) return;
    GLenum l = GLenum(GL_LIGHT0 + glIndex);
    glLightfv(l, GL_DIFFUSE, &diffuse.r);
    glLightfv(l, GL_SPECULAR, &specular.r);
    glLightfv(l, GL_AMBIENT, &ambient.r);
    // w = 1 makes this a positional light, placed through whatever modelview matrix is current at
    // the call.
    const GLfloat p[4] = {position.x, position.y, position.z, 1.0f};
    glLightfv(l, GL_POSITION, p);
}

void ofLight::setPosition(float x, float y, float z) {
    position = ofVec3f(x, y, z);
    // Each setter pushes to GL only while enabled; a disabled light picks up its changes at the
    // next enable.
    if (enabled) upload();
}

void ofLight::enable() {
    enabled = true;
    if (!ofGLHasContext()) return;
    // A new slot is taken when the light has none or holds one from an older context.
    if (glIndex < 0 || generation != ofGLContextGeneration()) {
        glIndex = takeLightSlot();
        generation = ofGLContextGeneration();
    }
    // When all slots are taken, the light stays marked enabled but lights nothing.
    if (glIndex < 0) return;
    ofEnableLighting();
    glEnable(GLenum(GL_LIGHT0 + glIndex));
    upload();
}

void ofLight::disable() {
    enabled = false;
    // disable keeps the slot; it is freed only by the destructor or by a context change.
    if (ofGLHasContext() && glIndex >= 0 && generation == ofGLContextGeneration())
        glDisable(GLenum(GL_LIGHT0 + glIndex));
}

void ofLight::setDiffuseColor(const ofFloatColor& c) {
    diffuse = c;
    if (enabled) upload();
}
void ofLight::setSpecularColor(const ofFloatColor& c) {
    specular = c;
    if (enabled) upload();
}
void ofLight::setAmbientColor(const ofFloatColor& c) {
    ambient = c;
    if (enabled) upload();
}

// ---- ofEasyCam ---------------------------------------------------------------------------------

ofEasyCam::ofEasyCam() {
    // After the GUI controls, which keep every press that lands on a shown control or panel.
    const int p = OF_EVENT_ORDER_AFTER_APP + 1;
    auto& ev = ofEvents();
    // The captured this ties each callback to the camera, and the listener objects in listeners
    // keep the subscriptions.
    listeners.push_back(ev.mousePressed.newListener([this](ofMouseEventArgs& a) { return onPressed(a); }, p));
    listeners.push_back(ev.mouseDragged.newListener([this](ofMouseEventArgs& a) { return onDragged(a); }, p));
    listeners.push_back(ev.mouseReleased.newListener([this](ofMouseEventArgs& a) { return onReleased(a); }, p));
}

// The viewport is the whole window, starting at the origin.
ofRectangle ofEasyCam::viewport() const { return {0, 0, float(ofGetWidth()), float(ofGetHeight())}; }

// The distance at which the window height exactly fills the vertical field: with fov 60 and height
// 600, 300 / tan 30° ≈ 519.6.
float ofEasyCam::defaultDistance() const {
    double half = fov * 0.5 * DEG_TO_RAD;
    return float(viewport().height * 0.5 / std::tan(half));
}

float ofEasyCam::getDistance() const { return distanceSet ? distance : defaultDistance(); }

void ofEasyCam::setDistance(float d) {
    distance = d;
    distanceSet = true;
}

void ofEasyCam::reset() {
    target = ofVec3f(0, 0, 0);
    orientation = ofQuaternion();
    distanceSet = false;
    distance = 0;
}

// The camera sits at the current distance along the orientation's +Z from target, looking back at
// it.
ofVec3f ofEasyCam::getPosition() const { return target + orientation * ofVec3f(0, 0, getDistance()); }

ofMatrix4x4 ofEasyCam::getProjectionMatrix() const {
    ofRectangle vp = viewport();
    float aspect = vp.height > 0 ? vp.width / vp.height : 1.0f;
    // The clip planes follow the default distance: with d0 ≈ 519.6, near ≈ 52 and far ≈ 5196 plus
    // the current distance, so zooming out never pushes target past far.
    float d0 = defaultDistance();
    float nearClip = d0 / 10.0f;
    float farClip = d0 * 10.0f + getDistance();
    // A perspective matrix with f = cot(fov/2), stored row by row in m[row][col]; begin loads it
    // transposed.
    float f = float(1.0 / std::tan(fov * 0.5 * DEG_TO_RAD));
    ofMatrix4x4 M;
    M.m[0][0] = f / aspect;
    M.m[1][1] = f;
    M.m[2][2] = (farClip + nearClip) / (nearClip - farClip);
    M.m[2][3] = 2 * farClip * nearClip / (nearClip - farClip);
    M.m[3][2] = -1;
    M.m[3][3] = 0;
    return M;
}

ofMatrix4x4 ofEasyCam::getModelViewMatrix() const {
    // The inverse of the camera pose: translate by minus the position, then rotate by the
    // conjugate, which inverts a unit quaternion.
    return ofMatrix4x4::newRotationMatrix(orientation.conj()) * ofMatrix4x4::newTranslationMatrix(-getPosition());
}

ofVec3f ofEasyCam::worldToScreen(const ofVec3f& p) const {
    ofVec3f ndc = getProjectionMatrix() * (getModelViewMatrix() * p);
    ofRectangle vp = viewport();
    // Maps x from -1..1 onto the viewport width and flips y so that +1 is the top row; (0,0) lands
    // at the viewport centre.
    return {vp.x + (ndc.x + 1) * 0.5f * vp.width, vp.y + (1 - ndc.y) * 0.5f * vp.height, ndc.z};
}

void ofEasyCam::begin() {
    // The frame number lets isLive tell whether this camera was drawn recently.
    lastBegun = std::int64_t(ofGetFrameNum());
    // The default distance is frozen at the first begin, so later window resizes do not change the
    // zoom.
    if (!distanceSet) setDistance(defaultDistance());
    // Without a context nothing is pushed and begun stays false, so the matching end pops nothing.
    if (!ofGLHasContext()) return;
    ofMatrix4x4 P = getProjectionMatrix(), V = getModelViewMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadTransposeMatrixf(&P.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadTransposeMatrixf(&V.m[0][0]);
    begun = true;
}

void ofEasyCam::end() {
    if (!begun) return;
    begun = false;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

bool ofEasyCam::isLive() const {
    std::int64_t now = std::int64_t(ofGetFrameNum());
    // A negative lastBegun counts as never begun.
    return lastBegun >= 0 && now - lastBegun <= 1;
}

bool ofEasyCam::onPressed(ofMouseEventArgs& a) {
    // An idle or input-disabled camera ignores presses, so drags over other views do not move it.
    if (!mouseInput || !isLive()) return false;
    dragButton = a.button;
    lastX = a.x;
    lastY = a.y;
    return false;
}

bool ofEasyCam::onDragged(ofMouseEventArgs& a) {
    // Release sets dragButton to -1, so drags are handled only between an accepted press and its
    // release.
    if (dragButton < 0 || !mouseInput) return false;
    float dx = a.x - lastX, dy = a.y - lastY;
    lastX = a.x;
    lastY = a.y;
    if (dragButton == OF_MOUSE_BUTTON_LEFT) {
        // Turn about the camera's own up and right axes: the scene follows the pointer.
        const float degPerPixel = 0.4f;
        ofVec3f up = orientation * ofVec3f(0, 1, 0), right = orientation * ofVec3f(1, 0, 0);
        // At 0.4 degrees per pixel, a 10-pixel drag to the right yaws by -4 degrees about the
        // current up axis.
        ofQuaternion yaw(-dx * degPerPixel, up), pitch(-dy * degPerPixel, right);
        orientation = yaw * pitch * orientation;
    } else if (dragButton == OF_MOUSE_BUTTON_RIGHT) {
        // Zoom is multiplicative: dy = 100 multiplies the distance by 1.5, and the clamp keeps it
        // at 1 or more.
        float d = getDistance() * (1.0f + dy * 0.005f);
        setDistance(std::max(d, 1.0f));
    } else if (dragButton == OF_MOUSE_BUTTON_MIDDLE) {
        // One pixel of drag moves the target one window pixel at the target's depth.
        float s = getDistance() / defaultDistance();
        ofVec3f up = orientation * ofVec3f(0, 1, 0), right = orientation * ofVec3f(1, 0, 0);
        // At twice the default distance s = 2, so each pixel of drag pans two units.
        target += right * (-dx * s) + up * (dy * s);
    }
    return false;
}

bool ofEasyCam::onReleased(ofMouseEventArgs&) {
    dragButton = -1;
    return false;
}

// ---- primitives ----------------------------------------------------------------------------------

void ofSpherePrimitive::setResolution(int r) { resolution = std::max(r, 2); }

// Builds rings + 1 rows of segs + 1 vertices, with the seam column repeated so texture u runs from
// 0 to 1. Resolution 2 gives 15 vertices and 16 triangles.
ofMesh ofSpherePrimitive::getMesh() const {
    ofMesh mesh(OF_PRIMITIVE_TRIANGLES);
    const int rings = resolution, segs = resolution * 2;
    for (int i = 0; i <= rings; ++i) {
        double th = PI * i / rings;
        for (int j = 0; j <= segs; ++j) {
            double ph = TWO_PI * j / segs;
            // th is measured from +Y, so row 0 is the top pole; each pole row is coincident
            // vertices, and its triangles have zero area.
            ofVec3f n(float(std::sin(th) * std::cos(ph)), float(std::cos(th)), float(std::sin(th) * std::sin(ph)));
            mesh.addVertex(position + n * radius);
            mesh.addNormal(n);
            mesh.addTexCoord(ofVec2f(float(j) / segs, float(i) / rings));
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segs; ++j) {
            // a is vertex (i,j), and b is the vertex below it in the next ring.
            unsigned a = unsigned(i * (segs + 1) + j), b = a + unsigned(segs + 1);
            mesh.addTriangle(a, a + 1, b);
            mesh.addTriangle(a + 1, b + 1, b);
        }
    }
    return mesh;
}

void ofSpherePrimitive::draw() const { getMesh().draw(); }
void ofSpherePrimitive::drawWireframe() const { getMesh().drawWireframe(); }

void ofPlanePrimitive::setResolution(int c, int r) {
    // At least two per side keeps columns - 1 and rows - 1 nonzero in the divisions of getMesh.
    columns = std::max(c, 2);
    rows = std::max(r, 2);
}

ofMesh ofPlanePrimitive::getMesh() const {
    ofMesh mesh(OF_PRIMITIVE_TRIANGLES);
    for (int j = 0; j < rows; ++j) {
        float fy = float(j) / float(rows - 1);
        for (int i = 0; i < columns; ++i) {
            float fx = float(i) / float(columns - 1);
            // The grid is centred on position in the XY plane, faces +Z, and spans u0..u1 and
            // v0..v1 in texture space.
            mesh.addVertex(position + ofVec3f(-width * 0.5f + width * fx, -height * 0.5f + height * fy, 0));
            mesh.addNormal(ofVec3f(0, 0, 1));
            mesh.addTexCoord(ofVec2f(u0 + (u1 - u0) * fx, v0 + (v1 - v0) * fy));
        }
    }
    for (int j = 0; j + 1 < rows; ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            // Two triangles per cell: with a 2×2 grid, a = 0 and b = 2 give (0,1,3) and (0,3,2).
            unsigned a = unsigned(j * columns + i), b = a + unsigned(columns);
            mesh.addTriangle(a, a + 1, b + 1);
            mesh.addTriangle(a, b + 1, b);
        }
    }
    return mesh;
}

void ofPlanePrimitive::draw() const { getMesh().draw(); }

void ofPlanePrimitive::draw(const ofImage& texture) const {
    // The texture is bound only for this one mesh draw.
    texture.bind();
    getMesh().draw();
    texture.unbind();
}

void ofPlanePrimitive::drawWireframe() const { getMesh().drawWireframe(); }
