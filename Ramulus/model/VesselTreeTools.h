#ifndef RAMULUS_MODEL_VESSELTREETOOLS_H
#define RAMULUS_MODEL_VESSELTREETOOLS_H

/// \file
/// Helpers over whole vessel trees.

#include "RamulusExport.h"
#include "model/ArVesselTree.h"

/// Whole-tree helpers.
class RAMULUS_EXPORT VesselTreeTools
{
public:
  VesselTreeTools() = default;
  VesselTreeTools(const VesselTreeTools&) = default; ///< Member-wise copy.
  /// Does nothing (the class has no data).
  VesselTreeTools& operator=(const VesselTreeTools& other);

  /// A deep copy: a new owning LinkedTree with the same node structure and
  /// child order, in which every vessel is a new Vessel copied from the
  /// source's (no vessel is shared with the source). For an empty tree (or an
  /// empty handle) writes "Error in VesselTreeTools::Clone( ArVesselTree tree
  /// ): tree has no root node!" to std::cout and returns an empty handle. The
  /// copy is made without recursion, so deep trees are fine.
  static ArVesselTree Clone(ArVesselTree tree);
};

#endif
