// The ordered border voxel processor: the worked deletion cases, ownership of
// its evaluators, and its refusal of null accessors.

#include "SkeletonTestSupport.h"
#include "skeleton/OrderedBorderVoxelListProcessor.h"
#include "skeleton/SelleBorderTypeEvaluator.h"
#include "skeleton/SelleSimplePointEvaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

namespace
{

using support::Voxel;

// A volume, its accessors and records for a candidate list.
struct Fixture
{
  explicit Fixture(zorvIpPicDescriptor* pic) : pic(pic), volume(pic, 0, true) {}
  // Candidates for every object voxel, x outermost, then y, then z.
  DistancePoint3DList candidatesXYZ()
  {
    DistancePoint3DList list;
    for (unsigned x = 0; x < pic->n[0]; ++x)
      for (unsigned y = 0; y < pic->n[1]; ++y)
        for (unsigned z = 0; z < pic->n[2]; ++z)
          if (support::get(pic, int(x), int(y), int(z)))
          {
            records.emplace_back(new DistancePoint3D(short(x), short(y), short(z), 0, 0, 0));
            list.push_back(records.back().get());
          }
    return list;
  }
  zorvIpPicDescriptor* pic;
  VolumeAccessor<unsigned char> volume;
  VolumeAccessor<float> field;
  std::vector<std::unique_ptr<DistancePoint3D>> records;
};

std::set<std::tuple<int, int, int>> coordinates(const DistancePoint3DList& list)
{
  std::set<std::tuple<int, int, int>> s;
  for (const DistancePoint3D* p : list)
    s.insert(std::make_tuple(p->getX(), p->getY(), p->getZ()));
  return s;
}

TEST(OrderedBorderVoxelListProcessor, AnswersNullForNullAndAnEmptyListForAnEmptyOne)
{
  Fixture f(support::newPic(3, 3, 3));
  OrderedBorderVoxelListProcessor processor(&f.volume, &f.field, true);
  EXPECT_EQ(processor.process(nullptr), nullptr);
  DistancePoint3DList empty;
  std::unique_ptr<DistancePoint3DList> result(processor.process(&empty));
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->empty());
  EXPECT_EQ(processor.getDeletedCount(), 0);
}

TEST(OrderedBorderVoxelListProcessor, KeepsEndpointsAndLinesInTheirOrder)
{
  for (bool manyFirst : {true, false})
  {
    Fixture pair(support::picWith(5, 5, 5, {{2, 2, 2}, {3, 2, 2}}));
    OrderedBorderVoxelListProcessor p1(&pair.volume, &pair.field, manyFirst);
    DistancePoint3DList two = pair.candidatesXYZ();
    std::unique_ptr<DistancePoint3DList> kept(p1.process(&two));
    EXPECT_EQ(*kept, two);
    EXPECT_EQ(p1.getDeletedCount(), 0);

    Fixture line(support::picWithBox(7, 3, 3, 1, 5, 1, 1, 1, 1));
    OrderedBorderVoxelListProcessor p2(&line.volume, &line.field, manyFirst);
    DistancePoint3DList five = line.candidatesXYZ();
    ASSERT_EQ(five.size(), 5u);
    kept.reset(p2.process(&five));
    EXPECT_EQ(*kept, five);
    EXPECT_EQ(p2.getDeletedCount(), 0);
  }
}

TEST(OrderedBorderVoxelListProcessor, ThinsTheTwoBlockToTwoVoxelsWithEitherFlag)
{
  for (bool manyFirst : {true, false})
  {
    Fixture f(support::picWithBox(4, 4, 4, 1, 2, 1, 2, 1, 2));
    OrderedBorderVoxelListProcessor processor(&f.volume, &f.field, manyFirst);
    DistancePoint3DList candidates = f.candidatesXYZ();
    std::unique_ptr<DistancePoint3DList> kept(processor.process(&candidates));
    EXPECT_EQ(processor.getDeletedCount(), 6) << manyFirst;
    EXPECT_EQ(coordinates(*kept), (std::set<std::tuple<int, int, int>>{{1, 1, 1}, {1, 2, 1}})) << manyFirst;
    EXPECT_EQ(support::get(f.pic, 1, 1, 1), 1);
    EXPECT_EQ(support::get(f.pic, 2, 2, 2), 0);
  }
}

TEST(OrderedBorderVoxelListProcessor, ThinsTheThreeBlockAccordingToTheOrderingFlag)
{
  {
    Fixture f(support::picWithBox(5, 5, 5, 1, 3, 1, 3, 1, 3));
    OrderedBorderVoxelListProcessor processor(&f.volume, &f.field, true);
    DistancePoint3DList candidates = f.candidatesXYZ();
    std::unique_ptr<DistancePoint3DList> kept(processor.process(&candidates));
    std::set<std::tuple<int, int, int>> expected = {{2, 2, 2}};
    for (int x : {1, 3})
      for (int y : {1, 3})
        for (int z : {1, 3})
          expected.insert(std::make_tuple(x, y, z));
    EXPECT_EQ(coordinates(*kept), expected);
    EXPECT_EQ(processor.getDeletedCount(), 18);
    EXPECT_EQ(processor.getDeletedCount(), 27 - int(kept->size()));
  }
  {
    Fixture f(support::picWithBox(5, 5, 5, 1, 3, 1, 3, 1, 3));
    OrderedBorderVoxelListProcessor processor(&f.volume, &f.field, false);
    DistancePoint3DList candidates = f.candidatesXYZ();
    std::unique_ptr<DistancePoint3DList> kept(processor.process(&candidates));
    EXPECT_EQ(coordinates(*kept), (std::set<std::tuple<int, int, int>>{{2, 1, 2}, {2, 2, 2}, {2, 3, 2}}));
    EXPECT_EQ(processor.getDeletedCount(), 24);
    EXPECT_EQ(processor.getDeletedCount(), 27 - int(kept->size()));
  }
}

TEST(OrderedBorderVoxelListProcessor, OrderingKeyCountsRawValuesAsObjectAndCodesTheBorderDirections)
{
  Fixture f(support::newPic(3, 3, 3));
  OrderedBorderVoxelListProcessor many(&f.volume, &f.field, true), few(&f.volume, &f.field, false);
  std::vector<unsigned char> n = support::neighbourhoodWith({12, 9});
  // Two neighbours at x-1: the x- direction fails (its face is object), all
  // five others pass: bits 63 - 4 = 59.
  EXPECT_EQ(many.orderingKey(n.data()), 59 + 64 * 3);
  EXPECT_EQ(few.orderingKey(n.data()), 59 + 64 * 23);
  std::vector<unsigned char> three = support::neighbourhoodWith({12, 9}, 3);
  EXPECT_EQ(many.orderingKey(three.data()) / 64, 3); // a 3 counts like a 1
}

// Counts destructions, to check who deletes what.
struct CountingSimple : SimplePointEvaluator
{
  explicit CountingSimple(int* deaths) : deaths(deaths) {}
  ~CountingSimple() override { ++*deaths; }
  bool isSimple(const unsigned char*) override { return false; }
  int* deaths;
};
struct CountingBorder : SelleBorderTypeEvaluator
{
  explicit CountingBorder(int* deaths) : deaths(deaths) {}
  ~CountingBorder() override { ++*deaths; }
  int* deaths;
};

TEST(OrderedBorderVoxelListProcessor, SimplePointSetterKeepsTheOldEvaluatorAliveButBorderSetterDeletesIt)
{
  int simpleDeaths = 0, borderDeaths = 0;
  Fixture f(support::newPic(3, 3, 3));
  {
    OrderedBorderVoxelListProcessor processor(&f.volume, &f.field, true);
    std::unique_ptr<SimplePointEvaluator> original(processor.getSimplePointEvaluator());
    processor.setSimplePointEvaluator(new CountingSimple(&simpleDeaths));
    EXPECT_NE(original, nullptr); // not deleted by the setter: we own it now
    processor.setBorderTypeEvaluator(new CountingBorder(&borderDeaths));
    processor.setBorderTypeEvaluator(new CountingBorder(&borderDeaths));
    EXPECT_EQ(borderDeaths, 1);
    processor.setBorderTypeEvaluator(processor.getBorderTypeEvaluator());
    EXPECT_EQ(borderDeaths, 1);
  }
  EXPECT_EQ(simpleDeaths, 1);
  EXPECT_EQ(borderDeaths, 2);
}

TEST(OrderedBorderVoxelListProcessor, TestsASettledVoxelAgainOnceAChangeNearItIsReported)
{
  // The middle of a line is not simple; with a voxel added beside it, it is.
  for (bool report : {true, false})
  {
    Fixture f(support::picWithBox(5, 4, 3, 1, 3, 1, 1, 1, 1));
    OrderedBorderVoxelListProcessor processor(&f.volume, &f.field, true);
    f.records.emplace_back(new DistancePoint3D(2, 1, 1, 0, 0, 0));
    DistancePoint3DList middle = {f.records.back().get()};
    std::unique_ptr<DistancePoint3DList> kept(processor.process(&middle));
    EXPECT_EQ(processor.getDeletedCount(), 0);
    support::set(f.pic, 2, 2, 1);
    if (report)
      processor.voxelChanged(2, 2, 1);
    else
      processor.forgetEvaluations();
    kept.reset(processor.process(&middle));
    EXPECT_EQ(processor.getDeletedCount(), 1) << report;
    EXPECT_EQ(support::get(f.pic, 2, 1, 1), 0) << report;
  }
}

// The default test in a subclass whose answers can be switched to "simple".
struct SwitchableSimple : SelleSimplePointEvaluator
{
  bool isSimple(const unsigned char* n) override { return permissive || SelleSimplePointEvaluator::isSimple(n); }
  bool permissive = false;
};

TEST(OrderedBorderVoxelListProcessor, AsksASubclassOfTheDefaultTestEveryTime)
{
  // The middle of a line, found not simple once, is asked again on the next
  // call: the subclass's answer may change although the volume did not.
  Fixture f(support::picWithBox(5, 4, 3, 1, 3, 1, 1, 1, 1));
  OrderedBorderVoxelListProcessor processor(&f.volume, &f.field, true);
  delete processor.getSimplePointEvaluator();
  SwitchableSimple* test = new SwitchableSimple();
  processor.setSimplePointEvaluator(test);
  f.records.emplace_back(new DistancePoint3D(2, 1, 1, 0, 0, 0));
  DistancePoint3DList middle = {f.records.back().get()};
  std::unique_ptr<DistancePoint3DList> kept(processor.process(&middle));
  EXPECT_EQ(processor.getDeletedCount(), 0);
  test->permissive = true;
  kept.reset(processor.process(&middle));
  EXPECT_EQ(processor.getDeletedCount(), 1);
  EXPECT_EQ(support::get(f.pic, 2, 1, 1), 0);
  EXPECT_TRUE(kept->empty());
}

TEST(BorderVoxelListProcessorDeathTest, RefusesANullAccessorWithTheLatin1Message)
{
  Fixture f(support::newPic(3, 3, 3));
  const char* expected = "^BorderVoxelListProcessor::Konstruktor: ein Parameter wurde mit Wert Null \xFC"
                         "bergeben!\n$";
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        OrderedBorderVoxelListProcessor p(nullptr, &f.field, true);
      },
      ::testing::ExitedWithCode(1), expected);
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        OrderedBorderVoxelListProcessor p(&f.volume, nullptr, true);
      },
      ::testing::ExitedWithCode(1), expected);
}

} // namespace
