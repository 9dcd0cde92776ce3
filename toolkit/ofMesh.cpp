#include "ofMesh.h"

#include <GL/gl.h>

#include "ofGLInternal.h"
#include "ofGraphics.h"

void ofMesh::clear() {
    vertices.clear();
    normals.clear();
    texCoords.clear();
    colors.clear();
    indices.clear();
}

ofVec3f ofMesh::getCentroid() const {
    if (vertices.empty()) return ofVec3f(0, 0, 0);
    ofVec3f sum(0, 0, 0);
    for (const ofVec3f& v : vertices) sum += v;
    return sum / float(vertices.size());
}

std::vector<ofMeshFace> ofMesh::getUniqueFaces() const {
    std::vector<ofMeshFace> faces;
    std::size_t corners = indices.empty() ? vertices.size() : indices.size();
    bool withNormals = normals.size() >= vertices.size() && !normals.empty();
    faces.reserve(corners / 3);
    for (std::size_t f = 0; f + 2 < corners; f += 3) {
        ofMeshFace face;
        face.withNormals = withNormals;
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            std::size_t i = indices.empty() ? f + k : indices[f + k];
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
        default: return GL_TRIANGLES;
    }
}
}  // namespace

void ofMesh::render(int glMode, bool wire) const {
    if (!ofGLHasContext() || vertices.empty()) return;
    const std::size_t n = vertices.size();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(ofVec3f), vertices.data());
    bool n_ = useNormals && normals.size() >= n;
    bool c_ = useColors && colors.size() >= n;
    bool t_ = useTextures && texCoords.size() >= n;
    if (n_) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, sizeof(ofVec3f), normals.data());
    }
    if (c_) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, sizeof(ofFloatColor), colors.data());
    }
    if (t_) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ofVec2f), texCoords.data());
    }
    if (wire) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (useIndices && !indices.empty()) {
        glDrawElements(GLenum(glMode), GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    } else {
        glDrawArrays(GLenum(glMode), 0, GLsizei(n));
    }
    if (wire) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (n_) glDisableClientState(GL_NORMAL_ARRAY);
    if (t_) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (c_) {
        glDisableClientState(GL_COLOR_ARRAY);
        // A colour array leaves the current colour undefined: restore the drawing colour.
        ofSetColor(ofGetStyleColor());
    }
}

void ofMesh::draw() const { render(int(glModeOf(mode)), false); }

void ofMesh::drawWireframe() const {
    GLenum m = glModeOf(mode);
    bool triangles = m == GL_TRIANGLES || m == GL_TRIANGLE_STRIP || m == GL_TRIANGLE_FAN;
    render(int(m), triangles);
}

void ofMesh::drawVertices() const { render(int(GL_POINTS), false); }
