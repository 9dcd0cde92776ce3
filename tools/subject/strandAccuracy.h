#pragma once
// How close reconstructed hair strands come to known true strands.
//
// Both sets are first resampled to points `spacing` apart along each polyline, so that the
// point spacing of either set does not change the score. Every resampled point carries the
// unsigned local direction of its strand. A reconstructed point is correct at distance d
// when some true point lies within d and the two directions differ by less than
// `maxAngleDegrees` (a direction and its reverse are the same); recall is the same rule the
// other way round. A true strand counts as followed when one reconstructed strand holds a
// matching point (within `followDistance`, same direction rule) for at least
// `followShare` of the true strand's points.
//
// Plain data in and out; safe to call from any thread; uses up to `threads` threads.
#include <array>
#include <cstddef>
#include <vector>

using strandPoint = std::array<float, 3>;
using strandPolyline = std::vector<strandPoint>;

struct strandAccuracyOptions {
    std::vector<float> distances{2.0f, 4.0f, 8.0f};
    float maxAngleDegrees = 20.0f;
    float followDistance = 4.0f;
    float followShare = 0.5f;
    float spacing = 1.0f;
    int threads = 0;  // 0: every core the machine has

    // False, with the reason in `why`, when the options cannot be used.
    bool check(const char** why = nullptr) const;
};

struct strandAccuracyScore {
    float distance = 0;
    double precision = 0, recall = 0, fScore = 0;
};

struct strandAccuracyReport {
    std::vector<strandAccuracyScore> scores;              // one per option distance, same order
    double followedShare = 0;                             // share of true strands followed
    std::size_t truePoints = 0, reconstructedPoints = 0;  // after resampling
    std::size_t trueStrands = 0, followedStrands = 0;     // strands with at least two points
    std::size_t comparedPoints = 0;                       // work done: point pairs compared
};

// Points `spacing` apart along the polyline from its first point, plus its last point when
// the remainder is longer than a hundredth of the spacing. A polyline without length gives
// no point: it has no direction to compare.
strandPolyline resampleStrand(const strandPolyline& strand, float spacing);

// Precision and recall are 0 where their set is empty; the F-score is 0 where both are.
strandAccuracyReport measureStrandAccuracy(const std::vector<strandPolyline>& truth,
                                           const std::vector<strandPolyline>& reconstructed,
                                           const strandAccuracyOptions& options = {});

// The same report (all but the work count) by comparing every point with every other, on one
// thread: the reference that the tests hold the fast measure to, for small sets only.
strandAccuracyReport measureStrandAccuracyPlainly(const std::vector<strandPolyline>& truth,
                                                  const std::vector<strandPolyline>& reconstructed,
                                                  const strandAccuracyOptions& options = {});
