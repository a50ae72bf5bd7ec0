#ifndef RAMULUS_ANALYSIS_FOREST_H
#define RAMULUS_ANALYSIS_FOREST_H

// A forest: every vessel tree of one analysis, in tree-index order.
//
// Each tree is a library tree (ArVesselTree) with positions in scaled-index
// millimetres (voxel index times spacing, see Grid.h). Vessel ids are unique
// across the forest: tree t numbers its vessels after those of trees 0..t-1.
// Each vessel's type is its vessel system (VesselProperties::NType).
//
// Element values of an analysed forest (see ForestAnalysis.h):
//   diameter    2 x the distance-map radius at the element's voxel
//   extraValue  the library extractor's own diameter at that voxel
//
// On disk a forest is the tree texts of the library's format one after the
// other, tree 0 first (writeForest); a file with one tree is a forest of one.
//
// Error policy: readForest throws std::runtime_error for text that is not a
// complete forest; nothing else throws.

#include "analysis/AnalysisExport.h"
#include "analysis/Grid.h"

#include "model/ArVesselTree.h"
#include "model/VesselProperties.h"

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace ramulus
{
namespace analysis
{
// What the analysis knows about one tree beyond the tree itself.
struct TreeInfo
{
  std::string system;                                 // name of its vessel system ("vessels" for one system)
  VesselProperties::NType type = VesselProperties::PORTA;
  std::array<long, 3> rootVoxel{{0, 0, 0}};           // voxel indices of the root's first element
  bool rootFromStart = false;                         // rooted at the caller's start point
  std::size_t skeletonVoxels = 0;                     // skeleton voxels of its component
  int extractedVessels = 0;                           // before spur removal and cleaning
  int removedSpurs = 0;                               // terminal branches removed as spurs
  int cyclesRedirected = 0;                           // cyclic ids moved to the vessel now holding the target
  int cyclesCleared = 0;                              // cyclic ids whose target the cleaner removed
};

struct RAMULUS_ANALYSIS_EXPORT Forest
{
  Grid grid;
  std::vector<ArVesselTree> trees;
  std::vector<TreeInfo> info; // one per tree, same order

  std::size_t size() const { return trees.size(); }
  int vesselCount() const;
};

// The vessels of a tree in preorder (parents first).
RAMULUS_ANALYSIS_EXPORT int vesselCount(ArVesselTree tree);

RAMULUS_ANALYSIS_EXPORT void writeForest(std::ostream& out, const std::vector<ArVesselTree>& trees);
// Reads tree texts until the end of the stream. Throws std::runtime_error
// naming the tree (counted from 0) that does not begin with the format's
// header line, ends early or has no root, and for a stream without any tree.
RAMULUS_ANALYSIS_EXPORT std::vector<ArVesselTree> readForest(std::istream& in);
}
}

#endif
