#pragma once
// The visual hull: the grid cells onto whose pixel enough of the views that face them see
// hair. A view sees hair at a pixel that holds an orientation; narrow gaps of a silhouette
// are closed by a search of `reach` pixels in the four axis directions.

#include "fieldGrid.h"
#include "viewStack.h"

// Pixels closer than this to an image edge never count.
constexpr int hullMargin = 5;
// Pixels searched in each direction by the hull.
constexpr int hullReach = 10;
// Votes a cell needs to be a hull cell.
constexpr int hullVoteThreshold = 4;

// True when each of the four directions up, down, left, right (offsets 0 .. reach - 1 from
// (x, y), the pixel itself shared) holds a pixel with orientation inside the 5-pixel margin.
// False for a reach of 0 or less, and for a pixel outside the image.
bool isInsideSilhouette(const viewStack& views, int x, int y, int v, int reach);

// The number of views that see hair at the cell centre p and lie on its side of the head
// centre c (behind test: the view's depth of p minus that of c below sqrt(1 - o.x² - o.y²)).
int hullVotes(const viewStack& views, const ofVec3f& p, const ofVec3f& c);

// field := the hull over the frame's cells: (1, 1, 1) with at least four votes, else (0, 0, 0).
// Each cell is decided alone, so the cells are shared out over `threads` threads (0: every
// core); the result does not depend on their number.
void voteVisualHull(const viewStack& views, const fieldFrame& frame, const ofVec3f& c, fieldGrid& field,
                    int threads = 0);
