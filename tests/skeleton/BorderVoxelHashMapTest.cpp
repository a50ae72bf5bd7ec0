// DistancePoint3D records and the voxel-keyed BorderVoxelHashMap.

#include "skeleton/BorderVoxelHashMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace
{

TEST(DistancePoint3D, KeepsDistanceAndSquaredDistanceWithTheVector)
{
  DistancePoint3D p(1, 2, 3, 3.0f, 4.0f, 0.0f);
  EXPECT_EQ(p.getX(), 1);
  EXPECT_EQ(p.getZ(), 3);
  EXPECT_FLOAT_EQ(p.getSquaredDistance(), 25.0f);
  EXPECT_FLOAT_EQ(p.getDistance(), 5.0f);
  p.setDistanceZ(12.0f);
  EXPECT_FLOAT_EQ(p.getSquaredDistance(), 169.0f);
  EXPECT_FLOAT_EQ(p.getDistance(), std::sqrt(169.0f));
  p.setDistanceXYZ(1.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(p.getDistance(), 1.0f);
  p.setDistanceX(2.0f);
  p.setDistanceY(2.0f);
  EXPECT_FLOAT_EQ(p.getSquaredDistance(), 8.0f);
}

TEST(BorderVoxelHashMap, KeysAreTheCoordinateTextsWithSeparators)
{
  EXPECT_EQ(BorderVoxelHashMap::keyText(12, 0, -3), "12_0_-3");
  EXPECT_EQ(BorderVoxelHashMap::keyText(1, 11, 1), "1_11_1");
  DistancePoint3D a(1, 11, 1, 0, 0, 0), b(11, 1, 1, 0, 0, 0), c(12, 0, -3, 0, 0, 0);
  BorderVoxelHashMap map;
  map.insert(&a);
  map.insert(&b);
  map.insert(&c);
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.getDistancePoint3D(1, 11, 1), &a);
  EXPECT_EQ(map.getDistancePoint3D(11, 1, 1), &b);
  EXPECT_EQ(map.getDistancePoint3D(12, 0, -3), &c);
  EXPECT_EQ(map.getDistancePoint3D(12, 0, 3), nullptr);
  EXPECT_EQ(map.find(12, 0, -3).getKey(), "12_0_-3");
  EXPECT_EQ(map.getDistancePoint3D(-32768, 32767, -1), nullptr);
}

TEST(BorderVoxelHashMap, KeepsTheFirstRecordForAVoxelAndIgnoresNull)
{
  DistancePoint3D first(4, 5, 6, 1, 0, 0), second(4, 5, 6, 2, 0, 0);
  BorderVoxelHashMap map;
  map.insert(&first);
  map.insert(&second);
  map.insert(nullptr);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.getDistancePoint3D(4, 5, 6), &first);
}

TEST(BorderVoxelHashMap, EraseRemovesOnlyTheEntryAndAnswersTheNextOne)
{
  DistancePoint3D a(0, 0, 0, 0, 0, 0), b(0, 0, 1, 0, 0, 0), c(0, 0, 2, 0, 0, 0);
  BorderVoxelHashMap map;
  map.insert(&a);
  map.insert(&b);
  map.insert(&c);
  EXPECT_TRUE(map.erase(7, 7, 7) == map.end());
  EXPECT_EQ(map.size(), 3u);
  BorderVoxelHashMap::iterator next = map.erase(0, 0, 1);
  ASSERT_TRUE(next != map.end());
  EXPECT_EQ(*next, &c);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.getDistancePoint3D(0, 0, 1), nullptr);
  EXPECT_TRUE(map.erase(map.end()) == map.end());
  // The point survives its entry.
  EXPECT_EQ(b.getZ(), 1);
}

TEST(BorderVoxelHashMap, MatchesAnOrderedMapOracleUnderManyInsertsAndErases)
{
  std::vector<std::unique_ptr<DistancePoint3D>> points;
  std::map<std::tuple<short, short, short>, DistancePoint3D*> oracle;
  BorderVoxelHashMap map;
  unsigned state = 7;
  const auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int k = 0; k < 20000; ++k)
  {
    const short x = short(next() % 20) - 10, y = short(next() % 20), z = short(next() % 20) - 5;
    if (next() % 3 != 0)
    {
      points.emplace_back(new DistancePoint3D(x, y, z, 0, 0, 0));
      map.insert(points.back().get());
      oracle.emplace(std::make_tuple(x, y, z), points.back().get());
    }
    else
    {
      map.erase(x, y, z);
      oracle.erase(std::make_tuple(x, y, z));
    }
    ASSERT_EQ(map.size(), oracle.size());
  }
  for (const auto& e : oracle)
    ASSERT_EQ(map.getDistancePoint3D(std::get<0>(e.first), std::get<1>(e.first), std::get<2>(e.first)), e.second);
  std::size_t visited = 0;
  for (BorderVoxelHashMap::iterator it = map.begin(); it != map.end(); ++it, ++visited)
    ASSERT_EQ(oracle.at(std::make_tuple((*it)->getX(), (*it)->getY(), (*it)->getZ())), *it);
  EXPECT_EQ(visited, oracle.size());
}

TEST(BorderVoxelHashMap, IteratesInVoxelOrderWhateverTheInsertionOrder)
{
  // Small and large tables (the large one is radix sorted).
  for (int count : {300, 6000})
  {
    std::vector<std::unique_ptr<DistancePoint3D>> points;
    BorderVoxelHashMap map;
    for (int i = 0; i < count; ++i)
    {
      points.emplace_back(new DistancePoint3D(short((i * 37) % 101), short((i * 11) % 23), short(i % 17), 0, 0, 0));
      map.insert(points.back().get());
    }
    map.erase(3, 3, 3);
    std::vector<std::tuple<short, short, short>> expected;
    for (const auto& p : points)
      if (map.getDistancePoint3D(p->getX(), p->getY(), p->getZ()) == p.get())
        expected.emplace_back(p->getZ(), p->getY(), p->getX());
    std::sort(expected.begin(), expected.end());
    std::vector<std::tuple<short, short, short>> visited;
    for (BorderVoxelHashMap::iterator it = map.begin(); it != map.end(); ++it)
      visited.emplace_back((*it)->getZ(), (*it)->getY(), (*it)->getX());
    EXPECT_EQ(visited, expected) << count;
    // Lookups still work after the reordering.
    for (const auto& p : points)
    {
      if (!(p->getX() == 3 && p->getY() == 3 && p->getZ() == 3))
      {
        ASSERT_NE(map.getDistancePoint3D(p->getX(), p->getY(), p->getZ()), nullptr);
      }
    }
  }
}

// Counts live records, to see which operations delete points.
struct CountedPoint : DistancePoint3D
{
  CountedPoint(short x, int* alive) : DistancePoint3D(x, 0, 0, 0, 0, 0), alive(alive) { ++*alive; }
  ~CountedPoint() override { --*alive; }
  int* alive;
};

TEST(BorderVoxelHashMap, OnlyDeleteAllDeletesThePoints)
{
  int alive = 0;
  std::vector<DistancePoint3D*> list;
  for (short x = 0; x < 5; ++x)
    list.push_back(new CountedPoint(x, &alive));
  {
    BorderVoxelHashMap map;
    for (DistancePoint3D* p : list)
      map.insert(p);
  }
  EXPECT_EQ(alive, 5);
  BorderVoxelHashMap* map = createBorderVoxelHashMap(&list);
  map->deleteAll();
  EXPECT_EQ(map->size(), 0u);
  delete map;
  EXPECT_EQ(alive, 0);
}

TEST(BorderVoxelHashMap, FactoryHoldsEveryListedPointOnceAndRefusesNull)
{
  EXPECT_EQ(createBorderVoxelHashMap(nullptr), nullptr);
  DistancePoint3D a(1, 2, 3, 0, 0, 0), b(3, 2, 1, 0, 0, 0);
  const DistancePoint3DList list = {&a, &b, &a};
  std::unique_ptr<BorderVoxelHashMap> map(createBorderVoxelHashMap(&list));
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->getDistancePoint3D(3, 2, 1), &b);
  EXPECT_EQ(*map->begin(), &b); // voxel order: z = 1 before z = 3
}

} // namespace
