#ifndef RAMULUS_TERRITORY_ENTIREVESSELTREESAMPLER_H
#define RAMULUS_TERRITORY_ENTIREVESSELTREESAMPLER_H

/// \file
/// \class EntireVesselTreeSampler
/// Sampler that selects every vessel of the tree; see
/// AbstractVesselTreeSampler for the list it returns and who owns it. No data;
/// copyable.

#include "RamulusExport.h"
#include "territory/AbstractVesselTreeSampler.h"

class RAMULUS_EXPORT EntireVesselTreeSampler : public AbstractVesselTreeSampler
{
public:
  EntireVesselTreeSampler() {}
  EntireVesselTreeSampler(const EntireVesselTreeSampler&) = default; ///< Member-wise copy.
  EntireVesselTreeSampler& operator=(const EntireVesselTreeSampler&) = default; ///< Member-wise assignment.

  VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree) override;

  ~EntireVesselTreeSampler() override;
};

#endif
