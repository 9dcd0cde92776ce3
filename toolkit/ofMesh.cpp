/*
 * Provides the mesh's data helpers and draws meshes with the fixed-function pipeline. Every draw
 * method maps the primitive mode to a GL mode and goes through render. render uses only the
 * attribute arrays that are switched on and at least as long as the vertex list, and it picks
 * client arrays or immediate mode by vertex count. The box tables give the faces and edges of a
 * cube spanning -1 to 1 on each axis.
 */
#include "ofMesh.h"

#include <GL/gl.h>

#include "ofGLInternal.h"
#include "ofGraphics.h"

// Empties the five arrays only; the primitive mode and the use flags keep their values.
void ofMesh::clear() {
    vertices.clear();
    normals.clear();
    texCoords.clear();
    colors.clear();
    indices.clear();
}

ofVec3f ofMesh::getCentroid() const {
    // An empty mesh gives the origin instead of dividing by zero. Otherwise the result is the
    // plain average, so (0,0,0) and (2,4,6) give (1,2,3).
    if (vertices.empty()) return ofVec3f(0, 0, 0);
    ofVec3f sum(0, 0, 0);
    for (const ofVec3f& v : vertices) sum += v;
    return sum / float(vertices.size());
}

std::vector<ofMeshFace> ofMesh::getUniqueFaces() const {
    std::vector<ofMeshFace> faces;
    // Three corners per face, read through the indices when there are any. A trailing one or two
    // corners are dropped, so 7 unindexed vertices give 2 faces.
    std::size_t corners = indices.empty() ? vertices.size() : indices.size();
    bool withNormals = normals.size() >= vertices.size() && !normals.empty();
    faces.reserve(corners / 3);
    for (std::size_t f = 0; f + 2 < corners; f += 3) {
        ofMeshFace face;
        face.withNormals = withNormals;
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            std::size_t i = indices.empty() ? f + k : indices[f + k];
            // The first index past the vertices ends the list, so that face and every later one
            // are left out.
            if (i >= vertices.size()) { ok = false; break; }
            face.vertices[k] = vertices[i];
            if (withNormals) face.normals[k] = normals[i];
        }
        if (!ok) break;
        faces.push_back(face);
    }
    return faces;
}

namespace {
GLenum glModeOf(ofPrimitiveMode m) {
    switch (m) {
        case OF_PRIMITIVE_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
        case OF_PRIMITIVE_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
        case OF_PRIMITIVE_LINES: return GL_LINES;
        case OF_PRIMITIVE_LINE_STRIP: return GL_LINE_STRIP;
        case OF_PRIMITIVE_LINE_LOOP: return GL_LINE_LOOP;
        case OF_PRIMITIVE_POINTS: return GL_POINTS;
        case OF_PRIMITIVE_QUADS: return GL_QUADS;
        default: return GL_TRIANGLES;
    }
}
}  // namespace

static_assert(sizeof(ofVec3f) == 3 * sizeof(float), "vertex arrays need packed vectors");
static_assert(sizeof(ofVec2f) == 2 * sizeof(float), "vertex arrays need packed vectors");
static_assert(sizeof(ofFloatColor) == 4 * sizeof(float), "vertex arrays need packed colours");

namespace {
// From this many vertices on, one client-array draw beats a vertex call per vertex; below it
// immediate mode wins on Mesa, where client arrays are copied on every draw call.
constexpr std::size_t arrayDrawVertices = 256;
}  // namespace

void ofMesh::render(int glMode, bool wire) const {
    if (!ofGLHasContext() || vertices.empty()) return;
    const std::size_t n = vertices.size();
    const bool withNormals = useNormals && normals.size() >= n;
    const bool withColors = useColors && colors.size() >= n;
    const bool withTex = useTextures && texCoords.size() >= n;
    const bool indexed = useIndices && !indices.empty();
    // Vertex count picks the path: 256 vertices or more go as client arrays in one draw call, and
    // fewer go one by one between glBegin and glEnd.
    if (n >= arrayDrawVertices) {
        if (wire) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        if (withNormals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, normals.data());
        }
        if (withColors) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, colors.data());
        }
        if (withTex) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        }
        if (indexed) {
            // Indices past the vertices are left out, as the immediate path does.
            std::vector<unsigned int> valid;
            valid.reserve(indices.size());
            for (unsigned int i : indices)
                if (i < n) valid.push_back(i);
            if (!valid.empty()) glDrawElements(GLenum(glMode), GLsizei(valid.size()), GL_UNSIGNED_INT, valid.data());
        } else {
            glDrawArrays(GLenum(glMode), 0, GLsizei(n));
        }
        // Client states are switched off again so later array draws elsewhere do not pick up this
        // mesh's pointers.
        glDisableClientState(GL_VERTEX_ARRAY);
        if (withNormals) glDisableClientState(GL_NORMAL_ARRAY);
        if (withColors) glDisableClientState(GL_COLOR_ARRAY);
        if (withTex) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (wire) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (withColors) ofSetColor(ofGetStyleColor());
        return;
    }
    // The attributes go before glVertex3fv because the vertex call takes the current normal,
    // texture coordinate and colour with it.
    auto emit = [&](std::size_t i) {
        if (withNormals) glNormal3fv(&normals[i].x);
        if (withTex) glTexCoord2fv(&texCoords[i].x);
        if (withColors) glColor4fv(&colors[i].r);
        glVertex3fv(&vertices[i].x);
    };
    if (wire) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(GLenum(glMode));
    if (indexed) {
        for (unsigned int i : indices)
            if (i < n) emit(i);
    } else {
        for (std::size_t i = 0; i < n; ++i) emit(i);
    }
    glEnd();
    if (wire) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Vertex colours replaced the current colour: restore the drawing colour.
    if (withColors) ofSetColor(ofGetStyleColor());
}

void ofMesh::draw() const { render(int(glModeOf(mode)), false); }

void ofMesh::drawWireframe() const {
    GLenum m = glModeOf(mode);
    // Only filled primitives need polygon mode switched to lines; lines and points are drawn as
    // they are.
    bool triangles = m == GL_TRIANGLES || m == GL_TRIANGLE_STRIP || m == GL_TRIANGLE_FAN || m == GL_QUADS;
    render(int(m), triangles);
}

// Points in the mesh's vertex or index order, whatever its primitive mode, so an index used twice
// draws its point twice.
void ofMesh::drawVertices() const { render(int(GL_POINTS), false); }

// Each face holds its outward normal and four corners, counterclockwise when seen from outside.
const ofBoxFace ofBoxFaces[6] = {
    {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
    {{0, 0, -1}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},
    {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},
    {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
    {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
    {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
};

// The cube's twelve edges as corner pairs: four along x, then four along y, then four along z.
const float ofBoxEdges[12][2][3] = {
    {{-1, -1, -1}, {1, -1, -1}}, {{-1, 1, -1}, {1, 1, -1}}, {{-1, -1, 1}, {1, -1, 1}}, {{-1, 1, 1}, {1, 1, 1}},
    {{-1, -1, -1}, {-1, 1, -1}}, {{1, -1, -1}, {1, 1, -1}}, {{-1, -1, 1}, {-1, 1, 1}}, {{1, -1, 1}, {1, 1, 1}},
    {{-1, -1, -1}, {-1, -1, 1}}, {{1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}}, {{1, 1, -1}, {1, 1, 1}},
};
