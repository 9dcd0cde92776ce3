#pragma once
#include <string>

#include "ofColor.h"
#include "ofVec2f.h"
#include "ofVec3f.h"

// Immediate-mode drawing in window pixels (origin top left, y down) on the fixed-function
// pipeline. Style calls only record state while no window exists; drawing calls then do
// nothing, so code that draws can run in tests without a display.

// ---- style --------------------------------------------------------------------------
void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(const ofColor& c);
void ofSetColor(const ofColor& c, int a);
void ofSetColor(int grey);
ofColor ofGetStyleColor();
void ofFill();
void ofNoFill();
bool ofGetFill();
void ofSetLineWidth(float width);
float ofGetLineWidth();
// Background of the frame: the window is cleared to it before every draw (grey 200 at
// start). Called while drawing, it also clears at once.
void ofBackground(int grey);
void ofBackground(int r, int g, int b, int a = 255);
void ofBackground(const ofColor& c);
ofColor ofGetBackgroundColor();
// Blending of colours with their alpha; on when the window opens.
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
bool ofGetAlphaBlending();
// Number of segments of a circle outline.
void ofSetCircleResolution(int segments);
// Saves and restores colour, fill mode, line width and blending.
void ofPushStyle();
void ofPopStyle();

// ---- 2D shapes ------------------------------------------------------------------------
// Width and height may be negative (the rectangle then extends left or up of x, y).
void ofDrawRectangle(float x, float y, float w, float h);
void ofDrawCircle(float x, float y, float radius);
void ofDrawCircle(const ofVec2f& centre, float radius);
void ofDrawLine(float x1, float y1, float x2, float y2);
void ofDrawLine(const ofVec3f& a, const ofVec3f& b);
// A shape through the vertices given between begin and end. In fill mode it is filled
// (concave and self-crossing outlines through the tessellator, odd winding); in outline
// mode it is a polyline, closed back to the first vertex only when `close` is true.
void ofBeginShape();
void ofVertex(float x, float y, float z = 0);
void ofVertex(const ofVec2f& p);
void ofVertex(const ofVec3f& p);
void ofEndShape(bool close = false);

// ---- text -----------------------------------------------------------------------------
// Monospaced text in the current colour: each character advances 8 pixels and each "\n"
// starts a new line 13 pixels lower. (x, y) is the left end of the first line's baseline,
// so the text appears above and to the right of y.
void ofDrawBitmapString(const std::string& text, float x, float y);
// Advance and line height of the bitmap text.
int ofBitmapCharWidth();
int ofBitmapLineHeight();

// ---- transform --------------------------------------------------------------------------
void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);
void ofTranslate(const ofVec3f& p);
// Turn by `degrees` about the axis (ax, ay, az), right-handed.
void ofRotate(float degrees, float ax, float ay, float az);
void ofRotateDeg(float degrees, float ax, float ay, float az);
void ofRotate(float degrees);  // about z
void ofRotateX(float degrees);
void ofRotateY(float degrees);
void ofRotateZ(float degrees);
void ofScale(float x, float y, float z = 1);

// ---- 3D ---------------------------------------------------------------------------------
void ofEnableDepthTest();
void ofDisableDepthTest();
// Fixed-function lighting; the drawing colour stays the material colour of lit shapes.
void ofEnableLighting();
void ofDisableLighting();
bool ofGetLightingEnabled();
// Specular highlights added after texturing (separate specular colour, the window's start
// state) or folded into the lit colour.
void ofEnableSeparateSpecularLight();
void ofDisableSeparateSpecularLight();
// An axis-aligned cube of edge `size` centred on the point, filled or outlined by the fill mode.
void ofDrawBox(float x, float y, float z, float size);
void ofDrawBox(const ofVec3f& p, float size);
// A sphere of radius r centred on p (filled, or its wireframe in outline mode).
void ofDrawSphere(const ofVec3f& p, float r);
void ofDrawSphere(float x, float y, float z, float r);
// The x (red), y (green) and z (blue) axes from the origin, each `size` long.
void ofDrawAxis(float size);
// A line from start to end with a cone of length and radius about `headSize` at the end.
void ofDrawArrow(const ofVec3f& start, const ofVec3f& end, float headSize = 0.05f);
