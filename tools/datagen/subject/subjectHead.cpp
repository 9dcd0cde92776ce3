#include "subjectHead.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

struct objObject {
    int firstPosition = 0, positionCount = 0;   // its own "v" lines
    std::vector<std::array<int, 3>> triangles;  // 0-based indices into all positions
    // Per triangle corner, the 0-based texture and normal indices (-1 where the corner has none).
    std::vector<std::array<int, 2>> cornerExtras;
};

struct objFile {
    std::vector<v3> positions, normals;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<objObject> objects;
};

// A corner's "v/vt/vn" word: the three indices as written, 0 where a field is missing.
std::array<int, 3> cornerIndices(const std::string& word) {
    std::array<int, 3> r{0, 0, 0};
    std::size_t start = 0;
    for (int field = 0; field < 3 && start <= word.size(); ++field) {
        const std::size_t slash = word.find('/', start);
        const std::string part = word.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        r[field] = part.empty() ? 0 : std::atoi(part.c_str());
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return r;
}

// A 1-based (or negative, from the end) OBJ index resolved into a list of `count`; -1 when outside.
int resolveIndex(int index, int count) {
    const int resolved = index < 0 ? count + index : index - 1;
    return index == 0 || resolved < 0 || resolved >= count ? -1 : resolved;
}

bool readObjects(const std::string& path, objFile& file, std::string& error) {
    std::vector<v3>& positions = file.positions;
    std::vector<objObject>& objects = file.objects;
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
        } else if (key == "vt") {
            std::array<float, 2> t{0, 0};
            words >> t[0] >> t[1];
            file.texCoords.push_back(t);
        } else if (key == "vn") {
            v3 n;
            words >> n.x >> n.y >> n.z;
            file.normals.push_back(n);
        } else if (key == "f") {
            std::vector<int> corners;
            std::vector<std::array<int, 2>> extras;
            std::string corner;
            while (words >> corner) {
                const std::array<int, 3> index = cornerIndices(corner);
                const int resolved = resolveIndex(index[0], int(positions.size()));
                if (resolved < 0) {
                    error = path + ":" + std::to_string(lineNumber) + ": face index outside the vertex list";
                    return false;
                }
                corners.push_back(resolved);
                extras.push_back({index[1] ? resolveIndex(index[1], int(file.texCoords.size())) : -1,
                                  index[2] ? resolveIndex(index[2], int(file.normals.size())) : -1});
            }
            for (std::size_t k = 2; k < corners.size(); ++k) {
                objects.back().triangles.push_back({corners[0], corners[k - 1], corners[k]});
                for (std::size_t c : {std::size_t(0), k - 1, k}) objects.back().cornerExtras.push_back(extras[c]);
            }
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

// A sum of `count` points divided by their count, component by component as the toolkit's
// mesh centroid divides.
v3 meanOf(v3 sum, std::size_t count) {
    const float n = float(count);
    return {sum.x / n, sum.y / n, sum.z / n};
}

// The mean of an object's distinct triangle corners, a corner being its position, texture
// coordinate and normal (compared exactly), in the order the corners first occur.
v3 distinctCornerMean(const objFile& file, const objObject& object) {
    std::set<std::array<float, 8>> seen;
    v3 sum{0, 0, 0};
    std::size_t count = 0;
    for (std::size_t t = 0; t < object.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const v3 p = file.positions[object.triangles[t][k]];
            const std::array<int, 2> extra = object.cornerExtras[3 * t + k];
            const std::array<float, 2> uv = extra[0] >= 0 ? file.texCoords[extra[0]] : std::array<float, 2>{0, 0};
            const v3 n = extra[1] >= 0 ? file.normals[extra[1]] : v3{0, 0, 0};
            if (!seen.insert({p.x, p.y, p.z, uv[0], uv[1], n.x, n.y, n.z}).second) continue;
            sum += p;
            ++count;
        }
    return meanOf(sum, count);
}

}  // namespace

bool loadPlacedHead(const std::string& objPath, const std::string& templatePath, const headPlacement& placement,
                    placedHead& head, std::string& error) {
    objFile file;
    if (!readObjects(objPath, file, error)) return false;
    const std::vector<v3>& positions = file.positions;
    const std::vector<objObject>& objects = file.objects;
    if (objects.size() < 2 || objects[0].triangles.empty() || objects[1].triangles.empty()) {
        error = objPath + ": needs a scalp object and a head object, each with triangles";
        return false;
    }
    // Model space, as the application builds it from its two readings of the file (no
    // rotation: an OBJ gives its meshes none). The head meshes are shifted by c0, the centroid
    // of the model loader's mesh 0; the loader joins corners identical in position, texture
    // coordinate and normal, so c0 is the mean of the scalp's distinct corners. The growth
    // points (roots and growth surface) are shifted by cg, the centroid of the growth mesh,
    // which keeps one vertex per triangle corner, so cg weighs each position by the triangles
    // that use it. Both are summed in single precision in the order the application's meshes
    // hold their vertices, so the placed points come out as the application's.
    const v3 c0 = distinctCornerMean(file, objects[0]);
    v3 cg{0, 0, 0};
    for (const auto& t : objects[0].triangles)
        for (int k = 0; k < 3; ++k) cg += positions[t[k]];
    cg = meanOf(cg, 3 * objects[0].triangles.size());
    const auto placeAbout = [&](const v3& centre) {
        std::vector<v3> world(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
            world[i] = (positions[i] - centre) * placement.scale + placement.position;
        return world;
    };
    const std::vector<v3> world = placeAbout(cg), headWorld = placeAbout(c0);

    const std::vector<v3> allScalpNormals = vertexNormals(world, objects[0].triangles);
    head.rootPoints.clear();
    head.rootNormals.clear();
    for (int i = 0; i < objects[0].positionCount; ++i) {
        head.rootPoints.push_back(world[objects[0].firstPosition + i]);
        head.rootNormals.push_back(allScalpNormals[objects[0].firstPosition + i]);
    }
    compact(world, objects[0], head.scalpPoints, head.scalpTriangles);
    head.scalpNormals = vertexNormals(head.scalpPoints, head.scalpTriangles);
    compact(headWorld, objects[1], head.headPoints, head.headTriangles);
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
