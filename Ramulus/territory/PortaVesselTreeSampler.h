#ifndef RAMULUS_TERRITORY_PORTAVESSELTREESAMPLER_H
#define RAMULUS_TERRITORY_PORTAVESSELTREESAMPLER_H

/// \file
/// \class PortaVesselTreeSampler
/// Sampler that selects the vessels of the Porta system (type PORTA, 2); see
/// AbstractVesselTreeSampler for the list it returns and who owns it. No data;
/// copyable.

#include "RamulusExport.h"
#include "territory/AbstractVesselTreeSampler.h"

class RAMULUS_EXPORT PortaVesselTreeSampler : public AbstractVesselTreeSampler
{
public:
  PortaVesselTreeSampler() {}
  PortaVesselTreeSampler(const PortaVesselTreeSampler&) = default; ///< Member-wise copy.
  PortaVesselTreeSampler& operator=(const PortaVesselTreeSampler&) = default; ///< Member-wise assignment.

  VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree) override;

  ~PortaVesselTreeSampler() override;
};

#endif
