#include "subjectHead.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct objObject {
    int firstPosition = 0, positionCount = 0;   // its own "v" lines
    std::vector<std::array<int, 3>> triangles;  // 0-based indices into all positions
};

bool readObjects(const std::string& path, std::vector<v3>& positions, std::vector<objObject>& objects,
                 std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    objects.assign(1, objObject{});
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        // A new object starts at an object or group line, or at a vertex, after faces.
        if ((key == "o" || key == "g" || key == "v") && !objects.back().triangles.empty()) {
            objects.push_back(objObject{});
            objects.back().firstPosition = int(positions.size());
        }
        if (key == "v") {
            v3 p;
            words >> p.x >> p.y >> p.z;
            if (objects.back().positionCount == 0) objects.back().firstPosition = int(positions.size());
            positions.push_back(p);
            ++objects.back().positionCount;
        } else if (key == "f") {
            std::vector<int> corners;
            std::string corner;
            while (words >> corner) {
                const int index = std::atoi(corner.c_str());
                const int resolved = index < 0 ? int(positions.size()) + index : index - 1;
                if (index == 0 || resolved < 0 || resolved >= int(positions.size())) {
                    error = path + ":" + std::to_string(lineNumber) + ": face index outside the vertex list";
                    return false;
                }
                corners.push_back(resolved);
            }
            for (std::size_t k = 2; k < corners.size(); ++k)
                objects.back().triangles.push_back({corners[0], corners[k - 1], corners[k]});
        }
    }
    return true;
}

// Sum of the unit face normals at every position, normalised.
std::vector<v3> vertexNormals(const std::vector<v3>& points, const std::vector<std::array<int, 3>>& triangles) {
    std::vector<v3> n(points.size());
    for (const auto& t : triangles) {
        const v3 f = normalized(cross(points[t[1]] - points[t[0]], points[t[2]] - points[t[0]]), {0, 0, 0});
        for (int k = 0; k < 3; ++k) n[t[k]] += f;
    }
    for (v3& v : n) v = normalized(v, {0, 0, 0});
    return n;
}

// The positions one object's triangles use, renumbered from 0.
void compact(const std::vector<v3>& all, const objObject& object, std::vector<v3>& points,
             std::vector<std::array<int, 3>>& triangles) {
    std::vector<int> map(all.size(), -1);
    points.clear();
    triangles.clear();
    for (const auto& t : object.triangles) {
        std::array<int, 3> r{};
        for (int k = 0; k < 3; ++k) {
            if (map[t[k]] < 0) {
                map[t[k]] = int(points.size());
                points.push_back(all[t[k]]);
            }
            r[k] = map[t[k]];
        }
        triangles.push_back(r);
    }
}

}  // namespace

bool loadPlacedHead(const std::string& objPath, const std::string& templatePath, const headPlacement& placement,
                    placedHead& head, std::string& error) {
    std::vector<v3> positions;
    std::vector<objObject> objects;
    if (!readObjects(objPath, positions, objects, error)) return false;
    if (objects.size() < 2 || objects[0].triangles.empty() || objects[1].triangles.empty()) {
        error = objPath + ": needs a scalp object and a head object, each with triangles";
        return false;
    }
    // Model space: the head meshes are shifted by the centroid of mesh 0 and the growth
    // points by the centroid of the growth mesh. The model loader keeps one vertex per
    // triangle corner of an OBJ and gives it no rotation, and the growth mesh holds one
    // vertex per corner too, so both centroids are the mean over the scalp's corners.
    double sum[3] = {0, 0, 0};
    for (const auto& t : objects[0].triangles)
        for (int k = 0; k < 3; ++k)
            sum[0] += positions[t[k]].x, sum[1] += positions[t[k]].y, sum[2] += positions[t[k]].z;
    const double corners = 3.0 * double(objects[0].triangles.size());
    const v3 centre{float(sum[0] / corners), float(sum[1] / corners), float(sum[2] / corners)};
    auto place = [&](v3 p) { return (p - centre) * placement.scale + placement.position; };

    std::vector<v3> world(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) world[i] = place(positions[i]);

    const std::vector<v3> allScalpNormals = vertexNormals(world, objects[0].triangles);
    head.rootPoints.clear();
    head.rootNormals.clear();
    for (int i = 0; i < objects[0].positionCount; ++i) {
        head.rootPoints.push_back(world[objects[0].firstPosition + i]);
        head.rootNormals.push_back(allScalpNormals[objects[0].firstPosition + i]);
    }
    compact(world, objects[0], head.scalpPoints, head.scalpTriangles);
    head.scalpNormals = vertexNormals(head.scalpPoints, head.scalpTriangles);
    compact(world, objects[1], head.headPoints, head.headTriangles);
    head.headNormals = vertexNormals(head.headPoints, head.headTriangles);
    head.boxLow = head.boxHigh = head.headPoints[0];
    for (const v3& p : head.headPoints) {
        head.boxLow = {std::min(head.boxLow.x, p.x), std::min(head.boxLow.y, p.y), std::min(head.boxLow.z, p.z)};
        head.boxHigh = {std::max(head.boxHigh.x, p.x), std::max(head.boxHigh.y, p.y), std::max(head.boxHigh.z, p.z)};
    }

    // The template holds model-space points: world = point x scale + position.
    head.landmarks.clear();
    if (!templatePath.empty()) {
        std::ifstream in(templatePath);
        if (!in) {
            error = "cannot open " + templatePath;
            return false;
        }
        std::string line;
        std::getline(in, line);  // the template origin
        while (head.landmarks.size() < 68 && std::getline(in, line)) {
            std::istringstream numbers(line);
            v3 p;
            if (!(numbers >> p.x >> p.y >> p.z)) continue;
            head.landmarks.push_back(p * placement.scale + placement.position);
        }
        if (head.landmarks.size() != 68) {
            error = templatePath + ": fewer than 68 landmark points";
            return false;
        }
    }
    return true;
}
