#ifndef RAMULUS_TERRITORY_RESECTIONSTATUSVESSELTREESAMPLER_H
#define RAMULUS_TERRITORY_RESECTIONSTATUSVESSELTREESAMPLER_H

/// \file
/// \class ResectionStatusVesselTreeSampler
/// Sampler that selects the vessels of one vessel system by resection status:
/// a vessel is selected when its type equals `bloodVesselType` (default
/// PORTA, 2) and, while `onlyDefinedResectionStatus` is true (the default),
/// its resection status is defined (not 1). With onlyDefinedResectionStatus
/// false every vessel of that system is selected. See
/// AbstractVesselTreeSampler for the list it returns and who owns it.
/// Copyable; copies take both settings.
///
/// The virtual operations are declared in their interface slot order: the
/// base's, then the four accessors as below; keep that order.

#include "RamulusExport.h"
#include "model/VesselProperties.h"
#include "territory/AbstractVesselTreeSampler.h"

class RAMULUS_EXPORT ResectionStatusVesselTreeSampler : public AbstractVesselTreeSampler
{
public:
  ResectionStatusVesselTreeSampler();
  ResectionStatusVesselTreeSampler(const ResectionStatusVesselTreeSampler&) = default; ///< Member-wise copy.
  ResectionStatusVesselTreeSampler& operator=(const ResectionStatusVesselTreeSampler&) = default; ///< Member-wise assignment.

  VesselElementList* getVesselTreeSamples(const ar<Tree<ar<Vessel>>>& tree) override;

  ~ResectionStatusVesselTreeSampler() override;

  virtual void SetOnlyDefinedResectionStatus(const bool& onlyDefined); ///< Select only vessels of defined status.
  virtual bool GetOnlyDefinedResectionStatus(); ///< Whether only vessels of defined status are selected.
  virtual void SetBloodVesselType(VesselProperties::NType type); ///< The vessel system (type) to select.
  virtual VesselProperties::NType GetBloodVesselType(); ///< The vessel system (type) selected.

private:
  bool onlyDefinedResectionStatus;
  VesselProperties::NType bloodVesselType;
};

#endif
