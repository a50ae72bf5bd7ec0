#include "territory/PortaVesselTreeSampler.h"

#include "territory/VesselTreeSampling.h"

VesselElementList* PortaVesselTreeSampler::getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree)
{
  return territory_detail::sampleVesselTree(tree, [](const VesselProperties& p) { return p.type == VesselProperties::PORTA; });
}

PortaVesselTreeSampler::~PortaVesselTreeSampler() {}
