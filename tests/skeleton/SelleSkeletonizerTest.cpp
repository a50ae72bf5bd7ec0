// The Selle skeletonizer: the worked cases of its distance propagation and
// passes, and topology properties on generated shapes.

#include "SkeletonTestSupport.h"
#include "VesselPhantom.h"
#include "support/TopologyOracles.h"
#include "skeleton/SelleSimplePointEvaluator.h"
#include "skeleton/SelleSkeletonizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

namespace
{

// Opens the protected steps, and frees both images when it goes, as a
// caller must (the skeletonizer's own destructors do not touch the images).
struct Selle : SelleSkeletonizer
{
  explicit Selle(zorvIpPicDescriptor* pic, bool manyFirst = true) : SelleSkeletonizer(pic, manyFirst, false) {}
  ~Selle() override
  {
    zorvIpPicFree(getVolumePic());
    zorvIpPicFree(getDistanceFieldPic());
  }
  using SelleSkeletonizer::border;
  using SelleSkeletonizer::computeNewBorder;
  using SelleSkeletonizer::currentBorder;
  using SelleSkeletonizer::deferredBorder;
  using SelleSkeletonizer::divideNewBorder;
  using SelleSkeletonizer::getNextDistancePoint3D;
  using SelleSkeletonizer::init;
  using SelleSkeletonizer::iteration;
  using SelleSkeletonizer::minVoxelSize;
  using SelleSkeletonizer::processCurrentBorder;
};

template <class List>
bool contains(const List& list, int x, int y, int z)
{
  return std::any_of(list.begin(), list.end(),
                     [&](const DistancePoint3D* p) { return p->getX() == x && p->getY() == y && p->getZ() == z; });
}

TEST(SelleSkeletonizer, AnEmptyVolumeEndsAfterTwoPassesWithAnEmptySkeleton)
{
  Selle r(support::newPic(4, 4, 4));
  r.skeletonize();
  ASSERT_NE(r.getSkeletalVoxels(), nullptr);
  EXPECT_TRUE(r.getSkeletalVoxels()->empty());
  EXPECT_EQ(r.iteration, 3u);
}

TEST(SelleSkeletonizer, ASingleVoxelIsItsOwnSkeletonWithDistanceOne)
{
  Selle r(support::picWith(3, 3, 3, {{1, 1, 1}}));
  r.skeletonize();
  EXPECT_EQ(r.iteration, 3u);
  ASSERT_EQ(r.getSkeletalVoxels()->size(), 1u);
  const DistancePoint3D* p = r.getSkeletalVoxels()->front();
  EXPECT_EQ(p->getDistanceX(), 1.0f);
  EXPECT_EQ(p->getDistanceY(), 0.0f);
  EXPECT_EQ(p->getDistance(), 1.0f);
  EXPECT_EQ(r.getVolume()->getVoxel(1, 1, 1), 1);
  EXPECT_EQ(r.getDistanceField()->getVoxel(1, 1, 1), 1.0f);
}

TEST(SelleSkeletonizer, AStraightLineIsItsOwnSkeleton)
{
  Selle r(support::picWithBox(9, 3, 3, 1, 7, 1, 1, 1, 1));
  r.skeletonize();
  EXPECT_EQ(r.getSkeletalVoxels()->size(), 7u);
  for (int x = 1; x <= 7; ++x)
  {
    EXPECT_EQ(r.getVolume()->getVoxel(short(x), 1, 1), 1);
    EXPECT_TRUE(contains(*r.getSkeletalVoxels(), x, 1, 1));
  }
}

TEST(SelleSkeletonizer, DefersAVoxelWhoseOnlyBackgroundIsAlongTheCoarseAxis)
{
  Selle r(support::picWithBox(7, 7, 5, 1, 5, 1, 5, 1, 3));
  r.setVolumeVoxelSizeZ(2.0f);
  EXPECT_EQ(r.minVoxelSize, 1.0f);
  EXPECT_EQ(r.getDistanceField()->getVoxelSizeZ(), 1.0f); // the field keeps its sizes
  r.init();
  const DistancePoint3D* top = r.border->getDistancePoint3D(3, 3, 3);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->getDistanceZ(), 2.0f);
  EXPECT_EQ(top->getDistance(), 2.0f);
  EXPECT_EQ(r.border->getDistancePoint3D(3, 3, 2), nullptr); // interior
  EXPECT_EQ(r.getVolume()->getVoxel(3, 3, 2), 3);
  r.divideNewBorder();
  EXPECT_TRUE(contains(r.deferredBorder, 3, 3, 3));
  EXPECT_FALSE(contains(r.currentBorder, 3, 3, 3));
  r.iteration = 2;
  r.divideNewBorder();
  EXPECT_TRUE(contains(r.currentBorder, 3, 3, 3));
}

TEST(SelleSkeletonizer, TheVoxelInsideTheCubeCornerTakesItsVectorFromXMinusOne)
{
  Selle r(support::picWithBox(7, 7, 7, 1, 5, 1, 5, 1, 5));
  r.init();
  r.divideNewBorder();
  r.processCurrentBorder();
  r.computeNewBorder();
  const DistancePoint3D* p = r.border->getDistancePoint3D(2, 2, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getDistanceX(), 2.0f);
  EXPECT_EQ(p->getDistanceY(), 0.0f);
  EXPECT_EQ(p->getDistanceZ(), 0.0f);
  EXPECT_EQ(p->getDistance(), 2.0f);
  EXPECT_EQ(r.getDistanceField()->getVoxel(2, 2, 2), 2.0f);
  EXPECT_EQ(r.getVolume()->getVoxel(2, 2, 2), 1);
}

TEST(SelleSkeletonizer, VolumeSizeSettersLeaveTheDistanceFieldSizes)
{
  Selle r(support::newPic(2, 2, 2));
  r.setVolumeVoxelSizeY(0.5f);
  EXPECT_EQ(r.getVolume()->getVoxelSizeY(), 0.5f);
  EXPECT_EQ(r.minVoxelSize, 0.5f);
  EXPECT_EQ(r.getDistanceField()->getVoxelSizeY(), 1.0f);
  r.setVolumeVoxelSizeZ(0.25f);
  EXPECT_EQ(r.minVoxelSize, 0.25f);
}

TEST(SelleSkeletonizer, ReportsAVoxelWithoutFaceNeighbourInThePreviousBorder)
{
  Selle r(support::picWith(3, 3, 3, {{1, 1, 1}}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(r.getNextDistancePoint3D(1, 1, 1), nullptr); // no previous border outside a pass
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error in Selle Skeletonizer::getNextNeighbour(...): Point has no neighbours!\n");
}

// Runs a skeletonizer over a phantom and checks the skeleton's properties.
struct Outcome
{
  std::vector<std::uint8_t> volume;
  std::vector<float> field;
  std::vector<std::tuple<int, int, int, float>> skeleton;
};

Outcome skeletonOf(const phantom::Phantom& shape, bool manyFirst, const char* name)
{
  zorvIpPicDescriptor* pic = support::picFromPhantom(shape);
  Outcome out;
  {
    Selle s(pic, manyFirst); // frees pic
    s.setVolumeVoxelSizeX(shape.voxelSizeX);
    s.setVolumeVoxelSizeY(shape.voxelSizeY);
    s.setVolumeVoxelSizeZ(shape.voxelSizeZ);
    testing::internal::CaptureStdout();
    s.skeletonize();
    const std::string messages = testing::internal::GetCapturedStdout();
    EXPECT_EQ(messages, "") << name;
    const int nx = int(shape.sizeX), ny = int(shape.sizeY), nz = int(shape.sizeZ);
    out.volume.assign(static_cast<const std::uint8_t*>(pic->data),
                      static_cast<const std::uint8_t*>(pic->data) + shape.voxelCount());
    const float* field = static_cast<const float*>(s.getDistanceFieldPic()->data);
    out.field.assign(field, field + shape.voxelCount());

    // Same topology as the input.
    const std::vector<std::uint8_t> flags = support::objectFlags(pic);
    EXPECT_EQ(oracle::componentCount26(flags, nx, ny, nz), oracle::componentCount26(shape.vessels, nx, ny, nz))
        << name;
    EXPECT_EQ(oracle::eulerCharacteristic26(flags, nx, ny, nz),
              oracle::eulerCharacteristic26(shape.vessels, nx, ny, nz))
        << name;
    // One voxel thick: no skeleton voxel is simple (simple includes "not an
    // end"); every object voxel left is a skeletal record with value 1,
    // whose distance is the field's.
    SelleSimplePointEvaluator simple;
    unsigned char n[26];
    std::size_t objects = 0;
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
          if (s.getVolume()->getVoxel(short(x), short(y), short(z)))
          {
            ++objects;
            EXPECT_EQ(s.getVolume()->getVoxel(short(x), short(y), short(z)), 1) << name;
            getNeighbourhood(s.getVolume(), short(x), short(y), short(z), n);
            EXPECT_FALSE(simple.isSimple(n)) << name << " at " << x << " " << y << " " << z;
          }
    EXPECT_EQ(s.getSkeletalVoxels()->size(), objects) << name;
    for (const DistancePoint3D* p : *s.getSkeletalVoxels())
    {
      EXPECT_EQ(s.getVolume()->getVoxel(p->getX(), p->getY(), p->getZ()), 1) << name;
      EXPECT_EQ(p->getDistance(), s.getDistanceField()->getVoxel(p->getX(), p->getY(), p->getZ())) << name;
      out.skeleton.emplace_back(p->getX(), p->getY(), p->getZ(), p->getDistance());
    }
  }
  return out;
}

struct Shape
{
  const char* name;
  phantom::Phantom phantom;
};

std::vector<Shape> shapes()
{
  phantom::Parameters random;
  random.sizeX = random.sizeY = random.sizeZ = 64;
  random.seed = 21;
  phantom::Parameters anisotropic = random;
  anisotropic.sizeZ = 40;
  anisotropic.voxelSizeZ = 1.6f;
  anisotropic.seed = 5;
  return {{"tube", phantom::straightTube(24, 3.0f)},
          {"branching tube", phantom::branchingTube(32, 2.5f)},
          {"torus", phantom::torus(32, 9.0f, 3.0f)},
          {"solid block", phantom::solidBlock(16, 9, 6, 4)},
          {"hollow sphere", phantom::hollowSphere(20, 4.0f, 7.0f)},
          {"random tree", phantom::generate(random)},
          {"anisotropic tree", phantom::generate(anisotropic)}};
}

TEST(SelleSkeletonizer, KeepsTopologyAndLeavesAOneVoxelSkeletonOnGeneratedShapes)
{
  for (const Shape& shape : shapes())
    for (bool manyFirst : {true, false})
      skeletonOf(shape.phantom, manyFirst, shape.name);
}

TEST(SelleSkeletonizer, GivesTheSameSkeletonByteForByteOnEveryRun)
{
  phantom::Parameters par;
  par.sizeX = par.sizeY = par.sizeZ = 64;
  par.seed = 9;
  const phantom::Phantom p = phantom::generate(par);
  const Outcome a = skeletonOf(p, true, "first run");
  const Outcome b = skeletonOf(p, true, "second run");
  EXPECT_EQ(a.volume, b.volume);
  EXPECT_EQ(0, std::memcmp(a.field.data(), b.field.data(), a.field.size() * sizeof(float)));
  EXPECT_EQ(a.skeleton, b.skeleton);
}

// FNV-1a over bytes.
std::uint64_t fingerprint(const void* data, std::size_t bytes, std::uint64_t h = 1469598103934665603ull)
{
  const unsigned char* b = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i)
    h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// The skeletons and distance fields of shapes made of whole boxes (integer
// geometry, no floating point in their making) are pinned: any machine must
// give these very bytes (as read on a little-endian machine), with isotropic
// and with anisotropic voxel sizes.
TEST(SelleSkeletonizer, GivesThePinnedBytesForFixedShapesOnEveryMachine)
{
  phantom::Phantom cross = phantom::solidBlock(24, 18, 5, 4);
  for (unsigned z = 6; z < 18; ++z)
    for (unsigned y = 8; y < 13; ++y)
      for (unsigned x = 9; x < 14; ++x)
        cross.vessels[cross.index(x, y, z)] = 1;
  phantom::Phantom coarse = cross;
  coarse.voxelSizeZ = 2.0f;
  coarse.voxelSizeX = 0.5f;
  std::uint64_t h = 1469598103934665603ull;
  for (const phantom::Phantom* shape : {&cross, &coarse})
    for (bool manyFirst : {true, false})
    {
      const Outcome o = skeletonOf(*shape, manyFirst, "pinned");
      h = fingerprint(o.volume.data(), o.volume.size(), h);
      h = fingerprint(o.field.data(), o.field.size() * sizeof(float), h);
      for (const auto& v : o.skeleton)
      {
        const int c[3] = {std::get<0>(v), std::get<1>(v), std::get<2>(v)};
        h = fingerprint(c, sizeof c, h);
      }
    }
  EXPECT_EQ(h, 12182117035500095223ull);
}

TEST(SelleSkeletonizer, SkeletonOfATubeRunsAlongItsAxisWithTheRadiusAsDistance)
{
  const phantom::Phantom tube = phantom::straightTube(32, 4.0f);
  const Outcome o = skeletonOf(tube, true, "tube");
  ASSERT_FALSE(o.skeleton.empty());
  // Away from the rounded ends (where short spurs run into the cap's corners)
  // the skeleton is the axis.
  for (const auto& v : o.skeleton)
  {
    if (std::get<0>(v) < 9 || std::get<0>(v) > 22)
      continue;
    const phantom::Point w = tube.world(std::get<0>(v), std::get<1>(v), std::get<2>(v));
    EXPECT_LE(tube.distanceToCentreline(w), 1.5f) << std::get<0>(v) << " " << std::get<1>(v) << " " << std::get<2>(v);
  }
  // Along the middle of the tube the distance is about the radius.
  float middle = 0.0f;
  for (const auto& v : o.skeleton)
    if (std::get<0>(v) == 15)
      middle = std::get<3>(v);
  EXPECT_GE(middle, 3.0f);
  EXPECT_LE(middle, 5.5f);
}

TEST(SelleSkeletonizer, SkeletonizingAgainStartsOverOnTheThinnedVolume)
{
  Selle r(support::picFromPhantom(phantom::branchingTube(24, 2.0f)));
  r.skeletonize();
  const std::size_t first = r.getSkeletalVoxels()->size();
  r.skeletonize();
  EXPECT_EQ(r.getSkeletalVoxels()->size(), first);
}

} // namespace
