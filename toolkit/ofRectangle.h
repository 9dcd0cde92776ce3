/*
 * A rectangle given by its top-left x and y and its size; inside() counts both edges, so the point
 * (x + width, y + height) is inside.
 */
#pragma once

// Axis-aligned rectangle in window pixels.
class ofRectangle {
public:
    float x = 0, y = 0, width = 0, height = 0;
    ofRectangle() = default;
    ofRectangle(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    void set(float x_, float y_, float w_, float h_) { x = x_; y = y_; width = w_; height = h_; }
    bool inside(float px, float py) const {
        return px >= x && py >= y && px <= x + width && py <= y + height;
    }
    float getRight() const { return x + width; }
    float getBottom() const { return y + height; }
};
