#pragma once
// The head as a signed distance: negative inside, positive outside, roughly Euclidean near
// the surface. Head frame: y up, the face toward +z, eye level at y = 0, the vertical axis
// through the ears' place at x = z = 0.
#include "headVec.h"

// Proportions of one build; every length is in model units (about 1.2 cm each).
struct HeadBuild {
    const char* name;
    Vec3 craniumCentre, craniumRadii;
    Vec3 faceCentre, faceRadii;          // mid and lower face mass
    double browHeight, browRadii[3];     // ridge above the eyes
    double eyeX, eyeY, socketRadii[3], eyeballRadius;
    double cheekX, cheekY, cheekZ, cheekRadius;
    Vec3 noseRoot, noseTip;
    double noseRootRadius, noseTipRadius, alarX, alarRadius;
    double mouthY, mouthZ, lipHalfWidth, upperLipThickness, lowerLipThickness;
    Vec3 jawAngle;                       // the +x jaw angle; mirrored for -x
    Vec3 chinPoint;                      // front of the chin's point
    double jawRadius, chinRadius;
    Vec3 neckTop, neckBottom;
    double neckRadius, neckCutY;
};

HeadBuild maleHead();
HeadBuild femaleHead();

double headDistance(const HeadBuild& b, const Vec3& p);
// Central-difference gradient of headDistance.
Vec3 headGradient(const HeadBuild& b, const Vec3& p);
// Moves p onto the zero level along the gradient (Newton steps).
Vec3 projectToHead(const HeadBuild& b, Vec3 p, int steps = 4);
