#ifndef RAMULUS_TERRITORY_VESSELTREESAMPLING_H
#define RAMULUS_TERRITORY_VESSELTREESAMPLING_H

// Internal helper of the samplers: the common walk, parameterised by the
// selection rule. Not part of the library's interface.

#include "model/ArVesselTree.h"
#include "model/Vessel.h"
#include "model/VesselElementID.h"
#include "model/ar.h"

#include <memory>

namespace territory_detail
{

// Walks the tree's vessels in preorder and appends one entry per element of
// every vessel for which `selects(properties)` holds. Never returns null.
template <class Rule>
VesselElementList* sampleVesselTree(const ar<Tree<ar<Vessel>>>& tree, Rule selects)
{
  std::unique_ptr<VesselElementList> samples(new VesselElementList());
  if (tree.get() == nullptr)
    return samples.release();
  ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
  while (it->hasNext())
  {
    ar<Vessel> vessel = it->next();
    if (vessel.get() == nullptr || !selects(vessel->getProperties()))
      continue;
    const unsigned short vesselId = static_cast<unsigned short>(vessel->getId());
    for (Vessel::iterator e = vessel->elementsBegin(); e != vessel->elementsEnd(); ++e)
      samples->push_back(VesselElementID(e->position, e->diameter, vesselId));
  }
  return samples.release();
}

} // namespace territory_detail

#endif
