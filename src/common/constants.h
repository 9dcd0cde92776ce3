#pragma once
// Numeric constants shared by the folders.

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
