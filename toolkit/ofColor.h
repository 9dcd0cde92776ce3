/*
 * Provides a four-channel colour template whose channel limit depends on its type, byte and float
 * aliases of it, and printing of its channels.
 */
#pragma once
#include <cstdint>
#include <limits>
#include <ostream>
#include <type_traits>

// Colour with four channels; the limit of a channel is 255 for bytes and 1 for floats.
template <typename T>
class ofColor_ {
public:
    T r, g, b, a;
    static constexpr T limit() {
        // For integer types the limit is the type's maximum, 255 for unsigned char.
        if constexpr (std::is_floating_point<T>::value) return T(1);
        else return std::numeric_limits<T>::max();
    }
    // Defaults to opaque white.
    ofColor_() : r(limit()), g(limit()), b(limit()), a(limit()) {}
    ofColor_(T grey) : r(grey), g(grey), b(grey), a(limit()) {}
    ofColor_(T r_, T g_, T b_, T a_ = limit()) : r(r_), g(g_), b(b_), a(a_) {}
    void set(T r_, T g_, T b_, T a_ = limit()) { r = r_; g = g_; b = b_; a = a_; }
    bool operator==(const ofColor_& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ofColor_& c) const { return !(*this == c); }
    // Any index other than 0, 1 or 2 selects alpha, negative ones included.
    T& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    T operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
};

using ofColor = ofColor_<unsigned char>;
using ofFloatColor = ofColor_<float>;

template <typename T>
std::ostream& operator<<(std::ostream& os, const ofColor_<T>& c) {
    // Byte channels are printed as ints so they appear as numbers rather than characters.
    if constexpr (std::is_floating_point<T>::value)
        return os << c.r << ", " << c.g << ", " << c.b << ", " << c.a;
    else
        return os << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a);
}
