// The skeletonizer frame: image preparation, ownership, voxel sizes and the
// construction failures.

#include "SkeletonTestSupport.h"
#include "skeleton/OrderedBorderVoxelListProcessor.h"
#include "skeleton/Skeletonizer.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{

// The frame alone, with a thinning that does nothing.
struct FrameOnly : Skeletonizer
{
  FrameOnly(zorvIpPicDescriptor* pic, bool withoutDistanceField) : Skeletonizer(pic, true, withoutDistanceField) {}
  void skeletonize() override {}
};

// Frees both images after the skeletonizer is gone, as a caller must.
struct Images
{
  ~Images()
  {
    zorvIpPicFree(volume);
    zorvIpPicFree(field);
  }
  zorvIpPicDescriptor* volume = nullptr;
  zorvIpPicDescriptor* field = nullptr;
};

TEST(Skeletonizer, UsesAnEightBitInputInPlaceAndAddsAZeroDistanceField)
{
  Images images;
  zorvIpPicDescriptor* input = support::picWith(4, 3, 2, {{1, 1, 1}});
  {
    FrameOnly s(input, false);
    images.volume = s.getVolumePic();
    images.field = s.getDistanceFieldPic();
    EXPECT_EQ(s.getVolumePic(), input);
    ASSERT_NE(images.field, nullptr);
    EXPECT_EQ(images.field->type, ZORV_PIC_FLOAT);
    EXPECT_EQ(images.field->bitsPerElement, 32u);
    EXPECT_EQ(images.field->dim, 3u);
    EXPECT_EQ(images.field->n[0], 4u);
    EXPECT_EQ(images.field->n[2], 2u);
    const float* d = static_cast<const float*>(images.field->data);
    for (int i = 0; i < 24; ++i)
      EXPECT_EQ(d[i], 0.0f);
    EXPECT_EQ(s.getVolume()->getVoxel(1, 1, 1), 1);
    EXPECT_EQ(s.getVolume()->getOutsideValue(), 0);
    EXPECT_NE(dynamic_cast<OrderedBorderVoxelListProcessor*>(s.getBorderVoxelListProcessor()), nullptr);
  }
  // Both images outlive the skeletonizer.
  EXPECT_EQ(support::get(images.volume, 1, 1, 1), 1);
}

TEST(Skeletonizer, ConvertsASixteenBitInputToANewEightBitImage)
{
  Images images;
  zorvIpPicDescriptor* input = support::newPic(3, 3, 3, ZORV_PIC_UNSIGNED_INT, 16);
  static_cast<unsigned short*>(input->data)[13] = 1;
  FrameOnly s(input, false); // frees `input`
  images.volume = s.getVolumePic();
  images.field = s.getDistanceFieldPic();
  EXPECT_EQ(images.volume->type, ZORV_PIC_UNSIGNED_INT);
  EXPECT_EQ(images.volume->bitsPerElement, 8u);
  EXPECT_EQ(s.getVolume()->getVoxel(1, 1, 1), 1);
  EXPECT_EQ(s.getVolume()->getVoxel(0, 1, 1), 0);
}

TEST(Skeletonizer, WithoutDistanceFieldGivesAnAccessorThatReadsZero)
{
  Images images;
  FrameOnly s(support::picWith(3, 3, 3, {{1, 1, 1}}), true);
  images.volume = s.getVolumePic();
  EXPECT_EQ(s.getDistanceFieldPic(), nullptr);
  s.getDistanceField()->setVoxel(1, 1, 1, 5.0f);
  EXPECT_EQ(s.getDistanceField()->getVoxel(1, 1, 1), 0.0f);
  s.setVolumeVoxelSizeX(0.5f);
  EXPECT_EQ(s.getDistanceField()->getVoxelSizeX(), 0.5f);
}

TEST(Skeletonizer, VoxelSizeSettersReachBothAccessors)
{
  Images images;
  FrameOnly s(support::newPic(2, 2, 2), false);
  images.volume = s.getVolumePic();
  images.field = s.getDistanceFieldPic();
  s.setVolumeVoxelSizeZ(2.5f);
  EXPECT_EQ(s.getVolume()->getVoxelSizeZ(), 2.5f);
  EXPECT_EQ(s.getDistanceField()->getVoxelSizeZ(), 2.5f);
  s.setVolumeVoxelSizeY(0.25f);
  EXPECT_EQ(s.getVolume()->getSmallestVoxelSize(), 0.25f);
  EXPECT_EQ(s.getDistanceField()->getVoxelSizeOrder(), 2);
}

struct CountingProcessor : OrderedBorderVoxelListProcessor
{
  CountingProcessor(Skeletonizer& s, int* deaths)
      : OrderedBorderVoxelListProcessor(s.getVolume(), s.getDistanceField(), true), deaths(deaths)
  {
  }
  ~CountingProcessor() override { ++*deaths; }
  int* deaths;
};

TEST(Skeletonizer, SettingAProcessorDeletesTheOneItReplaces)
{
  Images images;
  int deaths = 0;
  {
    FrameOnly s(support::newPic(2, 2, 2), false);
    images.volume = s.getVolumePic();
    images.field = s.getDistanceFieldPic();
    s.setBorderVoxelListProcessor(new CountingProcessor(s, &deaths));
    s.setBorderVoxelListProcessor(new CountingProcessor(s, &deaths));
    EXPECT_EQ(deaths, 1);
    s.setBorderVoxelListProcessor(s.getBorderVoxelListProcessor());
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(SkeletonizerDeathTest, RefusesANullInputWithTheUtf8Message)
{
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        FrameOnly s(nullptr, false);
      },
      ::testing::ExitedWithCode(1),
      "^Skeletonizer::Skeletonizer\\(zorvIpPicDescriptor\\*, BordeVoxelListProcessor\\*\\) fehlgeschlagen: NULL "
      "\xC3\xBC"
      "bergeben!\n$");
}

TEST(SkeletonizerDeathTest, RefusesATwoDimensionalInput)
{
  zorvIpPicDescriptor* flat = support::newPic(3, 3, 1);
  flat->dim = 2;
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        FrameOnly s(flat, false);
      },
      ::testing::ExitedWithCode(1), "^Sorry, only 3D-Volumes are supported!\n$");
  zorvIpPicFree(flat);
}

TEST(SkeletonizerDeathTest, RefusesAnAxisLongerThanSixteenBitCoordinatesReach)
{
  zorvIpPicDescriptor* wide = support::newPic(40000, 1, 1);
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        FrameOnly s(wide, false);
      },
      ::testing::ExitedWithCode(1), "^Sorry, only volumes of at most 32767 voxels per axis are supported!\n$");
  zorvIpPicFree(wide);
}

} // namespace
