#ifndef RAMULUS_ANALYSIS_CYCLES_H
#define RAMULUS_ANALYSIS_CYCLES_H

// Cyclic ids that stay true after a tree was cleaned.
//
// A vessel whose walk ran into another vessel's voxel carries that vessel's
// id as its cyclic id; its last element lies next to (within one voxel
// diagonal of) an element of the other vessel. Cleaning may remove or join
// the vessel named: a joined vessel's elements live on in the vessel it was
// joined into. repairCycles gives every vessel whose cyclic id names no
// vessel of the tree the id of the vessel holding the element nearest to its
// last element, when that element is within `reach` (the voxel diagonal);
// otherwise the cycle is gone with the removed vessel and the cyclic id is
// cleared (-1). Answers how many cyclic ids were redirected and cleared.

#include "analysis/AnalysisExport.h"

#include "model/ArVesselTree.h"

namespace ramulus
{
namespace analysis
{
struct CycleRepair
{
  int redirected = 0;
  int cleared = 0;
};

RAMULUS_ANALYSIS_EXPORT CycleRepair repairCycles(ArVesselTree tree, double reach);
}
}

#endif
