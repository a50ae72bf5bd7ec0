#include "volume/VolumeAccessor.h"

#include "CountingVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using support::makeVolume;

TEST(VolumeAccessor, ReadsAndWritesAtTheXFastestIndex)
{
  zorvIpPicDescriptor* pic = makeVolume<float>(3, 4, 5, ZORV_PIC_FLOAT);
  VolumeAccessor<float> volume(pic, -1.0f, false);
  EXPECT_EQ(volume.getSizeX(), 3u);
  EXPECT_EQ(volume.getSizeY(), 4u);
  EXPECT_EQ(volume.getSizeZ(), 5u);
  EXPECT_EQ(volume.getPic(), pic);
  EXPECT_EQ(volume.getOutsideValue(), -1.0f);
  for (short z = 0; z < 5; ++z)
    for (short y = 0; y < 4; ++y)
      for (short x = 0; x < 3; ++x)
        EXPECT_EQ(volume.getVoxel(x, y, z), static_cast<float>((4 * z + y) * 3 + x));
  volume.setVoxel(2, 3, 4, 99.5f);
  EXPECT_EQ(static_cast<float*>(pic->data)[59], 99.5f);
  EXPECT_EQ(volume.getVoxel(2, 3, 4), 99.5f);
  zorvIpPicFree(pic); // not owned
}

TEST(VolumeAccessor, AnswersTheOutsideValueOutsideAndIgnoresWritesThere)
{
  zorvIpPicDescriptor* pic = makeVolume<unsigned char>(2, 2, 2, ZORV_PIC_UNSIGNED_INT);
  VolumeAccessor<unsigned char> volume(pic, 7, true);
  const short outside[][3] = {{-1, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0, -1, 0}, {0, 2, 0}, {0, 0, -1},
                              {-32768, 0, 0}, {32767, 32767, 32767}, {1, 1, 2}};
  for (const auto& p : outside)
    EXPECT_EQ(volume.getVoxel(p[0], p[1], p[2]), 7) << p[0] << "," << p[1] << "," << p[2];
  const unsigned char before[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  for (const auto& p : outside)
    volume.setVoxel(p[0], p[1], p[2], 1);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(static_cast<unsigned char*>(pic->data)[i], before[i]) << i;
  EXPECT_EQ(volume.getVoxel(1, 1, 1), 7); // the last inside voxel holds 7 as well
  EXPECT_EQ(volume.getVoxel(1, 0, 1), 5);
}

TEST(VolumeAccessor, WithoutImageAnswersZeroEverywhereAndIgnoresWrites)
{
  VolumeAccessor<unsigned char> volume;
  EXPECT_EQ(volume.getPic(), nullptr);
  EXPECT_EQ(volume.getSizeX(), 0u);
  EXPECT_EQ(volume.getOutsideValue(), 0);
  EXPECT_EQ(volume.getVoxelSizeX(), 1.0f);
  EXPECT_EQ(volume.getSmallestVoxelSize(), 1.0f);
  EXPECT_EQ(volume.getVoxelSizeOrder(), 0);
  for (short c : {-1, 0, 1, 100})
  {
    volume.setVoxel(c, c, c, 5);
    EXPECT_EQ(volume.getVoxel(c, c, c), 0);
  }
  VolumeAccessor<float> distances;
  EXPECT_EQ(distances.getVoxel(0, 0, 0), 0.0f);
}

TEST(VolumeAccessor, OrdersTheVoxelSizesWithTiesToTheLowerOrder)
{
  struct Case
  {
    float a, b, c;
    int order;
    float smallest;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 2.0f, 0, 0.5f}, {2.0f, 1.0f, 1.0f, 3, 1.0f}, {1.0f, 2.0f, 0.5f, 4, 0.5f},
      {1.0f, 1.0f, 1.0f, 0, 1.0f}, {1.0f, 3.0f, 2.0f, 1, 1.0f}, {2.0f, 1.0f, 3.0f, 2, 1.0f},
      {3.0f, 2.0f, 1.0f, 5, 1.0f}, {2.0f, 3.0f, 1.0f, 4, 1.0f}, {3.0f, 1.0f, 2.0f, 3, 1.0f},
      {1.0f, 2.0f, 1.0f, 1, 1.0f}, {2.0f, 2.0f, 1.0f, 4, 1.0f}, {1.0f, 0.5f, 0.5f, 3, 0.5f},
  };
  for (const Case& c : cases)
  {
    VolumeAccessor<unsigned char> volume;
    volume.setVoxelSizeX(c.a);
    volume.setVoxelSizeY(c.b);
    volume.setVoxelSizeZ(c.c);
    EXPECT_EQ(volume.getVoxelSizeOrder(), c.order) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(volume.getSmallestVoxelSize(), c.smallest) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(volume.getVoxelSizeX(), c.a);
    EXPECT_EQ(volume.getVoxelSizeY(), c.b);
    EXPECT_EQ(volume.getVoxelSizeZ(), c.c);
  }
}

TEST(VolumeAccessor, KeepsTheOrderWhenAVoxelSizeIsNaN)
{
  VolumeAccessor<unsigned char> volume;
  volume.setVoxelSizeX(3.0f);
  volume.setVoxelSizeY(2.0f);
  volume.setVoxelSizeZ(1.0f);
  ASSERT_EQ(volume.getVoxelSizeOrder(), 5);
  volume.setVoxelSizeY(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(volume.getVoxelSizeOrder(), 5);
  EXPECT_EQ(volume.getSmallestVoxelSize(), 1.0f);
  EXPECT_TRUE(std::isnan(volume.getVoxelSizeY()));
}

TEST(VolumeAccessorDeathTest, EndsTheProcessForANullOrNon3DDescriptor)
{
  const char* message = "^VolumeAccessor::VolumeAccessor\\(\\.\\.\\.\\): thePic == null or pic->dim!=3! \n$";
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        VolumeAccessor<unsigned char> volume(nullptr, 0, false);
      },
      ::testing::ExitedWithCode(1), message);
  zorvIpPicDescriptor* flat = makeVolume<float>(2, 2, 1, ZORV_PIC_FLOAT);
  flat->dim = 2;
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        VolumeAccessor<float> volume(flat, 0.0f, false);
      },
      ::testing::ExitedWithCode(1), message);
  zorvIpPicFree(flat);
}
