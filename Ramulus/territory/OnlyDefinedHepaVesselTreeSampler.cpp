#include "territory/OnlyDefinedHepaVesselTreeSampler.h"

#include "territory/VesselTreeSampling.h"

VesselElementList* OnlyDefinedHepaVesselTreeSampler::getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree)
{
  return territory_detail::sampleVesselTree(tree, [](const VesselProperties& p) { return p.type == VesselProperties::HEPA && p.segment != 1; });
}

OnlyDefinedHepaVesselTreeSampler::~OnlyDefinedHepaVesselTreeSampler() {}
