#pragma once
// The two hair-asset templates of data/: "gm_main_korvi.apx" (male, 8 bones) and
// "gm_main_nelu.apx" (female, 5 bones). Each holds a small bone hierarchy of the head and
// upper body in the z-up, right-handed frame of the export, with bind poses and names, no
// guides, and a plausible hair material. The bone parents are those the export's per-sex
// integer tables give, so a template and an exported asset agree on the skeleton.
#include <ostream>
#include <string>

#include "apxAsset.h"

apxAsset hairTemplate(bool male);
// The file name of the template of one sex.
const char* hairTemplateName(bool male);
// Writes both templates into `dir`; false, with a line on `log`, when one cannot be written.
bool writeHairTemplates(const std::string& dir, std::ostream& log);
