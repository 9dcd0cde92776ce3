#pragma once
// Reads an exported .apx file the way hair-asset tools do, independently of the runtime's own
// reader: the "HairAssetDescriptor" object found by class name, its fields read by name, every
// array's numbers split at blanks and commas. consistencyFaults lists what such tools rely on
// and the file breaks.
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct hairAssetField {
    std::string kind;  // "value" or "array"
    std::string type;
    long size = -1;    // arrays: the size attribute
    std::string text;  // the element's own text
    std::vector<double> numbers;
    std::vector<std::string> strings;  // String arrays: the child values
};

struct hairAssetFile {
    std::string firstClass;
    std::vector<std::string> classes;
    std::map<std::string, hairAssetField> asset;  // the HairAssetDescriptor's fields by name
    std::map<std::string, hairAssetField> material;  // the first material of HairInstanceDescriptor

    bool has(const std::string& name) const { return asset.count(name) != 0; }
    const std::vector<double>& numbers(const std::string& name) const { return asset.at(name).numbers; }
    double number(const std::string& name) const {
        const auto& n = asset.at(name).numbers;
        return n.size() == 1 ? n[0] : -1e30;
    }
};

inline std::vector<double> splitNumbers(const std::string& text) {
    std::vector<double> out;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) out.push_back(std::strtod(word.c_str(), nullptr));
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r')
            flush();
        else
            word += c;
    }
    flush();
    return out;
}

inline std::map<std::string, hairAssetField> fieldsOf(const pugi::xml_node& s) {
    std::map<std::string, hairAssetField> fields;
    for (pugi::xml_node n : s.children()) {
        if (n.type() != pugi::node_element) continue;
        hairAssetField f;
        f.kind = n.name();
        f.type = n.attribute("type").value();
        if (n.attribute("size")) f.size = std::atol(n.attribute("size").value());
        f.text = n.child_value();
        if (f.type == "String") {
            for (pugi::xml_node v : n.children("value")) f.strings.push_back(v.child_value());
        } else if (f.type != "Bool") {
            f.numbers = splitNumbers(f.text);
        }
        fields[n.attribute("name").value()] = f;
    }
    return fields;
}

// False, with the reason, when the file is no NvParameters document with a HairAssetDescriptor.
inline bool readHairAssetFile(const std::string& path, hairAssetFile& out, std::string& why) {
    pugi::xml_document doc;
    // Blank text is kept, so an array's line break is seen as it stands in the file.
    if (!doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) {
        why = "not XML: " + path;
        return false;
    }
    pugi::xml_node root = doc.child("NvParameters");
    if (!root) {
        why = "no NvParameters root";
        return false;
    }
    bool found = false;
    for (pugi::xml_node v : root.children("value")) {
        const std::string cls = v.attribute("className").value();
        if (out.classes.empty()) out.firstClass = cls;
        out.classes.push_back(cls);
        if (cls == "HairAssetDescriptor") {
            out.asset = fieldsOf(v.child("struct"));
            found = true;
        }
        if (cls == "HairInstanceDescriptor")
            out.material = fieldsOf(v.child("struct").child("array").child("struct"));
    }
    if (!found) why = "no HairAssetDescriptor";
    return found;
}

// Whether xmllint finds the file well-formed XML.
inline bool xmllintAccepts(const std::string& path) {
    return std::system(("xmllint --noout '" + path + "'").c_str()) == 0;
}

// Everything a reader relies on that the file breaks; empty for a sound file.
inline std::vector<std::string> consistencyFaults(const hairAssetFile& f) {
    std::vector<std::string> faults;
    auto fault = [&](const std::string& s) { faults.push_back(s); };
    if (f.firstClass != "HairWorksInfo") fault("the first object is " + f.firstClass);
    for (const char* name : {"numGuideHairs", "numVertices", "vertices", "endIndices", "numFaces", "faceIndices", "faceUVs",
                             "numBones", "boneIndices", "boneWeights", "boneNames", "boneNameList", "bindPoses",
                             "boneParents", "numBoneSpheres", "boneSpheres", "numBoneCapsules", "boneCapsuleIndices",
                             "numPinConstraints", "sceneUnit", "upAxis", "handedness"})
        if (!f.has(name)) fault(std::string("missing ") + name);
    if (!faults.empty()) return faults;
    // Every array: its size attribute, its numbers per element, and a line break even when empty.
    struct arrayRule {
        const char* name;
        double elements;
        std::size_t per;
    };
    const double guides = f.number("numGuideHairs"), vertices = f.number("numVertices"), faces = f.number("numFaces"),
                 bones = f.number("numBones"), spheres = f.number("numBoneSpheres"),
                 capsules = f.number("numBoneCapsules");
    const arrayRule rules[] = {{"vertices", vertices, 3},      {"endIndices", guides, 1},
                               {"faceIndices", faces * 3, 1},  {"faceUVs", faces * 3, 2},
                               {"boneIndices", guides, 4},     {"boneWeights", guides, 4},
                               {"bindPoses", bones, 16},       {"boneParents", bones, 1},
                               {"boneSpheres", spheres, 5},    {"boneCapsuleIndices", capsules * 2, 1}};
    for (const arrayRule& r : rules) {
        const hairAssetField& a = f.asset.at(r.name);
        if (a.kind != "array") fault(std::string(r.name) + " is not an array");
        if (double(a.size) != r.elements) fault(std::string(r.name) + " size attribute does not match its count");
        if (double(a.numbers.size()) != r.elements * double(r.per))
            fault(std::string(r.name) + " holds " + std::to_string(a.numbers.size()) + " numbers");
        if (a.text.find('\n') == std::string::npos) fault(std::string(r.name) + " holds no line break");
    }
    const hairAssetField& list = f.asset.at("boneNameList");
    if (double(list.strings.size()) != bones) fault("boneNameList does not hold one name per bone");
    const std::vector<double>& codes = f.numbers("boneNames");
    std::string spelled;
    for (const std::string& n : list.strings) {
        spelled += n + '\0';
        if (n.empty() || n.find_first_of(" \t\n") != std::string::npos) fault("bone name '" + n + "' is empty or holds a blank");
    }
    bool same = codes.size() == spelled.size();
    for (std::size_t i = 0; same && i < codes.size(); ++i) same = codes[i] == double(static_cast<unsigned char>(spelled[i]));
    if (!same) fault("boneNames does not spell the bone names, each ended by 0");
    for (double i : f.numbers("faceIndices"))
        if (i < 0 || i >= guides) fault("a face names guide " + std::to_string(i));
    // Every guide the same number of points, its end index the last of them.
    const std::vector<double>& ends = f.numbers("endIndices");
    if (!ends.empty()) {
        const double per = ends[0] + 1;
        for (std::size_t g = 0; g < ends.size(); ++g)
            if (ends[g] != per * double(g + 1) - 1) {
                fault("guide " + std::to_string(g) + " does not have " + std::to_string(per) + " points");
                break;
            }
        if (ends.back() != vertices - 1) fault("the last guide does not end at the last vertex");
    }
    const std::vector<double>& parents = f.numbers("boneParents");
    for (double p : parents)
        if (p < -1 || p >= bones) fault("a bone parent names no bone");
    return faults;
}

}  // namespace testsupport
