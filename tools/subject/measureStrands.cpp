// measureStrands TRUE.txt RECONSTRUCTED.txt [--threads N]
// Compares two strand text files and prints precision, recall and F-score of strand points
// at 2, 4 and 8 pixels, and the share of true strands that a reconstructed strand follows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strandAccuracy.h"
#include "strandText.h"

int main(int argc, char** argv) {
    std::string files[2];
    int fileCount = 0;
    strandAccuracyOptions options;
    for (int i = 1; i < argc; ++i) {
        // The count is read with atoi, so a non-number gives 0; measureStrandAccuracy then uses
        // one thread per hardware thread.
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
        } else if (argv[i][0] == '-' || fileCount == 2) {
            std::fprintf(stderr, "usage: %s TRUE.txt RECONSTRUCTED.txt [--threads N]\n", argv[0]);
            return 2;
        } else {
            files[fileCount++] = argv[i];
        }
    }
    if (fileCount != 2) {
        std::fprintf(stderr, "usage: %s TRUE.txt RECONSTRUCTED.txt [--threads N]\n", argv[0]);
        return 2;
    }
    strandTextFile sets[2];
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (!readStrandTextFile(files[k], sets[k], &error)) {
            std::fprintf(stderr, "%s: %s\n", files[k].c_str(), error.c_str());
            return 1;
        }
    }
    // The first file is taken as the truth. Precision is the share of reconstructed points with a
    // true point near them and alike in direction; recall is the same share the other way round.
    const strandAccuracyReport r = measureStrandAccuracy(sets[0].strands, sets[1].strands, options);
    std::printf("true: %zu strands, %zu points; reconstructed: %zu strands, %zu points (1 px spacing)\n",
                sets[0].strands.size(), r.truePoints, sets[1].strands.size(), r.reconstructedPoints);
    std::printf("%8s %10s %10s %10s\n", "d (px)", "precision", "recall", "F");
    // There is one row per distance, in the order options.distances gives them.
    for (const strandAccuracyScore& s : r.scores)
        std::printf("%8.1f %10.4f %10.4f %10.4f\n", s.distance, s.precision, s.recall, s.fScore);
    // A true strand counts as followed when a single reconstructed strand matches at least
    // followShare of its points.
    std::printf("followed for half their length within %.1f px: %.4f (%zu of %zu)\n", options.followDistance,
                r.followedShare, r.followedStrands, r.trueStrands);
    return 0;
}
