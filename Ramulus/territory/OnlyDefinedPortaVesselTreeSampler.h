#ifndef RAMULUS_TERRITORY_ONLYDEFINEDPORTAVESSELTREESAMPLER_H
#define RAMULUS_TERRITORY_ONLYDEFINEDPORTAVESSELTREESAMPLER_H

/// \file
/// \class OnlyDefinedPortaVesselTreeSampler
/// Sampler that selects the Porta vessels (type 2) whose segment is defined (not 1); see
/// AbstractVesselTreeSampler for the list it returns and who owns it. No data;
/// copyable.

#include "RamulusExport.h"
#include "territory/AbstractVesselTreeSampler.h"

class RAMULUS_EXPORT OnlyDefinedPortaVesselTreeSampler : public AbstractVesselTreeSampler
{
public:
  OnlyDefinedPortaVesselTreeSampler() {}
  OnlyDefinedPortaVesselTreeSampler(const OnlyDefinedPortaVesselTreeSampler&) = default; ///< Member-wise copy.
  OnlyDefinedPortaVesselTreeSampler& operator=(const OnlyDefinedPortaVesselTreeSampler&) = default; ///< Member-wise assignment.

  VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree) override;

  ~OnlyDefinedPortaVesselTreeSampler() override;
};

#endif
