// The hair-asset export through the run-time loaded hair runtime.
#include "hairModel.h"

// Built with the export; until then it leaves the object as it is.
void hairModel::exportToHairWorks() {}
