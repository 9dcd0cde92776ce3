// Writes the generated head data: both head models, their collision spheres and their
// 68-point landmark templates. Regenerate from the repository root:
//   cmake --build build --target makeHeads && build/makeHeads data
#include <iostream>
#include <string>

#include "headGenerator.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "data";
    if (!writeHeadData(dir, std::cout)) return 1;
    std::cout << "wrote the head data into " << dir << std::endl;
    return 0;
}
