/*
 * Immediate-mode drawing on the fixed-function pipeline, with all state held in one global
 * GraphicsState: style, style stack, background, shape vertices, and which thread owns the
 * context. Drawing and style calls check gl(), so off the GL thread, or with no context, setters
 * only record values and drawing calls return. The run loop calls ofGLSetHasContext, then
 * ofGLInitState, then brackets each frame with ofGLBeginFrame and ofGLEndFrame. Textures released
 * on any thread are queued under a mutex and deleted by ofGLFlushDeletes on the GL thread.
 * Vertices given between ofBeginShape and ofEndShape are buffered and drawn at the end, filled
 * ones through a GLU tessellator.
 */
#include "ofGraphics.h"
#include "ofMesh.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "ofConstants.h"
#include "ofGLInternal.h"

#ifndef CALLBACK
#define CALLBACK
#endif

namespace {

// The part of the state that ofPushStyle copies and ofPopStyle restores; it starts as opaque
// white, filled, width 1, with blending on.
struct Style {
    ofColor color{255, 255, 255, 255};
    bool fill = true;
    float lineWidth = 1;
    bool blending = true;
};

// Only the delete queue is guarded by a mutex; this struct is read and written without a lock.
// glThread and generation are set by ofGLSetHasContext, drawing is true between ofGLBeginFrame and
// ofGLEndFrame, and shape buffers vertices for ofEndShape.
struct GraphicsState {
    Style style;
    std::vector<Style> styleStack;
    ofColor background{200, 200, 200, 255};
    bool hasContext = false;
    std::thread::id glThread;
    unsigned generation = 0;
    bool drawing = false;
    bool lighting = false;
    int circleResolution = 32;
    std::vector<ofVec3f> shape;
};

// A function-local static is built on its first call, so a call from another file's static
// initialiser still finds it constructed.
GraphicsState& gs() {
    static GraphicsState s;
    return s;
}

// Guards deleteQueue only, because ofGLQueueTextureDelete may run on any thread.
std::mutex& deleteMutex() {
    static std::mutex m;
    return m;
}
// The generation records which context the id belongs to, so ofGLFlushDeletes can skip names from
// a context that no longer exists.
struct PendingDelete {
    unsigned id, generation;
};
std::vector<PendingDelete>& deleteQueue() {
    static std::vector<PendingDelete> q;
    return q;
}

// GL only on the thread that owns the context: drawing code that a worker happens to
// reach does nothing there.
bool gl() { return gs().hasContext && std::this_thread::get_id() == gs().glThread; }

// Re-sends the recorded colour after any change, so GL and Style agree whenever a context is
// usable.
void applyColor() {
    if (!gl()) return;
    const ofColor& c = gs().style.color;
    glColor4ub(c.r, c.g, c.b, c.a);
}

void applyBlending() {
    if (!gl()) return;
    if (gs().style.blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

// ---- GLU tessellation of filled shapes ----------------------------------------------
struct TessContext {
    // A deque keeps earlier elements in place when push_back adds more, so pointers already given
    // to the tessellator stay valid until the polygon ends.
    std::deque<std::array<GLdouble, 3>> extra;  // vertices the tessellator adds at crossings
};

void CALLBACK tessBegin(GLenum type) { glBegin(type); }
void CALLBACK tessEnd() { glEnd(); }
void CALLBACK tessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
// Makes a vertex where edges cross. It keeps only the position and ignores the neighbouring vertex
// data and weights.
void CALLBACK tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
    auto* ctx = static_cast<TessContext*>(user);
    ctx->extra.push_back({coords[0], coords[1], coords[2]});
    *out = ctx->extra.back().data();
}
// Tessellation errors are ignored silently.
void CALLBACK tessError(GLenum) {}

void drawFilledShape(const std::vector<ofVec3f>& pts) {
    // Created on the first filled shape and then reused, never freed. It is only reached after a
    // gl() check, so only the GL thread uses it.
    static GLUtesselator* tess = nullptr;
    if (!tess) {
        tess = gluNewTess();
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(CALLBACK*)()>(tessBegin));
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(CALLBACK*)()>(tessEnd));
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(CALLBACK*)()>(tessVertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(CALLBACK*)()>(tessCombine));
        gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<void(CALLBACK*)()>(tessError));
        // Odd winding fills areas that a ray leaves after an odd number of crossings; a
        // five-pointed star drawn as one contour therefore keeps its centre pentagon unfilled.
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    }
    // gluTessVertex takes GLdouble pointers and keeps them until gluTessEndPolygon, so the copies
    // must live until the end of this function.
    std::vector<std::array<GLdouble, 3>> coords(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) coords[i] = {pts[i].x, pts[i].y, pts[i].z};
    TessContext ctx;
    // A fixed +z normal spares the tessellator from computing the plane; the outline is treated as
    // lying in the xy plane.
    gluTessNormal(tess, 0, 0, 1);
    // &ctx becomes the polygon data that reaches tessCombine as its last argument.
    gluTessBeginPolygon(tess, &ctx);
    gluTessBeginContour(tess);
    for (auto& c : coords) gluTessVertex(tess, c.data(), c.data());
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
}

// h is half the edge; each corner's offset from the centre is scaled by h. Each face sends its
// normal for lighting.
void boxFaces(float x, float y, float z, float h) {
    glBegin(GL_QUADS);
    for (const ofBoxFace& f : ofBoxFaces) {
        glNormal3fv(f.normal);
        for (const auto& k : f.corner) glVertex3f(x + k[0] * h, y + k[1] * h, z + k[2] * h);
    }
    glEnd();
}

void boxEdges(float x, float y, float z, float h) {
    glBegin(GL_LINES);
    for (const auto& e : ofBoxEdges)
        for (const auto& k : e) glVertex3f(x + k[0] * h, y + k[1] * h, z + k[2] * h);
    glEnd();
}

}  // namespace

// ---- hooks for the run loop ----------------------------------------------------------------

void ofGLSetHasContext(bool has) {
    // generation rises only when a context appears where there was none. Example: 0, then 1 on the
    // first window, then 2 when it is reopened after false, so textures queued with 1 are then
    // skipped.
    if (has && !gs().hasContext) ++gs().generation;
    gs().hasContext = has;
    // The calling thread becomes the GL thread even when `has` is false.
    gs().glThread = std::this_thread::get_id();
}
unsigned ofGLContextGeneration() { return gs().generation; }
// False on any other thread, even while a context exists.
bool ofGLHasContext() { return gl(); }
bool ofGLIsDrawing() { return gs().drawing; }

// Alignment 1 lets rows of any byte width be read and written without padding, e.g. 5 RGB pixels
// is 15 bytes. GL_NORMALIZE keeps normals unit length after ofScale. Colour material makes
// ofSetColor the ambient and diffuse colour of lit shapes.
void ofGLInitState() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The lighting flag is reset, so ofEnableLighting called before the window existed does not
    // carry over.
    gs().lighting = false;
    // Applies the style recorded before the context existed.
    applyBlending();
    applyColor();
    glLineWidth(gs().style.lineWidth);
}

void ofGLBeginFrame(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped so y grows downward: at 640 x 480, (0, 0) is the top left and
    // (640, 480) the bottom right. The ±10000 depth range keeps 3D shapes inside it from being
    // clipped.
    glOrtho(0, width, height, 0, -10000, 10000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const ofColor& bg = gs().background;
    // Bytes become 0..1, e.g. the start grey 200 becomes about 0.784.
    glClearColor(bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, bg.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gs().drawing = true;
}

void ofGLEndFrame() { gs().drawing = false; }

// Makes no GL call, so any thread may call it.
void ofGLQueueTextureDelete(unsigned int id, unsigned generation) {
    std::lock_guard<std::mutex> lock(deleteMutex());
    deleteQueue().push_back({id, generation});
}

std::size_t ofGLPendingDeletes() {
    std::lock_guard<std::mutex> lock(deleteMutex());
    return deleteQueue().size();
}

void ofGLFlushDeletes() {
    std::vector<PendingDelete> pending;
    {
        std::lock_guard<std::mutex> lock(deleteMutex());
        // Swapping under the lock keeps the GL calls outside it. The queue is emptied before the
        // context check, so entries taken while no context is usable are dropped.
        pending.swap(deleteQueue());
    }
    if (!gl()) return;
    std::vector<GLuint> ids;
    for (auto& p : pending)
        if (p.generation == gs().generation) ids.push_back(p.id);
    if (!ids.empty()) glDeleteTextures(GLsizei(ids.size()), ids.data());
}

// ---- style -------------------------------------------------------------------------------

void ofSetColor(int r, int g, int b, int a) {
    // The casts reduce each int modulo 256, so 256 gives 0 and -1 gives 255.
    gs().style.color = ofColor((unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a);
    applyColor();
}
void ofSetColor(const ofColor& c) { ofSetColor(c.r, c.g, c.b, c.a); }
// The alpha argument replaces c.a.
void ofSetColor(const ofColor& c, int a) { ofSetColor(c.r, c.g, c.b, a); }
void ofSetColor(int grey) { ofSetColor(grey, grey, grey, 255); }
ofColor ofGetStyleColor() { return gs().style.color; }
void ofFill() { gs().style.fill = true; }
void ofNoFill() { gs().style.fill = false; }
bool ofGetFill() { return gs().style.fill; }
void ofSetLineWidth(float width) {
    gs().style.lineWidth = width;
    // Without a usable context the width is only recorded; ofGLInitState or ofPopStyle sends it
    // later.
    if (gl()) glLineWidth(width);
}
float ofGetLineWidth() { return gs().style.lineWidth; }

void ofBackground(int grey) { ofBackground(grey, grey, grey, 255); }
void ofBackground(int r, int g, int b, int a) {
    gs().background = ofColor((unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a);
    // Clears only inside a frame; otherwise the next ofGLBeginFrame uses the stored colour.
    if (gl() && gs().drawing) {
        glClearColor(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}
void ofBackground(const ofColor& c) { ofBackground(c.r, c.g, c.b, c.a); }
ofColor ofGetBackgroundColor() { return gs().background; }

void ofEnableAlphaBlending() {
    gs().style.blending = true;
    applyBlending();
}
void ofDisableAlphaBlending() {
    gs().style.blending = false;
    applyBlending();
}
bool ofGetAlphaBlending() { return gs().style.blending; }
// Below three segments there is no area, so for example 2 becomes 3.
void ofSetCircleResolution(int segments) { gs().circleResolution = segments < 3 ? 3 : segments; }

// Copies the whole Style; no GL call is needed until the pop.
void ofPushStyle() { gs().styleStack.push_back(gs().style); }
void ofPopStyle() {
    // A pop with nothing pushed is ignored. After a pop, colour, blending and line width are sent
    // again, while fill has no GL state.
    if (gs().styleStack.empty()) return;
    gs().style = gs().styleStack.back();
    gs().styleStack.pop_back();
    applyColor();
    applyBlending();
    if (gl()) glLineWidth(gs().style.lineWidth);
}

// ---- 2D shapes -------------------------------------------------------------------------------

void ofDrawRectangle(float x, float y, float w, float h) {
    if (!gl()) return;
    // A +z normal so the rectangle is lit as facing the viewer.
    glNormal3f(0, 0, 1);
    glBegin(gs().style.fill ? GL_QUADS : GL_LINE_LOOP);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
}

void ofDrawCircle(float x, float y, float radius) {
    if (!gl()) return;
    int n = gs().circleResolution;
    glNormal3f(0, 0, 1);
    // Filled: the centre, then n+1 rim points, the last at 2π repeating the first to close the
    // fan. Outline: n points that the loop closes. With n = 32 that is 34 vertices or 32.
    glBegin(gs().style.fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    if (gs().style.fill) glVertex2f(x, y);
    for (int i = 0; i <= n; ++i) {
        if (!gs().style.fill && i == n) break;
        double a = TWO_PI * i / n;
        glVertex2f(x + radius * float(std::cos(a)), y + radius * float(std::sin(a)));
    }
    glEnd();
}
void ofDrawCircle(const ofVec2f& c, float radius) { ofDrawCircle(c.x, c.y, radius); }

void ofDrawLine(float x1, float y1, float x2, float y2) {
    if (!gl()) return;
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}
void ofDrawLine(const ofVec3f& a, const ofVec3f& b) {
    if (!gl()) return;
    glBegin(GL_LINES);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glEnd();
}

void ofBeginShape() { gs().shape.clear(); }
void ofVertex(float x, float y, float z) { gs().shape.emplace_back(x, y, z); }
void ofVertex(const ofVec2f& p) { ofVertex(p.x, p.y, 0); }
void ofVertex(const ofVec3f& p) { ofVertex(p.x, p.y, p.z); }

void ofEndShape(bool close) {
    std::vector<ofVec3f> pts;
    // Swapping leaves the buffer empty even when nothing is drawn, so the next shape starts clean.
    pts.swap(gs().shape);
    if (!gl() || pts.empty()) return;
    if (gs().style.fill) {
        // A filled shape with fewer than three vertices draws nothing.
        if (pts.size() >= 3) drawFilledShape(pts);
        return;
    }
    glBegin(close ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (auto& p : pts) glVertex3f(p.x, p.y, p.z);
    glEnd();
}

// ---- transform ------------------------------------------------------------------------------

void ofPushMatrix() {
    if (gl()) glPushMatrix();
}
void ofPopMatrix() {
    if (gl()) glPopMatrix();
}
void ofTranslate(float x, float y, float z) {
    if (gl()) glTranslatef(x, y, z);
}
void ofTranslate(const ofVec3f& p) { ofTranslate(p.x, p.y, p.z); }
void ofRotate(float degrees, float ax, float ay, float az) {
    if (gl()) glRotatef(degrees, ax, ay, az);
}
// Same as ofRotate.
void ofRotateDeg(float degrees, float ax, float ay, float az) { ofRotate(degrees, ax, ay, az); }
void ofRotate(float degrees) { ofRotate(degrees, 0, 0, 1); }
void ofRotateX(float degrees) { ofRotate(degrees, 1, 0, 0); }
void ofRotateY(float degrees) { ofRotate(degrees, 0, 1, 0); }
void ofRotateZ(float degrees) { ofRotate(degrees, 0, 0, 1); }
void ofScale(float x, float y, float z) {
    if (gl()) glScalef(x, y, z);
}

// ---- 3D ---------------------------------------------------------------------------------------

void ofEnableDepthTest() {
    if (gl()) glEnable(GL_DEPTH_TEST);
}
void ofDisableDepthTest() {
    if (gl()) glDisable(GL_DEPTH_TEST);
}
void ofEnableLighting() {
    // Recorded even without a context, but ofGLInitState resets it to false.
    gs().lighting = true;
    if (gl()) glEnable(GL_LIGHTING);
}
void ofDisableLighting() {
    gs().lighting = false;
    if (gl()) glDisable(GL_LIGHTING);
}
bool ofGetLightingEnabled() { return gs().lighting; }
void ofEnableSeparateSpecularLight() {
    if (gl()) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}
void ofDisableSeparateSpecularLight() {
    if (gl()) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
}

void ofDrawBox(float x, float y, float z, float size) {
    if (!gl()) return;
    // Half the size each way from the centre.
    float h = size * 0.5f;
    if (gs().style.fill) boxFaces(x, y, z, h);
    else boxEdges(x, y, z, h);
}
void ofDrawBox(const ofVec3f& p, float size) { ofDrawBox(p.x, p.y, p.z, size); }

void ofDrawSphere(const ofVec3f& p, float r) {
    if (!gl()) return;
    // The filled form is 16 quad strips of 50 vertices each.
    const int rings = 16, segs = 24;
    auto pt = [&](int i, int j, bool normal) {
        // th runs from the +y pole (0) to the −y pole (π), and ph goes around the y axis. The unit
        // point is also the normal.
        double th = PI * i / rings, ph = TWO_PI * j / segs;
        float nx = float(std::sin(th) * std::cos(ph)), ny = float(std::cos(th)), nz = float(std::sin(th) * std::sin(ph));
        if (normal) glNormal3f(nx, ny, nz);
        glVertex3f(p.x + r * nx, p.y + r * ny, p.z + r * nz);
    };
    if (gs().style.fill) {
        for (int i = 0; i < rings; ++i) {
            glBegin(GL_QUAD_STRIP);
            for (int j = 0; j <= segs; ++j) {
                pt(i, j, true);
                pt(i + 1, j, true);
            }
            glEnd();
        }
    } else {
        // Latitude rings skip i = 0 and 16, the poles, where a ring would be a single point; the
        // 24 meridians then run from pole to pole.
        for (int i = 1; i < rings; ++i) {
            glBegin(GL_LINE_LOOP);
            for (int j = 0; j < segs; ++j) pt(i, j, false);
            glEnd();
        }
        for (int j = 0; j < segs; ++j) {
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i <= rings; ++i) pt(i, j, false);
            glEnd();
        }
    }
}
void ofDrawSphere(float x, float y, float z, float r) { ofDrawSphere(ofVec3f(x, y, z), r); }

void ofDrawAxis(float size) {
    if (!gl()) return;
    glBegin(GL_LINES);
    glColor3ub(255, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(size, 0, 0);
    glColor3ub(0, 255, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, size, 0);
    glColor3ub(0, 0, 255);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, size);
    glEnd();
    applyColor();
}

void ofDrawArrow(const ofVec3f& start, const ofVec3f& end, float headSize) {
    if (!gl()) return;
    ofVec3f d = end - start;
    float len = d.length();
    // A zero-length arrow points along +z instead of dividing by zero.
    ofVec3f dir = len > 0 ? d / len : ofVec3f(0, 0, 1);
    // The shaft stops where the cone starts, headSize back from the end.
    ofVec3f base = end - dir * headSize;
    glBegin(GL_LINES);
    glVertex3f(start.x, start.y, start.z);
    glVertex3f(base.x, base.y, base.z);
    glEnd();
    // Cone: two vectors across the direction span its base circle.
    ofVec3f a = std::fabs(dir.x) < 0.9f ? ofVec3f(1, 0, 0) : ofVec3f(0, 1, 0);
    // The helper axis is x unless dir is nearly along x, so the cross product never comes near
    // zero. u and v are then perpendicular unit vectors across dir.
    ofVec3f u = dir.getCrossed(a).getNormalized(), v = dir.getCrossed(u).getNormalized();
    const int segs = 12;
    float r = headSize * 0.5f;
    glBegin(gs().style.fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    if (gs().style.fill) glVertex3f(end.x, end.y, end.z);
    for (int i = 0; i <= segs; ++i) {
        if (!gs().style.fill && i == segs) break;
        double t = TWO_PI * i / segs;
        ofVec3f n = u * float(std::cos(t)) + v * float(std::sin(t));
        ofVec3f q = base + n * r;
        // Each rim normal points straight out from the arrow's axis.
        glNormal3f(n.x, n.y, n.z);
        glVertex3f(q.x, q.y, q.z);
    }
    glEnd();
}
