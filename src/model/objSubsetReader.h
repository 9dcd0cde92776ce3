#pragma once
// The head model's own OBJ reader: the first object of a file, read word by word.
//
// Words are separated by white space. "v" is followed by three numbers, "vt" by two, "vn" by
// three (missing numbers count as 0), "f" by three corners position/texture/normal; every
// other word is skipped on its own, so a keyword inside a comment still acts. The first "v"
// after a "vt" ends the reading: that is where the second object begins. Numbers always use
// a point, whatever the process's locale. Pure: no console, no toolkit; the caller prints what
// the result says.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "modelTypes.h"

// Longest word the reader accepts; a longer one refuses the file.
constexpr std::size_t objMaxWordLength = 127;
// Largest magnitude of a number after "v", "vt" or "vn". A head measures tens of model units;
// far beyond that its face normals overflow and it cannot be placed or drawn.
constexpr float objMaxCoordinate = 1.0e6f;

enum class objReadStatus {
    complete,        // the first object was read and every index lies within its list
    unreadableFace,  // an "f" whose nine integers could not all be read
    wordTooLong,     // a word of more than objMaxWordLength characters
    indexOutOfRange, // a face index outside 1..size of its list
    unusableNumber   // a number outside the float range, not finite, or beyond objMaxCoordinate
};

struct objSubsetData {
    std::vector<point3> vertices;  // "v", file order
    std::vector<point2> uvs;       // "vt", unchanged
    std::vector<point3> normals;   // "vn", unchanged, not normalised
    // Three 1-based indices per triangle, file order.
    std::vector<int> vertexIndices, uvIndices, normalIndices;
};

struct objReadResult {
    objReadStatus status = objReadStatus::complete;
    // What was read up to the end or up to the failure.
    objSubsetData data;
    // unusableNumber: why, naming the line ("line 3 holds a number that is not finite").
    std::string refusal;
};

objReadResult readObjSubset(std::istream& in);
objReadResult readObjSubset(const std::string& text);

// Triangles as the reader's lists give them, used by the load after a complete read.
struct objGrowthData {
    // Three corners per triangle, file order: position, texture coordinate and normal each.
    std::vector<point3> positions;
    std::vector<point2> texCoords;
    std::vector<point3> normals;
    // One unit normal per vertex: the face normals of the triangles that use it, summed in
    // face order (once per corner that names it), then normalised; (0, 0, 0) when unused.
    std::vector<point3> vertexNormals;
};

// Requires a complete read (every index within its list).
objGrowthData buildGrowthData(const objSubsetData& data);
