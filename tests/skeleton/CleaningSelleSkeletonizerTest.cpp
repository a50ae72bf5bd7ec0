// The cleaning Selle skeletonizer: the post-clean cases and what cleaning
// does to the topology of generated shapes.

#include "SkeletonTestSupport.h"
#include "VesselPhantom.h"
#include "support/TopologyOracles.h"
#include "skeleton/CleaningSelleSkeletonizer.h"
#include "skeleton/OrderedBorderVoxelListProcessor.h"
#include "skeleton/SelleSimplePointEvaluator.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Frees both images when it goes, as a caller must.
struct Cleaning : CleaningSelleSkeletonizer
{
  Cleaning(zorvIpPicDescriptor* pic, unsigned iterations, bool manyFirst = true)
      : CleaningSelleSkeletonizer(pic, manyFirst, iterations, false)
  {
  }
  ~Cleaning() override
  {
    zorvIpPicFree(getVolumePic());
    zorvIpPicFree(getDistanceFieldPic());
  }
};

struct Records
{
  DistancePoint3DList list;
  std::vector<std::unique_ptr<DistancePoint3D>> owned;
  void add(int x, int y, int z)
  {
    owned.emplace_back(new DistancePoint3D(short(x), short(y), short(z), 1, 0, 0));
    list.push_back(owned.back().get());
  }
};

TEST(CleaningSelleSkeletonizer, EatsALineFromItsFirstListedEnd)
{
  const std::string message = "PostClean: no Startpoints found!\n";
  for (bool ascending : {true, false})
  {
    Cleaning c(support::picWithBox(7, 3, 3, 1, 5, 1, 1, 1, 1), 1);
    Records r;
    for (int i = 0; i < 5; ++i)
      r.add(ascending ? 1 + i : 5 - i, 1, 1);
    testing::internal::CaptureStdout();
    c.postClean(&r.list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), message + message);
    ASSERT_EQ(r.list.size(), 1u);
    const int survivor = ascending ? 5 : 1;
    EXPECT_EQ(r.list.front()->getX(), survivor);
    for (int x = 1; x <= 5; ++x)
      EXPECT_EQ(c.getVolume()->getVoxel(short(x), 1, 1), x == survivor ? 1 : 0);
  }
}

TEST(CleaningSelleSkeletonizer, KeepsAVoxelThatJoinsPartsAndRemovesOneWhoseNeighboursTouch)
{
  {
    Cleaning c(support::picWithBox(7, 3, 3, 1, 5, 1, 1, 1, 1), 1);
    Records r;
    r.add(3, 1, 1); // the middle of the line
    c.postClean(&r.list);
    EXPECT_EQ(r.list.size(), 1u);
    EXPECT_EQ(c.getVolume()->getVoxel(3, 1, 1), 1);
  }
  {
    Cleaning c(support::picWith(5, 5, 5, {{2, 2, 2}, {1, 2, 2}, {1, 3, 2}}), 1);
    Records r;
    r.add(2, 2, 2);
    c.postClean(&r.list);
    EXPECT_TRUE(r.list.empty());
    EXPECT_EQ(c.getVolume()->getVoxel(2, 2, 2), 0);
  }
  {
    // Neighbours that connect only through voxels two steps away.
    Cleaning c(support::picWith(7, 7, 7, {{3, 3, 3}, {2, 3, 3}, {4, 3, 3}, {1, 3, 3}, {1, 4, 3}, {1, 5, 3},
                                          {2, 5, 3}, {3, 5, 3}, {4, 5, 3}, {5, 5, 3}, {5, 4, 3}, {5, 3, 3}}),
               1);
    Records r;
    r.add(3, 3, 3);
    c.postClean(&r.list);
    EXPECT_TRUE(r.list.empty());
  }
}

TEST(CleaningSelleSkeletonizer, WithoutCleaningPassesGivesTheSelleResult)
{
  phantom::Parameters par;
  par.sizeX = par.sizeY = par.sizeZ = 48;
  par.seed = 4;
  const phantom::Phantom p = phantom::generate(par);
  std::vector<std::uint8_t> cleaned, plain;
  {
    Cleaning c(support::picFromPhantom(p), 0);
    c.skeletonize();
    cleaned = support::objectFlags(c.getVolumePic());
  }
  {
    zorvIpPicDescriptor* pic = support::picFromPhantom(p);
    SelleSkeletonizer s(pic, true, false);
    s.skeletonize();
    plain = support::objectFlags(pic);
    zorvIpPicFree(s.getDistanceFieldPic());
    zorvIpPicFree(pic);
  }
  EXPECT_EQ(cleaned, plain);
}

// Cleaning removes voxels by a local connection test that is not a
// simple-point test. On tubular shapes it keeps the topology; on a closed
// surface it does not: the hollow sphere's shell loses voxels whose
// neighbours stay connected within the surface, which opens holes into the
// cavity (documented case; the algorithm is kept as designed).
TEST(CleaningSelleSkeletonizer, KeepsTheTopologyOfTubesButOpensTheHollowSphere)
{
  struct Case
  {
    const char* name;
    phantom::Phantom shape;
    bool keepsTopology;
  };
  phantom::Parameters random;
  random.sizeX = random.sizeY = random.sizeZ = 64;
  random.seed = 21;
  const Case cases[] = {{"tube", phantom::straightTube(24, 3.0f), true},
                        {"branching tube", phantom::branchingTube(32, 2.5f), true},
                        {"torus", phantom::torus(32, 9.0f, 3.0f), true},
                        {"solid block", phantom::solidBlock(16, 9, 6, 4), true},
                        {"random tree", phantom::generate(random), true},
                        {"hollow sphere", phantom::hollowSphere(20, 4.0f, 7.0f), false}};
  for (const Case& c : cases)
  {
    const int n[3] = {int(c.shape.sizeX), int(c.shape.sizeY), int(c.shape.sizeZ)};
    Cleaning s(support::picFromPhantom(c.shape), 3);
    testing::internal::CaptureStdout();
    s.skeletonize();
    testing::internal::GetCapturedStdout();
    const std::vector<std::uint8_t> flags = support::objectFlags(s.getVolumePic());
    const bool same =
        oracle::componentCount26(flags, n[0], n[1], n[2]) == oracle::componentCount26(c.shape.vessels, n[0], n[1], n[2]) &&
        oracle::eulerCharacteristic26(flags, n[0], n[1], n[2]) ==
            oracle::eulerCharacteristic26(c.shape.vessels, n[0], n[1], n[2]);
    EXPECT_EQ(same, c.keepsTopology) << c.name;
    for (const DistancePoint3D* p : *s.getSkeletalVoxels())
      EXPECT_EQ(p->getDistance(), s.getDistanceField()->getVoxel(p->getX(), p->getY(), p->getZ())) << c.name;
  }
}

// The default simple-point test behind another class: the processor then
// tests every voxel every time instead of remembering settled ones.
struct PlainSimple : SimplePointEvaluator
{
  bool isSimple(const unsigned char* n) override { return inner.isSimple(n); }
  SelleSimplePointEvaluator inner;
};

TEST(OrderedBorderVoxelListProcessor, RememberingSettledVoxelsGivesExactlyTheResultOfTestingEveryTime)
{
  phantom::Parameters par;
  par.sizeX = par.sizeY = par.sizeZ = 64;
  par.seed = 13;
  phantom::Parameters odd = par;
  odd.sizeX = 61; // extents that are not multiples of the settled-bit bricks
  odd.sizeY = 58;
  odd.sizeZ = 67;
  const phantom::Phantom shapes[] = {phantom::generate(par), phantom::generate(odd),
                                     phantom::hollowSphere(21, 4.0f, 7.0f), phantom::solidBlock(16, 9, 6, 4)};
  for (const phantom::Phantom& p : shapes)
    for (unsigned cleaning : {0u, 4u})
    {
      std::vector<std::uint8_t> remembered, tested;
      std::vector<float> fieldRemembered, fieldTested;
      for (bool plain : {false, true})
      {
        Cleaning c(support::picFromPhantom(p), cleaning);
        if (plain)
        {
          BorderVoxelListProcessor* processor = c.getBorderVoxelListProcessor();
          std::unique_ptr<SimplePointEvaluator> original(processor->getSimplePointEvaluator());
          processor->setSimplePointEvaluator(new PlainSimple());
        }
        testing::internal::CaptureStdout();
        c.skeletonize();
        testing::internal::GetCapturedStdout();
        const std::uint8_t* v = static_cast<const std::uint8_t*>(c.getVolumePic()->data);
        const float* f = static_cast<const float*>(c.getDistanceFieldPic()->data);
        (plain ? tested : remembered).assign(v, v + p.voxelCount());
        (plain ? fieldTested : fieldRemembered).assign(f, f + p.voxelCount());
      }
      EXPECT_EQ(remembered, tested) << p.sizeX << " cleaning " << cleaning;
      EXPECT_EQ(fieldRemembered, fieldTested) << p.sizeX << " cleaning " << cleaning;
    }
}

} // namespace
