#pragma once
// A synthetic subject written as a project folder that "Load Project" accepts:
//   subject.txt                       the (empty) marker
//   Original/, BinMask/, Segmented/, Edited/   eight 540 x 720 PNG files each, "00_Front.png" ..
//   det_face/out_of_00, _01, _07      the face landmarks of views 0, 1 and 7, detector layout
//   truth/strands.txt                 the true strands in world space, strand-file layout
//   truth/subject.txt                 how the subject was made
// Deterministic: the same options give the same files.
#include <array>
#include <cstdint>
#include <string>

#include "hairGrowth.h"
#include "subjectHead.h"
#include "subjectRender.h"

struct subjectOptions {
    std::string folder;      // the project folder to write (created when missing)
    std::string dataFolder;  // where headModelFemale.obj, landmark3d_female.txt ... lie
    bool female = true;
    hairOptions hair;
    int width = 540, height = 720;

    bool check(std::string& why) const;
};

struct subject {
    placedHead head;
    grownHair hair;
    std::array<renderedView, 8> views;
};

// Builds the subject (head, hair, the eight views) without writing anything.
bool buildSubject(const subjectOptions& options, subject& out, std::string& error);
// Writes the project folder of a built subject.
bool writeSubjectProject(const subjectOptions& options, const subject& built, std::string& error);

// The name of view i as the project files use it: "Front" .. "Front Right".
const char* subjectViewName(int view);
// The file name of view i in every image folder: "00_Front.png" ..
std::string subjectImageName(int view);
// The detector frame position (1920 x 1080 frame, photo scaled to its height and centred)
// of an image position of a view image `width` pixels wide and 720 high.
void imageToDetectorFrame(float x, float y, int width, float& frameX, float& frameY);
