#ifndef RAMULUS_POSTPROCESSING_IDTORESECTIONSTATUSRELABELINGRULE_H
#define RAMULUS_POSTPROCESSING_IDTORESECTIONSTATUSRELABELINGRULE_H

/// \file
/// \class IdToResectionStatusRelabelingRule
/// Maps a vessel id to the resection status of the vessel carrying it.
///
/// The table holds one entry per id from 0 to the largest (non-negative)
/// vessel id of the tree, built once at construction: the `resectionStatus`
/// of the vessel with that id, the last one in preorder when several share
/// it, and 0 for an id no vessel carries. Vessels with negative ids are skipped. The
/// rule keeps no reference to the tree.
///
/// Error policy: getNewLabel of an id at or beyond the table's end writes
/// "Range overflow: <id>" to std::cout and throws std::runtime_error.

#include "RamulusExport.h"
#include "model/Tree.h"
#include "model/Vessel.h"
#include "model/ar.h"
#include "postprocessing/AbstractRelabelingRule.h"

#include <vector>

class RAMULUS_EXPORT IdToResectionStatusRelabelingRule : public AbstractRelabelingRule
{
public:
  /// Builds the label table from the vessels of `tree` (see the class description).
  explicit IdToResectionStatusRelabelingRule(ar<Tree<ar<Vessel>>> tree);
  IdToResectionStatusRelabelingRule(const IdToResectionStatusRelabelingRule& other); ///< Copies the label table.
  IdToResectionStatusRelabelingRule& operator=(const IdToResectionStatusRelabelingRule& other); ///< Copies the label table.
  ~IdToResectionStatusRelabelingRule() override;

  unsigned int getNewLabel(const unsigned int& id) const override;

private:
  friend class VesselIDRelabeling; ///< reads the table to relabel without a call per voxel

  unsigned int getMaxID(ar<Tree<ar<Vessel>>> tree);

  std::vector<unsigned int> labelTable;
};

#endif
