#pragma once
// Everything the application code uses of the toolkit.
#include "ofConstants.h"
#include "of3d.h"
#include "ofColor.h"
#include "ofEvents.h"
#include "ofFileUtils.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofMatrix3x3.h"
#include "ofMatrix4x4.h"
#include "ofMesh.h"
#include "ofParameter.h"
#include "ofPixels.h"
#include "ofQuaternion.h"
#include "ofRectangle.h"
#include "ofSystemUtils.h"
#include "ofThread.h"
#include "ofUtils.h"
#include "ofVec2f.h"
#include "ofVec3f.h"
#include "ofxGui.h"
#if __has_include("ofGraphics.h")
#include "ofGraphics.h"
#endif
#if __has_include("ofAppRunner.h")
#include "ofAppRunner.h"
#endif
