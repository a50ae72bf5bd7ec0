// The virtual operations of the territory interfaces keep their slot order:
// derived classes built elsewhere depend on it. Under the Itanium C++ ABI
// (GCC, Clang) a pointer to a virtual member function holds 1 + the byte
// offset of its slot in the vtable, and a virtual destructor takes two
// slots.

#include "territory/AbstractDistanceMeasure.h"
#include "territory/AbstractNextVesselEstimator.h"
#include "territory/AbstractVesselTreeSampler.h"
#include "territory/ResectionStatusVesselTreeSampler.h"
#include "territory/TissueElement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && !defined(_WIN32)

namespace
{

template <class Member>
std::ptrdiff_t slotOf(Member member)
{
  static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "Itanium member function pointer");
  std::ptrdiff_t raw[2];
  std::memcpy(raw, &member, sizeof raw);
  EXPECT_EQ(raw[0] & 1, 1) << "not a virtual function";
  return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

} // namespace

TEST(TerritoryVirtualSlotOrder, OfTheNextVesselEstimatorPutsGetDistanceMeasureBeforeTheDestructor)
{
  EXPECT_EQ(slotOf(&AbstractNextVesselEstimator::getDistanceMeasure), 0);
  // slots 1 and 2: the destructor
  EXPECT_EQ(slotOf(&AbstractNextVesselEstimator::setDistanceMeasure), 3);
  EXPECT_EQ(slotOf(&AbstractNextVesselEstimator::setVesselElementList), 4);
  EXPECT_EQ(slotOf(&AbstractNextVesselEstimator::getVesselElementList), 5);
  EXPECT_EQ(slotOf(&AbstractNextVesselEstimator::estimateNextVessel), 6);
}

TEST(TerritoryVirtualSlotOrder, OfTheSamplersPutsGetVesselTreeSamplesBeforeTheDestructor)
{
  EXPECT_EQ(slotOf(&AbstractVesselTreeSampler::getVesselTreeSamples), 0);
  EXPECT_EQ(slotOf(&ResectionStatusVesselTreeSampler::SetOnlyDefinedResectionStatus), 3);
  EXPECT_EQ(slotOf(&ResectionStatusVesselTreeSampler::GetOnlyDefinedResectionStatus), 4);
  EXPECT_EQ(slotOf(&ResectionStatusVesselTreeSampler::SetBloodVesselType), 5);
  EXPECT_EQ(slotOf(&ResectionStatusVesselTreeSampler::GetBloodVesselType), 6);
}

TEST(TerritoryVirtualSlotOrder, OfTheDistanceMeasurePutsGetDistanceFirst)
{
  EXPECT_EQ(slotOf(&AbstractDistanceMeasure::getDistance), 0);
}

TEST(TerritoryVirtualSlotOrder, OfTheTissueElementStartsWithTheDestructor)
{
  using SetXYZ = void (TissueElement::*)(const float&, const float&, const float&);
  using SetVector = void (TissueElement::*)(const Vector3<float>&);
  EXPECT_EQ(slotOf(&TissueElement::getPosition), 2);
  EXPECT_EQ(slotOf(static_cast<SetXYZ>(&TissueElement::setPosition)), 3);
  EXPECT_EQ(slotOf(static_cast<SetVector>(&TissueElement::setPosition)), 4);
  EXPECT_EQ(slotOf(&TissueElement::getDistance), 5);
  EXPECT_EQ(slotOf(&TissueElement::setDistance), 6);
  EXPECT_EQ(slotOf(&TissueElement::getVesselID), 7);
  EXPECT_EQ(slotOf(&TissueElement::setVesselID), 8);
  EXPECT_EQ(slotOf(&TissueElement::getTissueValue), 9);
  EXPECT_EQ(slotOf(&TissueElement::setTissueValue), 10);
}

#endif
