// Checks on the committed head data in data/: the two head models (layout, closed and
// outward surface, the scalp, Assimp's view of them, the default placement), their collision
// spheres and landmark templates, and that the generator rebuilds the same bytes.
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "headDataFiles.h"
#include "headGenerator.h"
#include "meshQuery.h"

namespace fs = std::filesystem;

namespace {

// One suite parameter: the two spellings of a head's name that its file names need, the
// capitalised one for the model and the lower-case one for the collision and landmark files.
struct Sex {
    const char* model;      // headModel<model>.obj
    const char* lower;      // <lower>Collisions.txt, landmark3d_<lower>.txt
};
// Both heads run every parameterised test; each model string also becomes the test-name suffix at
// the instantiation below, so it must stay a plain identifier.
const Sex kSexes[] = {{"Male", "male"}, {"Female", "female"}};
// GoogleTest calls this to print the parameter in failure messages, so they name the head rather
// than dumping the struct's bytes.
void PrintTo(const Sex& s, std::ostream* os) { *os << s.model; }

// DATA_DIR comes from the build, so the tests read the committed data folder whatever the working
// directory is.
std::string dataFile(const std::string& name) { return std::string(DATA_DIR) + "/" + name; }

// Binary mode keeps the bytes as written, with no newline translation, so the byte-for-byte and
// newline-count checks see the file exactly; a file that does not open yields an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything one sex's tests read, loaded once per sex.
struct HeadFiles {
    // In file order; scalp() and head() below take index 0 and 1 blindly, which SetUp guards by
    // asserting exactly two objects.
    std::vector<ObjFileObject> objects;
    LandmarkTemplate landmarks;
    std::vector<Sphere> spheres;
    const TriMesh& scalp() const { return objects[0].mesh; }
    const TriMesh& head() const { return objects[1].mesh; }
};

// Parses each sex's three files once per process and hands every test a reference into the static
// map; std::map keeps references valid when the other sex is inserted later. The readers return
// empty results rather than failing on a missing file, and SetUp's size checks turn that into a
// clear failure.
const HeadFiles& files(const Sex& s) {
    static std::map<std::string, HeadFiles> cache;
    auto it = cache.find(s.model);
    if (it != cache.end()) return it->second;
    HeadFiles f;
    f.objects = readObjObjects(dataFile(std::string("headModel") + s.model + ".obj"));
    f.landmarks = readLandmarkTemplate(dataFile(std::string("landmark3d_") + s.lower + ".txt"));
    f.spheres = readColliderSpheres(dataFile(std::string(s.lower) + "Collisions.txt"));
    return cache.emplace(s.model, std::move(f)).first->second;
}

// Every test here reads files(GetParam()) and indexes objects[1] and landmarks up to 67; the
// ASSERTs in SetUp stop a test before its body can index past those sizes.
class HeadDataTest : public ::testing::TestWithParam<Sex> {
protected:
    void SetUp() override {
        const HeadFiles& f = files(GetParam());
        ASSERT_EQ(f.objects.size(), 2u) << "a scalp object and a head object";
        ASSERT_EQ(f.landmarks.points.size(), 68u);
    }
    const HeadFiles& f() const { return files(GetParam()); }
};

// Sums the signed volumes of the tetrahedra from the origin to each triangle; for a closed mesh
// the origin cancels out. Example: triangle (1,0,0),(0,1,0),(0,0,1) gives dot((1,0,0),(1,0,0))/6 =
// 1/6, positive for counter-clockwise winding seen from outside.
double signedVolume(const TriMesh& m) {
    double v = 0;
    for (const Tri& t : m.triangles)
        v += dot(m.vertices[t[0]], cross(m.vertices[t[1]], m.vertices[t[2]])) / 6.0;
    return v;
}

// Not normalised: its length is twice the triangle's area and its direction follows the corner
// order by the right-hand rule.
Vec3 faceNormal(const TriMesh& m, const Tri& t) {
    return cross(m.vertices[t[1]] - m.vertices[t[0]], m.vertices[t[2]] - m.vertices[t[0]]);
}

// Whether segment pq passes through triangle abc.
bool segmentCrossesTriangle(const Vec3& p, const Vec3& q, const Vec3& a, const Vec3& b, const Vec3& c) {
    // Möller–Trumbore: u and v are barycentric coordinates on the triangle and t the position
    // along pq. Example: p=(0.2,0.2,-1), q=(0.2,0.2,1), triangle (0,0,0),(1,0,0),(0,1,0) gives
    // det=-2, u=0.2, v=0.2, t=0.5, so it crosses.
    const Vec3 d = q - p, e1 = b - a, e2 = c - a;
    const Vec3 pv = cross(d, e2);
    const double det = dot(e1, pv);
    // A segment parallel to the triangle's plane counts as not crossing, so coplanar overlaps are
    // not reported.
    if (std::abs(det) < 1e-12) return false;
    const Vec3 tv = p - a;
    const double u = dot(tv, pv) / det;
    if (u < 0 || u > 1) return false;
    const Vec3 qv = cross(tv, e1);
    const double v = dot(d, qv) / det;
    if (v < 0 || u + v > 1) return false;
    const double t = dot(e2, qv) / det;
    return t >= 0 && t <= 1;
}

// Pairs of triangles without a shared corner that cut through each other, found through a
// uniform grid of one-unit cells.
int selfIntersections(const TriMesh& m) {
    // Cells keyed by integer coordinates; each triangle is listed in every cell its bounding box
    // touches, so two triangles that meet share at least one cell.
    std::map<std::array<int, 3>, std::vector<int>> cells;
    for (std::size_t i = 0; i < m.triangles.size(); ++i) {
        Vec3 lo = m.vertices[m.triangles[i][0]], hi = lo;
        for (int k : m.triangles[i]) {
            const Vec3& v = m.vertices[k];
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        // floor rather than a plain int cast keeps negative coordinates in the right cell: a box
        // from x=-0.5 to 1.2 covers cells -1, 0 and 1.
        for (int x = int(std::floor(lo.x)); x <= int(std::floor(hi.x)); ++x)
            for (int y = int(std::floor(lo.y)); y <= int(std::floor(hi.y)); ++y)
                for (int z = int(std::floor(lo.z)); z <= int(std::floor(hi.z)); ++z) cells[{x, y, z}].push_back(int(i));
    }
    // A pair that shares several cells is tested once per cell; the set counts it once.
    std::set<std::pair<int, int>> hits;
    for (const auto& cell : cells) {
        const auto& ids = cell.second;
        for (std::size_t a = 0; a < ids.size(); ++a)
            for (std::size_t b = a + 1; b < ids.size(); ++b) {
                const Tri& s = m.triangles[ids[a]];
                const Tri& t = m.triangles[ids[b]];
                // Triangles sharing a corner touch there by construction and their edges would
                // meet at that corner, so such pairs are skipped.
                bool shared = false;
                for (int i : s)
                    for (int j : t) shared = shared || i == j;
                if (shared) continue;
                bool cut = false;
                // All six edges are tried, three of each triangle against the other, so a cut is
                // found whichever triangle pierces the other.
                for (int k = 0; k < 3 && !cut; ++k) {
                    cut = segmentCrossesTriangle(m.vertices[s[k]], m.vertices[s[(k + 1) % 3]], m.vertices[t[0]],
                                                 m.vertices[t[1]], m.vertices[t[2]]) ||
                          segmentCrossesTriangle(m.vertices[t[k]], m.vertices[t[(k + 1) % 3]], m.vertices[s[0]],
                                                 m.vertices[s[1]], m.vertices[s[2]]);
                }
                if (cut) hits.insert({std::min(ids[a], ids[b]), std::max(ids[a], ids[b])});
            }
    }
    return int(hits.size());
}

TEST_P(HeadDataTest, ObjectsFollowTheLayoutTheOwnReaderNeeds) {
    const auto& objs = f().objects;
    EXPECT_EQ(objs[0].name, "scalp");
    EXPECT_EQ(objs[1].name, "head");
    const ObjFileObject& scalp = objs[0];
    // The scalp's vertex count is held between 1000 and 3000.
    const std::size_t nv = scalp.mesh.vertices.size();
    EXPECT_GE(nv, 1000u);
    EXPECT_LE(nv, 3000u);
    // One texture coordinate and one normal per scalp vertex.
    EXPECT_EQ(std::size_t(scalp.vt), nv);
    EXPECT_EQ(scalp.normals.size(), nv);
    // All "v", then all "vt", then all "vn", then the faces.
    const std::string rank = "vtnf";
    // With the rank "vtnf" as the order, a sorted keyword list means no keyword appears after one
    // that ranks later.
    EXPECT_TRUE(std::is_sorted(scalp.order.begin(), scalp.order.end(),
                               [&](char a, char b) { return rank.find(a) < rank.find(b); }));
    for (const ObjFileObject& o : objs) {
        SCOPED_TRACE(o.name);
        ASSERT_FALSE(o.order.empty());
        EXPECT_EQ(o.order.front(), 'v') << "each object starts with its vertices";
        EXPECT_TRUE(o.facesHaveAllThree) << "triangles of v/vt/vn corners, equal numbers";
        // The reader makes corners local by subtracting the earlier objects' vertex counts, so an
        // index outside the range means a face referring to another object's vertices.
        for (const Tri& t : o.mesh.triangles)
            for (int k : t) ASSERT_TRUE(k >= 0 && k < int(o.mesh.vertices.size())) << "corner outside its object";
        for (const Vec3& n : o.normals) ASSERT_NEAR(length(n), 1.0, 1e-3);
    }
}

TEST_P(HeadDataTest, HeadIsAClosedOutwardTwoManifoldWithoutDegenerateTriangles) {
    const TriMesh& h = f().head();
    EXPECT_GE(h.triangles.size(), 5000u);
    EXPECT_LE(h.triangles.size(), 30000u);
    // Counts each directed edge; a closed, consistently wound surface uses every edge once in each
    // direction.
    std::map<std::pair<int, int>, int> directed;
    for (const Tri& t : h.triangles) {
        ASSERT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
        EXPECT_GT(0.5 * length(faceNormal(h, t)), 1e-3) << "degenerate triangle";
        for (int k = 0; k < 3; ++k) ++directed[{t[k], t[(k + 1) % 3]}];
    }
    std::size_t undirected = 0;
    for (const auto& [e, n] : directed) {
        // Two triangles using one edge the same way would mean opposite windings or more than two
        // triangles on that edge.
        ASSERT_EQ(n, 1) << "edge " << e.first << "-" << e.second << " used twice the same way";
        // The reverse edge must exist, so no edge is a border with one triangle.
        ASSERT_EQ(directed.count({e.second, e.first}), 1u)
            << "edge " << e.first << "-" << e.second << " has one triangle only";
        // Each undirected edge is counted once, from its lower-numbered end.
        if (e.first < e.second) ++undirected;
    }
    // Every edge in exactly two triangles, consistently wound, and the surface a sphere.
    EXPECT_EQ(long(h.vertices.size()) - long(undirected) + long(h.triangles.size()), 2L);
    EXPECT_GT(signedVolume(h), 2000.0) << "outward winding encloses a positive volume";
    // Each triangle faces the way its corners' normals do: no fold-overs.
    const auto& normals = f().objects[1].normals;
    // A face normal pointing against the sum of its corners' normals marks a triangle folded over.
    for (const Tri& t : h.triangles)
        ASSERT_GT(dot(faceNormal(h, t), normals[t[0]] + normals[t[1]] + normals[t[2]]), 0.0);
}

// The grid uses one-unit cells in the model's units.
TEST_P(HeadDataTest, HeadDoesNotCutThroughItself) { EXPECT_EQ(selfIntersections(f().head()), 0); }

TEST_P(HeadDataTest, ShapeHasHeadProportionsFacingPlusZ) {
    const TriMesh& h = f().head();
    const auto& lm = f().landmarks.points;
    Vec3 lo = h.vertices[0], hi = lo;
    for (const Vec3& v : h.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // Head width in model units, with the box's x ends centred on 0.
    EXPECT_GE(hi.x - lo.x, 16.0);
    EXPECT_LE(hi.x - lo.x, 20.0);
    EXPECT_NEAR(lo.x + hi.x, 0.0, 0.1) << "left-right symmetric";
    // The nose tip is the front of the head, the crown its top, the chin above the neck's end.
    EXPECT_GT(lm[30].z, hi.z - 0.3);
    EXPECT_GT(hi.y - lm[8].y, 20.0) << "crown to chin";
    EXPECT_GT(lm[8].y - lo.y, 5.0) << "a neck below the chin";
    // Eyes at half the head's height (crown to chin).
    double eyeY = 0;
    // Mean height of the twelve eye landmarks, 36 to 47.
    for (int i = 36; i < 48; ++i) eyeY += lm[i].y / 12.0;
    EXPECT_NEAR(eyeY, 0.5 * (hi.y + lm[8].y), 1.5);
}

TEST_P(HeadDataTest, ScalpIsTheHairRegionOfTheHeadSurface) {
    const TriMesh& scalp = f().scalp();
    const TriMesh& head = f().head();
    std::map<std::array<long, 3>, int> headAt;
    // Positions rounded to 1e-4 as integer triples, so vertices equal within that rounding match
    // as map keys.
    auto key = [](const Vec3& v) { return std::array<long, 3>{std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4)}; };
    for (std::size_t i = 0; i < head.vertices.size(); ++i) headAt[key(head.vertices[i])] = int(i);
    for (const Vec3& v : scalp.vertices) ASSERT_EQ(headAt.count(key(v)), 1u) << "scalp vertex off the head";
    // It holds the crown and the back of the head, and stays off the face: every landmark
    // (brows included) lies well below the hairline.
    auto highest = std::max_element(head.vertices.begin(), head.vertices.end(), [](auto& a, auto& b) { return a.y < b.y; });
    // With the face toward +z, the smallest z marks the back of the head.
    auto hindmost = std::min_element(head.vertices.begin(), head.vertices.end(), [](auto& a, auto& b) { return a.z < b.z; });
    EXPECT_LT(distanceToMesh(scalp, *highest), 1e-6);
    EXPECT_LT(distanceToMesh(scalp, *hindmost), 1e-6);
    // Every landmark stays more than 1.5 units from the scalp, keeping the hairline off the face.
    for (const Vec3& p : f().landmarks.points) EXPECT_GT(distanceToMesh(scalp, p), 1.5);
    // The nape: the scalp reaches below eye level at the back.
    double lowestBack = 1e9;
    // Only the vertices within 4 units of the rearmost point count as the back.
    for (const Vec3& v : scalp.vertices)
        if (v.z < hindmost->z + 4) lowestBack = std::min(lowestBack, v.y);
    EXPECT_LT(lowestBack, f().landmarks.points[36].y);
}

// Assimp sees the scalp as mesh 0 and the head as mesh 1, untransformed, whether it joins
// identical vertices or keeps one per corner.
TEST_P(HeadDataTest, AssimpGivesScalpThenHeadUntransformed) {
    const std::string path = dataFile(std::string("headModel") + GetParam().model + ".obj");
    // Two loads run: flag 0 keeps one Assimp vertex per face corner, while this set joins equal
    // vertices back to the file's own count.
    const unsigned joined = aiProcess_JoinIdenticalVertices | aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                            aiProcess_SortByPType | aiProcess_RemoveRedundantMaterials | aiProcess_FindDegenerates |
                            aiProcess_FindInvalidData | aiProcess_GenUVCoords | aiProcess_ValidateDataStructure;
    for (unsigned flags : {0u, joined}) {
        SCOPED_TRACE(flags);
        const aiScene* scene = aiImportFile(path.c_str(), flags);
        ASSERT_NE(scene, nullptr) << aiGetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 2u);
        const aiMesh* m0 = scene->mMeshes[0];
        const aiMesh* m1 = scene->mMeshes[1];
        const std::size_t s = f().scalp().vertices.size(), h = f().head().vertices.size();
        EXPECT_EQ(m0->mNumFaces, f().scalp().triangles.size());
        EXPECT_EQ(m1->mNumFaces, f().head().triangles.size());
        if (flags & aiProcess_JoinIdenticalVertices) {
            EXPECT_EQ(m0->mNumVertices, s);
            EXPECT_EQ(m1->mNumVertices, h);
        } else {
            EXPECT_EQ(m0->mNumVertices, 3 * m0->mNumFaces);
        }
        // Mean of Assimp's scalp vertices; without joining, shared vertices are counted once per
        // corner, so this mean shifts and the 15-pixel tolerance has to absorb that.
        Vec3 c0;
        for (unsigned i = 0; i < m0->mNumVertices; ++i)
            c0 += Vec3(m0->mVertices[i].x, m0->mVertices[i].y, m0->mVertices[i].z) / double(m0->mNumVertices);
        // Whichever way the loader counts the scalp's vertices, the default placement puts
        // the middle of the head within 15 pixels of the turning axis.
        const Vec3 mid = defaultPlacement(headMiddle(f().head(), f().landmarks.points), c0);
        EXPECT_NEAR(mid.x, 0.0, 15.0);
        EXPECT_NEAR(mid.z, 0.0, 15.0);
        // Every node that holds a mesh, and its parents, carry the identity.
        std::vector<const aiNode*> stack{scene->mRootNode};
        int meshRefs = 0;
        while (!stack.empty()) {
            const aiNode* n = stack.back();
            stack.pop_back();
            EXPECT_TRUE(n->mTransformation.IsIdentity()) << n->mName.C_Str();
            meshRefs += int(n->mNumMeshes);
            for (unsigned i = 0; i < n->mNumChildren; ++i) stack.push_back(n->mChildren[i]);
        }
        EXPECT_EQ(meshRefs, 2);
        aiReleaseImport(scene);
    }
}

TEST_P(HeadDataTest, DefaultPlacementPutsTheHeadOnTheTurningAxis) {
    const Vec3 c0 = vertexMean(f().scalp().vertices);
    const Vec3 mid = defaultPlacement(headMiddle(f().head(), f().landmarks.points), c0);
    EXPECT_NEAR(mid.x, 0.0, 15.0);
    EXPECT_NEAR(mid.z, 0.0, 15.0);
    EXPECT_NEAR(mid.y, 0.0, 15.0) << "the head sits in the middle of a 720-pixel-high view";
    // top uses only vertices above the chin landmark, so the neck does not count toward the crown.
    double lo = 1e9, hi = -1e9, top = -1e9;
    for (const Vec3& v : f().head().vertices) {
        const Vec3 w = defaultPlacement(v, c0);
        lo = std::min(lo, w.x);
        hi = std::max(hi, w.x);
        if (v.y > f().landmarks.points[8].y) top = std::max(top, w.y);
    }
    // Placed head width about 300 pixels, kept within ±270 of the axis.
    EXPECT_NEAR(hi - lo, 300.0, 35.0);
    EXPECT_GT(lo, -270.0);
    EXPECT_LT(hi, 270.0);
    // ±360 is half of the 720-pixel view height.
    EXPECT_LT(top, 360.0) << "the crown inside the view";
    EXPECT_GT(defaultPlacement(f().landmarks.points[8], c0).y, -360.0) << "the chin inside the view";
}

TEST_P(HeadDataTest, LandmarkTemplateSitsOnTheFaceInTheUsualOrder) {
    const std::string text = readBytes(dataFile(std::string("landmark3d_") + GetParam().lower + ".txt"));
    // One origin line plus 68 point lines, each ending in a newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 69);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << "a blank line would end the reading";
    const Vec3 origin = f().landmarks.origin;
    // The first line must equal the default position divided by the default scale.
    EXPECT_LT(length(origin - kDefaultPosition / kDefaultScale), 1e-4) << "written at the default placement";

    const auto& p = f().landmarks.points;
    // Each landmark lies within 0.3 units of the head surface.
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_LT(distanceToMesh(f().head(), p[i]), 0.3) << "point " << i;
    // Jaw from the face's right (-x) round the chin to its left; the chin lowest.
    for (int i = 0; i < 8; ++i) EXPECT_LT(p[i].x, p[i + 1].x) << i;
    for (int i = 8; i < 16; ++i) EXPECT_LT(p[i].x, p[i + 1].x) << i;
    for (int i = 0; i < 17; ++i) EXPECT_GE(p[i].y, p[8].y);
    // Brows above the eyes, the eyes above the nose base, the nose above the mouth.
    for (int b = 17; b < 27; ++b) EXPECT_GT(p[b].y, p[37].y);
    // Eye corners 36, 39, 42 and 45 run from -x to +x.
    EXPECT_LT(p[36].x, p[39].x);
    EXPECT_LT(p[39].x, p[42].x);
    EXPECT_LT(p[42].x, p[45].x);
    EXPECT_GT(p[37].y, p[41].y) << "upper lid above the lower";
    for (int n = 27; n < 30; ++n) EXPECT_GT(p[n].y, p[n + 1].y) << "the bridge runs down";
    // The small allowance lets the tip tie with itself.
    for (int i = 0; i < 68; ++i) EXPECT_LE(p[i].z, p[30].z + 1e-6) << "the nose tip is frontmost";
    // Nose base 33 above upper lip 51, above inner lip 62; inner lower lip 66 above outer lower
    // lip 57; mouth corner 48 left of 54.
    EXPECT_GT(p[33].y, p[51].y);
    EXPECT_GT(p[51].y, p[62].y);
    EXPECT_GT(p[66].y, p[57].y);
    EXPECT_LT(p[48].x, p[54].x);
}

TEST_P(HeadDataTest, CollisionSpheresCoverTheHead) {
    const std::string text = readBytes(dataFile(std::string(GetParam().lower) + "Collisions.txt"));
    // rfind from position 0 only matches at the start, so this checks that the text begins with
    // "pos".
    EXPECT_EQ(text.rfind("pos\n", 0), 0u);
    EXPECT_NE(text.find("\nlist\n"), std::string::npos);
    // Guards the substr below against a file shorter than four bytes.
    EXPECT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "end\n");
    const auto& s = f().spheres;
    // Between 6 and 12 spheres.
    EXPECT_GE(s.size(), 6u);
    EXPECT_LE(s.size(), 12u);
    // The scene places the spheres about the growth mesh's corner mean cg and the head about
    // the scalp's vertex mean c0: the cover must hold both as written and with that shift.
    Vec3 cg;
    // Mean over triangle corners: each vertex weighs as many times as it has triangles, so cg
    // differs from the plain vertex mean c0.
    for (const Tri& t : f().scalp().triangles)
        for (int k : t) cg += f().scalp().vertices[k] / double(3 * f().scalp().triangles.size());
    const Vec3 shift = vertexMean(f().scalp().vertices) - cg;
    for (const Vec3& move : {Vec3(), shift})
        for (const Vec3& v : f().head().vertices) {
            double gap = 1e9;
            // Distance from the vertex to the sphere's surface, negative inside; a gap up to 1
            // unit counts as covered.
            for (const Sphere& sp : s) gap = std::min(gap, length(v - (sp.centre + move)) - sp.radius);
            ASSERT_LE(gap, 1.0) << "vertex " << v.x << " " << v.y << " " << v.z << " uncovered";
        }
    // Each sphere's centre inside the head, and spheres on the cranium, the face, the jaw
    // and the neck: the highest, the frontmost and the lowest centres lie in those parts.
    const auto& lm = f().landmarks.points;
    for (const Sphere& sp : s) {
        EXPECT_GT(sp.radius, 0.0);
        const double toSurface = distanceToMesh(f().head(), sp.centre);
        // The centre lies no more than one unit beyond the radius from the head surface.
        EXPECT_LT(toSurface, sp.radius + 1.0);
        // The test takes a positive upward hit distance from the centre as the centre lying inside
        // the head.
        const double up = farthestHit(f().head(), sp.centre, Vec3(0, 1, 0));
        EXPECT_GT(up, 0.0) << "centre inside the head";
    }
    auto count = [&](auto pred) { return std::count_if(s.begin(), s.end(), pred); };
    // Landmark thresholds: 19 brow for the cranium, 36 and 27 eye and nose bridge for the face, 33
    // nose base for the jaw, 8 chin for the neck; the jaw needs two spheres off the middle.
    EXPECT_GE(count([&](const Sphere& sp) { return sp.centre.y > lm[19].y; }), 1) << "cranium";
    EXPECT_GE(count([&](const Sphere& sp) { return sp.centre.z > lm[36].z - 4 && sp.centre.y < lm[27].y; }), 1) << "face";
    EXPECT_GE(count([&](const Sphere& sp) { return std::abs(sp.centre.x) > 1.5 && sp.centre.y < lm[33].y; }), 2) << "jaw";
    EXPECT_GE(count([&](const Sphere& sp) { return sp.centre.y < lm[8].y; }), 1) << "neck";
}

INSTANTIATE_TEST_SUITE_P(BothHeads, HeadDataTest, ::testing::ValuesIn(kSexes),
                         [](const auto& info) { return std::string(info.param.model); });

// A folder named with the process id keeps concurrent runs from writing into each other's output.
TEST(HeadGenerator, RebuildsTheCommittedFilesByteForByte) {
    const fs::path dir = fs::temp_directory_path() / ("headData_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ostringstream log;
    ASSERT_TRUE(writeHeadData(dir.string(), log)) << log.str();
    for (const char* name : {"headModelMale.obj", "headModelFemale.obj", "maleCollisions.txt", "femaleCollisions.txt",
                             "landmark3d_male.txt", "landmark3d_female.txt"}) {
        SCOPED_TRACE(name);
        const std::string made = readBytes((dir / name).string());
        EXPECT_FALSE(made.empty());
        // Compared with == under EXPECT_TRUE, so a mismatch prints only the regeneration hint
        // rather than both files' bytes.
        EXPECT_TRUE(made == readBytes(dataFile(name))) << "regenerate with makeHeads data";
    }
    fs::remove_all(dir);
}

TEST(HeadGenerator, ReportsAnUnwritableFolder) {
    std::ostringstream log;
    // The parent folder does not exist, so the writer must return false and log the failure.
    EXPECT_FALSE(writeHeadData("/nonexistent-folder/heads", log));
    EXPECT_NE(log.str().find("cannot write"), std::string::npos);
}

}  // namespace
