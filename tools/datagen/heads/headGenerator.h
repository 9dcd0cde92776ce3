#pragma once
// Builds the male and female head data and writes the six files of data/.
#include <ostream>
#include <string>
#include <vector>

#include "colliderFit.h"
#include "headShape.h"
#include "scalpRegion.h"

// One head, in the coordinates written to its files: the scalp's vertex mean at the origin.
struct HeadData {
    std::string sex;  // "Male" or "Female"
    TriMesh head, scalp;
    std::vector<Vec3> headNormals, scalpNormals;
    std::vector<Vec3> landmarks;
    std::vector<Sphere> colliders;
    Vec3 offset;      // head frame to file coordinates
    double frontDrop = 0, napeRaise = 0;  // the hairline shifts that centre the placement
};

// Sphere subdivision of the wrapped head: 20 f^2 triangles.
constexpr int kHeadFrequency = 24;
// Where the template's first line puts the default placement ("Model Position" over
// "Model Scale").
constexpr double kDefaultScale = 16.7;
const Vec3 kDefaultPosition(2, 70, -61);

// Mean of the points; (0, 0, 0) for none.
Vec3 vertexMean(const std::vector<Vec3>& v);
// World point of a file point under the default placement: model space is the file's
// coordinates less the scalp's vertex mean c0.
Vec3 defaultPlacement(const Vec3& p, const Vec3& c0);
// The middle of a head: the centre of its bounding box across (x), the middle of the head's
// length from the root of the nose (landmark 27) to the back of the head (z), and half-way
// between its top and its chin (landmark 8) in height.
Vec3 headMiddle(const TriMesh& head, const std::vector<Vec3>& landmarks);

HeadData buildHead(const HeadBuild& build, const Hairline& hairline, const std::string& sex);

// The file texts of one head: [0] model, [1] colliders, [2] landmark template.
std::vector<std::pair<std::string, std::string>> headFiles(const HeadData& head);

// Writes headModelMale.obj, headModelFemale.obj, maleCollisions.txt, femaleCollisions.txt,
// landmark3d_male.txt and landmark3d_female.txt into dir. False when a file cannot be written.
bool writeHeadData(const std::string& dir, std::ostream& log);
