// The synthetic vessel phantom generator (tools/phantom): determinism, the
// ground truth against the drawn volume, and the hand-made shapes.

#include "VesselPhantom.h"
#include "support/TopologyOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace
{

phantom::Parameters smallParameters(std::uint64_t seed)
{
  phantom::Parameters p;
  p.sizeX = p.sizeY = p.sizeZ = 64;
  p.seed = seed;
  return p;
}

TEST(VesselPhantom, TheSameSeedGivesTheSamePhantomAndAnotherSeedAnother)
{
  const phantom::Phantom a = phantom::generate(smallParameters(5));
  const phantom::Phantom b = phantom::generate(smallParameters(5));
  const phantom::Phantom c = phantom::generate(smallParameters(6));
  EXPECT_EQ(a.vessels, b.vessels);
  ASSERT_EQ(a.branches.size(), b.branches.size());
  EXPECT_NE(a.vessels, c.vessels);
}

TEST(VesselPhantom, ChildrenAreThinnerThanTheirParentAndStartAtItsEnd)
{
  const phantom::Phantom p = phantom::generate(smallParameters(3));
  ASSERT_GT(p.branches.size(), 5u);
  int children = 0;
  for (const phantom::Branch& b : p.branches)
  {
    if (b.parent < 0)
      continue;
    const phantom::Branch& parent = p.branches[std::size_t(b.parent)];
    EXPECT_LT(b.radius, parent.radius);
    EXPECT_EQ(b.generation, parent.generation + 1);
    EXPECT_FLOAT_EQ(b.points.front().x, parent.points.back().x);
    EXPECT_FLOAT_EQ(b.points.front().z, parent.points.back().z);
    ++children;
  }
  EXPECT_GT(children, 0);
}

TEST(VesselPhantom, VesselVoxelsAreExactlyThoseWithinTheRadiusOfACentreline)
{
  phantom::Parameters par = smallParameters(11);
  par.voxelSizeZ = 1.6f; // anisotropic
  const phantom::Phantom p = phantom::generate(par);
  std::size_t count = 0;
  for (unsigned z = 0; z < p.sizeZ; ++z)
    for (unsigned y = 0; y < p.sizeY; ++y)
      for (unsigned x = 0; x < p.sizeX; ++x)
      {
        const phantom::Point w = p.world(int(x), int(y), int(z));
        bool inside = false;
        // Brute force over every branch: inside when within its own radius.
        for (const phantom::Branch& b : p.branches)
        {
          phantom::Phantom single;
          single.branches = {b};
          if (single.distanceToCentreline(w) <= b.radius)
          {
            inside = true;
            break;
          }
        }
        ASSERT_EQ(inside, p.isVessel(int(x), int(y), int(z))) << x << " " << y << " " << z;
        count += inside;
      }
  EXPECT_EQ(count, p.vesselVoxels);
}

TEST(VesselPhantom, EachTreeIsOneComponentAndTheTreesDoNotTouch)
{
  for (std::uint64_t seed : {1u, 2u, 3u})
  {
    phantom::Parameters par = smallParameters(seed);
    par.sizeX = par.sizeY = par.sizeZ = 96;
    const phantom::Phantom p = phantom::generate(par);
    int trees = 0;
    for (const phantom::Branch& b : p.branches)
      trees += b.parent < 0;
    EXPECT_EQ(oracle::componentCount26(p.vessels, 96, 96, 96), trees) << "seed " << seed;
  }
}

TEST(VesselPhantom, TheTissueMaskContainsEveryVesselVoxel)
{
  phantom::Parameters par = smallParameters(4);
  par.tissue = true;
  const phantom::Phantom p = phantom::generate(par);
  ASSERT_EQ(p.tissue.size(), p.vessels.size());
  for (std::size_t i = 0; i < p.vessels.size(); ++i)
  {
    if (p.vessels[i])
    {
      ASSERT_TRUE(p.tissue[i]);
    }
  }
  EXPECT_GT(p.tissueVoxels, 10 * p.vesselVoxels);
  EXPECT_LT(p.tissueVoxels, p.voxelCount() / 2);
  // The mask leaves the vessels as they are without it.
  par.tissue = false;
  EXPECT_EQ(phantom::generate(par).vessels, p.vessels);
}

TEST(VesselPhantom, GroundTruthReadsBackExactly)
{
  const phantom::Phantom p = phantom::generate(smallParameters(8));
  std::stringstream text;
  phantom::writeGroundTruth(p, text);
  const phantom::Phantom q = phantom::readGroundTruth(text);
  ASSERT_EQ(q.branches.size(), p.branches.size());
  EXPECT_EQ(q.vesselVoxels, p.vesselVoxels);
  for (std::size_t i = 0; i < p.branches.size(); ++i)
  {
    EXPECT_EQ(q.branches[i].parent, p.branches[i].parent);
    EXPECT_EQ(q.branches[i].radius, p.branches[i].radius);
    EXPECT_EQ(q.branches[i].children, p.branches[i].children);
    ASSERT_EQ(q.branches[i].points.size(), p.branches[i].points.size());
    EXPECT_EQ(q.branches[i].points.back().y, p.branches[i].points.back().y);
  }
  std::stringstream broken("ramulus-phantom 1\nsize 4 4\n");
  EXPECT_THROW(phantom::readGroundTruth(broken), std::runtime_error);
}

TEST(VesselPhantom, RefusesEmptyOrHugeExtentsAndNonPositiveVoxelSizes)
{
  phantom::Parameters par = smallParameters(1);
  par.sizeY = 0;
  EXPECT_THROW(phantom::generate(par), std::invalid_argument);
  par.sizeY = 5000;
  EXPECT_THROW(phantom::generate(par), std::invalid_argument);
  par.sizeY = 64;
  par.voxelSizeX = 0.0f;
  EXPECT_THROW(phantom::generate(par), std::invalid_argument);
}

TEST(VesselPhantom, HandMadeShapesHaveTheirTopology)
{
  struct Case
  {
    const char* name;
    phantom::Phantom shape;
    int components;
    long euler;
  };
  const Case cases[] = {{"tube", phantom::straightTube(24, 3.0f), 1, 1},
                        {"Y", phantom::branchingTube(32, 2.5f), 1, 1},
                        {"torus", phantom::torus(32, 9.0f, 3.0f), 1, 0},
                        {"block", phantom::solidBlock(16, 9, 6, 4), 1, 1},
                        {"hollow sphere", phantom::hollowSphere(24, 5.0f, 8.0f), 1, 2}};
  for (const Case& c : cases)
  {
    const int n = int(c.shape.sizeX);
    EXPECT_EQ(oracle::componentCount26(c.shape.vessels, n, n, n), c.components) << c.name;
    EXPECT_EQ(oracle::eulerCharacteristic26(c.shape.vessels, n, n, n), c.euler) << c.name;
  }
}

} // namespace
