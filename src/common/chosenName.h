#pragma once
// The save dialogs' suffix rule: a chosen file name whose last characters are not exactly the
// suffix (case included, so "hair.TXT" lacks ".txt"; a shorter name never has it) gets the
// suffix appended to the chosen path.
#include <string>

inline bool endsWithExactly(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

inline std::string pathWithSuffix(const std::string& path, const std::string& name, const std::string& suffix) {
    return endsWithExactly(name, suffix) ? path : path + suffix;
}
