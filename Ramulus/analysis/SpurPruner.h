#ifndef RAMULUS_ANALYSIS_SPURPRUNER_H
#define RAMULUS_ANALYSIS_SPURPRUNER_H

/// \file
/// Removal of spurs: short terminal branches that a noisy surface or a small
/// cavity grows on a skeleton.
///
/// A terminal vessel (a leaf other than the root) is a spur when it reaches
/// less than factor x r from its junction: its centre line's length plus the
/// radius at its last element (the vessel goes on that far beyond it), with r
/// the radius at its junction: half the largest diameter of its first element
/// (the parent's branch point) and the parent's last three elements, which in
/// an analysed forest are distance-map radii (one element alone is often too
/// small on a noisy surface). With factor 2 a spur reaches less than one
/// radius r beyond the parent's surface: a bump of boundary noise (whose
/// line runs to the surface and ends there with a small radius) goes, a short
/// thick leaf whose end cap lies beyond the parent's surface stays.
///
/// Rounds are repeated until nothing changes. After each round every vessel
/// left with one child is joined with it (the child's elements from its second
/// on appended, its children taken over, its cyclic id kept when set; cyclic
/// ids that named the child name the joined vessel). Vessels that close a
/// cycle or are named by another vessel's cyclic id stay unless pruneCycles.
/// One exception: a short closing vessel whose whole loop (the vessel, the
/// tree path from its junction to the vessel it meets, and the gap) is under
/// four radii r closes within the tube, a hole in the segmentation (boundary
/// noise) rather than a loop of vessels, and goes like a spur.
/// Answers the number of vessels removed (joins not counted).
///
/// The tree handle must hold a tree; it is replaced by a rebuilt tree that
/// shares the surviving vessels. Threading: none.

#include "analysis/AnalysisExport.h"

#include "model/ArVesselTree.h"

namespace ramulus
{
namespace analysis
{
/// Removes the spurs of `tree` (see the file description) and answers how
/// many vessels went.
RAMULUS_ANALYSIS_EXPORT int pruneSpurs(ArVesselTree& tree, double factor, bool pruneCycles);
}
}

#endif
