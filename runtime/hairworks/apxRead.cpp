// The .apx reader: the objects found by class name, their fields by name, every count checked
// against its array, and the result checked as a whole before it is taken.
#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apxAsset.h"
#include "apxFields.h"
#include "apxNumber.h"

namespace {

// Thrown by every helper below and caught only in apxRead, which hands `why` back as the error
// text. The first problem found ends the whole read, with no status passed through each call.
struct readFailure {
    std::string why;
};

// Returns the "struct" child of the first top-level "value" whose className matches, or an empty
// node when none does. field() on an empty node finds nothing, so a missing optional object reads
// as an object whose fields are all absent.
pugi::xml_node objectOf(const pugi::xml_node& root, const char* className) {
    for (pugi::xml_node v : root.children("value"))
        if (std::strcmp(v.attribute("className").value(), className) == 0) return v.child("struct");
    return {};
}

// Matches on the name attribute only, whatever the element kind. required() adds the kind check.
pugi::xml_node field(const pugi::xml_node& s, const char* name) {
    for (pugi::xml_node n : s.children())
        if (std::strcmp(n.attribute("name").value(), name) == 0) return n;
    return {};
}

// A field of the wrong kind is refused like a missing one. For example, a "value" where an "array"
// is expected.
pugi::xml_node required(const pugi::xml_node& s, const char* name, const char* kind) {
    pugi::xml_node n = field(s, name);
    if (!n || std::strcmp(n.name(), kind) != 0) throw readFailure{std::string("the field ") + name + " is missing"};
    return n;
}

// Numbers separated by blanks or commas.
std::vector<double> numbers(const char* text, const char* name) {
    std::vector<double> out;
    const char* p = text;
    const char* last = text + std::strlen(text);
    // The separators are skipped here because apxReadNumber stops at a comma. For example, "1,
    // 2,3" gives {1, 2, 3}.
    while (p < last) {
        while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\r' || *p == '\t') ++p;
        // Trailing separators end the text without another read, so "1, 2, " yields two numbers
        // and empty text yields none.
        if (p == last) break;
        double v = 0;
        // A word like "abc" fails here, and so does "1x": the 1 is read, then "x" is neither a
        // separator nor a number.
        if (!apxReadNumber(p, last, v, p)) throw readFailure{std::string("the field ") + name + " holds a word that is no number"};
        out.push_back(v);
    }
    return out;
}

// NaN fails the floor comparison, infinity fails the upper bound, and "3.5", "-1" and "1 2" fail
// too. The range check comes before the cast so the conversion is always in range.
std::uint32_t u32Value(const pugi::xml_node& s, const char* name) {
    const std::vector<double> v = numbers(required(s, name, "value").child_value(), name);
    if (v.size() != 1 || v[0] < 0 || v[0] > 4294967295.0 || v[0] != std::floor(v[0]))
        throw readFailure{std::string("the field ") + name + " is not one whole number"};
    return std::uint32_t(v[0]);
}

// Only sceneUnit is read this way. Finiteness and sign are left to apxCheck, which refuses a unit
// that is not a positive number.
float f32Value(const pugi::xml_node& s, const char* name) {
    const std::vector<double> v = numbers(required(s, name, "value").child_value(), name);
    if (v.size() != 1) throw readFailure{std::string("the field ") + name + " is not one number"};
    return float(v[0]);
}

// An array of `per` numbers per element whose size attribute must be `expected` elements.
std::vector<double> arrayOf(const pugi::xml_node& s, const char* name, std::size_t per, std::size_t expected) {
    pugi::xml_node a = required(s, name, "array");
    std::vector<double> v = numbers(a.child_value(), name);
    const char* sizeText = a.attribute("size").value();
    char* end = nullptr;
    // A missing attribute reads as "", which leaves end at sizeText. Trailing text such as "12abc"
    // leaves *end nonzero.
    const unsigned long long size = std::strtoull(sizeText, &end, 10);
    if (end == sizeText || *end) throw readFailure{std::string("the array ") + name + " has no size"};
    // The size attribute must agree with the separate count field. For example, numVertices 2
    // needs size "2" on vertices.
    if (size != expected)
        throw readFailure{std::string("the array ") + name + " holds " + std::to_string(size) + " elements, its count says " +
                          std::to_string(expected)};
    // Then the text must hold exactly size * per numbers. Two vertices need 6, and 5 or 7 are
    // refused. size equals a u32-derived count here, so the product cannot overflow.
    if (v.size() != size * per)
        throw readFailure{std::string("the array ") + name + " does not hold " + std::to_string(per) + " numbers per element"};
    return v;
}

// A plain cast per element. Callers check range first where T is an integer (wholeNumbers,
// boneParents); floats are simply narrowed.
template <class T> std::vector<T> as(const std::vector<double>& v) {
    std::vector<T> out;
    out.reserve(v.size());
    for (double d : v) out.push_back(T(d));
    return out;
}

// Every element is checked before any is converted, so the result is whole or the read fails.
std::vector<std::uint32_t> wholeNumbers(const std::vector<double>& v, const char* name) {
    for (double d : v)
        if (d < 0 || d > 4294967295.0 || d != std::floor(d))
            throw readFailure{std::string("the array ") + name + " holds a number that is no index"};
    return as<std::uint32_t>(v);
}

// Only the first struct of the materials array is read. The apxMaterialFields table gives each
// field's name, byte offset into the descriptor, and float count; 0 floats marks a bool.
void readMaterial(const pugi::xml_node& instance, GFSDK_HairInstanceDescriptor& m) {
    pugi::xml_node materials = required(instance, "materials", "array");
    pugi::xml_node first = materials.child("struct");
    if (!first) throw readFailure{"the instance holds no material"};
    for (const apxMaterialField& f : apxMaterialFields) {
        pugi::xml_node n = field(first, f.name);
        if (!n) continue;  // a field the file leaves out keeps the default
        // The bytes are written by offset with memcpy, so the descriptor's member types are never
        // named here. The offsets come from the same table apxWrite uses.
        char* base = reinterpret_cast<char*>(&m) + f.offset;
        if (f.floats == 0) {
            const std::string t = n.child_value();
            // Only the exact texts count: "True", "1" or padded text are refused.
            if (t != "true" && t != "false") throw readFailure{std::string("the field ") + f.name + " is not true or false"};
            const bool b = t == "true";
            std::memcpy(base, &b, sizeof b);
            continue;
        }
        const std::vector<double> v = numbers(n.child_value(), f.name);
        // The count must match exactly. For example, a four-float field given as "1 0 0" is
        // refused.
        if (int(v.size()) != f.floats) throw readFailure{std::string("the field ") + f.name + " has the wrong number of numbers"};
        for (int k = 0; k < f.floats; ++k) {
            const float x = float(v[k]);
            // A multi-float field is filled as consecutive floats starting at its offset.
            std::memcpy(base + k * sizeof(float), &x, sizeof x);
        }
    }
}

apxAsset readAsset(const pugi::xml_node& root) {
    // The first child must be HairWorksInfo; the other objects are found by class name in any
    // order. Only HairAssetDescriptor is required.
    if (std::strcmp(root.first_child().attribute("className").value(), "HairWorksInfo") != 0)
        throw readFailure{"the first object is not HairWorksInfo"};
    pugi::xml_node info = objectOf(root, "HairWorksInfo");
    pugi::xml_node scene = objectOf(root, "HairSceneDescriptor");
    pugi::xml_node d = objectOf(root, "HairAssetDescriptor");
    pugi::xml_node instance = objectOf(root, "HairInstanceDescriptor");
    if (!d) throw readFailure{"the file holds no HairAssetDescriptor"};

    apxAsset a;
    // Defaults are set first, so material fields the file leaves out keep them.
    a.material = apxDefaultMaterial();
    if (pugi::xml_node t = field(info, "toolVersion")) a.toolVersion = t.child_value();
    if (pugi::xml_node t = field(info, "sourcePath")) a.sourcePath = t.child_value();
    for (std::size_t i = 0; i < apxTextureFields.size(); ++i)
        if (pugi::xml_node t = field(scene, apxTextureFields[i])) a.textures[i] = t.child_value();

    // The counts are read before their arrays, since arrayOf checks each size against them.
    const std::uint32_t guides = u32Value(d, "numGuideHairs"), vertices = u32Value(d, "numVertices");
    a.vertices = as<float>(arrayOf(d, "vertices", 3, vertices));
    a.endIndices = wholeNumbers(arrayOf(d, "endIndices", 1, guides), "endIndices");
    const std::uint32_t faces = u32Value(d, "numFaces");
    // The count is widened to size_t before the multiply, so faces * 3 cannot wrap.
    a.faceIndices = wholeNumbers(arrayOf(d, "faceIndices", 1, std::size_t(faces) * 3), "faceIndices");
    a.faceUVs = as<float>(arrayOf(d, "faceUVs", 2, std::size_t(faces) * 3));
    const std::uint32_t bones = u32Value(d, "numBones");
    // Bone indices are kept as floats, four per guide. Whether they name real bones is checked in
    // apxCheck.
    a.boneIndices = as<float>(arrayOf(d, "boneIndices", 4, guides));
    a.boneWeights = as<float>(arrayOf(d, "boneWeights", 4, guides));
    pugi::xml_node list = required(d, "boneNameList", "array");
    for (pugi::xml_node n : list.children("value")) a.boneNames.push_back(n.child_value());
    if (a.boneNames.size() != bones) throw readFailure{"the bone name list does not hold one name per bone"};
    // The character codes must spell the same names.
    std::vector<std::uint32_t> codes = wholeNumbers(numbers(required(d, "boneNames", "array").child_value(), "boneNames"), "boneNames");
    std::string spelled;
    // Each name is followed by a 0. Names "a" and "bc" must be coded 97, 0, 98, 99, 0.
    for (const std::string& n : a.boneNames) spelled += n + '\0';
    if (codes.size() != spelled.size()) throw readFailure{"the bone name codes do not spell the bone name list"};
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] != static_cast<unsigned char>(spelled[i])) throw readFailure{"the bone name codes do not spell the bone name list"};
    a.bindPoses = as<float>(arrayOf(d, "bindPoses", 16, bones));
    const std::vector<double> parents = arrayOf(d, "boneParents", 1, bones);
    for (double p : parents)
        if (p != std::floor(p) || p < -1 || p > 2147483647.0) throw readFailure{"a bone parent is no bone index"};
    a.boneParents = as<std::int32_t>(parents);
    const std::uint32_t spheres = u32Value(d, "numBoneSpheres");
    const std::vector<double> s = arrayOf(d, "boneSpheres", 5, spheres);
    // arrayOf guaranteed spheres * 5 numbers, so s[i * 5 + 4] stays in range.
    for (std::size_t i = 0; i < spheres; ++i) {
        GFSDK_HairBoneSphere sp{};
        // The sphere's bone index is stored among floats, so it must be whole and within int32
        // before the cast.
        if (s[i * 5] != std::floor(s[i * 5]) || std::abs(s[i * 5]) > 2147483647.0) throw readFailure{"a sphere's bone is no index"};
        sp.boneIndex = std::int32_t(s[i * 5]);
        sp.radius = float(s[i * 5 + 1]);
        for (int k = 0; k < 3; ++k) sp.localPos[k] = float(s[i * 5 + 2 + k]);
        a.boneSpheres.push_back(sp);
    }
    const std::uint32_t capsules = u32Value(d, "numBoneCapsules");
    a.boneCapsuleIndices = wholeNumbers(arrayOf(d, "boneCapsuleIndices", 1, std::size_t(capsules) * 2), "boneCapsuleIndices");
    // The field is optional; when present, only 0 is taken.
    if (field(d, "numPinConstraints") && u32Value(d, "numPinConstraints") != 0) throw readFailure{"pin constraints are not supported"};
    a.sceneUnit = f32Value(d, "sceneUnit");
    a.upAxis = u32Value(d, "upAxis");
    a.handedness = u32Value(d, "handedness");
    // Without an instance object, the material stays at its defaults.
    if (instance) readMaterial(instance, a.material);
    return a;
}

}  // namespace

// The asset is assigned only after the read and apxCheck both pass, so a failed read leaves the
// caller's asset unchanged.
bool apxRead(const std::string& text, apxAsset& asset, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        // The offset is in bytes from the start of the text.
        error = std::string("not an XML file: ") + parsed.description() + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    // The root must be an NvParameters element; the document's other top-level nodes are ignored.
    pugi::xml_node root = doc.child("NvParameters");
    if (!root) {
        error = "the file has no NvParameters root";
        return false;
    }
    try {
        apxAsset a = readAsset(root);
        // More bones than an asset in use may hold are read as they stand; its users refuse them.
        const std::string why = apxCheck(a, SIZE_MAX);
        if (!why.empty()) {
            error = why;
            return false;
        }
        asset = std::move(a);
        return true;
    } catch (const readFailure& f) {
        error = f.why;
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
