#include "territory/EntireVesselTreeSampler.h"

#include "territory/VesselTreeSampling.h"

VesselElementList* EntireVesselTreeSampler::getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree)
{
  return territory_detail::sampleVesselTree(tree, [](const VesselProperties&) { return true; });
}

EntireVesselTreeSampler::~EntireVesselTreeSampler() {}
