#include "territory/ResectionStatusVesselTreeSampler.h"

#include "territory/VesselTreeSampling.h"

ResectionStatusVesselTreeSampler::ResectionStatusVesselTreeSampler()
  : onlyDefinedResectionStatus(true), bloodVesselType(VesselProperties::PORTA)
{
}

VesselElementList* ResectionStatusVesselTreeSampler::getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree)
{
  const bool onlyDefined = onlyDefinedResectionStatus;
  const VesselProperties::NType type = bloodVesselType;
  return territory_detail::sampleVesselTree(tree, [onlyDefined, type](const VesselProperties& p) {
    return p.type == type && (!onlyDefined || p.resectionStatus != 1);
  });
}

ResectionStatusVesselTreeSampler::~ResectionStatusVesselTreeSampler() {}

void ResectionStatusVesselTreeSampler::SetOnlyDefinedResectionStatus(const bool& onlyDefined)
{
  onlyDefinedResectionStatus = onlyDefined;
}

bool ResectionStatusVesselTreeSampler::GetOnlyDefinedResectionStatus()
{
  return onlyDefinedResectionStatus;
}

void ResectionStatusVesselTreeSampler::SetBloodVesselType(VesselProperties::NType type)
{
  bloodVesselType = type;
}

VesselProperties::NType ResectionStatusVesselTreeSampler::GetBloodVesselType()
{
  return bloodVesselType;
}
