#pragma once
// The small vector arithmetic of the synthetic-subject generator.
#include <cmath>
#include <cstdint>

struct v3 {
    float x = 0, y = 0, z = 0;
};
inline v3 operator+(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline v3 operator*(v3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline v3 operator*(float s, v3 a) { return a * s; }
inline v3& operator+=(v3& a, v3 b) { return a = a + b; }
inline float dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(v3 a) { return std::sqrt(dot(a, a)); }
inline v3 normalized(v3 a, v3 fallback = {0, 1, 0}) {
    const float l = length(a);
    return l > 1e-12f ? a * (1.0f / l) : fallback;
}

// The turn of view v about +y by -45 v degrees: x' = x cos t + z sin t, z' = -x sin t + z cos t.
struct viewTurn {
    float c = 1, s = 0;
    explicit viewTurn(int view) {
        const double t = -45.0 * view * 0.017453292519943295;
        c = float(std::cos(t));
        s = float(std::sin(t));
    }
    v3 operator()(v3 p) const { return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c}; }
};

// Deterministic random numbers from a seed and a stream number, independent of the order
// in which streams are used (so strands can be grown in parallel).
class subjectRandom {
public:
    subjectRandom(std::uint64_t seed, std::uint64_t stream) : state(mix(seed * 0x9E3779B97F4A7C15ull + stream + 1)) {}
    std::uint64_t next() { return state = mix(state + 0x9E3779B97F4A7C15ull); }
    // Uniform in [0, 1).
    float uniform() { return float(next() >> 40) * (1.0f / 16777216.0f); }
    float uniform(float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state;
};
