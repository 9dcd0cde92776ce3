// The strand-accuracy measure on small sparse strand sets, where the expected score is
// known exactly, and the strand text files it reads.
#include "strandAccuracy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "strandText.h"

namespace {

// `count` vertical strands 20 px apart, each `length` px long with points `step` apart.
std::vector<strandPolyline> parallelStrands(int count, float length, float step = 1.0f) {
    // Builds the strands one by one; with the default step and a length of 100 each strand has 101
    // points, at y = 0, 1, …, 100, with x = 20·i and z = 5.
    std::vector<strandPolyline> out;
    for (int i = 0; i < count; ++i) {
        strandPolyline s;
        // The 1e-4 slack keeps the end point despite float rounding in the running sum. With step
        // 7 the points stop at y = 98, so the strand is 2 px shorter than with step 1.
        for (float t = 0; t <= length + 1e-4f; t += step) s.push_back({20.0f * i, t, 5.0f});
        out.push_back(s);
    }
    return out;
}

// Takes the set by value, so the caller's strands stay unchanged. It shifts only x and z, leaving
// the direction of each strand as it was.
std::vector<strandPolyline> moved(std::vector<strandPolyline> set, float dx, float dz = 0) {
    for (auto& s : set)
        for (auto& p : s) p[0] += dx, p[2] += dz;
    return set;
}

// Each strand turned by `degrees` about its own middle, in the x-y plane.
std::vector<strandPolyline> turned(std::vector<strandPolyline> set, double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    for (auto& strand : set) {
        // The pivot is copied before the loop changes the strand's points. For 101 points it is
        // index 50, the point at y = 50, so a 30-degree turn moves each end about 50·sin 30° = 25
        // px sideways.
        const strandPoint mid = strand[strand.size() / 2];
        for (auto& p : strand) {
            const double x = p[0] - mid[0], y = p[1] - mid[1];
            p[0] = float(mid[0] + c * x - s * y);
            p[1] = float(mid[1] + s * x + c * y);
        }
    }
    return set;
}

std::vector<strandPolyline> reversed(std::vector<strandPolyline> set) {
    // Only the order of the points changes, not their positions. The "reversed in direction" case
    // expects this to score as well as the truth itself.
    for (auto& s : set) std::reverse(s.begin(), s.end());
    return set;
}

std::vector<strandPolyline> everyOther(const std::vector<strandPolyline>& set) {
    std::vector<strandPolyline> out;
    // Keeps indexes 0, 2, 4, …, so ten strands become five. That is why the "half removed" case
    // expects recall 0.5 but precision 1.
    for (std::size_t i = 0; i < set.size(); i += 2) out.push_back(set[i]);
    return out;
}

// One expected outcome of comparing a reconstruction with the truth. The precision and recall
// arrays line up with the three default distances, and followed is the expected followedShare.
struct scoreCase {
    const char* name;
    std::vector<strandPolyline> truth, reconstructed;
    double precision[3], recall[3];  // at 2, 4 and 8 px
    double followed;
};

TEST(StrandAccuracy, SparseSetsScoreAsExpected) {
    const auto truth = parallelStrands(10, 100);
    const std::vector<scoreCase> cases = {
        {"truth against itself", truth, truth, {1, 1, 1}, {1, 1, 1}, 1},
        {"moved sideways by 3 px", truth, moved(truth, 3), {0, 1, 1}, {0, 1, 1}, 1},
        {"moved in depth by 3 px", truth, moved(truth, 0, 3), {0, 1, 1}, {0, 1, 1}, 1},
        {"moved sideways by 6 px", truth, moved(truth, 6), {0, 0, 1}, {0, 0, 1}, 0},
        {"crossing at 30 degrees", truth, turned(truth, 30), {0, 0, 0}, {0, 0, 0}, 0},
        {"reversed in direction", truth, reversed(truth), {1, 1, 1}, {1, 1, 1}, 1},
        {"sparser points", truth, parallelStrands(10, 100, 7.0f), {1, 1, 1}, {1, 1, 1}, 1},
        {"denser points", truth, parallelStrands(10, 100, 0.25f), {1, 1, 1}, {1, 1, 1}, 1},
        {"half the strands removed", truth, everyOther(truth), {1, 1, 1}, {0.5, 0.5, 0.5}, 0.5},
        {"nothing reconstructed", truth, {}, {0, 0, 0}, {0, 0, 0}, 0},
    };
    // Sideways and depth shifts of 3 px count at 4 and 8 px but not at 2 px. A 6 px shift counts
    // only at 8 px and is not followed. A 30-degree crossing fails the angle limit at every
    // distance.
    for (const scoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        const strandAccuracyReport r = measureStrandAccuracy(c.truth, c.reconstructed);
        ASSERT_EQ(r.scores.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(r.scores[k].distance);
            EXPECT_NEAR(r.scores[k].precision, c.precision[k], 1e-9);
            EXPECT_NEAR(r.scores[k].recall, c.recall[k], 1e-9);
            const double p = c.precision[k], q = c.recall[k];
            // The F-score is checked as the harmonic mean of the expected precision and recall,
            // taken as 0 when both are 0 so that there is no division by zero.
            EXPECT_NEAR(r.scores[k].fScore, p + q > 0 ? 2 * p * q / (p + q) : 0, 1e-9);
        }
        EXPECT_NEAR(r.followedShare, c.followed, 1e-9);
    }
}

TEST(StrandAccuracy, DirectionsWithinTwentyDegreesCountAndWiderOnesDoNot) {
    // One long true strand; a short reconstructed strand through its middle at an angle.
    const std::vector<strandPolyline> truth = {{{0, -50, 0}, {0, 50, 0}}};
    // The short strand is 4 px long, centred on the true strand and turned by the given degrees
    // from it. Its points lie at most 2 px off the true strand, well inside 8 px, so only the
    // angle decides precision at 8 px.
    for (double degrees : {0.0, 10.0, 19.0, 21.0, 45.0, 90.0, 160.0, 170.0}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * 3.14159265358979323846 / 180.0;
        const strandPolyline shortStrand = {{float(-2 * std::sin(a)), float(-2 * std::cos(a)), 0},
                                            {float(2 * std::sin(a)), float(2 * std::cos(a)), 0}};
        const strandAccuracyReport r = measureStrandAccuracy(truth, {shortStrand});
        // Directions are unsigned, so 170 degrees counts as 10 and passes. 160 counts as exactly
        // 20, which fails because the limit is strictly below 20.
        const double diff = std::min(degrees, 180 - degrees);  // unsigned directions
        EXPECT_EQ(r.scores[2].precision, diff < 20 ? 1.0 : 0.0);
    }
}

TEST(StrandAccuracy, FollowingNeedsHalfTheTrueStrandFromOneStrand) {
    const std::vector<strandPolyline> truth = {{{0, 0, 0}, {0, 100, 0}}};
    struct followCase {
        std::vector<strandPolyline> reconstructed;
        bool followed;
    };
    // The true strand is 100 px long, so following it needs at least 50 px covered by a single
    // reconstructed strand within the follow distance. Distances of 3.5 px pass and 4.5 px fail.
    const std::vector<followCase> cases = {
        {{{{1, 0, 0}, {1, 60, 0}}}, true},                             // 60 % by one strand
        {{{{1, 0, 0}, {1, 40, 0}}}, false},                            // 40 %
        {{{{1, 0, 0}, {1, 35, 0}}, {{1, 36, 0}, {1, 75, 0}}}, false},  // 75 % but from two strands
        {{{{3.5f, 0, 0}, {3.5f, 100, 0}}}, true},                      // all of it, 3.5 px away
        {{{{4.5f, 0, 0}, {4.5f, 100, 0}}}, false},                     // beyond 4 px
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const strandAccuracyReport r = measureStrandAccuracy(truth, cases[i].reconstructed);
        EXPECT_EQ(r.followedShare, cases[i].followed ? 1.0 : 0.0);
    }
}

TEST(StrandAccuracy, ResamplingPutsPointsOnePixelApart) {
    // A bent polyline of length 10 + 2.5 with uneven points.
    const strandPolyline s = {{0, 0, 0}, {0, 3, 0}, {0, 10, 0}, {2.5f, 10, 0}};
    // The path is 3 + 7 + 2.5 = 12.5 px long. Samples fall at arc lengths 0 to 12, and the end
    // point is added after them. The bend falls at arc length 10, which is a whole number, so
    // every chord between samples is exactly 1 px.
    const strandPolyline r = resampleStrand(s, 1.0f);
    ASSERT_EQ(r.size(), 14u);  // 0..12 and the end point
    // The last gap is skipped: it runs from arc length 12 to the end point at 12.5, so it is only
    // 0.5 px.
    for (std::size_t i = 1; i + 1 < r.size(); ++i)
        EXPECT_NEAR(std::hypot(r[i][0] - r[i - 1][0], r[i][1] - r[i - 1][1]), 1.0f, 1e-5f) << i;
    EXPECT_EQ(r.back(), s.back());
    // A single point, or two equal points, has no length, and resampling gives nothing.
    EXPECT_TRUE(resampleStrand({{1, 2, 3}}, 1.0f).empty());
    EXPECT_TRUE(resampleStrand({{1, 2, 3}, {1, 2, 3}}, 1.0f).empty());
}

// One strand sits a million pixels from the rest, and one strand is a lone point. The far strand
// must still be matched with itself, and the lone point is left out, so four true strands are
// counted.
TEST(StrandAccuracy, FarApartPointsAndStrandsWithoutLengthDoNotBreakTheGrid) {
    std::vector<strandPolyline> truth = parallelStrands(3, 50);
    truth.push_back({{1e6f, -1e6f, 1e6f}, {1e6f, -1e6f + 30, 1e6f}});
    truth.push_back({{5, 5, 5}});  // no direction: not counted
    const strandAccuracyReport r = measureStrandAccuracy(truth, truth);
    EXPECT_EQ(r.trueStrands, 4u);
    for (const auto& s : r.scores) EXPECT_EQ(s.fScore, 1.0);
    EXPECT_EQ(r.followedShare, 1.0);
}

TEST(StrandAccuracy, OptionsAreChecked) {
    strandAccuracyOptions o;
    EXPECT_TRUE(o.check());
    const char* why = nullptr;
    o.distances = {};
    EXPECT_FALSE(o.check(&why));
    EXPECT_NE(why, nullptr);
    // Resetting to defaults before each change makes each check fail for that one field alone.
    o = {};
    o.maxAngleDegrees = 0;
    EXPECT_FALSE(o.check());
    o = {};
    o.spacing = -1;
    EXPECT_FALSE(o.check());
    // The options still hold the negative spacing here, so the measure returns no scores instead
    // of measuring.
    const strandAccuracyReport r = measureStrandAccuracy(parallelStrands(2, 10), parallelStrands(2, 10), o);
    EXPECT_TRUE(r.scores.empty());
}

TEST(StrandAccuracy, OneThreadAndManyGiveTheSameReport) {
    const auto truth = parallelStrands(40, 300);
    // After the 2.5 px shift and the 3-degree turn about the middle, the ends of a 300 px strand
    // move by about 150·sin 3° ≈ 7.9 px. Only part of each strand stays within 2 px, while much of
    // it is within 4 px.
    const auto recon = turned(moved(truth, 2.5f), 3);
    strandAccuracyOptions one, many;
    one.threads = 1;
    many.threads = 8;
    const strandAccuracyReport a = measureStrandAccuracy(truth, recon, one);
    const strandAccuracyReport b = measureStrandAccuracy(truth, recon, many);
    // Splitting the work over threads must not change any count. The reports are therefore
    // compared exactly, not within a tolerance.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.scores[k].precision, b.scores[k].precision);
        EXPECT_EQ(a.scores[k].recall, b.scores[k].recall);
    }
    EXPECT_EQ(a.followedStrands, b.followedStrands);
    EXPECT_GT(a.scores[1].precision, 0.0);
    EXPECT_LT(a.scores[0].precision, 1.0);
}

// Small random strand sets: curved strands in a box a few strands wide, and a
// "reconstruction" of moved, turned, cut, reversed and made-up strands, so that matches
// fall at every distance and angle and some strands are followed only in part.
struct randomSets {
    std::vector<strandPolyline> truth, reconstructed;
};

randomSets randomStrandSets(unsigned seed) {
    // A linear congruential generator seeded from the test seed, so each seed always gives the
    // same strand sets.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto uniform = [&](double lo, double hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits of the state, divided by 2^53, give a fraction in [0, 1) that is then
        // scaled into [lo, hi).
        return lo + (hi - lo) * double(state >> 11) / double(1ull << 53);
    };
    auto curved = [&](strandPoint at) {
        strandPolyline s{at};
        double heading = uniform(0, 6.283), pitch = uniform(-0.5, 0.5);
        // A strand has between 2 and 49 points. Each step is 0.3 to 3 px long, with heading and
        // pitch drifting a little at each step.
        const int points = int(uniform(2, 50));
        for (int i = 1; i < points; ++i) {
            const double step = uniform(0.3, 3.0);
            heading += uniform(-0.3, 0.3), pitch += uniform(-0.2, 0.2);
            at = {float(at[0] + step * std::cos(heading) * std::cos(pitch)),
                  float(at[1] + step * std::sin(heading) * std::cos(pitch)), float(at[2] + step * std::sin(pitch))};
            s.push_back(at);
        }
        return s;
    };
    auto anywhere = [&] { return strandPoint{float(uniform(0, 30)), float(uniform(0, 30)), float(uniform(0, 10))}; };
    randomSets sets;
    for (int i = 0; i < 40; ++i) sets.truth.push_back(curved(anywhere()));
    // These two strands have no length, so they check that such strands are left out the same way
    // by both measures.
    sets.truth.push_back({{3, 3, 3}});             // a single point
    sets.truth.push_back({{4, 4, 4}, {4, 4, 4}});  // no length
    for (const strandPolyline& t : sets.truth) {
        // 15 % of true strands get no match. The rest are turned by up to about 23 degrees about
        // their root and shifted by up to 5 px sideways and 2 px in depth.
        const double kind = uniform(0, 1);
        if (kind < 0.15) continue;  // not found
        strandPolyline r = t;
        const double dx = uniform(-5, 5), dy = uniform(-5, 5), dz = uniform(-2, 2);
        const double turn = uniform(-0.4, 0.4), c = std::cos(turn), sn = std::sin(turn);
        for (strandPoint& p : r) {
            const double x = p[0] - t[0][0], y = p[1] - t[0][1];
            p = {float(t[0][0] + c * x - sn * y + dx), float(t[0][1] + sn * x + c * y + dy), float(p[2] + dz)};
        }
        // Only strands with kind in [0.15, 0.4) and more than four points are cut. The factor is 2
        // to 8 tenths, since the uniform value is truncated to a whole number.
        if (kind < 0.4 && r.size() > 4) r.resize(r.size() * std::size_t(uniform(2, 9)) / 10);  // cut
        if (uniform(0, 1) < 0.3) std::reverse(r.begin(), r.end());
        sets.reconstructed.push_back(r);
        if (uniform(0, 1) < 0.3) sets.reconstructed.push_back(curved(t[t.size() / 2]));  // made up, nearby
    }
    return sets;
}

TEST(StrandAccuracy, FastMeasureGivesTheReportOfComparingEveryPointWithEveryOther) {
    struct optionCase {
        const char* name;
        strandAccuracyOptions options;
    };
    std::vector<optionCase> cases(6);
    cases[0].name = "defaults";
    cases[1].name = "distances unsorted and repeated, three threads";
    // Distances that repeat and are out of order must give one score per entry, in the given
    // order, from both measures alike.
    cases[1].options.distances = {8, 1, 4, 1, 2.5f};
    cases[1].options.threads = 3;
    cases[2].name = "wide angle, far following";
    cases[2].options.maxAngleDegrees = 45;
    cases[2].options.followDistance = 6;
    cases[3].name = "close following of a third";
    cases[3].options.followDistance = 2;
    cases[3].options.followShare = 0.3f;
    cases[4].name = "all of a strand, one thread";
    cases[4].options.followShare = 1;
    cases[4].options.threads = 1;
    cases[5].name = "other spacing";
    cases[5].options.spacing = 0.7f;
    bool someInBetween = false;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const randomSets sets = randomStrandSets(seed);
        for (const optionCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            const strandAccuracyReport fast = measureStrandAccuracy(sets.truth, sets.reconstructed, c.options);
            // The plain measure compares every point with every other. The fast report must match
            // it field for field, with exact equality.
            const strandAccuracyReport plain = measureStrandAccuracyPlainly(sets.truth, sets.reconstructed, c.options);
            EXPECT_EQ(fast.truePoints, plain.truePoints);
            EXPECT_EQ(fast.reconstructedPoints, plain.reconstructedPoints);
            EXPECT_EQ(fast.trueStrands, plain.trueStrands);
            EXPECT_EQ(fast.followedStrands, plain.followedStrands);
            ASSERT_EQ(fast.scores.size(), c.options.distances.size());
            ASSERT_EQ(plain.scores.size(), c.options.distances.size());
            for (std::size_t k = 0; k < fast.scores.size(); ++k) {
                SCOPED_TRACE(fast.scores[k].distance);
                EXPECT_EQ(fast.scores[k].distance, plain.scores[k].distance);
                EXPECT_EQ(fast.scores[k].precision, plain.scores[k].precision);
                EXPECT_EQ(fast.scores[k].recall, plain.scores[k].recall);
                EXPECT_EQ(fast.scores[k].fScore, plain.scores[k].fScore);
                // Records whether recall fell between 0.2 and 0.9 at least once. This shows the
                // random sets produce partial matches rather than only all or nothing.
                someInBetween |= plain.scores[k].recall > 0.2 && plain.scores[k].recall < 0.9;
            }
            // The fast measure must do less work, shown by comparing fewer point pairs than the
            // plain measure.
            EXPECT_LT(fast.comparedPoints, plain.comparedPoints);
            // Cases 3 and 4 set followShare to 0.3 and 1. The other cases keep 0.5, and for those
            // some true strands, but not all, should be followed.
            if (c.options.followShare == 0.5f) {  // the sets are made to be followed in part
                EXPECT_GT(plain.followedStrands, 0u);
                EXPECT_LT(plain.followedStrands, plain.trueStrands);
            }
        }
    }
    EXPECT_TRUE(someInBetween);
}

// --- strand text files -------------------------------------------------------------------

TEST(StrandText, WritesTheFileLayoutAndReadsItBack) {
    strandTextFile f;
    f.modelPosition = {2, 70, -61};
    // The middle strand is empty. It is written as a bare "next" and read back as an empty strand.
    f.strands = {{{1, 2, 3}, {4.5f, -5.25f, 6}}, {}, {{-0.125f, 0, 1e3f}}};
    std::ostringstream out;
    writeStrandText(out, f);
    // Numbers are written with six decimals. The chosen values are exact at that precision, so the
    // round trip compares equal. The file ends with "end" and no newline.
    EXPECT_EQ(out.str(),
              "pos\n2.000000 70.000000 -61.000000\nscaled\n0\n"
              "1.000000 2.000000 3.000000\n4.500000 -5.250000 6.000000\nnext\n"
              "next\n"
              "-0.125000 0.000000 1000.000000\nnext\nend");
    std::istringstream in(out.str());
    strandTextFile back;
    ASSERT_TRUE(readStrandText(in, back));
    EXPECT_EQ(back.strands, f.strands);
    EXPECT_EQ(back.modelPosition, f.modelPosition);
}

TEST(StrandText, ReadsLikeTheApplicationsLoader) {
    std::istringstream in(
        "pos\n1 2 3\nscaled\n1\nsize\nanything at all\n0 0 0\n1 1 1 trailing\nnext\nend\n5 5 5\nnext\n9 9 9\n");
    strandTextFile f;
    ASSERT_TRUE(readStrandText(in, f));
    EXPECT_EQ(f.scaled, 1);
    // Points after the last "next" belong to no closed strand and are dropped.
    ASSERT_EQ(f.strands.size(), 2u);  // "end" in the middle goes on; 9 9 9 has no "next"
    EXPECT_EQ(f.strands[0], (strandPolyline{{0, 0, 0}, {1, 1, 1}}));
    EXPECT_EQ(f.strands[1], (strandPolyline{{5, 5, 5}}));

    // A "next" with a trailing space fails to parse. The strand read before it is kept, and the
    // error quotes the offending text.
    std::istringstream bad("pos\n1 2 3\n0 0 0\nnext\nnext \n");
    std::string error;
    EXPECT_FALSE(readStrandText(bad, f, &error));
    EXPECT_EQ(f.strands.size(), 1u);
    EXPECT_NE(error.find("next "), std::string::npos);
}

}  // namespace
