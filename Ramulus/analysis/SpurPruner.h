#ifndef RAMULUS_ANALYSIS_SPURPRUNER_H
#define RAMULUS_ANALYSIS_SPURPRUNER_H

// Removal of spurs: short terminal branches that a noisy surface or a small
// cavity grows on a skeleton.
//
// A terminal vessel (a leaf other than the root) is a spur when its centre
// line is shorter than factor x r, with r the radius at its junction: half
// the largest diameter of its first element (the parent's branch point) and
// the parent's last three elements, which in an analysed forest are
// distance-map radii (one element alone is often too small on a noisy
// surface). A spur's length ends
// inside its parent's tube when factor <= 1; the default 2 (as in common
// skeleton pruning) also takes bumps of up to one radius above the surface.
//
// Rounds are repeated until nothing changes. After each round every vessel
// left with one child is joined with it (the child's elements from its second
// on appended, its children taken over, its cyclic id kept when set; cyclic
// ids that named the child name the joined vessel). Vessels that close a
// cycle or are named by another vessel's cyclic id stay unless pruneCycles.
// One exception: a short closing vessel whose whole loop (the vessel, the
// tree path from its junction to the vessel it meets, and the gap) is under
// four radii r closes within the tube, a hole in the segmentation (boundary
// noise) rather than a loop of vessels, and goes like a spur.
// Answers the number of vessels removed (joins not counted).
//
// The tree handle must hold a tree; it is replaced by a rebuilt tree that
// shares the surviving vessels. Threading: none.

#include "analysis/AnalysisExport.h"

#include "model/ArVesselTree.h"

namespace ramulus
{
namespace analysis
{
RAMULUS_ANALYSIS_EXPORT int pruneSpurs(ArVesselTree& tree, double factor, bool pruneCycles);
}
}

#endif
