#include "ofConstants.h"
