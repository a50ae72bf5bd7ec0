#include "territory/HepaVesselTreeSampler.h"

#include "territory/VesselTreeSampling.h"

VesselElementList* HepaVesselTreeSampler::getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree)
{
  return territory_detail::sampleVesselTree(tree, [](const VesselProperties& p) { return p.type == VesselProperties::HEPA; });
}

HepaVesselTreeSampler::~HepaVesselTreeSampler() {}
