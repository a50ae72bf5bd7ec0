#ifndef RAMULUS_POSTPROCESSING_IDTOTYPERELABELINGRULE_H
#define RAMULUS_POSTPROCESSING_IDTOTYPERELABELINGRULE_H

/// \file
/// \class IdToTypeRelabelingRule
/// Maps a vessel id to the type (VesselProperties::NType) of the vessel
/// carrying it, plus one, so that the type value 0 becomes label 1 and only
/// ids without a vessel get 0.
///
/// The table holds one entry per id from 0 to the largest (non-negative)
/// vessel id of the tree, built once at construction: the `type` + 1 of the
/// vessel with that id, the last one in preorder when several share it, and 0
/// for an id no vessel carries. Vessels with negative ids are skipped. The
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

class RAMULUS_EXPORT IdToTypeRelabelingRule : public AbstractRelabelingRule
{
public:
  /// Builds the label table from the vessels of `tree` (see the class description).
  explicit IdToTypeRelabelingRule(ar<Tree<ar<Vessel>>> tree);
  IdToTypeRelabelingRule(const IdToTypeRelabelingRule& other); ///< Copies the label table.
  IdToTypeRelabelingRule& operator=(const IdToTypeRelabelingRule& other); ///< Copies the label table.
  ~IdToTypeRelabelingRule() override;

  unsigned int getNewLabel(const unsigned int& id) const override;

private:
  friend class VesselIDRelabeling; ///< reads the table to relabel without a call per voxel

  unsigned int getMaxID(ar<Tree<ar<Vessel>>> tree);

  std::vector<unsigned int> labelTable;
};

#endif
