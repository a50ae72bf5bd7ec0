#ifndef RAMULUS_TERRITORY_ABSTRACTVESSELTREESAMPLER_H
#define RAMULUS_TERRITORY_ABSTRACTVESSELTREESAMPLER_H

/// \file
/// \class AbstractVesselTreeSampler
/// Turns a vessel tree into the flat list of centre-line samples from which
/// vascular territories are computed.
///
/// A sampler walks the tree's vessels in preorder and, for every vessel its
/// rule selects, appends one VesselElementID per element (first element
/// included, in element order): the element's position and diameter, an
/// extraValue of 0, and the vessel id truncated to its low 16 bits (so id
/// 65536 becomes 0 and id -1 becomes 65535). Positions are copied unchanged,
/// in whatever units the tree holds (world units after extraction).
///
/// Ownership: getVesselTreeSamples returns a newly allocated list that the
/// caller owns and deletes; it is never null (a tree without root, or an
/// empty handle, gives an empty list). The tree is not changed.
///
/// Error policy: none; samplers report nothing.
///
/// Threading: none; one thread at a time, like the tree.
///
/// The virtual operations are declared in their interface slot order (note:
/// getVesselTreeSamples comes before the destructor); keep that order.

#include "RamulusExport.h"
#include "model/ArVesselTree.h"
#include "model/Vessel.h"
#include "model/VesselElementID.h"
#include "model/ar.h"

class RAMULUS_EXPORT AbstractVesselTreeSampler
{
public:
  /// A new list of the selected samples; owned by the caller.
  virtual VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree) = 0;

  virtual ~AbstractVesselTreeSampler();
};

#endif
