#ifndef RAMULUS_TERRITORY_ONLYDEFINEDHEPAVESSELTREESAMPLER_H
#define RAMULUS_TERRITORY_ONLYDEFINEDHEPAVESSELTREESAMPLER_H

/// \file
/// \class OnlyDefinedHepaVesselTreeSampler
/// Sampler that selects the Hepa vessels (type 1) whose segment is defined (not 1); see
/// AbstractVesselTreeSampler for the list it returns and who owns it. No data;
/// copyable.

#include "RamulusExport.h"
#include "territory/AbstractVesselTreeSampler.h"

class RAMULUS_EXPORT OnlyDefinedHepaVesselTreeSampler : public AbstractVesselTreeSampler
{
public:
  OnlyDefinedHepaVesselTreeSampler() {}
  OnlyDefinedHepaVesselTreeSampler(const OnlyDefinedHepaVesselTreeSampler&) = default; ///< Member-wise copy.
  OnlyDefinedHepaVesselTreeSampler& operator=(const OnlyDefinedHepaVesselTreeSampler&) = default; ///< Member-wise assignment.

  VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree) override;

  ~OnlyDefinedHepaVesselTreeSampler() override;
};

#endif
