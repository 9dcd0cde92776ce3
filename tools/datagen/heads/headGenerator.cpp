/*
 * Builds each head by wrapping a geodesic sphere onto the distance-field head and taking landmarks
 * from the wrapped mesh. It then solves for two hairline shifts that put the head's middle at y =
 * 0 and z = 0 under the default placement, and cuts out the scalp, colliders and normals. Finally
 * it moves every point by one offset into file coordinates. headFiles turns one HeadData into
 * three named texts, and writeHeadData builds both heads, logs their sizes and writes the six
 * files, stopping at the first failure.
 */
#include "headGenerator.h"

#include <algorithm>
#include <fstream>

#include "headObjWriter.h"
#include "landmarkTemplate.h"
#include "sphereWrap.h"

Vec3 vertexMean(const std::vector<Vec3>& v) {
    Vec3 m;
    for (const Vec3& p : v) m += p;
    // The empty guard avoids dividing by a zero count.
    return v.empty() ? m : m / double(v.size());
}

// Example: a point one unit above c0 is scaled by 16.7 and lands at (2, 86.7, -61).
Vec3 defaultPlacement(const Vec3& p, const Vec3& c0) { return (p - c0) * kDefaultScale + kDefaultPosition; }

Vec3 headMiddle(const TriMesh& head, const std::vector<Vec3>& landmarks) {
    // Landmarks 8 and 27 are read below, so an empty mesh or fewer than 28 landmarks gives the
    // zero vector.
    if (head.vertices.empty() || landmarks.size() < 28) return {};
    Vec3 lo = head.vertices[0], hi = lo;
    for (const Vec3& v : head.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // hi.y is the top and lo.z the back, since the face points toward +z.
    return {0.5 * (lo.x + hi.x), 0.5 * (hi.y + landmarks[8].y), 0.5 * (lo.z + landmarks[27].z)};
}

HeadData buildHead(const HeadBuild& build, const Hairline& hairline, const std::string& sex) {
    HeadData d;
    d.sex = sex;
    // Frequency 24 gives 20 × 24² = 11520 triangles.
    d.head = geodesicSphere(kHeadFrequency);
    WrapOptions wrap;
    wrap.centre = Vec3(0, -4, 0);
    wrapOntoSurface(
        d.head, [&](const Vec3& p) { return headDistance(build, p); },
        [&](const Vec3& p) { return projectToHead(build, p); }, wrap);

    // Landmarks need the wrapped mesh, and headMiddle needs the landmarks, so this order is fixed.
    d.landmarks = faceLandmarks(build, d.head);

    // The default placement must put the middle of the head on the views' turning axis and
    // in the middle of the view. Model space is centred on the scalp, so the hairline sets
    // where the head lands: raising the nape moves the placed head back and down, lowering
    // the front hairline moves it back and up. Solve for both (nested bisections).
    const Vec3 middle = headMiddle(d.head, d.landmarks);
    // source maps each scalp vertex to the head vertex it copies; every call to placed overwrites
    // it and d.scalp, so the last call decides what stays.
    std::vector<int> source;
    // Rebuilds the scalp for the given shifts and returns where the head's middle lands when the
    // new scalp's vertex mean is the model origin.
    auto placed = [&](double frontDrop, double napeRaise) {
        d.scalp = extractSubmesh(d.head, scalpTriangles(d.head, shiftedHairline(hairline, frontDrop, napeRaise)), source);
        return defaultPlacement(middle, vertexMean(d.scalp.vertices));
    };
    auto napeFor = [&](double frontDrop) {
        // Takes the upper half while z is positive, so it assumes z falls as napeRaise rises; 12
        // halvings of [-1.5, 1.5] leave a width of about 0.0007, and if z never crosses zero the
        // result settles at an end.
        double lo = -1.5, hi = 1.5;
        for (int i = 0; i < 12; ++i) {
            const double mid = 0.5 * (lo + hi);
            (placed(frontDrop, mid).z > 0 ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    };
    // Each of the 10 halvings of [-1, 1] solves the nape inside it, so with the calls below one
    // head extracts the scalp 10 × 12 + 12 + 1 = 133 times; the upper half is taken while y is
    // negative.
    double lo = -1.0, hi = 1.0;
    for (int i = 0; i < 10; ++i) {
        const double mid = 0.5 * (lo + hi);
        (placed(mid, napeFor(mid)).y < 0 ? lo : hi) = mid;
    }
    d.frontDrop = 0.5 * (lo + hi);
    d.napeRaise = napeFor(d.frontDrop);
    // The last call inside napeFor used a midpoint, not the returned value, so this rerun leaves
    // d.scalp and source matching frontDrop and napeRaise.
    placed(d.frontDrop, d.napeRaise);
    d.colliders = fitColliders(build, d.head, 0.5);

    // File coordinates put the scalp's vertex mean at the origin, so that model space
    // (the loaded meshes centred on the scalp's centroid) is the file's own.
    d.offset = vertexMean(d.scalp.vertices) * -1.0;

    // Gradients must be taken at head-frame positions, so the normals are computed before the
    // offset is added below.
    for (const Vec3& v : d.head.vertices) d.headNormals.push_back(normalized(headGradient(build, v)));
    // Copying through source gives each scalp vertex the same normal as the head vertex it came
    // from.
    for (int v : source) d.scalpNormals.push_back(d.headNormals[v]);
    for (Vec3& v : d.head.vertices) v += d.offset;
    for (Vec3& v : d.scalp.vertices) v += d.offset;
    for (Vec3& v : d.landmarks) v += d.offset;
    // Spheres move by their centres only; radii are unchanged.
    for (Sphere& s : d.colliders) s.centre += d.offset;
    return d;
}

std::vector<std::pair<std::string, std::string>> headFiles(const HeadData& h) {
    std::string lower = h.sex;
    // The collider and landmark names use the lower-cased sex, while the model name keeps it as
    // given, e.g. headModelMale.obj beside maleCollisions.txt.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    // The scalp goes first, so its vertices take OBJ indices 1 to n and the head's continue after
    // them.
    const std::string model = headObjText({{"scalp", h.scalp, h.scalpNormals}, {"head", h.head, h.headNormals}});
    // The template origin is (2, 70, -61) / 16.7 ≈ (0.12, 4.19, -3.65).
    return {{"headModel" + h.sex + ".obj", model},
            {lower + "Collisions.txt", colliderText(h.colliders, Vec3())},
            {"landmark3d_" + lower + ".txt", landmarkTemplateText(kDefaultPosition / kDefaultScale, h.landmarks)}};
}

bool writeHeadData(const std::string& dir, std::ostream& log) {
    // Both heads are fully built before any file is written.
    const HeadData heads[2] = {buildHead(maleHead(), maleHairline(), "Male"),
                               buildHead(femaleHead(), femaleHairline(), "Female")};
    for (const HeadData& h : heads) {
        log << h.sex << ": " << h.head.triangles.size() << " triangles, " << h.scalp.vertices.size()
            << " scalp vertices, " << h.colliders.size() << " spheres; hairline front lowered by "
            << h.frontDrop << ", nape raised by " << h.napeRaise << "\n";
        double xlo = 1e9, xhi = -1e9;
        for (const Vec3& v : h.head.vertices) {
            xlo = std::min(xlo, v.x);
            xhi = std::max(xhi, v.x);
        }
        // File coordinates already put the scalp mean at the origin, so c0 is zero here and this
        // reproduces the point buildHead solved for.
        const Vec3 mid = defaultPlacement(headMiddle(h.head, h.landmarks), Vec3());
        log << "  width " << xhi - xlo << " units (" << (xhi - xlo) * kDefaultScale
            << " pixels), middle of the head placed at (" << mid.x << ", " << mid.y << ", " << mid.z << ")\n";
        for (const auto& [name, text] : headFiles(h)) {
            std::ofstream out(dir + "/" + name, std::ios::binary);
            out << text;
            // A failed open or write sets the stream's fail state; files written before the
            // failure stay on disk.
            if (!out) {
                log << "cannot write " << dir << "/" << name << "\n";
                return false;
            }
        }
    }
    return true;
}
