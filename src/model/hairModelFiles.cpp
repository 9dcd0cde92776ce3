// The strand and orientation-field text files.
#include "hairModel.h"

// Built with the file formats; until then they leave the object as it is.
void hairModel::loadTensorField() {}
void hairModel::saveTensorField() {}
void hairModel::loadStrands() {}
void hairModel::saveStrands() {}
