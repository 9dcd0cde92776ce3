// Writes the orientation colour wheel data/orientcolor.jpg.
// Regenerate from the repository root:
//   cmake --build build --target makeOrientColor && build/makeOrientColor data/orientcolor.jpg
#include <filesystem>
#include <iostream>
#include <string>

#include "gaborWheel.h"

int main(int argc, char** argv) {
    const std::string target = argc > 1 ? argv[1] : "data/orientcolor.jpg";
    // Resolve against the working directory, not the toolkit's data folder.
    const std::string path = std::filesystem::absolute(target).string();
    const ofImage wheel = makeOrientationWheel();
    if (!wheel.save(path)) return 1;
    std::cout << "wrote " << path << std::endl;
    return 0;
}
