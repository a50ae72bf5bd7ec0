// The thinning's fast forms against their plain forms: neighbourhood masks
// from row reads against the bounds-checked neighbourhood, the mask form of
// the border-direction and simple-point tests against the evaluator classes,
// the ordered processor's mask path against its general path, and the
// record pool.

#include "SkeletonTestSupport.h"
#include "skeleton/BorderVoxelHashMap.h"
#include "skeleton/LobregtEulerCharacteristicEvaluator.h"
#include "skeleton/ObjectBricks.h"
#include "skeleton/OrderedBorderVoxelListProcessor.h"
#include "skeleton/RecordPool.h"
#include "skeleton/RecursiveNeighbourhoodConnectionEvaluator.h"
#include "skeleton/SelleBorderTypeEvaluator.h"
#include "skeleton/SelleSimplePointEvaluator.h"
#include "skeleton/SimpleEndpointEvaluator.h"
#include "skeleton/TopologyBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace
{

// Values as the thinning's volume holds them, and others a caller may pass.
const unsigned char kValues[] = {0, 1, 3, 2, 255};

unsigned char randomValue(std::mt19937& random, unsigned objectPerMille)
{
  if (random() % 1000 >= objectPerMille)
    return 0;
  const unsigned r = random() % 16;
  return r < 10 ? 1 : (r < 14 ? 3 : kValues[3 + r % 2]);
}

TEST(ThinningFastPaths, RowMasksEqualTheMasksOfTheBoundsCheckedNeighbourhood)
{
  std::mt19937 random(3);
  for (unsigned density : {150u, 500u, 900u})
  {
    const unsigned nx = 7, ny = 6, nz = 5;
    zorvIpPicDescriptor* pic = support::newPic(nx, ny, nz);
    unsigned char* d = static_cast<unsigned char*>(pic->data);
    for (std::size_t i = 0; i < std::size_t(nx) * ny * nz; ++i)
      d[i] = randomValue(random, density);
    VolumeAccessor<unsigned char> volume(pic, 0, true);
    for (int z = 1; z + 1 < int(nz); ++z)
      for (int y = 1; y + 1 < int(ny); ++y)
        for (int x = 1; x + 1 < int(nx); ++x)
        {
          unsigned char n[26];
          getNeighbourhood(&volume, short(x), short(y), short(z), n);
          std::uint32_t objects = 0, heavy = 0;
          for (int i = 0; i < 26; ++i)
          {
            const int bit = i < 13 ? i : i + 1;
            objects |= std::uint32_t(n[i] != 0) << bit;
            heavy |= std::uint32_t(n[i] >= 2) << bit;
          }
          std::uint32_t o = 0, h = 0;
          topologybits::blockBits(d + support::index(pic, x, y, z), nx, std::ptrdiff_t(nx) * ny, o, h);
          ASSERT_EQ(o, objects) << x << " " << y << " " << z;
          ASSERT_EQ(h, heavy) << x << " " << y << " " << z;
          topologybits::neighbourhoodBits(n, o, h);
          ASSERT_EQ(o, objects);
          ASSERT_EQ(h, heavy);
          // Four-byte row reads need one readable byte after the last row.
          if (x + 2 < int(nx) || y + 2 < int(ny) || z + 2 < int(nz))
          {
            topologybits::blockBitsWide(d + support::index(pic, x, y, z), nx, std::ptrdiff_t(nx) * ny, o, h);
            ASSERT_EQ(o, objects) << x << " " << y << " " << z;
            ASSERT_EQ(h, heavy) << x << " " << y << " " << z;
          }
        }
  }
}

TEST(ThinningFastPaths, BrickMasksEqualTheBoundsCheckedNeighbourhoodEverywhere)
{
  // Sizes that end within a brick and on its last voxel, noise reaching every
  // face; then voxels cleared in the volume and in the bricks.
  std::mt19937 random(5);
  ObjectBricks bricks;
  for (const auto& size : {std::make_tuple(9u, 6u, 5u), std::make_tuple(8u, 12u, 3u), std::make_tuple(1u, 2u, 7u)})
  {
    const unsigned nx = std::get<0>(size), ny = std::get<1>(size), nz = std::get<2>(size);
    zorvIpPicDescriptor* pic = support::newPic(nx, ny, nz);
    unsigned char* d = static_cast<unsigned char*>(pic->data);
    for (std::size_t i = 0; i < std::size_t(nx) * ny * nz; ++i)
      d[i] = randomValue(random, 600);
    VolumeAccessor<unsigned char> volume(pic, 0, true);
    ASSERT_TRUE(bricks.begin(d, int(nx), int(ny), int(nz)));
    const auto compareAll = [&]() {
      for (int z = 0; z < int(nz); ++z)
        for (int y = 0; y < int(ny); ++y)
          for (int x = 0; x < int(nx); ++x)
          {
            unsigned char n[26];
            getNeighbourhood(&volume, short(x), short(y), short(z), n);
            std::uint32_t objects, heavy;
            topologybits::neighbourhoodBits(n, objects, heavy);
            bricks.ensure(x, y, z);
            ASSERT_EQ(bricks.mask(x, y, z), objects) << nx << " " << ny << " " << nz << ": " << x << " " << y << " " << z;
          }
    };
    compareAll();
    for (int k = 0; k < 20; ++k)
    {
      const int x = int(random() % nx), y = int(random() % ny), z = int(random() % nz);
      support::set(pic, x, y, z, 0);
      bricks.clear(x, y, z);
    }
    compareAll();
    // A new round reads the volume again, whatever changed in between.
    for (std::size_t i = 0; i < std::size_t(nx) * ny * nz; i += 3)
      d[i] = d[i] ? 0 : 1;
    ASSERT_TRUE(bricks.begin(d, int(nx), int(ny), int(nz)));
    compareAll();
  }
}

TEST(ThinningFastPaths, BrickSettledBitsClearExactlyTheBoxAroundAChange)
{
  // Every voxel settled, then boxes cleared around random positions, the
  // faces and one step outside included; a plain set of voxels as oracle.
  std::mt19937 random(9);
  ObjectBricks bricks;
  const int nx = 9, ny = 6, nz = 5;
  ASSERT_TRUE(bricks.reserve(nx, ny, nz));
  std::vector<bool> settled(std::size_t(nx) * ny * nz, true);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x)
        bricks.settle(x, y, z);
  for (int k = 0; k < 40; ++k)
  {
    const int cx = int(random() % (nx + 4)) - 2, cy = int(random() % (ny + 4)) - 2, cz = int(random() % (nz + 4)) - 2;
    bricks.unsettle(cx, cy, cz);
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
        {
          if (std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1 && std::abs(z - cz) <= 1)
            settled[std::size_t((z * ny + y) * nx + x)] = false;
          ASSERT_EQ(bricks.isSettled(x, y, z), settled[std::size_t((z * ny + y) * nx + x)])
              << x << " " << y << " " << z << " after " << cx << " " << cy << " " << cz;
        }
  }
  bricks.forgetSettled();
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x)
        ASSERT_FALSE(bricks.isSettled(x, y, z));
}

TEST(ThinningFastPaths, MaskTestsEqualTheEvaluatorsOnRandomNeighbourhoods)
{
  SelleBorderTypeEvaluator border;
  RecursiveNeighbourhoodConnectionEvaluator connection;
  LobregtEulerCharacteristicEvaluator euler;
  SimpleEndpointEvaluator endpoint;
  std::mt19937 random(11);
  unsigned char n[26];
  const auto check = [&]() {
    std::uint32_t objects, heavy;
    topologybits::neighbourhoodBits(n, objects, heavy);
    const int code = (border.isYMinusBorder(n) ? 1 : 0) | (border.isYPlusBorder(n) ? 2 : 0) |
                     (border.isXMinusBorder(n) ? 4 : 0) | (border.isXPlusBorder(n) ? 8 : 0) |
                     (border.isZMinusBorder(n) ? 16 : 0) | (border.isZPlusBorder(n) ? 32 : 0);
    const bool simple =
        connection.isConnected(n) && !euler.changesEulerCharacteristic(n) && !endpoint.isEndpoint(n);
    ASSERT_EQ(topologybits::borderDirections(objects, heavy), code) << std::hex << objects << " " << heavy;
    ASSERT_EQ(topologybits::simple(objects), simple) << std::hex << objects;
  };
  // Dense random sample over the whole range of object counts.
  for (int round = 0; round < 1000000; ++round)
  {
    const unsigned density = 1000u * unsigned(round % 27) / 26u;
    for (unsigned char& v : n)
      v = randomValue(random, density);
    check();
  }
  // Exhaustive where cheap: every mask with at most three objects or at
  // most three background positions, with values 1.
  for (int a = -1; a < 26; ++a)
    for (int b = a + 1; b < 26; ++b)
      for (int c = b + 1; c < 26; ++c)
        for (bool complement : {false, true})
        {
          for (int i = 0; i < 26; ++i)
          {
            const bool listed = i == a || i == b || i == c;
            n[i] = (listed != complement) ? 1 : 0;
          }
          check();
        }
}

// The half-block table is exact for each half on its own (every one of the
// 2^17 configurations of an outer plane and the centre plane, for both
// outer planes), so the two-lookup test equals the eight-octant sum on all
// 2^26 neighbourhoods.
TEST(ThinningFastPaths, HalfBlockEulerTableEqualsTheOctantSumsOfEitherHalf)
{
  const topologybits::EulerOctants& octants = topologybits::eulerOctants();
  const signed char* half = topologybits::halfEuler();
  const auto octantSum = [&](std::uint32_t objects, int first) {
    int sum = 0;
    for (int o = first; o < first + 4; ++o)
    {
      const std::uint32_t m = objects >> octants.low[o];
      sum += octants.difference[o][(m & 3u) | ((m >> 1) & 0xCu) | ((m >> 5) & 0x30u) | ((m >> 6) & 0xC0u)];
    }
    return sum;
  };
  for (std::uint32_t index = 0; index < (1u << 17); ++index)
  {
    const std::uint32_t outer = index & 0x1FFu, middle = index >> 9;
    const std::uint32_t centrePlane = ((middle & 0xFu) << 9) | ((middle >> 4) << 14);
    // Octants 4 to 7 span the z + 1 plane (bits 0-8), 0 to 3 the z - 1 plane.
    ASSERT_EQ(half[index], octantSum(outer | centrePlane, 4)) << index;
    ASSERT_EQ(half[index], octantSum((outer << 18) | centrePlane, 0)) << index;
  }
  std::mt19937 random(5);
  for (int i = 0; i < 100000; ++i)
  {
    const std::uint32_t objects = random() & 0x7FFDFFFu; // centre (bit 13) clear
    ASSERT_EQ(topologybits::changesEuler(objects), topologybits::changesEulerByOctants(objects)) << objects;
  }
}

// Forwards to the default test under another type: the processor then runs
// its general path (the plain reference).
struct ForwardingSimple : SimplePointEvaluator
{
  bool isSimple(const unsigned char* n) override { return inner.isSimple(n); }
  SelleSimplePointEvaluator inner;
};

TEST(ThinningFastPaths, ProcessOnMasksEqualsTheGeneralPathOnNoise)
{
  for (std::uint32_t seed : {1u, 2u, 3u})
    for (bool manyFirst : {true, false})
    {
      std::vector<std::vector<std::tuple<int, int, int>>> lists;
      std::vector<std::vector<unsigned char>> volumes;
      std::vector<int> deleted;
      for (bool general : {false, true})
      {
        // Noise reaching every face, values 1 and 3; candidates are the
        // voxels of value 1 in memory order.
        std::mt19937 random(seed);
        const unsigned n = 14;
        zorvIpPicDescriptor* pic = support::newPic(n, n + 1, n + 2);
        unsigned char* d = static_cast<unsigned char*>(pic->data);
        const std::size_t count = std::size_t(n) * (n + 1) * (n + 2);
        for (std::size_t i = 0; i < count; ++i)
          d[i] = random() % 100 < 55 ? (random() % 3 == 0 ? 3 : 1) : 0;
        VolumeAccessor<unsigned char> volume(pic, 0, true);
        VolumeAccessor<float> field;
        OrderedBorderVoxelListProcessor processor(&volume, &field, manyFirst);
        if (general)
        {
          delete processor.getSimplePointEvaluator();
          processor.setSimplePointEvaluator(new ForwardingSimple());
        }
        std::vector<std::unique_ptr<DistancePoint3D>> records;
        DistancePoint3DList candidates;
        for (unsigned z = 0; z < n + 2; ++z)
          for (unsigned y = 0; y < n + 1; ++y)
            for (unsigned x = 0; x < n; ++x)
              if (support::get(pic, int(x), int(y), int(z)) == 1)
              {
                records.emplace_back(new DistancePoint3D(short(x), short(y), short(z), 0, 0, 0));
                candidates.push_back(records.back().get());
              }
        std::unique_ptr<DistancePoint3DList> result(processor.process(&candidates));
        lists.emplace_back();
        for (const DistancePoint3D* p : *result)
          lists.back().emplace_back(p->getX(), p->getY(), p->getZ());
        volumes.emplace_back(d, d + count);
        deleted.push_back(processor.getDeletedCount());
      }
      EXPECT_GT(deleted[0], 0);
      EXPECT_EQ(deleted[0], deleted[1]) << "seed " << seed;
      EXPECT_EQ(lists[0], lists[1]) << "seed " << seed;
      EXPECT_EQ(volumes[0], volumes[1]) << "seed " << seed;
    }
}

TEST(ThinningFastPaths, InsertAllHoldsWhatInsertingOneAfterTheOtherHolds)
{
  std::mt19937 random(9);
  for (std::size_t count : {0u, 7u, 300u, 9000u}) // both sorts (small and radix)
    for (bool prefilled : {false, true})
    {
      std::vector<std::unique_ptr<DistancePoint3D>> owned;
      DistancePoint3DList list;
      for (std::size_t i = 0; i < count; ++i)
      {
        if (i % 97 == 5)
        {
          list.push_back(nullptr);
          continue;
        }
        if (i % 13 == 4 && !list.empty() && list.back() != nullptr)
        {
          list.push_back(list.back()); // the same record twice
          continue;
        }
        // Small ranges (many records share a voxel), negative coordinates.
        owned.emplace_back(new DistancePoint3D(short(int(random() % 40) - 5), short(random() % 30),
                                               short(int(random() % 20) - 10), float(i), 0, 0));
        list.push_back(owned.back().get());
      }
      DistancePoint3D first(3, 3, 3, -1, 0, 0);
      BorderVoxelHashMap one, all;
      if (prefilled)
      {
        one.insert(&first);
        all.insert(&first);
      }
      for (DistancePoint3D* p : list)
        one.insert(p);
      all.insertAll(list);
      ASSERT_EQ(one.size(), all.size());
      std::vector<DistancePoint3D*> a, b;
      for (BorderVoxelHashMap::iterator it = one.begin(); it != one.end(); ++it)
        a.push_back(*it);
      for (BorderVoxelHashMap::iterator it = all.begin(); it != all.end(); ++it)
        b.push_back(*it);
      EXPECT_EQ(a, b) << count << " " << prefilled;
      for (DistancePoint3D* p : list)
      {
        if (p != nullptr)
        {
          ASSERT_EQ(all.lookup(p->getX(), p->getY(), p->getZ()), one.lookup(p->getX(), p->getY(), p->getZ()));
        }
      }

      // The same list in voxel order (equal voxels keep their order), and
      // the voxel numbers that forEachNumbered gives.
      const auto number = [](const DistancePoint3D* p) {
        return (std::uint64_t(std::uint16_t(p->getZ())) << 32) | (std::uint64_t(std::uint16_t(p->getY())) << 16) |
               std::uint64_t(std::uint16_t(p->getX()));
      };
      DistancePoint3DList sorted;
      for (DistancePoint3D* p : list)
        if (p != nullptr)
          sorted.push_back(p);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&number](const DistancePoint3D* p, const DistancePoint3D* q) { return number(p) < number(q); });
      BorderVoxelHashMap plain, numbered;
      if (prefilled)
      {
        plain.insert(&first);
        numbered.insert(&first);
      }
      plain.insertAll(sorted);
      numbered.insertAllOrdered(sorted);
      std::vector<DistancePoint3D*> c, d;
      for (BorderVoxelHashMap::iterator it = plain.begin(); it != plain.end(); ++it)
        c.push_back(*it);
      numbered.forEachNumbered([&](std::uint64_t n, DistancePoint3D* p) {
        EXPECT_EQ(n, number(p));
        d.push_back(p);
      });
      EXPECT_EQ(c, d) << count << " " << prefilled;
      // Out of order, it is insertAll.
      BorderVoxelHashMap unsorted;
      unsorted.insertAllOrdered(list);
      std::vector<DistancePoint3D*> e;
      for (BorderVoxelHashMap::iterator it = unsorted.begin(); it != unsorted.end(); ++it)
        e.push_back(*it);
      if (!prefilled)
      {
        EXPECT_EQ(e, b) << count;
      }
      for (const DistancePoint3D* p : sorted)
        ASSERT_EQ(numbered.lookup(p->getX(), p->getY(), p->getZ()), plain.lookup(p->getX(), p->getY(), p->getZ()));
    }
}

TEST(ThinningFastPaths, RecordPoolReusesItsSlotsAndDeletesForeignRecords)
{
  RecordPool pool;
  std::vector<DistancePoint3D*> made;
  for (int i = 0; i < 40000; ++i) // more than one chunk
    made.push_back(pool.create(short(i % 300), short(i / 300), 7));
  for (DistancePoint3D* p : made)
    ASSERT_TRUE(pool.owns(p));
  EXPECT_EQ(made[12345]->getX(), 12345 % 300);
  EXPECT_EQ(made[12345]->getDistance(), 0.0f);
  DistancePoint3D* last = made.back();
  pool.destroy(last);
  DistancePoint3D* again = pool.create(1, 2, 3);
  EXPECT_EQ(again, last);
  EXPECT_EQ(again->getZ(), 3);
  DistancePoint3D* foreign = new DistancePoint3D(1, 1, 1, 0, 0, 0);
  EXPECT_FALSE(pool.owns(foreign));
  pool.destroy(foreign); // deleted (a leak checker would catch it otherwise)
  pool.destroy(nullptr);
}

} // namespace
