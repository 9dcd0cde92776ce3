#pragma once
// Readers of the generated head files for the tests: the model's objects in file order,
// the collider spheres and the landmark template.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colliderFit.h"
#include "headGenerator.h"

struct ObjFileObject {
    std::string name;
    TriMesh mesh;               // faces indexed within the object
    std::vector<Vec3> normals;
    std::vector<char> order;    // the keyword of each line in turn: 'v', 't', 'n', 'f'
    int vt = 0;
    bool facesHaveAllThree = true;  // every corner is v/vt/vn with equal numbers
};

inline std::vector<ObjFileObject> readObjObjects(const std::string& path) {
    std::vector<ObjFileObject> objs;
    std::ifstream in(path);
    std::string line;
    int vBase = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string w;
        ls >> w;
        if (w == "o") {
            if (!objs.empty()) vBase += int(objs.back().mesh.vertices.size());
            objs.emplace_back();
            ls >> objs.back().name;
            continue;
        }
        if (objs.empty()) continue;
        ObjFileObject& o = objs.back();
        if (w == "v" || w == "vn") {
            Vec3 p;
            ls >> p.x >> p.y >> p.z;
            (w == "v" ? o.mesh.vertices : o.normals).push_back(p);
            o.order.push_back(w == "v" ? 'v' : 'n');
        } else if (w == "vt") {
            ++o.vt;
            o.order.push_back('t');
        } else if (w == "f") {
            Tri t{};
            for (int k = 0; k < 3; ++k) {
                std::string c;
                ls >> c;
                int a = 0, b = 0, n = 0;
                char s1 = 0, s2 = 0;
                std::istringstream cs(c);
                cs >> a >> s1 >> b >> s2 >> n;
                if (!cs || s1 != '/' || s2 != '/' || a != b || a != n) o.facesHaveAllThree = false;
                t[k] = a - 1 - vBase;
            }
            std::string extra;
            if (ls >> extra) o.facesHaveAllThree = false;
            o.mesh.triangles.push_back(t);
            o.order.push_back('f');
        }
    }
    return objs;
}

struct LandmarkTemplate {
    Vec3 origin;
    std::vector<Vec3> points;
};

inline LandmarkTemplate readLandmarkTemplate(const std::string& path) {
    LandmarkTemplate t;
    std::ifstream in(path);
    in >> t.origin.x >> t.origin.y >> t.origin.z;
    Vec3 p;
    while (in >> p.x >> p.y >> p.z) t.points.push_back(p);
    return t;
}

// The collider file's spheres (radius line, centre line) between "pos" and "list".
inline std::vector<Sphere> readColliderSpheres(const std::string& path) {
    std::vector<Sphere> s;
    std::ifstream in(path);
    std::string line;
    bool sphereMode = false;
    while (std::getline(in, line)) {
        if (line == "pos") { sphereMode = true; continue; }
        if (line == "list" || line == "end") { sphereMode = false; continue; }
        if (!sphereMode) continue;
        Sphere sp;
        sp.radius = std::stod(line);
        std::getline(in, line);
        std::istringstream cs(line);
        cs >> sp.centre.x >> sp.centre.y >> sp.centre.z;
        s.push_back(sp);
    }
    return s;
}
