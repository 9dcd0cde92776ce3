#pragma once
// The voxel grids of the 3D stage: one contiguous block of cells indexed [i][j][k], i the row
// band from the top of the images (world y), j the depth (world z), k the column (world x),
// k fastest. The orientation field, its marks and the build's tensors all use this shape.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "ofMatrix3x3.h"
#include "ofVec3f.h"

// Storage whose cells a resize leaves unset (values given to assign or push_back are stored
// as usual), so that a grid about to be written whole across threads is not first filled, and
// its fresh pages first touched, on one thread. Only for cells that need no destruction.
template <class T>
struct unsetCellAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = unsetCellAllocator<U>;
    };
    unsetCellAllocator() = default;
    template <class U>
    unsetCellAllocator(const unsetCellAllocator<U>&) noexcept {}
    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_destructible<U>::value, "cells left unset must need no destruction");
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class Cell>
class fieldGridOf {
public:
    using storage = std::vector<Cell, unsetCellAllocator<Cell>>;

    fieldGridOf() = default;
    fieldGridOf(int ni, int nj, int nk, const Cell& fill = Cell()) { assign(ni, nj, nk, fill); }

    // Replaces every cell. A count of 0 or less along any axis gives an empty grid.
    void assign(int ni, int nj, int nk, const Cell& fill = Cell()) {
        if (ni <= 0 || nj <= 0 || nk <= 0) ni = nj = nk = 0;
        ni_ = ni;
        nj_ = nj;
        nk_ = nk;
        cells_.assign(size_t(ni) * size_t(nj) * size_t(nk), fill);
    }
    void clear() { assign(0, 0, 0); }
    // The shape of assign with every cell unset: the caller writes each one before any read.
    void reshapeUnset(int ni, int nj, int nk) {
        if (ni <= 0 || nj <= 0 || nk <= 0) ni = nj = nk = 0;
        ni_ = ni;
        nj_ = nj;
        nk_ = nk;
        cells_.clear();
        cells_.resize(size_t(ni) * size_t(nj) * size_t(nk));
    }

    int ni() const { return ni_; }
    int nj() const { return nj_; }
    int nk() const { return nk_; }
    size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    template <class Other>
    bool sameShape(const fieldGridOf<Other>& o) const {
        return ni_ == o.ni() && nj_ == o.nj() && nk_ == o.nk();
    }

    bool contains(int i, int j, int k) const {
        return i >= 0 && i < ni_ && j >= 0 && j < nj_ && k >= 0 && k < nk_;
    }
    // A border cell has an index equal to 0 or to its count minus 1 on some axis.
    bool isBorder(int i, int j, int k) const {
        return i == 0 || j == 0 || k == 0 || i == ni_ - 1 || j == nj_ - 1 || k == nk_ - 1;
    }
    size_t index(int i, int j, int k) const { return (size_t(i) * size_t(nj_) + size_t(j)) * size_t(nk_) + size_t(k); }
    // Index steps to the 6-neighbours along i, j and k.
    size_t strideI() const { return size_t(nj_) * size_t(nk_); }
    size_t strideJ() const { return size_t(nk_); }

    Cell& at(int i, int j, int k) { return cells_[index(i, j, k)]; }
    const Cell& at(int i, int j, int k) const { return cells_[index(i, j, k)]; }

    // grid[i][j][k]: grid[i] is one row band, grid[i][j] a pointer to its nk cells.
    class band {
    public:
        band(Cell* first, int nj, int nk) : first(first), nj(nj), nk(nk) {}
        Cell* operator[](int j) const { return first + size_t(j) * size_t(nk); }
        int size() const { return nj; }
    private:
        Cell* first;
        int nj, nk;
    };
    class constBand {
    public:
        constBand(const Cell* first, int nj, int nk) : first(first), nj(nj), nk(nk) {}
        const Cell* operator[](int j) const { return first + size_t(j) * size_t(nk); }
        int size() const { return nj; }
    private:
        const Cell* first;
        int nj, nk;
    };
    band operator[](int i) { return band(cells_.data() + size_t(i) * strideI(), nj_, nk_); }
    constBand operator[](int i) const { return constBand(cells_.data() + size_t(i) * strideI(), nj_, nk_); }

    Cell* data() { return cells_.data(); }
    const Cell* data() const { return cells_.data(); }
    storage& cells() { return cells_; }
    const storage& cells() const { return cells_; }

    bool operator==(const fieldGridOf& o) const { return sameShape(o) && cells_ == o.cells_; }
    bool operator!=(const fieldGridOf& o) const { return !(*this == o); }

private:
    int ni_ = 0, nj_ = 0, nk_ = 0;
    storage cells_;
};

// `tensorField` and `markedField`: (0, 0, 0) empty, (1, 1, 1) a hull cell without a direction,
// anything else a hair direction (or, in the marks, how many views saw a surface cell).
using fieldGrid = fieldGridOf<ofVec3f>;
// The build's direction tensors, one 3x3 float matrix per cell.
using tensorGrid = fieldGridOf<ofMatrix3x3>;

// Cell values with a meaning of their own; comparisons are exact on all three floats.
inline bool isEmptyCell(const ofVec3f& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
inline bool isHullCell(const ofVec3f& v) { return v.x == 1.0f && v.y == 1.0f && v.z == 1.0f; }
inline bool isFilledCell(const ofVec3f& v) { return v.x == 0.5f && v.y == 0.5f && v.z == 0.5f; }
// Neither empty nor (1, 1, 1).
inline bool isDirectedCell(const ofVec3f& v) { return !isEmptyCell(v) && !isHullCell(v); }

// Where the cells of a grid lie: s image pixels per cell edge over views of W x H pixels.
// A remainder of pixels (W or H not a multiple of s) belongs to no cell.
struct fieldFrame {
    int width = 0;    // W
    int height = 0;   // H
    float scale = 8;  // s, `voxelScale`

    fieldFrame() = default;
    fieldFrame(int width, int height, float scale) : width(width), height(height), scale(scale) {}

    int cellEdge() const { return int(scale); }
    int ni() const { return cellEdge() > 0 && height > 0 ? height / cellEdge() : 0; }
    int nj() const { return cellEdge() > 0 && width > 0 ? width / cellEdge() : 0; }
    int nk() const { return nj(); }

    // World position of the centre of cell [i][j][k]: image centre at the origin, y up. The
    // halves of W and H are exact here, unlike the integer halves of the pixel mapping.
    ofVec3f centre(int i, int j, int k) const {
        const float halfW = float(width) * 0.5f, halfH = float(height) * 0.5f;
        return ofVec3f((float(k) + 0.5f) * scale - halfW, halfH - (float(i) + 0.5f) * scale,
                       (float(j) + 0.5f) * scale - halfW);
    }
};
