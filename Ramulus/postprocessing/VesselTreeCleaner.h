#ifndef RAMULUS_POSTPROCESSING_VESSELTREECLEANER_H
#define RAMULUS_POSTPROCESSING_VESSELTREECLEANER_H

/// \file
/// \class VesselTreeCleaner
/// Strategy interface for tidying an extracted vessel tree in place.
///
/// A cleaner receives the tree through its handle and edits the tree that the
/// handle holds: it may remove nodes (releasing their vessel handles) and
/// change the remaining vessels. The cleaner keeps no reference to the tree
/// after the call. The handle must hold a tree.

#include "RamulusExport.h"
#include "model/Tree.h"
#include "model/Vessel.h"
#include "model/ar.h"

class RAMULUS_EXPORT VesselTreeCleaner
{
public:
  virtual ~VesselTreeCleaner();

  /// Cleans the tree behind the handle in place.
  virtual void cleanTree(ar<Tree<ar<Vessel>>> tree) = 0;
};

#endif
