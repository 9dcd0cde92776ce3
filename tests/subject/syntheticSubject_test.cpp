// The synthetic subject: deterministic, drawn by the view mapping, its project folder loads
// into the application, and the orientation analysis reads the drawn hair directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "appHarness.h"
#include "argmaxCode.h"
#include "hairFilter.h"
#include "headDistance.h"
#include "strandText.h"
#include "subjectProject.h"

using namespace apptest;

namespace {

std::string dataFolder() { return DATA_DIR; }

// The folder is only a placeholder; a test that writes a project replaces it with a scratch path,
// as TheProjectFolderLoadsAsAProject does. Unless a test asks otherwise, a build uses 6000 strands
// and seed 7.
subjectOptions optionsFor(hairStyle style, int strands = 6000, std::uint64_t seed = 7) {
    subjectOptions o;
    o.folder = "unused";
    o.dataFolder = dataFolder();
    o.hair.style = style;
    o.hair.strands = strands;
    o.hair.seed = seed;
    return o;
}

// One built subject per style, shared by the tests of this file.
const subject& builtSubject(hairStyle style) {
    // Each subject is built once per style, on its first request, and kept for the whole run. The
    // subject sits behind a unique_ptr, so the reference handed out stays on the same object after
    // later styles are added to the map.
    static std::map<hairStyle, std::unique_ptr<subject>> cache;
    std::unique_ptr<subject>& s = cache[style];
    if (!s) {
        s = std::make_unique<subject>();
        std::string error;
        // EXPECT rather than ASSERT: a failed build marks the calling test as failed but still
        // returns the partly built subject. Later calls for that style do not retry, because the
        // pointer is already set.
        EXPECT_TRUE(buildSubject(optionsFor(style), *s, error)) << error;
    }
    return *s;
}

// The vector must hold exactly 3*w*h bytes, interleaved RGB, row after row, because it is copied
// straight into the pixel data.
ofImage toImage(const std::vector<std::uint8_t>& rgb, int w, int h) {
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    std::copy(rgb.begin(), rgb.end(), image.getPixels().getData());
    return image;
}

// The styles that every per-style test below loops over.
const hairStyle kStyles[] = {hairStyle::shortCombedBack, hairStyle::shoulderLengthParted};

TEST(SyntheticSubject, TheSameSeedGivesTheSameSubjectAndAnotherSeedAnother) {
    subject a, b, c;
    std::string error;
    // Seeds 3 and 3 must give identical subjects, and seed 4 a different one.
    ASSERT_TRUE(buildSubject(optionsFor(hairStyle::shortCombedBack, 2000, 3), a, error)) << error;
    ASSERT_TRUE(buildSubject(optionsFor(hairStyle::shortCombedBack, 2000, 3), b, error)) << error;
    ASSERT_TRUE(buildSubject(optionsFor(hairStyle::shortCombedBack, 2000, 4), c, error)) << error;
    ASSERT_EQ(a.hair.strands.size(), 2000u);
    bool same = true;
    // `same` is part of the loop condition, so the comparison stops at the first strand whose
    // length or point coordinates differ.
    for (std::size_t s = 0; s < a.hair.strands.size() && same; ++s) {
        same = a.hair.strands[s].size() == b.hair.strands[s].size();
        for (std::size_t k = 0; same && k < a.hair.strands[s].size(); ++k)
            same = a.hair.strands[s][k].x == b.hair.strands[s][k].x &&
                   a.hair.strands[s][k].y == b.hair.strands[s][k].y && a.hair.strands[s][k].z == b.hair.strands[s][k].z;
    }
    EXPECT_TRUE(same);
    // With the same seed, all eight rendered views must match byte for byte; with the other seed,
    // only view 0 is checked for a difference.
    for (int v = 0; v < 8; ++v) EXPECT_EQ(a.views[v].rgb, b.views[v].rgb) << v;
    EXPECT_NE(a.views[0].rgb, c.views[0].rgb);
}

TEST(SyntheticSubject, StrandsAreRootedOnTheScalpOnePixelApartAndOutsideTheHead) {
    for (hairStyle style : kStyles) {
        SCOPED_TRACE(hairStyleName(style));
        const subject& s = builtSubject(style);
        ASSERT_EQ(s.hair.strands.size(), 6000u);
        // The distance query is built over the head's own triangles; the strand points below are
        // measured against it.
        const headDistance inside(s.head.headPoints, s.head.headTriangles, 3.0f, 40.0f);
        // The first strands grow from the scalp's own vertices, in file order.
        for (std::size_t i = 0; i < std::min<std::size_t>(50, s.head.rootPoints.size()); ++i) {
            // Only x and z of each strand's first point are compared with the matching root, for
            // the first 50 roots or fewer.
            EXPECT_EQ(s.hair.strands[i][0].x, s.head.rootPoints[i].x);
            EXPECT_EQ(s.hair.strands[i][0].z, s.head.rootPoints[i].z);
        }
        double gaps = 0, longest = 0;
        std::size_t count = 0, within = 0, points = 0;
        for (const auto& strand : s.hair.strands) {
            ASSERT_GE(strand.size(), 10u);
            for (std::size_t k = 1; k < strand.size(); ++k) {
                // Every step between neighbouring points counts toward the mean step length and
                // the longest step.
                const double g = length(strand[k] - strand[k - 1]);
                gaps += g, longest = std::max(longest, g), ++count;
            }
            // Points before index 5 are left out, so only hair past the root is counted as lying
            // within 0.5 of the head.
            for (std::size_t k = 5; k < strand.size(); ++k, ++points) within += inside.distance(strand[k]) < 0.5f;
        }
        // The mean step must lie between 0.95 and 1.05 units.
        EXPECT_NEAR(gaps / count, 1.0, 0.05);
        EXPECT_LT(longest, 1.6);
        EXPECT_LT(double(within) / points, 0.002);  // past the root, hair stays off the skin
    }
}

TEST(SyntheticSubject, ViewsFollowTheViewMapping) {
    // The turn by -45 v degrees about +y, then (W div 2 + x', H div 2 - y').
    struct mapping {
        v3 world;
        int view;
        float x, y;
    };
    // r is cos 45° = sin 45°, about 0.7071, which appears in the diagonal views.
    const float r = std::sqrt(0.5f);
    // Image size 540x720, so the image centre is (270, 360). For example, (10, 20, 0) in view 0 is
    // not turned and lands at (270 + 10, 360 - 20) = (280, 340). (10, 0, 0) in view 1 is turned by
    // -45° and lands at x = 270 + 10r ≈ 277.07.
    const std::vector<mapping> cases = {
        {{0, 0, 0}, 3, 270, 360},           {{10, 20, 0}, 0, 280, 340},         {{0, 0, 10}, 2, 260, 360},
        {{0, 0, 10}, 6, 280, 360},          {{10, 0, 0}, 4, 260, 360},          {{10, 0, 0}, 1, 270 + 10 * r, 360},
        {{0, 5, 10}, 1, 270 - 10 * r, 355}, {{0, 5, 10}, 7, 270 + 10 * r, 355},
    };
    for (const mapping& m : cases) {
        float x, y;
        projectToView(m.world, m.view, 540, 720, x, y);
        EXPECT_NEAR(x, m.x, 1e-4) << m.view;
        EXPECT_NEAR(y, m.y, 1e-4) << m.view;
    }
    // The head drawn without hair covers the pixels its projected vertices fall in.
    const subject& s = builtSubject(hairStyle::shortCombedBack);
    grownHair none;
    for (int v : {0, 2, 5}) {
        SCOPED_TRACE(v);
        const renderedView bare = renderSubjectView(s.head, none, v, renderStyle{});
        // lo starts high and hi starts at -1, so the first vertex sets both bounds. The right and
        // bottom bounds take the rounded coordinate less one: a vertex at x 280.0 bounds the box
        // at pixel 279.
        int lo[2] = {1 << 30, 1 << 30}, hi[2] = {-1, -1};
        for (const v3& p : s.head.headPoints) {
            float x, y;
            projectToView(p, v, 540, 720, x, y);
            lo[0] = std::min(lo[0], int(std::lround(x))), hi[0] = std::max(hi[0], int(std::lround(x)) - 1);
            lo[1] = std::min(lo[1], int(std::lround(y))), hi[1] = std::max(hi[1], int(std::lround(y)) - 1);
        }
        int blo[2] = {1 << 30, 1 << 30}, bhi[2] = {-1, -1};
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 540; ++x) {
                const std::uint8_t* p = &bare.rgb[3 * (std::size_t(y) * 540 + x)];
                // Only pixels of exactly this colour are skipped; every other pixel widens the box
                // of drawn pixels.
                if (p[0] == 188 && p[1] == 196 && p[2] == 204) continue;
                blo[0] = std::min(blo[0], x), bhi[0] = std::max(bhi[0], x);
                blo[1] = std::min(blo[1], y), bhi[1] = std::max(bhi[1], y);
            }
        // The neck may run out of the image at the bottom.
        const int size[2] = {540, 720};
        for (int a = 0; a < 2; ++a) {
            // The expected box is clipped to the image before both boxes are compared, with one
            // pixel of tolerance on each side.
            lo[a] = std::max(lo[a], 0), hi[a] = std::min(hi[a], size[a] - 1);
            EXPECT_NEAR(blo[a], lo[a], 1) << a;
            EXPECT_NEAR(bhi[a], hi[a], 1) << a;
        }
    }
}

TEST(SyntheticSubject, MasksAndPhotosAreThoseOfACommittedSegmentation) {
    for (hairStyle style : kStyles) {
        SCOPED_TRACE(hairStyleName(style));
        const subject& s = builtSubject(style);
        for (int v = 0; v < 8; ++v) {
            const renderedView& view = s.views[v];
            ASSERT_EQ(view.width, 540);
            ASSERT_EQ(view.height, 720);
            std::size_t hair = 0, drawn = 0;
            // hairMask entries are summed as counts, so each hair pixel adds one. A negative
            // hairDirection counts as a pixel with no drawn direction.
            for (std::size_t i = 0; i < view.hairMask.size(); ++i) {
                hair += view.hairMask[i];
                drawn += view.hairMask[i] && view.hairDirection[i] >= 0;
            }
            const double share = double(hair) / view.hairMask.size();
            // In each view, hair must cover between 5% and 60% of the image, and over 95% of hair
            // pixels must carry a direction.
            EXPECT_GT(share, 0.05) << v;
            EXPECT_LT(share, 0.6) << v;
            EXPECT_GT(double(drawn) / hair, 0.95) << v;
        }
    }
}

TEST(SyntheticSubject, TheProjectFolderLoadsAsAProject) {
    for (hairStyle style : kStyles) {
        SCOPED_TRACE(hairStyleName(style));
        const subject& s = builtSubject(style);
        scratchFolder dir;
        subjectOptions o = optionsFor(style);
        // The subject is the cached build; only the folder differs from its options, so the files
        // are written into a fresh scratch folder.
        o.folder = dir.path();
        std::string error;
        ASSERT_TRUE(writeSubjectProject(o, s, error)) << error;

        // The files as written.
        ofImage mask, segmented, original;
        // View 2's three images, read back from the BinMask, Segmented and Original subfolders.
        ASSERT_TRUE(mask.load(dir.file("BinMask/02_Side Left.png")));
        ASSERT_TRUE(segmented.load(dir.file("Segmented/02_Side Left.png")));
        ASSERT_TRUE(original.load(dir.file("Original/02_Side Left.png")));
        EXPECT_TRUE(samePixels(original, toImage(s.views[2].rgb, 540, 720)));
        // Every third pixel in each direction is sampled, 180 x 240 = 43,200 checks per style.
        for (int y = 0; y < 720; y += 3)
            for (int x = 0; x < 540; x += 3) {
                const bool hair = s.views[2].hairMask[std::size_t(y) * 540 + x] != 0;
                ASSERT_EQ(mask.getColor(x, y), hair ? ofColor(255, 255, 255) : ofColor(0, 0, 0));
                // The segmented image keeps the original colour on hair and is black everywhere
                // else; the mask is white on hair and black elsewhere.
                ASSERT_EQ(segmented.getColor(x, y), hair ? original.getColor(x, y) : ofColor(0, 0, 0));
            }
        strandTextFile truth;
        ASSERT_TRUE(readStrandTextFile(dir.file("truth/strands.txt"), truth, &error)) << error;
        ASSERT_EQ(truth.strands.size(), s.hair.strands.size());
        // Column 1 of a truth point is compared with y, so strand 17's fourth point must carry the
        // subject's y value.
        EXPECT_NEAR(truth.strands[17][3][1], s.hair.strands[17][3].y, 1e-5);

        AppHarness h;
        // The scripted dialog answers the next file request with the subject's project file.
        h.dialogs->push(dir.file("subject.txt"));
        {
            consoleCapture quiet;
            h.app.loadProjectPressed();
        }
        EXPECT_EQ(h.app.imageState, ofApp::mainScreen);
        // The project folder is kept with a trailing slash.
        EXPECT_EQ(h.app.projectFolder, dir.path() + "/");
        EXPECT_EQ(h.app.lastImageWidth, 540);
        EXPECT_EQ(h.app.lastImageHeight, 720);
        EXPECT_EQ(h.app.filter->getState(), 5);
        for (int v = 0; v < 8; ++v) {
            SCOPED_TRACE(v);
            const hairView& view = *h.app.views[v];
            EXPECT_EQ(view.getState(), 2);  // Edited without Confidence: queued for the analysis
            for (const ofImage& image :
                 {view.getOriginal(), view.getBinMask(), view.getSegmented(), view.getEdited()}) {
                EXPECT_EQ(image.getWidth(), 540);
                EXPECT_EQ(image.getHeight(), 720);
            }
            EXPECT_TRUE(samePixels(view.getOriginal(), toImage(s.views[v].rgb, 540, 720)));
        }
        EXPECT_TRUE(h.app.landmarkReady[0]);
        EXPECT_TRUE(h.app.landmarkReady[1]);
        EXPECT_TRUE(h.app.landmarkReady[2]);
        // The views read back the projected template, half a pixel towards the top left.
        for (int v : {0, 1, 7}) {
            SCOPED_TRACE(v);
            const hairView& view = *h.app.views[v];
            ASSERT_TRUE(view.getHasLandmarks());
            ASSERT_EQ(view.getLandmarks().size(), 68u);
            for (int j = 0; j < 68; ++j) {
                float x, y;
                projectToView(s.head.landmarks[j], v, 540, 720, x, y);
                const ofVec2f cell = view.getLandmarks()[j];
                // Landmarks are held in cell units; scaling by 540 over the cell width, and 720
                // over the cell height, turns them back into pixels.
                EXPECT_NEAR(cell.x * 540.0f / view.getCellWidth(), x - 0.5f, 0.01f) << j;
                EXPECT_NEAR(cell.y * 720.0f / view.getCellHeight(), y - 0.5f, 0.01f) << j;
            }
        }
        for (int v : {2, 3, 4, 5, 6}) EXPECT_FALSE(h.app.views[v]->getHasLandmarks()) << v;
    }
}

// The analysis's index a stands for the hair direction 84.375 - 5.625 a degrees (y up), and
// the read-back of the views and the 3D stage gives that direction; a reading turned by two
// index steps either way agrees less with the drawn hair.
// Checked on the side view, where most hair shows; the front view is printed for comparison.
TEST(SyntheticSubject, TheOrientationAnalysisReadsTheDrawnDirections) {
    for (hairStyle style : kStyles) {
        const subject& s = builtSubject(style);
        for (int v : {0, 2}) {
            SCOPED_TRACE(hairStyleName(style));
            SCOPED_TRACE(v);
            const renderedView& view = s.views[v];
            // The mask is white on hair and black elsewhere. The edited image keeps the rendered
            // colour on hair only, and the same image is given to the filter as both segmented and
            // edited.
            std::vector<std::uint8_t> mask(view.rgb.size()), edited(view.rgb.size());
            for (std::size_t i = 0; i < view.hairMask.size(); ++i)
                for (int c = 0; c < 3; ++c) {
                    mask[3 * i + c] = view.hairMask[i] ? 255 : 0;
                    edited[3 * i + c] = view.hairMask[i] ? view.rgb[3 * i + c] : 0;
                }
            hairFilter filter;
            filter.setupFilter();
            filter.setBinMask(toImage(mask, 540, 720));
            filter.setSegmented(toImage(edited, 540, 720));
            filter.setEdited(toImage(edited, 540, 720));
            {
                consoleCapture quiet;
                // The orientation pass runs with its console output captured, so the test log
                // stays quiet.
                filter.processOrientation();
            }
            const ofImage argmax = filter.getArgmax();
            ASSERT_EQ(argmax.getWidth(), 540);
            std::size_t counted = 0, own = 0, readBack = 0, ownClose = 0, turnedUp = 0, turnedDown = 0;
            // Orientations repeat every 180°, so the difference is folded into the range 0 to 90.
            // For example, 10° and 170° give 160, folded to 20.
            auto differs = [](double a, double b) {
                const double d = std::fmod(std::fabs(a - b), 180.0);
                return std::min(d, 180.0 - d);
            };
            for (int y = 0; y < 720; ++y)
                for (int x = 0; x < 540; ++x) {
                    const std::size_t i = std::size_t(y) * 540 + x;
                    const ofColor c = argmax.getColor(x, y);
                    // A pixel is counted only if it is hair, has a drawn direction, and its argmax
                    // colour has red equal to blue with red at most 31. Red is then the index a: a
                    // = 0 gives 84.375° and a = 31 gives -90°, so 32 steps of 5.625° span 180°.
                    if (!view.hairMask[i] || view.hairDirection[i] < 0 || c.r != c.b || c.r > 31) continue;
                    ++counted;
                    const double drawn = view.hairDirection[i];
                    own += differs(84.375 - 5.625 * c.r, drawn) < 15;
                    // Within one index step means within 5.625°.
                    ownClose += differs(84.375 - 5.625 * c.r, drawn) <= 5.625;
                    readBack += differs(argmaxOrientation(c.r), drawn) < 15;
                    // 95.625 and 73.125 are the index convention shifted by two steps, ±11.25°,
                    // used as the readings it must beat.
                    turnedUp += differs(95.625 - 5.625 * c.r, drawn) < 15;
                    turnedDown += differs(73.125 - 5.625 * c.r, drawn) < 15;
                }
            ASSERT_GT(counted, 10000u);
            const double ownShare = double(own) / counted;
            std::printf(
                "%s hair, view %d: %zu hair pixels; within 15 degrees: %.3f by the analysis's index "
                "convention, %.3f and %.3f turned by two steps up and down; within one index step: %.3f\n",
                hairStyleName(style), v, counted, ownShare, double(turnedUp) / counted,
                double(turnedDown) / counted, double(ownClose) / counted);
            // The read-back must reach the same count within 15° as the index formula does.
            EXPECT_EQ(readBack, own);
            // Only the side view, view 2, is held to thresholds; view 0 is only printed.
            if (v == 2) {
                EXPECT_GT(ownShare, 0.5);
                EXPECT_GT(own, turnedUp);
                EXPECT_GT(own, turnedDown);
            }
        }
    }
}

TEST(SyntheticSubject, OriginalImagesOfEachStyleAreKeptForALook) {
    for (hairStyle style : kStyles) {
        const subject& s = builtSubject(style);
        const std::string folder = std::string(TEST_OUTPUT_DIR) + "/subject-" + hairStyleName(style);
        std::filesystem::create_directories(folder);
        // The eight views and, for a look at a glance, all of them at half size on one sheet.
        ofImage sheet;
        // The sheet is 4 x 2 tiles, each 270x360, half the size of a 540x720 view.
        sheet.allocate(4 * 270, 2 * 360, OF_IMAGE_COLOR);
        for (int v = 0; v < 8; ++v) {
            const ofImage image = toImage(s.views[v].rgb, 540, 720);
            EXPECT_TRUE(image.save(folder + "/" + subjectImageName(v)));
            for (int y = 0; y < 360; ++y)
                for (int x = 0; x < 270; ++x) {
                    int sum[3] = {0, 0, 0};
                    for (int k = 0; k < 4; ++k) {
                        // Each sheet pixel averages a 2x2 block of the view: k & 1 picks the
                        // column and k >> 1 the row. Integer division truncates the mean.
                        const ofColor c = image.getColor(2 * x + (k & 1), 2 * y + (k >> 1));
                        sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                    }
                    // View v goes to column v % 4 and row v / 4. For example, view 5 starts at
                    // (270, 360).
                    sheet.setColor((v % 4) * 270 + x, (v / 4) * 360 + y, ofColor(sum[0] / 4, sum[1] / 4, sum[2] / 4));
                }
        }
        EXPECT_TRUE(sheet.save(folder + "/all-views.png"));
    }
}

}  // namespace
