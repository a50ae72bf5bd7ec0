#include "territory/OnlyDefinedPortaVesselTreeSampler.h"

#include "territory/VesselTreeSampling.h"

VesselElementList* OnlyDefinedPortaVesselTreeSampler::getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree)
{
  return territory_detail::sampleVesselTree(tree, [](const VesselProperties& p) { return p.type == VesselProperties::PORTA && p.segment != 1; });
}

OnlyDefinedPortaVesselTreeSampler::~OnlyDefinedPortaVesselTreeSampler() {}
