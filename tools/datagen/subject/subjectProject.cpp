/*
 * Turns options into a finished synthetic project. buildSubject checks the options, loads and
 * places the head and its landmark template, grows hair and renders the eight turned views in
 * parallel. writeSubjectProject then turns each view into Original, BinMask, Segmented and Edited
 * PNGs, writes detector-layout landmark text for the front and two front-quarter views, and saves
 * the true strands and a summary. It expects a subject from buildSubject, built with options that
 * passed check.
 */
#include "subjectProject.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

#include "parallelFor.h"
#include "ofImage.h"
#include "strandText.h"

namespace fs = std::filesystem;

namespace {

// Indexed by view number 0..7, each a further 45-degree turn; the order fixes the file names
// "00_Front.png" .. "07_Front Right.png".
const char* const kViewNames[8] = {"Front", "Front Left", "Side Left",  "Back Left",
                                   "Back",  "Back Right", "Side Right", "Front Right"};

// rgb must hold exactly w x h x 3 bytes, row by row, since it is copied straight over the
// allocated pixels.
bool savePng(const std::vector<std::uint8_t>& rgb, int w, int h, const std::string& path) {
    ofImage image;
    image.allocate(w, h, OF_IMAGE_COLOR);
    std::copy(rgb.begin(), rgb.end(), image.getPixels().getData());
    return image.save(path);
}

// One header line and one data line of the landmark detector: fields separated by a comma
// and one blank; fields 10..15 head pose, 16..83 and 84..151 the 2D landmarks in the
// detector frame, 152..355 the 3D landmarks, then one more field, since the text after a
// line's last comma is never read.
std::string landmarkFileText(const placedHead& head, int view, int width, int height) {
    std::ostringstream header;
    header << "frame, face_id, timestamp, confidence, success, gaze_0_x, gaze_0_y, gaze_0_z, gaze_1_x, gaze_1_y, "
              "pose_Tx, pose_Ty, pose_Tz, pose_Rx, pose_Ry, pose_Rz";
    for (const char* axis : {"x", "y"})
        for (int j = 0; j < 68; ++j) header << ", " << axis << "_" << j;
    for (const char* axis : {"X", "Y", "Z"})
        for (int j = 0; j < 68; ++j) header << ", " << axis << "_" << j;
    header << ", end\n";

    std::ostringstream line;
    line << std::fixed << std::setprecision(4);
    line << "1, 0, 0.0000, 0.98, 1, 0, 0, -1, 0, 0";
    const double turn = -45.0 * view * 0.017453292519943295;
    // Pose fields: translation (0, 0, 500) and a rotation about y equal to the view's turn in
    // radians, e.g. view 1 gives -0.7854 and view 7 gives -5.4978.
    line << ", 0, 0, 500, 0, " << turn << ", 0";
    std::vector<float> fx(68), fy(68);
    std::vector<v3> turned(68);
    for (int j = 0; j < 68; ++j) {
        float x, y;
        projectToView(head.landmarks[j], view, width, height, x, y);
        // The 3D landmark step takes pixel (x, y) as the point (x - W/2 + 0.5, H/2 - y - 0.5),
        // so half a pixel moves the projected position onto the pixel it names.
        imageToDetectorFrame(x - 0.5f, y - 0.5f, width, fx[j], fy[j]);
        turned[j] = viewTurn(view)(head.landmarks[j]);
    }
    for (int j = 0; j < 68; ++j) line << ", " << fx[j];
    for (int j = 0; j < 68; ++j) line << ", " << fy[j];
    for (int j = 0; j < 68; ++j) line << ", " << turned[j].x;
    // y and z are written negated, so these columns have y growing downward like the image rows
    // and z opposite to the view depth z'.
    for (int j = 0; j < 68; ++j) line << ", " << -turned[j].y;
    for (int j = 0; j < 68; ++j) line << ", " << -turned[j].z;
    line << ", 0\n";
    return header.str() + line.str();
}

}  // namespace

// An out-of-range view gives an empty name rather than reading past the table.
const char* subjectViewName(int view) { return view >= 0 && view < 8 ? kViewNames[view] : ""; }

// For example, view 3 gives "03_Back Left.png"; the single leading "0" fits one-digit views only.
std::string subjectImageName(int view) { return "0" + std::to_string(view) + "_" + subjectViewName(view) + ".png"; }

// Centres the image in a 1280-wide band, then scales by 1.5 (720 rows to 1080). With width 540 the
// offset is (1280 - 540) / 2 = 370, so the image centre x = 270 maps to (270 + 370) x 1.5 = 960,
// the middle of 1920, and y = 720 maps to 1080.
void imageToDetectorFrame(float x, float y, int width, float& frameX, float& frameY) {
    frameX = float((double(x) + (1280.0 - width) * 0.5) * 1.5);
    frameY = float(double(y) * 1.5);
}

// Only the first failing reason is left in why; why is untouched when the options pass.
bool subjectOptions::check(std::string& why) const {
    if (folder.empty())
        why = "no project folder given";
    else if (hair.strands < 1 || hair.strands > 100000)
        why = "the strand count must lie in 1 .. 100000";
    else if (width < 16 || height < 16 || width > 8192 || height > 8192)
        why = "the image size must lie in 16 .. 8192";
    else
        return true;
    return false;
}

bool buildSubject(const subjectOptions& options, subject& out, std::string& error) {
    if (!options.check(error)) return false;
    // An empty data folder falls back to the relative folder "data"; the sex picks both the head
    // model and its matching landmark template.
    const std::string data = options.dataFolder.empty() ? std::string("data") : options.dataFolder;
    const std::string obj = data + (options.female ? "/headModelFemale.obj" : "/headModelMale.obj");
    const std::string landmarks = data + (options.female ? "/landmark3d_female.txt" : "/landmark3d_male.txt");
    if (!loadPlacedHead(obj, landmarks, headPlacement{}, out.head, error)) return false;
    const headDistance distance(out.head.headPoints, out.head.headTriangles, 3.0f, 40.0f);
    out.hair = growHair(out.head, distance, options.hair);
    renderStyle style;
    style.width = options.width;
    style.height = options.height;
    // Only the shoulder-length parted style changes the base hair colour, to the lighter (120, 84,
    // 50).
    if (options.hair.style == hairStyle::shoulderLengthParted) {
        style.hair[0] = 120, style.hair[1] = 84, style.hair[2] = 50;
    }
    // The views share nothing but the read-only head and hair.
    const unsigned cores = std::thread::hardware_concurrency();
    // A thread option above zero wins; otherwise the hardware count is used, or 1 when that is
    // reported as 0. At most 8 threads run, one per view, and each task writes only its own
    // out.views[v].
    const int threads = options.hair.threads > 0 ? options.hair.threads : int(cores ? cores : 1);
    parallelFor(8, std::min(threads, 8),
                     [&](int v) { out.views[v] = renderSubjectView(out.head, out.hair, v, style); });
    return true;
}

bool writeSubjectProject(const subjectOptions& options, const subject& built, std::string& error) {
    // check guarantees a non-empty folder, so back() is valid; a slash is added only when missing.
    const std::string root = options.folder + (options.folder.back() == '/' ? "" : "/");
    std::error_code ec;
    for (const char* sub : {"Original", "BinMask", "Segmented", "Edited", "det_face", "truth"})
        fs::create_directories(root + sub, ec);
    if (ec) {
        error = "cannot create folders in " + root + ": " + ec.message();
        return false;
    }
    // Creates or empties the marker file; the temporary stream closes it at once.
    std::ofstream(root + "subject.txt", std::ios::trunc);
    for (int v = 0; v < 8; ++v) {
        const renderedView& view = built.views[v];
        const std::size_t pixels = std::size_t(view.width) * view.height;
        // The mask is 255 in all three channels on hair pixels and 0 elsewhere; segmented keeps
        // the rendered colour only on hair pixels.
        std::vector<std::uint8_t> mask(3 * pixels), segmented(3 * pixels);
        for (std::size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) {
                mask[3 * i + c] = view.hairMask[i] ? 255 : 0;
                segmented[3 * i + c] = view.hairMask[i] ? view.rgb[3 * i + c] : 0;
            }
        const std::string name = subjectImageName(v);
        // Edited starts as a copy of Segmented. The first failed save stops the loop, so earlier
        // views may already be on disk.
        if (!savePng(view.rgb, view.width, view.height, root + "Original/" + name) ||
            !savePng(mask, view.width, view.height, root + "BinMask/" + name) ||
            !savePng(segmented, view.width, view.height, root + "Segmented/" + name) ||
            !savePng(segmented, view.width, view.height, root + "Edited/" + name)) {
            error = "cannot write the images of view " + std::to_string(v) + " into " + root;
            return false;
        }
    }
    // Landmark files need all 68 template landmarks, because landmarkFileText indexes 0..67.
    if (built.head.landmarks.size() == 68) {
        for (int v : {0, 1, 7}) {
            std::ofstream out(root + "det_face/out_of_0" + std::to_string(v), std::ios::binary | std::ios::trunc);
            out << landmarkFileText(built.head, v, options.width, options.height);
            if (!out) {
                error = "cannot write the landmark file of view " + std::to_string(v);
                return false;
            }
        }
    }
    strandTextFile truth;
    truth.modelPosition = {headPlacement{}.position.x, headPlacement{}.position.y, headPlacement{}.position.z};
    for (const auto& s : built.hair.strands) {
        strandPolyline line;
        for (const v3& p : s) line.push_back({p.x, p.y, p.z});
        truth.strands.push_back(std::move(line));
    }
    if (!writeStrandTextFile(root + "truth/strands.txt", truth)) {
        error = "cannot write " + root + "truth/strands.txt";
        return false;
    }
    std::size_t points = 0;
    for (const auto& s : built.hair.strands) points += s.size();
    std::ofstream about(root + "truth/subject.txt", std::ios::trunc);
    // The placement line is fixed text repeating headPlacement's defaults, the placement
    // buildSubject used.
    about << "style " << hairStyleName(options.hair.style) << "\nsex " << (options.female ? "female" : "male")
          << "\nseed " << options.hair.seed << "\nstrands " << built.hair.strands.size() << "\npoints " << points
          << "\nplacement scale 16.7 position 2 70 -61\nimage " << options.width << " x " << options.height << "\n";
    return bool(about);
}
