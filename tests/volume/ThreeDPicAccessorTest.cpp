#include "volume/ThreeDPicAccessor.h"

#include "CountingVolume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
using support::makeVolume;

// Counts the reads that go through the overridable getVoxel.
template <class T>
class ProbeAccessor : public ThreeDPicAccessor<T>
{
public:
  ProbeAccessor(zorvIpPicDescriptor* pic, bool owns, T outside, int* calls)
      : ThreeDPicAccessor<T>(pic, owns, outside), calls(calls)
  {
  }
  T getVoxel(const short& x, const short& y, const short& z) override
  {
    ++*calls;
    return ThreeDPicAccessor<T>::getVoxel(x, y, z);
  }
  int* calls;
};
} // namespace

TEST(ThreeDPicAccessor, ReadsWritesAndCarriesSpacingAndOrigin)
{
  zorvIpPicDescriptor* pic = makeVolume<unsigned short>(3, 4, 5, ZORV_PIC_UNSIGNED_INT);
  ThreeDPicAccessor<unsigned short> volume(pic, false, 9);
  EXPECT_FALSE(volume.isOwner());
  EXPECT_EQ(volume.getPic(), pic);
  EXPECT_EQ(volume.getOutsideValue(), 9);
  EXPECT_EQ(volume.getSizeX(), 3u);
  EXPECT_EQ(volume.getSizeY(), 4u);
  EXPECT_EQ(volume.getSizeZ(), 5u);
  const short x = 1, y = 2, z = 3;
  EXPECT_EQ(volume.getVoxel(x, y, z), (4 * 3 + 2) * 3 + 1);
  volume.setVoxel(x, y, z, 1000);
  EXPECT_EQ(static_cast<unsigned short*>(pic->data)[(4 * 3 + 2) * 3 + 1], 1000);
  const short outside[][3] = {{-1, 0, 0}, {3, 0, 0}, {0, 4, 0}, {0, 0, 5}, {0, -1, 0}, {0, 0, -1}};
  for (const auto& p : outside)
  {
    volume.setVoxel(p[0], p[1], p[2], 5);
    EXPECT_EQ(volume.getVoxel(p[0], p[1], p[2]), 9);
  }
  for (int i = 0; i < 60; ++i)
  {
    if (i != (4 * 3 + 2) * 3 + 1)
    {
      EXPECT_EQ(static_cast<unsigned short*>(pic->data)[i], i);
    }
  }

  EXPECT_EQ(volume.getSpacingX(), 1.0f);
  EXPECT_EQ(volume.getSpacingZ(), 1.0f);
  EXPECT_EQ(volume.getOriginY(), 0.0f);
  volume.setSpacing(0.5f, 0.75f, 2.0f);
  volume.setSpacingY(0.25f);
  volume.setOrigin(-1.0f, -2.0f, -3.0f);
  volume.setOriginZ(7.0f);
  EXPECT_EQ(volume.getSpacingX(), 0.5f);
  EXPECT_EQ(volume.getSpacingY(), 0.25f);
  EXPECT_EQ(volume.getSpacingZ(), 2.0f);
  EXPECT_EQ(volume.getOriginX(), -1.0f);
  EXPECT_EQ(volume.getOriginY(), -2.0f);
  EXPECT_EQ(volume.getOriginZ(), 7.0f);
  volume.setSpacingX(3.0f);
  volume.setSpacingZ(4.0f);
  volume.setOriginX(5.0f);
  volume.setOriginY(6.0f);
  EXPECT_EQ(volume.getSpacingX(), 3.0f);
  EXPECT_EQ(volume.getSpacingZ(), 4.0f);
  EXPECT_EQ(volume.getOriginX(), 5.0f);
  EXPECT_EQ(volume.getOriginY(), 6.0f);
  EXPECT_EQ(volume.getVoxel(x, y, z), 1000); // spacing and origin do not move voxels
  zorvIpPicFree(pic);
}

TEST(ThreeDPicAccessor, ListsThe26NeighboursPlaneByPlaneRowByRow)
{
  zorvIpPicDescriptor* pic = makeVolume<float>(4, 4, 4, ZORV_PIC_FLOAT);
  ThreeDPicAccessor<float> volume(pic, true, -1.0f);
  // Brute-force oracle: the neighbour order, written out offset by offset.
  for (short z : {0, 1, 3})
    for (short y : {0, 2})
      for (short x : {0, 1, 3})
      {
        float* values = volume.get26Neighbourhood(x, y, z);
        std::vector<float> expected;
        for (int dz : {1, 0, -1})
          for (int dy : {1, 0, -1})
            for (int dx : {-1, 0, 1})
              if (dx != 0 || dy != 0 || dz != 0)
              {
                const int nx = x + dx, ny = y + dy, nz = z + dz;
                const bool in = nx >= 0 && ny >= 0 && nz >= 0 && nx < 4 && ny < 4 && nz < 4;
                expected.push_back(in ? static_cast<float>((4 * nz + ny) * 4 + nx) : -1.0f);
              }
        ASSERT_EQ(expected.size(), 26u);
        for (int i = 0; i < 26; ++i)
          EXPECT_EQ(values[i], expected[i]) << "voxel " << x << "," << y << "," << z << " neighbour " << i;
        delete[] values;
      }
}

TEST(ThreeDPicAccessor, ListsThe6FaceNeighboursInTheirOrder)
{
  zorvIpPicDescriptor* pic = makeVolume<float>(3, 3, 3, ZORV_PIC_FLOAT);
  ThreeDPicAccessor<float> volume(pic, true, -1.0f);
  float* corner = volume.get6Neighbourhood(0, 0, 0);
  const float cornerExpected[6] = {9.0f, -1.0f, -1.0f, 1.0f, 3.0f, -1.0f};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(corner[i], cornerExpected[i]) << i;
  delete[] corner;
  float* centre = volume.get6Neighbourhood(1, 1, 1);
  const float centreExpected[6] = {22.0f, 4.0f, 12.0f, 14.0f, 16.0f, 10.0f};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(centre[i], centreExpected[i]) << i;
  delete[] centre;
}

TEST(ThreeDPicAccessor, ReadsNeighbourhoodsThroughTheVirtualGetVoxel)
{
  zorvIpPicDescriptor* pic = makeVolume<unsigned char>(3, 3, 3, ZORV_PIC_UNSIGNED_INT);
  int calls = 0;
  ProbeAccessor<unsigned char> probe(pic, true, 0, &calls);
  ThreeDPicAccessor<unsigned char>& volume = probe;
  delete[] volume.get26Neighbourhood(1, 1, 1);
  EXPECT_EQ(calls, 26);
  delete[] volume.get6Neighbourhood(1, 1, 1);
  EXPECT_EQ(calls, 32);
}

TEST(ThreeDPicAccessor, FreesItsDescriptorOnlyWhenItOwnsIt)
{
  // Under AddressSanitizer a missing free shows as a leak and a wrong one as
  // a double free; without it the explicit free below must stay valid.
  zorvIpPicDescriptor* kept = makeVolume<unsigned char>(2, 2, 2, ZORV_PIC_UNSIGNED_INT);
  {
    ThreeDPicAccessor<unsigned char> volume(kept, false, 0);
    EXPECT_FALSE(volume.isOwner());
  }
  EXPECT_EQ(kept->n[0], 2u);
  EXPECT_EQ(static_cast<unsigned char*>(kept->data)[7], 7);
  zorvIpPicFree(kept);
  auto* owned = new ThreeDPicAccessor<unsigned char>(makeVolume<unsigned char>(2, 2, 2, ZORV_PIC_UNSIGNED_INT), true, 0);
  EXPECT_TRUE(owned->isOwner());
  delete owned;
}

TEST(ThreeDPicAccessorDeathTest, EndsTheProcessForANullOrNon3DDescriptor)
{
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        ThreeDPicAccessor<unsigned char> volume(nullptr, false, 0);
      },
      ::testing::ExitedWithCode(1), "^ThreeDPicAccessor::ThreeDPicAccessor\\(\\.\\.\\.\\): thePic == null!\n$");
  zorvIpPicDescriptor* flat = makeVolume<float>(2, 2, 1, ZORV_PIC_FLOAT);
  flat->dim = 4;
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        ThreeDPicAccessor<float> volume(flat, false, 0.0f);
      },
      ::testing::ExitedWithCode(1), "^ThreeDPicAccessor::ThreeDPicAccessor\\(\\.\\.\\.\\): pic->dim!=3! \n$");
  zorvIpPicFree(flat);
}
