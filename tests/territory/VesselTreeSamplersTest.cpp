// The six vessel tree samplers: walk order, entry fields, selection rules.

#include "TerritoryTestTrees.h"

#include "territory/EntireVesselTreeSampler.h"
#include "territory/HepaVesselTreeSampler.h"
#include "territory/OnlyDefinedHepaVesselTreeSampler.h"
#include "territory/OnlyDefinedPortaVesselTreeSampler.h"
#include "territory/PortaVesselTreeSampler.h"
#include "territory/ResectionStatusVesselTreeSampler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using Samples = std::unique_ptr<VesselElementList>;

Samples samplesOf(AbstractVesselTreeSampler& sampler, const ArVesselTree& tree)
{
  return Samples(sampler.getVesselTreeSamples(tree));
}

std::vector<int> idsOf(const VesselElementList& list)
{
  std::vector<int> ids;
  for (const VesselElementID& e : list)
    ids.push_back(e.vesselId);
  return ids;
}

Vector3<float> at(float x)
{
  return Vector3<float>(x, 0.5f * x, -x);
}

struct NamedSampler
{
  std::string name;
  std::function<AbstractVesselTreeSampler*()> make;
};

std::vector<NamedSampler> allSamplers()
{
  return {
    {"Entire", [] { return new EntireVesselTreeSampler(); }},
    {"Hepa", [] { return new HepaVesselTreeSampler(); }},
    {"Porta", [] { return new PortaVesselTreeSampler(); }},
    {"OnlyDefinedHepa", [] { return new OnlyDefinedHepaVesselTreeSampler(); }},
    {"OnlyDefinedPorta", [] { return new OnlyDefinedPortaVesselTreeSampler(); }},
    {"ResectionStatus", [] { return new ResectionStatusVesselTreeSampler(); }},
  };
}

} // namespace

TEST(VesselTreeSamplers, GiveAnEmptyListNotNullForATreeWithoutRoot)
{
  ArVesselTree empty(new LinkedTree<ar<Vessel>>());
  ArVesselTree none;
  for (const NamedSampler& s : allSamplers())
  {
    std::unique_ptr<AbstractVesselTreeSampler> sampler(s.make());
    for (const ArVesselTree* tree : {&empty, &none})
    {
      Samples list = samplesOf(*sampler, *tree);
      ASSERT_NE(list, nullptr) << s.name;
      EXPECT_TRUE(list->empty()) << s.name;
    }
  }
}

TEST(VesselTreeSamplers, ListEveryElementOfEachVesselInPreorderWithItsFields)
{
  // r(a(c, d), b); a has no elements; extraValue 7 is not carried over.
  std::vector<VesselSpec> rows{
    vesselAt(-1, 10, {at(0), at(1)}),     // r
    vesselAt(0, 11, {}),                  // a
    vesselAt(0, 12, {at(2), at(3), at(4)}), // b
    vesselAt(1, 13, {at(5)}),             // c
    vesselAt(1, 14, {at(6), at(7)}),      // d
  };
  for (VesselSpec& row : rows)
  {
    row.diameter = 0.25f * row.id;
    row.extraValue = 7.0f;
  }
  ArVesselTree tree = makeVesselTree(rows);
  EntireVesselTreeSampler sampler;
  Samples list = samplesOf(sampler, tree);
  EXPECT_EQ(idsOf(*list), (std::vector<int>{10, 10, 13, 14, 14, 12, 12, 12}));
  const float expectedX[] = {0, 1, 5, 6, 7, 2, 3, 4};
  int i = 0;
  for (const VesselElementID& e : *list)
  {
    EXPECT_EQ(e.position, at(expectedX[i])) << i;
    EXPECT_EQ(e.diameter, 0.25f * e.vesselId) << i;
    EXPECT_EQ(e.extraValue, 0.0f) << i;
    ++i;
  }
  EXPECT_EQ(tree->size(), 5); // the tree is not changed
}

TEST(VesselTreeSamplers, TruncateVesselIdsToTheirLowSixteenBits)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 65536, {at(0)}), vesselAt(0, -1, {at(1)}),
                                      vesselAt(0, 70000, {at(2)}), vesselAt(0, 65535, {at(3)})});
  EntireVesselTreeSampler sampler;
  EXPECT_EQ(idsOf(*samplesOf(sampler, tree)), (std::vector<int>{0, 65535, 4464, 65535}));
}

TEST(VesselTreeSamplers, SelectVesselsByTypeSegmentAndResectionStatus)
{
  // id: type, segment, resection status
  ArVesselTree tree = makeVesselTree({
    {-1, 1, VesselProperties::HEPA, 1, 1, {at(1)}},
    {0, 2, VesselProperties::HEPA, 5, 3, {at(2)}},
    {0, 3, VesselProperties::PORTA, 1, 1, {at(3)}},
    {0, 4, VesselProperties::PORTA, 4, 1, {at(4)}},
    {0, 5, VesselProperties::PORTA, 1, 2, {at(5)}},
    {0, 6, static_cast<VesselProperties::NType>(3), 2, 2, {at(6)}},
  });
  auto resection = [](bool onlyDefined, int type) {
    return [onlyDefined, type] {
      ResectionStatusVesselTreeSampler* s = new ResectionStatusVesselTreeSampler();
      s->SetOnlyDefinedResectionStatus(onlyDefined);
      s->SetBloodVesselType(static_cast<VesselProperties::NType>(type));
      return static_cast<AbstractVesselTreeSampler*>(s);
    };
  };
  const struct
  {
    NamedSampler sampler;
    std::vector<int> ids;
  } cases[] = {
    {allSamplers()[0], {1, 2, 3, 4, 5, 6}},
    {allSamplers()[1], {1, 2}},
    {allSamplers()[2], {3, 4, 5}},
    {allSamplers()[3], {2}},
    {allSamplers()[4], {4}},
    {{"ResectionStatus defaults", [] { return new ResectionStatusVesselTreeSampler(); }}, {5}},
    {{"ResectionStatus all Porta", resection(false, 2)}, {3, 4, 5}},
    {{"ResectionStatus defined Hepa", resection(true, 1)}, {2}},
    {{"ResectionStatus all Hepa", resection(false, 1)}, {1, 2}},
    {{"ResectionStatus type 3", resection(true, 3)}, {6}},
  };
  for (const auto& c : cases)
  {
    std::unique_ptr<AbstractVesselTreeSampler> sampler(c.sampler.make());
    EXPECT_EQ(idsOf(*samplesOf(*sampler, tree)), c.ids) << c.sampler.name;
  }
}

TEST(ResectionStatusVesselTreeSampler, StartsWithDefinedPortaAndCopiesBothSettings)
{
  ResectionStatusVesselTreeSampler sampler;
  EXPECT_TRUE(sampler.GetOnlyDefinedResectionStatus());
  EXPECT_EQ(sampler.GetBloodVesselType(), VesselProperties::PORTA);
  sampler.SetOnlyDefinedResectionStatus(false);
  sampler.SetBloodVesselType(VesselProperties::HEPA);

  ResectionStatusVesselTreeSampler copy(sampler);
  EXPECT_FALSE(copy.GetOnlyDefinedResectionStatus());
  EXPECT_EQ(copy.GetBloodVesselType(), VesselProperties::HEPA);

  ResectionStatusVesselTreeSampler assigned;
  assigned = sampler;
  EXPECT_FALSE(assigned.GetOnlyDefinedResectionStatus());
  EXPECT_EQ(assigned.GetBloodVesselType(), VesselProperties::HEPA);
}
