// Strand sampling, growth, smoothing, cuts and meshes.
#include "hairModel.h"

// Built with the strand steps; until then they leave the object as it is.
void hairModel::generateStrands() {}
void hairModel::strandCutSliderChanged(float&) {}
