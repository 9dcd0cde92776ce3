#pragma once
#include <iomanip>
#include <sstream>
#include <string>

// Milliseconds since the program started, from a steady clock, as a floating-point number.
double ofGetElapsedTimeMillis();
// Seconds since the program started.
double ofGetElapsedTimef();

// The stream's default form (six significant digits for floats).
template <class T> std::string ofToString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
// Fixed notation with the given number of decimals.
template <class T> std::string ofToString(const T& value, int precision) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(precision) << value;
    return out.str();
}
std::string ofToUpper(const std::string& text);
std::string ofToLower(const std::string& text);
// The runtime library's rand(), kept so colour sequences stay those of rand().
int ofRandomInt();
