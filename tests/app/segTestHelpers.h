#pragma once
// Small helpers for the application tests: a console capture that the workers may write
// into while the test reads it, bounded waits, and synthetic photos.
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>
#include <streambuf>
#include <string>
#include <thread>

#include "appTestHelpers.h"
#include "ofImage.h"

namespace segtest {

// Everything written to std::cout while it lives. The buffer is locked, so a worker
// thread may print while the test polls the text.
class coutCapture : public std::streambuf {
public:
    coutCapture() : previous(std::cout.rdbuf(this)) {}
    ~coutCapture() override {
        std::cout.flush();
        std::cout.rdbuf(previous);
    }
    coutCapture(const coutCapture&) = delete;
    coutCapture& operator=(const coutCapture&) = delete;

    std::string text() const {
        std::lock_guard<std::mutex> hold(guard);
        return buffer;
    }
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
    void clear() {
        std::lock_guard<std::mutex> hold(guard);
        buffer.clear();
    }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            std::lock_guard<std::mutex> hold(guard);
            buffer.push_back(char(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> hold(guard);
        buffer.append(s, std::size_t(n));
        return n;
    }

private:
    mutable std::mutex guard;
    std::string buffer;
    std::streambuf* previous;
};

// Polls `done` every few milliseconds for at most `seconds`; true when it came true.
inline bool waitFor(const std::function<bool()>& done, double seconds = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

using apptest::solidImage;
using apptest::samePixels;
// A textured disc on a differently textured background: reddish speckle inside the
// circle of radius r around (cx, cy), blue-green speckle outside. Fixed seed.
inline bool insideDisc(int x, int y, int cx, int cy, int r) {
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

inline ofImage discImage(int w, int h, int cx, int cy, int r, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-25, 25);
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool stripe = ((x + y) / 3) % 2 == 0;
            ofColor c;
            if (insideDisc(x, y, cx, cy, r)) {
                c = stripe ? ofColor(210, 70, 40) : ofColor(170, 40, 60);
            } else {
                c = stripe ? ofColor(40, 150, 200) : ofColor(60, 110, 170);
            }
            c.r = (unsigned char)std::max(0, std::min(255, c.r + noise(rng)));
            c.g = (unsigned char)std::max(0, std::min(255, c.g + noise(rng)));
            c.b = (unsigned char)std::max(0, std::min(255, c.b + noise(rng)));
            image.setColor(x, y, c);
        }
    }
    return image;
}


}  // namespace segtest
