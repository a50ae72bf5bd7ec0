#ifndef RAMULUS_ANALYSIS_SPURPRUNER_H
#define RAMULUS_ANALYSIS_SPURPRUNER_H

// Removal of spurs: short terminal branches that a noisy surface or a small
// cavity grows on a skeleton.
//
// A terminal vessel (a leaf other than the root) is a spur when its centre
// line is shorter than factor x r, with r the radius at its junction: half
// the diameter of its first element (the parent's branch point), which in an
// analysed forest is the distance-map radius there. A spur's length ends
// inside its parent's tube when factor <= 1; the default 2 (as in common
// skeleton pruning) also takes bumps of up to one radius above the surface.
//
// Rounds are repeated until nothing changes. After each round every vessel
// left with one child is joined with it (the child's elements from its second
// on appended, its children taken over, its cyclic id kept when set; cyclic
// ids that named the child name the joined vessel). Vessels that close a
// cycle or are named by another vessel's cyclic id stay unless pruneCycles.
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
