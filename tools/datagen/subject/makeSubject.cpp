// makeSubject --out FOLDER [--style short|long] [--sex female|male] [--seed N]
//             [--strands N] [--data DATA_FOLDER] [--threads N]
// Writes a synthetic subject with known hair as a project folder (see subjectProject.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "subjectProject.h"

namespace {

// Exit code 2 separates bad arguments from the 1 returned when building or writing fails.
int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --out FOLDER [--style short|long] [--sex female|male] [--seed N] [--strands N]\n"
                 "          [--data DATA_FOLDER] [--threads N]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    subjectOptions options;
    options.dataFolder = "data";
    // Arguments are read as key-value pairs; a key with no value, an unknown key, or a bad --sex
    // or --style value ends in usage, and a repeated key overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (i + 1 >= argc) return usage(argv[0]);
        const std::string value = argv[++i];
        if (key == "--out")
            options.folder = value;
        else if (key == "--data")
            options.dataFolder = value;
        else if (key == "--seed")
            options.hair.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--strands")
            options.hair.strands = std::atoi(value.c_str());
        else if (key == "--threads")
            options.hair.threads = std::atoi(value.c_str());
        else if (key == "--sex" && (value == "female" || value == "male"))
            options.female = value == "female";
        else if (key == "--style" && hairStyleFromName(value, options.hair.style)) {
        } else
            return usage(argv[0]);
    }
    std::string error;
    subject built;
    // Writing runs only if building succeeded; either step fills error on failure.
    if (!buildSubject(options, built, error) || !writeSubjectProject(options, built, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::size_t points = 0;
    // Points are totalled over all strands for the summary line.
    for (const auto& s : built.hair.strands) points += s.size();
    std::printf("%s subject, %s hair: %zu strands, %zu points, written to %s\n", options.female ? "female" : "male",
                hairStyleName(options.hair.style), built.hair.strands.size(), points, options.folder.c_str());
    return 0;
}
