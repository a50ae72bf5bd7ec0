#ifndef RAMULUS_APP_TERRITORYTABLE_H
#define RAMULUS_APP_TERRITORYTABLE_H

#include <Ramulus/Ramulus.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The vessels of a forest with their attributes and territory volumes, and
// the territory table written next to a vessel-ID volume.
//
// Codes as the tool shows them (the tree file stores what the library uses):
//   type       "hepatic" (1), "portal" (2), other values as their number
//   segment    the label of the segment map the vessel was annotated with;
//              0: no segment (the tree stores label + 1, its 1 meaning "not
//              defined")
//   resection  "undefined" (1, not assessed), "kept" (2, outside the
//              resection plan), "resected" (3, inside it)
struct VesselRow
{
  int id = 0;
  int parent = -1; // -1 for a tree's root
  int tree = 0;    // index of the tree in the forest
  int type = VesselProperties::PORTA;
  int segmentCode = 1;   // as stored in the tree
  int resectionCode = 1; // as stored in the tree
  std::size_t ownVoxels = 0;
  std::size_t subtreeVoxels = 0;
};

namespace vesselcodes
{
const int ResectionUndefined = 1;
const int ResectionKept = 2;
const int ResectionResected = 3;

// The segment map label of a stored segment code (0: not defined).
inline int segmentLabel(int code) { return code > 1 ? code - 1 : 0; }
inline int segmentCode(int label) { return label > 0 ? label + 1 : 1; }
std::string typeName(int type);
std::string resectionName(int code);
}

class TerritoryTable
{
public:
  // Every vessel of the forest, tree by tree, each tree in preorder.
  static std::vector<VesselRow> collect(const std::vector<ArVesselTree>& forest);

  // Refuses (UserError) vessel ids that the 16-bit vessel-ID volume cannot
  // hold: 0 marks background there, and above 65535 ids would wrap around.
  // Duplicate ids are refused too: their territories could not be told apart.
  static void checkIds(const std::vector<VesselRow>& vessels, const std::string& treePath);

  // Own territory sizes from the voxel counts per id, subtree sizes summed
  // up each tree.
  static void fillVolumes(std::vector<VesselRow>& vessels, const std::map<unsigned, std::size_t>& voxelsPerId);

  // One row per vessel, then totals per system, segment and resection status,
  // the tissue and (when cutVoxels is given) the cut region:
  //   row,id,parent,tree,type,segment,resection,own_ml,subtree_ml,share_percent
  // where row is vessel, system, segment, resection, tissue or cut.
  static std::string csv(const std::vector<VesselRow>& vessels, std::size_t tissueVoxels, double voxelMl,
                         const std::vector<int>& cutIds = {}, std::size_t cutVoxels = 0);
};

#endif
