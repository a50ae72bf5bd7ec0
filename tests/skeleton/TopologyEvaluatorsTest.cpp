// The topology evaluators over a 26-neighbourhood, the neighbourhood read, and
// their brute-force oracles.

#include "SkeletonTestSupport.h"
#include "support/TopologyOracles.h"
#include "skeleton/LobregtEulerCharacteristicEvaluator.h"
#include "skeleton/Neighbourhood.h"
#include "skeleton/RecursiveNeighbourhoodConnectionEvaluator.h"
#include "skeleton/SelleBorderTypeEvaluator.h"
#include "skeleton/SelleSimplePointEvaluator.h"
#include "skeleton/SimpleEndpointEvaluator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

using support::neighbourhoodWith;

// A reproducible stream of random neighbourhoods with a given object share.
std::vector<unsigned char> randomNeighbourhood(unsigned& state, int percent)
{
  std::vector<unsigned char> n(26);
  for (auto& v : n)
  {
    state = state * 1103515245u + 12345u;
    v = int((state >> 16) % 100) < percent ? 1 : 0;
  }
  return n;
}

// The 3 x 3 x 3 block (index x + 3y + 9z) of a neighbourhood and a centre.
std::vector<std::uint8_t> block(const std::vector<unsigned char>& n, bool centre)
{
  std::vector<std::uint8_t> b(27, 0);
  for (int i = 0; i < 26; ++i)
    b[std::size_t((neighbourhood::offsetX(i) + 1) + 3 * (neighbourhood::offsetY(i) + 1) +
                  9 * (neighbourhood::offsetZ(i) + 1))] = n[std::size_t(i)] != 0;
  b[13] = centre;
  return b;
}

// Exact simple-point test for (26, 6) topology: the object neighbours form
// one 26-component, and the background among the 18 face and edge neighbours
// has exactly one 6-component that touches a face neighbour.
bool exactlySimple(const std::vector<unsigned char>& n)
{
  std::vector<std::uint8_t> b = block(n, false);
  if (oracle::componentCount26(b, 3, 3, 3) != 1)
    return false;
  // Background 6-components within the 18-neighbourhood (centre excluded).
  int seen[27] = {0};
  int components = 0;
  for (int start : {4, 10, 12, 14, 16, 22})
  {
    if (b[std::size_t(start)] || seen[start])
      continue;
    ++components;
    std::vector<int> stack = {start};
    seen[start] = 1;
    while (!stack.empty())
    {
      const int c = stack.back();
      stack.pop_back();
      const int cx = c % 3, cy = (c / 3) % 3, cz = c / 9;
      const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
      for (const auto& o : d)
      {
        const int x = cx + o[0], y = cy + o[1], z = cz + o[2];
        if (x < 0 || y < 0 || z < 0 || x > 2 || y > 2 || z > 2)
          continue;
        const int j = x + 3 * y + 9 * z;
        const int off = (x != 1) + (y != 1) + (z != 1);
        if (j == 13 || off == 3 || b[std::size_t(j)] || seen[j])
          continue;
        seen[j] = 1;
        stack.push_back(j);
      }
    }
  }
  return components == 1;
}

TEST(Neighbourhood, NumbersTheNeighboursPlaneByPlaneFromZPlusRowByRowFromYPlus)
{
  EXPECT_EQ(neighbourhood::indexOf(-1, 1, 1), 0);
  EXPECT_EQ(neighbourhood::indexOf(0, 0, 1), 4);
  EXPECT_EQ(neighbourhood::indexOf(0, 1, 0), 10);
  EXPECT_EQ(neighbourhood::indexOf(-1, 0, 0), 12);
  EXPECT_EQ(neighbourhood::indexOf(1, 0, 0), 13);
  EXPECT_EQ(neighbourhood::indexOf(0, -1, 0), 15);
  EXPECT_EQ(neighbourhood::indexOf(0, 0, -1), 21);
  EXPECT_EQ(neighbourhood::indexOf(1, -1, -1), 25);
  for (int i = 0; i < 26; ++i)
    EXPECT_EQ(neighbourhood::indexOf(neighbourhood::offsetX(i), neighbourhood::offsetY(i), neighbourhood::offsetZ(i)),
              i);
}

TEST(Neighbourhood, ReadsEveryVoxelWithTheBoundsCheckedValueInsideAndAtTheFaces)
{
  // Distinct values, so a wrong position shows; outside value 9.
  zorvIpPicDescriptor* pic = support::newPic(4, 5, 6);
  for (int z = 0; z < 6; ++z)
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 4; ++x)
        support::set(pic, x, y, z, static_cast<unsigned char>(1 + (x + 4 * y + 20 * z) % 250));
  VolumeAccessor<unsigned char> volume(pic, 9, true);
  unsigned char n[26];
  for (int z = -1; z <= 6; ++z)
    for (int y = -1; y <= 5; ++y)
      for (int x = -1; x <= 4; ++x)
      {
        getNeighbourhood(&volume, short(x), short(y), short(z), n);
        for (int i = 0; i < 26; ++i)
          ASSERT_EQ(n[i], volume.getVoxel(short(x + neighbourhood::offsetX(i)), short(y + neighbourhood::offsetY(i)),
                                          short(z + neighbourhood::offsetZ(i))))
              << x << " " << y << " " << z << " neighbour " << i;
      }
  VolumeAccessor<unsigned char> empty;
  getNeighbourhood(&empty, 0, 0, 0, n);
  for (int i = 0; i < 26; ++i)
    EXPECT_EQ(n[i], 0);
}

TEST(LobregtEulerCharacteristicEvaluator, OctantContributionFollowsTheBackgroundCountingRule)
{
  LobregtEulerCharacteristicEvaluator euler;
  int v[8];
  const auto T = [&](int bits) {
    for (int b = 0; b < 8; ++b)
      v[b] = (bits >> b) & 1;
    return euler.octantContribution(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  };
  EXPECT_EQ(T(0xFF), 0);
  EXPECT_EQ(T(0x00), 0);
  EXPECT_EQ(T(0x01), 1);
  EXPECT_EQ(T(0x03), 0);  // two corners on an edge
  EXPECT_EQ(T(0x09), -2); // two on a face diagonal
  EXPECT_EQ(T(0x81), -6); // first and eighth: the space diagonal
  EXPECT_EQ(T(0xFE), 1);  // seven object corners
  // Values from -6 to 4, invariant under the symmetries of the cube
  // (checked for the axis swap x <-> y and the mirror x -> 1 - x).
  int lo = 100, hi = -100;
  for (int c = 0; c < 256; ++c)
  {
    lo = std::min(lo, T(c));
    hi = std::max(hi, T(c));
    int swapped = 0, mirrored = 0;
    for (int b = 0; b < 8; ++b)
      if (c & (1 << b))
      {
        swapped |= 1 << ((b & 4) | ((b & 1) << 1) | ((b & 2) >> 1));
        mirrored |= 1 << (b ^ 1);
      }
    const int t = T(c);
    EXPECT_EQ(T(swapped), t);
    EXPECT_EQ(T(mirrored), t);
    EXPECT_EQ(LobregtEulerCharacteristicEvaluator::contributionTable()[c], t);
  }
  EXPECT_EQ(lo, -6);
  EXPECT_EQ(hi, 4);
}

TEST(TopologyEvaluators, DecideTheWorkedNeighbourhoods)
{
  RecursiveNeighbourhoodConnectionEvaluator connection;
  LobregtEulerCharacteristicEvaluator euler;
  SimpleEndpointEvaluator endpoint;
  SelleSimplePointEvaluator simple;
  struct Case
  {
    const char* name;
    std::vector<unsigned char> n;
    bool connected, changesEuler, isEndpoint, isSimple;
  };
  std::vector<unsigned char> all(26, 1);
  const Case cases[] = {
      {"all object", all, true, true, false, false},
      {"no object", neighbourhoodWith({}), false, true, true, false},
      {"one neighbour", neighbourhoodWith({12}), true, false, true, false},
      {"straight line through x", neighbourhoodWith({12, 13}), false, true, false, false},
      {"two touching neighbours", neighbourhoodWith({12, 9}), true, false, false, true},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(connection.isConnected(c.n.data()), c.connected) << c.name;
    EXPECT_EQ(euler.changesEulerCharacteristic(c.n.data()), c.changesEuler) << c.name;
    EXPECT_EQ(endpoint.isEndpoint(c.n.data()), c.isEndpoint) << c.name;
    EXPECT_EQ(simple.isSimple(c.n.data()), c.isSimple) << c.name;
  }
  EXPECT_FALSE(connection.isConnected(nullptr));
}

TEST(TopologyEvaluators, AgreeWithBruteForceOraclesOnRandomNeighbourhoods)
{
  RecursiveNeighbourhoodConnectionEvaluator connection;
  LobregtEulerCharacteristicEvaluator euler;
  SelleSimplePointEvaluator simple;
  SimpleEndpointEvaluator endpoint;
  unsigned state = 12345;
  int simpleCount = 0;
  for (int k = 0; k < 30000; ++k)
  {
    const std::vector<unsigned char> n = randomNeighbourhood(state, 10 + k % 80);
    const std::vector<std::uint8_t> without = block(n, false), with = block(n, true);
    const bool objects = oracle::componentCount26(without, 3, 3, 3) > 0;
    ASSERT_EQ(connection.isConnected(n.data()), objects && oracle::componentCount26(without, 3, 3, 3) == 1) << k;
    ASSERT_EQ(euler.changesEulerCharacteristic(n.data()),
              oracle::eulerCharacteristic26(with, 3, 3, 3) != oracle::eulerCharacteristic26(without, 3, 3, 3))
        << k;
    // Connected object neighbours plus Euler invariance is exactly the
    // simple-point property (Lee et al.); the end-point rule comes on top.
    ASSERT_EQ(simple.isSimple(n.data()), exactlySimple(n) && !endpoint.isEndpoint(n.data())) << k;
    simpleCount += simple.isSimple(n.data());
  }
  EXPECT_GT(simpleCount, 1000);
}

TEST(SelleBorderTypeEvaluator, PassesAPlaneWithAnEmptyFaceAndAtMostOneBorderVoxel)
{
  SelleBorderTypeEvaluator border;
  EXPECT_TRUE(border.isZPlusBorder(neighbourhoodWith({}).data()));
  EXPECT_TRUE(border.isZPlusBorder(neighbourhoodWith({0}).data()));
  EXPECT_FALSE(border.isZPlusBorder(neighbourhoodWith({0}, 3).data()));
  EXPECT_FALSE(border.isZPlusBorder(neighbourhoodWith({0, 8}).data()));
  EXPECT_FALSE(border.isZPlusBorder(neighbourhoodWith({4}).data()));
  // Each test looks at its own face and plane only.
  struct Case
  {
    bool (SelleBorderTypeEvaluator::*test)(const unsigned char*);
    int face;
    std::vector<int> plane;
  };
  const Case cases[] = {
      {&SelleBorderTypeEvaluator::isZPlusBorder, 4, {0, 1, 2, 3, 5, 6, 7, 8}},
      {&SelleBorderTypeEvaluator::isZMinusBorder, 21, {17, 18, 19, 20, 22, 23, 24, 25}},
      {&SelleBorderTypeEvaluator::isXPlusBorder, 13, {2, 5, 8, 11, 16, 19, 22, 25}},
      {&SelleBorderTypeEvaluator::isXMinusBorder, 12, {0, 3, 6, 9, 14, 17, 20, 23}},
      {&SelleBorderTypeEvaluator::isYPlusBorder, 10, {0, 1, 2, 9, 11, 17, 18, 19}},
      {&SelleBorderTypeEvaluator::isYMinusBorder, 15, {6, 7, 8, 14, 16, 23, 24, 25}},
  };
  for (const Case& c : cases)
    for (int i = 0; i < 26; ++i)
    {
      std::vector<unsigned char> n(26, 0);
      n[std::size_t(i)] = 2; // alone enough to fail the plane sum
      const bool inPlane = i == c.face || std::find(c.plane.begin(), c.plane.end(), i) != c.plane.end();
      EXPECT_EQ((border.*c.test)(n.data()), !inPlane) << "face " << c.face << " neighbour " << i;
    }
}

// Counts destructions, to check who deletes what.
struct CountingEndpoint : EndpointEvaluator
{
  explicit CountingEndpoint(int* deaths) : deaths(deaths) {}
  ~CountingEndpoint() override { ++*deaths; }
  bool isEndpoint(const unsigned char*) override { return true; }
  int* deaths;
};

TEST(SelleSimplePointEvaluator, SettersDeleteTheHeldEvaluatorAndIgnoreNull)
{
  int deaths = 0;
  {
    SelleSimplePointEvaluator simple;
    const std::vector<unsigned char> n = neighbourhoodWith({12, 9});
    ASSERT_TRUE(simple.isSimple(n.data()));
    simple.setEndpointEvaluator(new CountingEndpoint(&deaths));
    EXPECT_FALSE(simple.isSimple(n.data())); // every voxel is an end now
    simple.setEndpointEvaluator(nullptr);
    EXPECT_FALSE(simple.isSimple(n.data()));
    simple.setEndpointEvaluator(new CountingEndpoint(&deaths));
    EXPECT_EQ(deaths, 1);
    simple.setNeighbourhoodConnectionEvaluator(nullptr);
    simple.setEulerCharacteristicEvaluator(nullptr);
  }
  EXPECT_EQ(deaths, 2);
}

} // namespace
