#include "postprocessing/IdToResectionStatusRelabelingRule.h"
#include "postprocessing/IdToSegmentRelabelingRule.h"
#include "postprocessing/IdToTypeRelabelingRule.h"
#include "postprocessing/VesselIDRelabeling.h"

#include "TreeFixtures.h"
#include "support/ExceptionText.h"
#include "support/StreamCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fixtures;

namespace
{
using support::messageOf;

struct PicFree
{
  void operator()(zorvIpPicDescriptor* pic) const { zorvIpPicFree(pic); }
};
typedef std::unique_ptr<zorvIpPicDescriptor, PicFree> Pic;

Pic makeImage(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz, zorvIpPicType_t type = ZORV_PIC_UNSIGNED_INT,
              std::uint32_t bits = 16, std::uint32_t dim = 3)
{
  Pic pic(zorvIpPicNew());
  pic->type = type;
  pic->bitsPerElement = bits;
  pic->dim = dim;
  pic->n[0] = nx;
  pic->n[1] = ny;
  pic->n[2] = dim > 2 ? nz : 0;
  if (!_zorvIpPicAllocData(pic.get(), 1))
    throw std::runtime_error("test image could not be allocated");
  return pic;
}

Pic imageOf(const std::vector<std::uint16_t>& values)
{
  Pic pic = makeImage(static_cast<std::uint32_t>(values.size()), 1, 1);
  std::memcpy(pic->data, values.data(), values.size() * sizeof(std::uint16_t));
  return pic;
}

std::vector<std::uint16_t> pixelsOf(const zorvIpPicDescriptor* pic)
{
  const std::uint16_t* p = static_cast<const std::uint16_t*>(pic->data);
  return std::vector<std::uint16_t>(p, p + _zorvIpPicElements(pic));
}

VesselHandle vesselWith(int id, int segment, int type, int resectionStatus)
{
  VesselHandle v = makeVessel(id, {{0, 0, 0, 1}});
  v->getProperties().segment = segment;
  v->getProperties().type = static_cast<VesselProperties::NType>(type);
  v->getProperties().resectionStatus = resectionStatus;
  return v;
}

// Ids 1 to 3 with segments 11-13, types 0-2 and resection statuses 21-23.
TreeHandle threeVessels()
{
  return buildTree(Shape{vesselWith(1, 11, 0, 21),
                         {Shape{vesselWith(2, 12, 1, 22), {}}, Shape{vesselWith(3, 13, 2, 23), {}}}});
}

// A rule of the caller's own, called per voxel; counts and records its calls.
class RecordingRule : public AbstractRelabelingRule
{
public:
  explicit RecordingRule(const AbstractRelabelingRule& inner_) : inner(inner_) {}
  unsigned int getNewLabel(const unsigned int& id) const override
  {
    asked.push_back(id);
    return inner.getNewLabel(id);
  }
  mutable std::vector<unsigned int> asked;

private:
  const AbstractRelabelingRule& inner;
};

// A subclass of a table rule that answers differently: relabel must call it.
class ShiftedSegmentRule : public IdToSegmentRelabelingRule
{
public:
  explicit ShiftedSegmentRule(TreeHandle tree) : IdToSegmentRelabelingRule(tree) {}
  unsigned int getNewLabel(const unsigned int& id) const override
  {
    return IdToSegmentRelabelingRule::getNewLabel(id) + 100;
  }
};

TEST(RelabelingRules, MapIdsToSegmentTypePlusOneAndResectionStatus)
{
  TreeHandle tree = threeVessels();
  IdToSegmentRelabelingRule segment(tree);
  IdToTypeRelabelingRule type(tree);
  IdToResectionStatusRelabelingRule resection(tree);
  const unsigned int expected[4][3] = {{0, 0, 0}, {11, 1, 21}, {12, 2, 22}, {13, 3, 23}};
  for (unsigned int id = 0; id < 4; ++id)
  {
    EXPECT_EQ(segment.getNewLabel(id), expected[id][0]) << id;
    EXPECT_EQ(type.getNewLabel(id), expected[id][1]) << id;
    EXPECT_EQ(resection.getNewLabel(id), expected[id][2]) << id;
  }
}

TEST(RelabelingRules, GiveUnusedIdsLabel0SkipNegativeIdsAndLetTheLastVesselOfAnIdWin)
{
  // Preorder: 5, -4, 2, 5 (the second 5 wins), id 7 only as a negative -7.
  TreeHandle tree = buildTree(Shape{vesselWith(5, 50, 0, 1),
                                    {Shape{vesselWith(-4, 40, 0, 1), {Shape{vesselWith(2, 20, 0, 1), {}}}},
                                     Shape{vesselWith(5, 55, 0, 1), {}}, Shape{vesselWith(-7, 70, 0, 1), {}}}});
  IdToSegmentRelabelingRule rule(tree);
  const unsigned int expected[] = {0, 0, 20, 0, 0, 55};
  for (unsigned int id = 0; id < 6; ++id)
    EXPECT_EQ(rule.getNewLabel(id), expected[id]) << id;
  StreamCapture capture(std::cout);
  EXPECT_THROW(rule.getNewLabel(6u), std::runtime_error);
}

TEST(RelabelingRules, HaveOnlyId0InRangeWhenAllIdsAreNegative)
{
  TreeHandle tree = buildTree(Shape{vesselWith(-1, 9, 4, 9), {Shape{vesselWith(-2, 9, 4, 9), {}}}});
  IdToTypeRelabelingRule rule(tree);
  EXPECT_EQ(rule.getNewLabel(0u), 0u);
  StreamCapture capture(std::cout);
  EXPECT_THROW(rule.getNewLabel(1u), std::runtime_error);
  EXPECT_EQ(capture.text(), "Range overflow: 1\n");
}

TEST(RelabelingRules, ReportAnIdBeyondTheTableOnCoutAndThrowTheirOwnMessage)
{
  TreeHandle tree = threeVessels();
  IdToSegmentRelabelingRule segment(tree);
  IdToTypeRelabelingRule type(tree);
  IdToResectionStatusRelabelingRule resection(tree);
  const struct
  {
    const AbstractRelabelingRule* rule;
    unsigned int id;
    const char* message;
  } cases[] = {
    {&segment, 4, "IdToSegmentRelabelingRule::getNewLabel(...): Id > size()"},
    {&type, 4294967295u, "IdToTypeRelabelingRule::getNewLabel(...): Id > size()!"},
    {&resection, 65535, "IdToResectionStatusRelabelingRule::getNewLabel(...): Id > size()!"},
  };
  for (const auto& c : cases)
  {
    StreamCapture capture(std::cout);
    EXPECT_EQ(messageOf([&] { c.rule->getNewLabel(c.id); }), c.message);
    EXPECT_EQ(capture.text(), "Range overflow: " + std::to_string(c.id) + "\n");
  }
}

TEST(RelabelingRules, CopyAndAssignTheirTable)
{
  IdToSegmentRelabelingRule original(threeVessels());
  IdToSegmentRelabelingRule copy(original);
  IdToSegmentRelabelingRule assigned(buildTree(Shape{vesselWith(0, 99, 0, 1), {}}));
  assigned = original;
  EXPECT_EQ(copy.getNewLabel(3u), 13u);
  EXPECT_EQ(assigned.getNewLabel(3u), 13u);
}

TEST(VesselIDRelabeling, RelabelsInPlaceAndReturnsTheSameImage)
{
  TreeHandle tree = threeVessels();
  IdToTypeRelabelingRule rule(tree);
  Pic pic = imageOf({0, 1, 2, 3, 0, 3, 1});
  EXPECT_EQ(VesselIDRelabeling::relabel(pic.get(), &rule, false), pic.get());
  EXPECT_EQ(pixelsOf(pic.get()), (std::vector<std::uint16_t>{0, 1, 2, 3, 0, 3, 1}));

  IdToSegmentRelabelingRule segments(tree);
  Pic ids = imageOf({3, 0, 2, 1});
  VesselIDRelabeling::relabel(ids.get(), &segments, false);
  EXPECT_EQ(pixelsOf(ids.get()), (std::vector<std::uint16_t>{13, 0, 12, 11}));
}

TEST(VesselIDRelabeling, RelabelsAFullCloneAndLeavesTheOriginalUntouched)
{
  TreeHandle tree = threeVessels();
  IdToResectionStatusRelabelingRule rule(tree);
  Pic pic = makeImage(3, 2, 2);
  std::uint16_t* p = static_cast<std::uint16_t*>(pic->data);
  for (int i = 0; i < 12; ++i)
    p[i] = static_cast<std::uint16_t>(i % 4);
  pic->info->carriedValue = 77;
  const std::vector<std::uint16_t> before = pixelsOf(pic.get());

  Pic clone(VesselIDRelabeling::relabel(pic.get(), &rule, true));
  ASSERT_NE(clone.get(), pic.get());
  EXPECT_EQ(pixelsOf(pic.get()), before);
  EXPECT_EQ(clone->dim, 3u);
  EXPECT_EQ(clone->n[0], 3u);
  EXPECT_EQ(clone->n[1], 2u);
  EXPECT_EQ(clone->n[2], 2u);
  EXPECT_EQ(clone->info->carriedValue, 77u);
  std::vector<std::uint16_t> expected;
  for (int i = 0; i < 12; ++i)
    expected.push_back(static_cast<std::uint16_t>(i % 4 == 0 ? 0 : 20 + i % 4));
  EXPECT_EQ(pixelsOf(clone.get()), expected);
}

TEST(VesselIDRelabeling, NeverAsksTheRuleForBackgroundVoxels)
{
  IdToSegmentRelabelingRule inner(threeVessels());
  RecordingRule rule(inner);
  Pic zeros = makeImage(4, 3, 2);
  Pic clone(VesselIDRelabeling::relabel(zeros.get(), &rule, true));
  EXPECT_TRUE(rule.asked.empty());
  EXPECT_EQ(pixelsOf(clone.get()), std::vector<std::uint16_t>(24, 0));

  Pic some = imageOf({0, 2, 0, 0, 3, 2});
  VesselIDRelabeling::relabel(some.get(), &rule, false);
  EXPECT_EQ(rule.asked, (std::vector<unsigned int>{2, 3, 2}));
  EXPECT_EQ(pixelsOf(some.get()), (std::vector<std::uint16_t>{0, 12, 0, 0, 13, 12}));
}

TEST(VesselIDRelabeling, StoresLabelsAbove65535Modulo65536)
{
  TreeHandle tree = buildTree(Shape{vesselWith(1, 65536 + 7, 0, 1),
                                    {Shape{vesselWith(2, 70000, 0, 1), {}}, Shape{vesselWith(3, -1, 0, 1), {}},
                                     Shape{vesselWith(4, 65535, 0, 1), {}}}});
  IdToSegmentRelabelingRule table(tree);
  RecordingRule perVoxel(table);
  for (AbstractRelabelingRule* rule : {static_cast<AbstractRelabelingRule*>(&table),
                                       static_cast<AbstractRelabelingRule*>(&perVoxel)})
  {
    Pic pic = imageOf({1, 2, 3, 4, 0});
    VesselIDRelabeling::relabel(pic.get(), rule, false);
    EXPECT_EQ(pixelsOf(pic.get()), (std::vector<std::uint16_t>{7, 70000 - 65536, 65535, 65535, 0}));
  }
}

TEST(VesselIDRelabeling, StopsAtAnIdOutOfRangeWithTheVoxelsBeforeItRelabeled)
{
  TreeHandle tree = threeVessels();
  IdToSegmentRelabelingRule table(tree);
  RecordingRule perVoxel(table);
  for (AbstractRelabelingRule* rule : {static_cast<AbstractRelabelingRule*>(&table),
                                       static_cast<AbstractRelabelingRule*>(&perVoxel)})
  {
    Pic pic = imageOf({1, 0, 2, 4, 3, 9});
    StreamCapture capture(std::cout);
    EXPECT_EQ(messageOf([&] { VesselIDRelabeling::relabel(pic.get(), rule, false); }),
              "IdToSegmentRelabelingRule::getNewLabel(...): Id > size()");
    EXPECT_EQ(capture.text(), "Range overflow: 4\n");
    EXPECT_EQ(pixelsOf(pic.get()), (std::vector<std::uint16_t>{11, 0, 12, 4, 3, 9}));

    // On a clone the original stays as it was (the partial clone is freed).
    Pic fresh = imageOf({1, 0, 2, 4, 3, 9});
    EXPECT_THROW(VesselIDRelabeling::relabel(fresh.get(), rule, true), std::runtime_error);
    EXPECT_EQ(pixelsOf(fresh.get()), (std::vector<std::uint16_t>{1, 0, 2, 4, 3, 9}));
  }
}

TEST(VesselIDRelabeling, RefusesBadArgumentsInOrderBeforeAnyChange)
{
  IdToSegmentRelabelingRule rule(threeVessels());
  Pic good = imageOf({1, 2, 3});
  Pic flat = makeImage(3, 1, 1, ZORV_PIC_UNSIGNED_INT, 16, 2);
  Pic flatFloat = makeImage(3, 1, 1, ZORV_PIC_FLOAT, 32, 2);
  Pic floats = makeImage(3, 1, 1, ZORV_PIC_FLOAT, 32);
  Pic signedShorts = makeImage(3, 1, 1, ZORV_PIC_SIGNED_INT, 16);
  Pic bytes = makeImage(3, 1, 1, ZORV_PIC_UNSIGNED_INT, 8);
  Pic ints = makeImage(3, 1, 1, ZORV_PIC_UNSIGNED_INT, 32);
  for (zorvIpPicDescriptor* pic : {flat.get(), flatFloat.get(), floats.get(), signedShorts.get(), bytes.get(), ints.get()})
    std::memset(pic->data, 1, _zorvIpPicSize(pic));

  const std::string null = "Error in VesselIDRelabeling::relabel(...): parameter == NULL!";
  const std::string dim = "Error in VesselIDRelabeling::relabel(...): pic->dim!=3";
  const std::string type = "Error in VesselIDRelabeling::relabel(...): wrong datatype (!=zorvIpUInt2_t)";
  const struct
  {
    zorvIpPicDescriptor* pic;
    AbstractRelabelingRule* rule;
    const std::string& message;
  } cases[] = {
    {nullptr, &rule, null},        {good.get(), nullptr, null},       {nullptr, nullptr, null},
    {flat.get(), nullptr, null},   {flat.get(), &rule, dim},          {flatFloat.get(), &rule, dim},
    {floats.get(), &rule, type},   {signedShorts.get(), &rule, type}, {bytes.get(), &rule, type},
    {ints.get(), &rule, type},
  };
  for (const auto& c : cases)
  {
    for (bool copy : {false, true})
    {
      std::vector<unsigned char> before;
      if (c.pic != nullptr)
      {
        const unsigned char* bytesOf = static_cast<const unsigned char*>(c.pic->data);
        before.assign(bytesOf, bytesOf + _zorvIpPicSize(c.pic));
      }
      EXPECT_EQ(messageOf([&] { VesselIDRelabeling::relabel(c.pic, c.rule, copy); }), c.message);
      if (c.pic != nullptr)
      {
        const unsigned char* bytesOf = static_cast<const unsigned char*>(c.pic->data);
        EXPECT_EQ(std::vector<unsigned char>(bytesOf, bytesOf + _zorvIpPicSize(c.pic)), before);
      }
    }
  }
}

TEST(VesselIDRelabeling, RefusesImagesWithoutPixelDataOrBeyond32BitSizes)
{
  IdToSegmentRelabelingRule rule(threeVessels());
  Pic pic = makeImage(2, 2, 2);
  std::free(pic->data);
  pic->data = nullptr;
  EXPECT_EQ(messageOf([&] { VesselIDRelabeling::relabel(pic.get(), &rule, false); }),
            "Error in VesselIDRelabeling::relabel(...): parameter == NULL!");

  // 2^31 elements of 2 bytes: the byte size wraps to 0 in 32 bits, so the
  // pixel data (here a small stand-in buffer) cannot hold the extents.
  Pic huge = makeImage(2, 2, 2);
  static_cast<std::uint16_t*>(huge->data)[0] = 1;
  huge->n[0] = 1u << 16;
  huge->n[1] = 1u << 15;
  huge->n[2] = 1;
  for (bool copy : {false, true})
  {
    EXPECT_EQ(messageOf([&] { VesselIDRelabeling::relabel(huge.get(), &rule, copy); }),
              "Error in VesselIDRelabeling::relabel(...): image too large (size beyond 32 bits)");
    EXPECT_EQ(static_cast<std::uint16_t*>(huge->data)[0], 1);
  }
}

TEST(VesselIDRelabeling, GivesTheSameVolumeThroughItsTableAsThroughACallPerVoxel)
{
  // Random trees with ids up to 300 and labels of all sizes, random volumes
  // of ids mostly in range: the table path and the per-voxel path agree,
  // also on where an out-of-range id stops them.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round)
  {
    std::uniform_int_distribution<int> label(-5, 200000);
    Shape root{vesselWith(static_cast<int>(random() % 300), label(random), label(random), label(random)), {}};
    for (int k = 0; k < 40; ++k)
      root.children.push_back(
        Shape{vesselWith(static_cast<int>(random() % 300) - 20, label(random), label(random), label(random)), {}});
    TreeHandle tree = buildTree(root);
    IdToSegmentRelabelingRule segment(tree);
    IdToTypeRelabelingRule type(tree);
    IdToResectionStatusRelabelingRule resection(tree);
    for (const AbstractRelabelingRule* rule : {static_cast<const AbstractRelabelingRule*>(&segment),
                                               static_cast<const AbstractRelabelingRule*>(&type),
                                               static_cast<const AbstractRelabelingRule*>(&resection)})
    {
      Pic viaTable = makeImage(7, 6, 5);
      std::uint16_t* p = static_cast<std::uint16_t*>(viaTable->data);
      const unsigned int limit = round % 2 ? 400 : 300;
      for (int i = 0; i < 7 * 6 * 5; ++i)
        p[i] = static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : random() % limit);
      Pic viaRule(zorvIpPicClone(viaTable.get()));
      RecordingRule perVoxel(*rule);

      StreamCapture capture(std::cout);
      const std::string tableMessage =
        messageOf([&] { VesselIDRelabeling::relabel(viaTable.get(), const_cast<AbstractRelabelingRule*>(rule), false); });
      const std::string ruleMessage = messageOf([&] { VesselIDRelabeling::relabel(viaRule.get(), &perVoxel, false); });
      EXPECT_EQ(tableMessage, ruleMessage);
      EXPECT_EQ(pixelsOf(viaTable.get()), pixelsOf(viaRule.get()));
    }
  }
}

TEST(VesselIDRelabeling, CallsASubclassThatOverridesATableRule)
{
  ShiftedSegmentRule rule(threeVessels());
  Pic pic = imageOf({0, 1, 3});
  VesselIDRelabeling::relabel(pic.get(), &rule, false);
  EXPECT_EQ(pixelsOf(pic.get()), (std::vector<std::uint16_t>{0, 111, 113}));
}

} // namespace
