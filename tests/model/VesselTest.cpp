#include "CountTableFixture.h"
#include "model/Vessel.h"
#include "model/VesselElementID.h"

#include <vector>

// Reaches the private maintenance operations of Vessel.
class VesselTestAccess
{
public:
  static void clear(Vessel& v) { v.clear(); }
};

namespace
{
Vessel vesselAlongX(int n, float spacing = 1.0f)
{
  Vessel v;
  for (int i = 0; i < n; ++i)
    v.add(VesselElement(Vector3<float>(spacing * static_cast<float>(i), 0.0f, 0.0f), 1.0f));
  return v;
}

std::vector<float> reducedX(Vessel& v)
{
  std::vector<float> xs;
  for (Vessel::iterator it = v.reducedEelementsBegin(); it != v.reducedEelementsEnd(); ++it)
    xs.push_back(it->position.x);
  return xs;
}
} // namespace

TEST(VesselElement, DefaultsToZeroAndComparesPositionsOnly)
{
  VesselElement e;
  EXPECT_EQ(Vector3<float>(0, 0, 0), e.position);
  EXPECT_EQ(0.0f, e.diameter);
  EXPECT_EQ(0.0f, e.extraValue);
  EXPECT_TRUE(VesselElement(Vector3<float>(1, 2, 3), 1.0f, 5.0f) == VesselElement(Vector3<float>(1, 2, 3), 9.0f, 0.0f));
  EXPECT_FALSE(VesselElement(Vector3<float>(1, 2, 3), 1.0f) == VesselElement(Vector3<float>(1, 2, 4), 1.0f));
}

TEST(VesselProperties, HasTheDocumentedDefaults)
{
  VesselProperties p;
  EXPECT_TRUE(p.firstFlag);
  EXPECT_FALSE(p.secondFlag);
  EXPECT_EQ(1, p.segment);
  EXPECT_EQ(1, p.resectionStatus);
  EXPECT_EQ(VesselProperties::PORTA, p.type);
  EXPECT_EQ(2, static_cast<int>(p.type));
  EXPECT_EQ(1, static_cast<int>(VesselProperties::HEPA));
  EXPECT_EQ(0, p.extraProperty);
  p.type = static_cast<VesselProperties::NType>(7);
  EXPECT_EQ(7, static_cast<int>(p.type));
}

TEST(Vessel, StartsEmptyWithIdsMinusOne)
{
  Vessel v;
  EXPECT_EQ(0, v.getSize());
  EXPECT_EQ(-1, v.getId());
  EXPECT_EQ(-1, v.getCyclicId());
  EXPECT_FALSE(v.isCyclic());
  EXPECT_EQ(0, v.getReducedEelementsSize());
  EXPECT_TRUE(v.uniqueElementsBegin() == v.elementsEnd());
}

TEST(Vessel, UniqueElementsStartAtTheSecondElement)
{
  Vessel v = vesselAlongX(3);
  EXPECT_TRUE(v.uniqueElementsBegin() == v.elementsBegin() + 1);
  EXPECT_TRUE(v.uniqueElementsEnd() == v.elementsEnd());
}

TEST(Vessel, AnswersAnAllZeroElementOutsideItsRange)
{
  Vessel v;
  v.add(VesselElement(Vector3<float>(1, 2, 3), 4.0f, 5.0f));
  for (int index : {-1, 1, 1000})
  {
    VesselElement e = v.getElement(index);
    EXPECT_EQ(Vector3<float>(0, 0, 0), e.position);
    EXPECT_EQ(0.0f, e.diameter);
    EXPECT_EQ(0.0f, e.extraValue);
  }
  EXPECT_EQ(4.0f, v.getElement(0).diameter);
}

TEST(Vessel, IsCyclicForEveryCyclicIdButMinusOne)
{
  Vessel v;
  for (int id : {-2, 0, 5})
  {
    v.setCyclicId(id);
    EXPECT_TRUE(v.isCyclic()) << id;
  }
  v.setCyclicId(-1);
  EXPECT_FALSE(v.isCyclic());
}

TEST(Vessel, EqualityIgnoresIdsDiametersVoxelsAndExtraProperty)
{
  Vessel a = vesselAlongX(3);
  Vessel b = vesselAlongX(3);
  b.setId(7);
  b.setCyclicId(3);
  b.getElementsList()[1].diameter = 9.0f;
  Vector3<float> voxel(1, 1, 1);
  b.addVoxel(voxel);
  b.getProperties().extraProperty = 42;
  EXPECT_TRUE(a == b);

  Vessel c = vesselAlongX(3);
  c.getProperties().segment = 4;
  EXPECT_FALSE(a == c);
  Vessel d = vesselAlongX(4);
  EXPECT_FALSE(a == d);
  Vessel e = vesselAlongX(3);
  e.getProperties().secondFlag = true;
  EXPECT_FALSE(a == e);
}

TEST(Vessel, CopiesEveryMember)
{
  Vessel a = vesselAlongX(5);
  a.setId(3);
  a.setCyclicId(9);
  Vector3<float> voxel(1, 2, 3);
  a.addVoxel(voxel);
  a.getProperties().extraProperty = 11;
  ASSERT_EQ(2, a.getReducedEelementsSize());
  Vessel b(a);
  Vessel c;
  c = a;
  for (Vessel* copy : {&b, &c})
  {
    EXPECT_EQ(3, copy->getId());
    EXPECT_EQ(9, copy->getCyclicId());
    ASSERT_EQ(1u, copy->getVoxelList().size());
    EXPECT_EQ(voxel, copy->getVoxelList()[0]);
    EXPECT_EQ(11, copy->getProperties().extraProperty);
    EXPECT_EQ(2, copy->getReducedEelementsSize());
    EXPECT_EQ(5, copy->getSize());
  }
}

TEST(Vessel, AddVoxelIsSafeForAnArgumentInsideTheList)
{
  Vessel v;
  Vector3<float> first(1, 2, 3);
  v.addVoxel(first);
  for (int i = 0; i < 64; ++i)
    v.addVoxel(v.getVoxelList()[0]);
  ASSERT_EQ(65u, v.getVoxelList().size());
  for (const Vector3<float>& p : v.getVoxelList())
    EXPECT_EQ(first, p);
  v.clearVoxel();
  EXPECT_TRUE(v.getVoxelList().empty());
}

TEST(Vessel, RemoveErasesTheElementAndMarksTheReducedElementsStale)
{
  Vessel v = vesselAlongX(5);
  ASSERT_EQ(2, v.getReducedEelementsSize());
  Vessel::iterator it = v.elementsBegin() + 4;
  v.remove(it);
  EXPECT_EQ(4, v.getSize());
  // Four elements along x: 0 and 3 are kept (3 is the last one).
  EXPECT_EQ((std::vector<float>{0.0f, 3.0f}), reducedX(v));
  it = v.elementsBegin() + 1;
  v.remove(it);
  EXPECT_EQ((std::vector<float>{0.0f, 2.0f, 3.0f}), reducedX(v));
}

TEST(Vessel, ChangingTheListByReferenceKeepsTheReducedCache)
{
  Vessel v = vesselAlongX(3);
  ASSERT_EQ(3, v.getReducedEelementsSize());
  v.getElementsList().pop_back();
  EXPECT_EQ(3, v.getReducedEelementsSize());
}

struct ReductionCase
{
  int count;
  std::vector<float> keptX;
};

class VesselReduction : public ::testing::TestWithParam<ReductionCase>
{
};

TEST_P(VesselReduction, KeepsTheExpectedElementsOfAStraightVessel)
{
  Vessel v = vesselAlongX(GetParam().count);
  EXPECT_EQ(GetParam().keptX, reducedX(v));
  EXPECT_EQ(static_cast<int>(GetParam().keptX.size()), v.getReducedEelementsSize());
}

INSTANTIATE_TEST_SUITE_P(StraightAlongX, VesselReduction,
                         ::testing::Values(ReductionCase{0, {}}, ReductionCase{1, {0}}, ReductionCase{3, {0, 1, 2}},
                                           ReductionCase{4, {0, 3}}, ReductionCase{5, {0, 4}},
                                           ReductionCase{10, {0, 5, 6, 7, 8, 9}}));

TEST(Vessel, ReductionKeepsElementsNearTheStartingDiagonal)
{
  Vessel v;
  for (int i = 0; i < 5; ++i)
    v.add(VesselElement(Vector3<float>(float(i), float(i), float(i)), 1.0f));
  EXPECT_EQ(5, v.getReducedEelementsSize());
}

TEST(Vessel, ReductionDropsAZeroLengthStepUnlessItIsLast)
{
  Vessel v;
  for (float x : {0.0f, 0.0f, 0.0f, 0.0f})
    v.add(VesselElement(Vector3<float>(x, 0, 0), 1.0f));
  EXPECT_EQ(2, v.getReducedEelementsSize());
}

TEST(Vessel, ClearErasesRepeatedPositionsAndThinDiameters)
{
  const Vector3<float> A(0, 0, 0), B(1, 0, 0), C(2, 0, 0);
  Vessel v;
  for (const Vector3<float>& p : {A, A, B, B})
    v.add(VesselElement(p, 1.0f));
  VesselTestAccess::clear(v);
  ASSERT_EQ(2, v.getSize());
  EXPECT_EQ(A, v.getElement(0).position);
  EXPECT_EQ(B, v.getElement(1).position);

  Vessel w;
  w.add(VesselElement(A, 0.05f));
  w.add(VesselElement(B, 0.05f));
  w.add(VesselElement(C, 1.0f));
  VesselTestAccess::clear(w);
  ASSERT_EQ(2, w.getSize());
  EXPECT_EQ(A, w.getElement(0).position);
  EXPECT_EQ(C, w.getElement(1).position);
}

TEST(VesselElementID, IsAPlainRecordInAList)
{
  VesselElementList list;
  list.push_back(VesselElementID(Vector3<float>(1, 2, 3), 2.0f, static_cast<unsigned short>(70000 & 0xFFFF)));
  EXPECT_EQ(70000 - 65536, list.front().vesselId);
  EXPECT_EQ(0.0f, list.front().extraValue);
}
