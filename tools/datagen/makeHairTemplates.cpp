// Writes the two hair-asset templates. Regenerate from the repository root:
//   cmake --build build --target makeHairTemplates && build/makeHairTemplates data
#include <iostream>
#include <string>

#include "hairTemplates.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "data";
    if (!writeHairTemplates(dir, std::cerr)) return 1;
    std::cout << "wrote the hair templates into " << dir << std::endl;
    return 0;
}
