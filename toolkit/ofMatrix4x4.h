#pragma once
#include <ostream>

#include "ofQuaternion.h"
#include "ofVec3f.h"

// 4x4 float matrix acting on column vectors (p' = M p): m[row][col], translation in
// column 3. This is also the layout of the model loader's node transforms.
class ofMatrix4x4 {
public:
    float m[4][4];
    ofMatrix4x4() { makeIdentityMatrix(); }
    ofMatrix4x4(const float* rowMajor16);
    void makeIdentityMatrix();
    static ofMatrix4x4 newTranslationMatrix(const ofVec3f& t);
    static ofMatrix4x4 newScaleMatrix(const ofVec3f& s);
    static ofMatrix4x4 newRotationMatrix(float angle, const ofVec3f& axis);
    static ofMatrix4x4 newRotationMatrix(const ofQuaternion& q);

    ofMatrix4x4 operator*(const ofMatrix4x4& B) const;
    ofVec3f operator*(const ofVec3f& p) const;  // point (w = 1), divided by the resulting w
    bool operator==(const ofMatrix4x4& B) const;
    // General inverse by cofactor expansion; a singular matrix yields the identity.
    ofMatrix4x4 getInverse() const;
    ofMatrix4x4 getTransposed() const;
    ofVec3f getTranslation() const { return {m[0][3], m[1][3], m[2][3]}; }
    // Lengths of the three axis columns.
    ofVec3f getScale() const;
    // Rotation of the upper 3x3 part after its axes were normalised to unit length.
    ofQuaternion getRotate() const;
};

// Four rows of four values separated by ", ", one row per line.
std::ostream& operator<<(std::ostream& os, const ofMatrix4x4& M);
