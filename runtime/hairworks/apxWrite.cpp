// The .apx writer and the soundness check every written or created asset passes.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "apxAsset.h"
#include "apxFields.h"

namespace {

// The shortest decimals that read back as the same float.
void appendFloat(std::string& out, float v) {
    char buf[32];
    // The shortest form of any float is well under 32 characters, so to_chars always has room.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

template <class Int> void appendInt(std::string& out, Int v) {
    // 24 bytes hold any 64-bit integer with its sign.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

template <class Int> std::string intText(Int v) {
    std::string out;
    appendInt(out, v);
    return out;
}

// &, <, > and " become entity references. Bytes from 0x20 up, including UTF-8 bytes, pass
// unchanged, and "a\x01b" is written as "a?b".
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // XML has no form, not even a character reference, for the other control characters.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += '?';
                else out += c;
        }
    }
    return out;
}

// Builds the document in `out`, indenting two spaces per depth level. The order of calls is the
// order of the text.
class xmlText {
public:
    std::string out;
    void line(int depth, const std::string& s) {
        out.append(std::size_t(depth) * 2, ' ');
        out += s;
        out += '\n';
    }
    // The text goes in as given, so callers escape strings first.
    void value(int depth, const char* name, const char* type, const std::string& text) {
        line(depth, std::string("<value name=\"") + name + "\" type=\"" + type + "\">" + text + "</value>");
    }
    // Elements of `per` numbers each: numbers of one element separated by blanks, elements by
    // commas, eight elements to a line. The text always holds a line break, an empty one too.
    template <class T, class Put>
    void array(int depth, const char* name, const char* type, const std::vector<T>& values, std::size_t per, Put put,
               const char* structElements = nullptr) {
        // The size attribute counts whole elements. With per 3 and 7 values it says 2, and the
        // seventh number is not written.
        const std::size_t n = per ? values.size() / per : 0;
        std::string head = std::string("<array name=\"") + name + "\" size=\"" + intText(n) + "\" type=\"" + type + "\"";
        if (structElements) head += std::string(" structElements=\"") + structElements + "\"";
        out.append(std::size_t(depth) * 2, ' ');
        out += head + ">\n";
        for (std::size_t e = 0; e < n; ++e) {
            for (std::size_t k = 0; k < per; ++k) {
                if (k) out += ' ';
                put(out, values[e * per + k]);
            }
            // With per 1 and ten elements: ", " follows elements 0 to 6, ",\n" follows element 7,
            // ", " follows element 8, and nothing follows element 9.
            if (e + 1 < n) out += (e % 8 == 7) ? ",\n" : ", ";
        }
        // A non-empty array ends its last line here. An empty one already has its line break from
        // the opening tag.
        if (n) out += '\n';
        out.append(std::size_t(depth) * 2, ' ');
        out += "</array>\n";
    }
    // Each object is a Ref value at depth 1 holding an unnamed struct at depth 2, which is what
    // the reader's objectOf looks for. Fields therefore go at depth 3, and each beginObject needs
    // an endObject.
    void beginObject(const char* className, const char* version) {
        line(1, std::string("<value name=\"\" type=\"Ref\" className=\"") + className + "\" version=\"" + version + "\">");
        line(2, "<struct name=\"\">");
    }
    void endObject() {
        line(2, "</struct>");
        line(1, "</value>");
    }
};

// These adapt the append helpers to array's Put parameter. putU32 also writes the U8 bone-name
// codes.
const auto putFloat = [](std::string& o, float v) { appendFloat(o, v); };
const auto putU32 = [](std::string& o, std::uint32_t v) { appendInt(o, v); };
const auto putI32 = [](std::string& o, std::int32_t v) { appendInt(o, v); };

// An empty vector counts as finite.
bool finite(const std::vector<float>& v) {
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

// Returns "" for a sound asset, else the first problem found. The order matters: each size is
// checked before a later loop indexes by it, such as boneParents before the bone loop and
// boneWeights before the binding loop.
std::string apxCheck(const apxAsset& a, std::size_t maxBones) {
    const std::size_t guides = a.endIndices.size();
    if (a.vertices.size() % 3) return "the vertex array does not hold three numbers per vertex";
    const std::size_t vertices = a.vertices.size() / 3;
    if (!finite(a.vertices)) return "a vertex is not a finite number";
    if (guides == 0 && vertices != 0) return "vertices without any guide";
    for (std::size_t g = 0; g < guides; ++g) {
        const std::uint32_t e = a.endIndices[g];
        // An end index is the guide's last vertex, and the ends must rise strictly. With 6
        // vertices, {2, 5} gives guide 0 vertices 0..2 and guide 1 vertices 3..5; {2, 2} is
        // refused.
        if (e >= vertices) return "guide " + std::to_string(g) + " ends past the last vertex";
        if (g > 0 && e <= a.endIndices[g - 1]) return "guide " + std::to_string(g) + " has no vertex of its own";
    }
    // The last end must be the last vertex. {2, 4} with 6 vertices is refused.
    if (guides && a.endIndices.back() + 1 != vertices) return "vertices after the last guide's end";
    if (a.faceIndices.size() % 3) return "the face indices are not three per face";
    // Face corners name guides, not vertices.
    for (std::size_t i = 0; i < a.faceIndices.size(); ++i)
        if (a.faceIndices[i] >= guides)
            return "face " + std::to_string(i / 3) + " names guide " + std::to_string(a.faceIndices[i]) +
                   ", the asset has " + std::to_string(guides) + " guides";
    // Two UV floats per corner, so six per face.
    if (a.faceUVs.size() != a.faceIndices.size() * 2) return "the face UVs are not three per face";
    if (a.boneIndices.size() != guides * 4 || a.boneWeights.size() != guides * 4)
        return "the bone indices and weights are not four per guide";
    const std::size_t bones = a.boneNames.size();
    if (bones > maxBones)
        return "the asset has " + std::to_string(bones) + " bones, at most " + std::to_string(maxBones) + " are supported";
    if (a.bindPoses.size() != bones * 16 || a.boneParents.size() != bones)
        return "the bind poses and bone parents are not one per bone";
    if (!finite(a.bindPoses) || !finite(a.faceUVs) || !finite(a.boneWeights)) return "a bone or face number is not finite";
    for (std::size_t b = 0; b < bones; ++b) {
        const std::string& n = a.boneNames[b];
        // The limit leaves room for the 0 that GetBoneName's fixed-size record needs after the
        // name.
        if (n.empty() || n.size() >= GFSDK_HAIR_BONE_NAME_BYTES) return "bone " + std::to_string(b) + " has no usable name";
        for (char c : n)
            if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == '&' || c == ',')
                return "the name of bone " + std::to_string(b) + " holds a blank or a mark";
        const std::int32_t p = a.boneParents[b];
        // -1 marks a root; a bone naming itself is refused here, and longer cycles are found
        // below.
        if (p < -1 || p >= std::int32_t(bones) || p == std::int32_t(b))
            return "bone " + std::to_string(b) + " has parent " + std::to_string(p) + ", which is no other bone";
    }
    // Every bone reaches a root. Each bone is walked over once: a walk that comes back to a
    // bone of its own has found a cycle, one that meets a bone known to reach a root stops.
    {
        enum : unsigned char { unseen, onThisWalk, reachesRoot };
        std::vector<unsigned char> state(bones, unseen);
        // A negative parent maps to `bones`, one past the last index, which ends both walks.
        auto parentOf = [&](std::size_t b) { return a.boneParents[b] < 0 ? bones : std::size_t(a.boneParents[b]); };
        for (std::size_t b = 0; b < bones; ++b) {
            std::size_t c = b;
            // For parents {1, 2, 0}, the walk from 0 marks 0, 1 and 2, then returns to 0 while it
            // is still onThisWalk, so a cycle is reported.
            for (; c < bones && state[c] == unseen; c = parentOf(c)) state[c] = onThisWalk;
            if (c < bones && state[c] == onThisWalk) return "the parents of bone " + std::to_string(c) + " form a cycle";
            // For parents {-1, 0, 1}, the walk from 2 marks 2 and 1, stops at 0, which already
            // reachesRoot, and then marks 2 and 1 as reaching it too.
            for (c = b; c < bones && state[c] == onThisWalk; c = parentOf(c)) state[c] = reachesRoot;
        }
    }
    for (std::size_t g = 0; g < guides; ++g)
        for (int k = 0; k < 4; ++k) {
            const float w = a.boneWeights[g * 4 + k], i = a.boneIndices[g * 4 + k];
            // Only a nonzero weight needs a real bone. A NaN index fails the floor test, and with
            // no bones any nonzero weight is refused.
            if (w != 0 && (i < 0 || i != std::floor(i) || i >= float(bones)))
                return "guide " + std::to_string(g) + " is bound to a bone that does not exist";
        }
    for (std::size_t s = 0; s < a.boneSpheres.size(); ++s) {
        const GFSDK_HairBoneSphere& sp = a.boneSpheres[s];
        if (sp.boneIndex < 0 || sp.boneIndex >= std::int32_t(bones))
            return "sphere " + std::to_string(s) + " is on bone " + std::to_string(sp.boneIndex) + ", which does not exist";
        // !(radius >= 0) also refuses a NaN radius.
        if (!std::isfinite(sp.radius) || !(sp.radius >= 0) || !std::isfinite(sp.localPos[0]) ||
            !std::isfinite(sp.localPos[1]) || !std::isfinite(sp.localPos[2]))
            return "sphere " + std::to_string(s) + " has no finite position and radius";
    }
    if (a.boneCapsuleIndices.size() % 2) return "the capsule indices are not two per capsule";
    // Capsule indices name spheres, not bones.
    for (std::uint32_t i : a.boneCapsuleIndices)
        if (i >= a.boneSpheres.size()) return "a capsule names sphere " + std::to_string(i) + ", which does not exist";
    if (!std::isfinite(a.sceneUnit) || !(a.sceneUnit > 0)) return "the scene unit is not a positive number";
    if (a.upAxis != GFSDK_HAIR_Y_UP && a.upAxis != GFSDK_HAIR_Z_UP) return "the up axis is neither y nor z";
    if (a.handedness != GFSDK_HAIR_RIGHT_HANDED && a.handedness != GFSDK_HAIR_LEFT_HANDED)
        return "the handedness is neither right nor left";
    return "";
}

// Every count is written from the vector sizes, so counts and arrays always agree. HairWorksInfo
// comes first, which the reader requires.
std::string apxWrite(const apxAsset& a) {
    xmlText x;
    x.out = "<!DOCTYPE NvParameters>\n";
    // numObjects matches the four objects written below.
    x.line(0, "<NvParameters numObjects=\"4\" version=\"1.0\">");

    x.beginObject("HairWorksInfo", "1.1");
    x.value(3, "fileVersion", "String", "1.1");
    x.value(3, "toolVersion", "String", escaped(a.toolVersion));
    x.value(3, "sourcePath", "String", escaped(a.sourcePath));
    // The author and the modification time are always written empty.
    x.value(3, "authorName", "String", "");
    x.value(3, "lastModified", "String", "");
    x.endObject();

    x.beginObject("HairSceneDescriptor", "1.1");
    for (std::size_t i = 0; i < apxTextureFields.size(); ++i)
        x.value(3, apxTextureFields[i], "String", escaped(a.textures[i]));
    x.endObject();

    // The face count is faceIndices / 3; apxCheck keeps it a multiple of three.
    const std::size_t guides = a.numGuides(), faces = a.faceIndices.size() / 3, bones = a.boneNames.size();
    x.beginObject("HairAssetDescriptor", "1.1");
    x.value(3, "numGuideHairs", "U32", intText(guides));
    x.value(3, "numVertices", "U32", intText(a.vertices.size() / 3));
    x.array(3, "vertices", "Vec3", a.vertices, 3, putFloat);
    x.array(3, "endIndices", "U32", a.endIndices, 1, putU32);
    x.value(3, "numFaces", "U32", intText(faces));
    x.array(3, "faceIndices", "U32", a.faceIndices, 1, putU32);
    x.array(3, "faceUVs", "Vec2", a.faceUVs, 2, putFloat);
    x.value(3, "numBones", "U32", intText(bones));
    x.array(3, "boneIndices", "Vec4", a.boneIndices, 4, putFloat);
    x.array(3, "boneWeights", "Vec4", a.boneWeights, 4, putFloat);
    // Bone names are written twice: as byte codes with a 0 after each name, and as the String
    // list. The reader refuses a file whose two forms disagree.
    std::vector<std::uint32_t> nameCodes;
    for (const std::string& n : a.boneNames) {
        for (unsigned char c : n) nameCodes.push_back(c);
        nameCodes.push_back(0);
    }
    x.array(3, "boneNames", "U8", nameCodes, 1, putU32);
    x.line(3, "<array name=\"boneNameList\" size=\"" + intText(bones) + "\" type=\"String\">");
    for (const std::string& n : a.boneNames) x.line(4, "<value type=\"String\">" + n + "</value>");
    x.line(3, "</array>");
    x.array(3, "bindPoses", "Mat44", a.bindPoses, 16, putFloat);
    x.array(3, "boneParents", "I32", a.boneParents, 1, putI32);
    x.value(3, "numBoneSpheres", "U32", intText(a.boneSpheres.size()));
    std::vector<float> sphereNumbers;  // the int is exact in a float for any bone index
    for (const GFSDK_HairBoneSphere& s : a.boneSpheres) {
        sphereNumbers.push_back(float(s.boneIndex));
        sphereNumbers.push_back(s.radius);
        sphereNumbers.insert(sphereNumbers.end(), s.localPos, s.localPos + 3);
    }
    // Each sphere is five numbers: the bone index, the radius and three position coordinates, the
    // layout the reader unpacks at s[i * 5].
    x.array(3, "boneSpheres", "Struct", sphereNumbers, 5, putFloat,
            "boneSphereIndex(I32),boneSphereRadius(F32),boneSphereLocalPos(Vec3)");
    x.value(3, "numBoneCapsules", "U32", intText(a.boneCapsuleIndices.size() / 2));
    x.array(3, "boneCapsuleIndices", "U32", a.boneCapsuleIndices, 1, putU32);
    // Always 0; the reader refuses any other count.
    x.value(3, "numPinConstraints", "U32", "0");
    std::string unit;
    appendFloat(unit, a.sceneUnit);
    x.value(3, "sceneUnit", "F32", unit);
    x.value(3, "upAxis", "U32", intText(a.upAxis));
    x.value(3, "handedness", "U32", intText(a.handedness));
    x.endObject();

    x.beginObject("HairInstanceDescriptor", "1.1");
    x.line(3, "<array name=\"materials\" size=\"1\" type=\"Struct\">");
    x.line(4, "<struct>");
    for (const apxMaterialField& f : apxMaterialFields) {
        // The same offset table as readMaterial, so writer and reader agree on the layout.
        const char* base = reinterpret_cast<const char*>(&a.material) + f.offset;
        std::string text;
        if (f.floats == 0) {
            bool b;
            std::memcpy(&b, base, sizeof b);
            text = b ? "true" : "false";
        } else {
            for (int k = 0; k < f.floats; ++k) {
                float v;
                std::memcpy(&v, base + k * sizeof(float), sizeof v);
                if (k) text += ' ';
                appendFloat(text, v);
            }
        }
        // Depth 5 places the field inside the struct at depth 4.
        x.value(5, f.name, f.type, text);
    }
    x.line(4, "</struct>");
    x.line(3, "</array>");
    x.endObject();

    x.line(0, "</NvParameters>");
    return x.out;
}

GFSDK_HairInstanceDescriptor apxDefaultMaterial() {
    // Fields not set below stay zero or false.
    GFSDK_HairInstanceDescriptor m{};
    m.width = 0.12f;
    m.widthRootScale = 1.0f;
    m.widthTipScale = 0.1f;
    m.density = 16.0f;
    m.lengthNoise = 0.2f;
    m.clumpScale = 0.3f;
    const float root[4] = {0.16f, 0.11f, 0.07f, 1.0f}, tip[4] = {0.42f, 0.31f, 0.2f, 1.0f};
    std::memcpy(m.rootColor, root, sizeof root);
    std::memcpy(m.tipColor, tip, sizeof tip);
    m.diffuseBlend = 0.5f;
    m.specularPrimary = 0.1f;
    m.stiffness = 0.5f;
    m.rootStiffness = 0.5f;
    m.damping = 0.1f;
    m.friction = 0.0f;
    m.gravityDir[2] = -1.0f;  // z up
    m.simulate = true;
    return m;
}
