// The 3D face landmarks, the landmark template and the shape match.
#include "hairModel.h"

// Built with the landmark fit; until then they leave the object as it is.
void hairModel::autoAdjustModel() {}
void hairModel::shapeMatching() {}
