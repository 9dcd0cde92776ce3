#pragma once
#include <cstddef>
// Hooks between the window/run loop and the drawing code. Not part of ofMain.h.

// Sets the fixed-function state the window starts with (blending on, colour material ...).
void ofGLInitState();
// Viewport and the window-pixel projection (origin top left, y down); clears to the
// background colour. Marks the drawing phase as running.
void ofGLBeginFrame(int width, int height);
void ofGLEndFrame();
// True between ofGLBeginFrame and ofGLEndFrame.
bool ofGLIsDrawing();
// True while a window with a GL context exists and the caller is its thread.
bool ofGLHasContext();
void ofGLSetHasContext(bool has);
// Counts the GL contexts made so far: GL names from an earlier context are void.
unsigned ofGLContextGeneration();
// Deletes the GL objects whose owners were destroyed (possibly on other threads).
void ofGLFlushDeletes();
// Queues a texture for deletion on the GL thread.
void ofGLQueueTextureDelete(unsigned int id, unsigned generation);
// Textures queued for deletion and not yet deleted.
std::size_t ofGLPendingDeletes();
