#ifndef RAMULUS_TERRITORY_HEPAVESSELTREESAMPLER_H
#define RAMULUS_TERRITORY_HEPAVESSELTREESAMPLER_H

/// \file
/// \class HepaVesselTreeSampler
/// Sampler that selects the vessels of the Hepa system (type HEPA, 1); see
/// AbstractVesselTreeSampler for the list it returns and who owns it. No data;
/// copyable.

#include "RamulusExport.h"
#include "territory/AbstractVesselTreeSampler.h"

class RAMULUS_EXPORT HepaVesselTreeSampler : public AbstractVesselTreeSampler
{
public:
  HepaVesselTreeSampler() {}
  HepaVesselTreeSampler(const HepaVesselTreeSampler&) = default; ///< Member-wise copy.
  HepaVesselTreeSampler& operator=(const HepaVesselTreeSampler&) = default; ///< Member-wise assignment.

  VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree) override;

  ~HepaVesselTreeSampler() override;
};

#endif
