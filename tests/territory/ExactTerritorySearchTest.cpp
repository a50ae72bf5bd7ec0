// The classifier's all-voxels-at-once territory search against the
// per-voxel kd-tree search as oracle: both result volumes must agree byte
// for byte on volumes full of exact ties, on odd geometry and for 1, 2 and
// many threads.

#include "TerritoryTestTrees.h"
#include "VesselPhantom.h"

#include "territory/EntireVesselTreeSampler.h"
#include "territory/ExactTerritorySearch.h"
#include "territory/KDTreeNextVesselEstimator.h"
#include "territory/SuppliedTissueClassifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The stock search, but not the stock type: the classifier then asks it
// voxel by voxel, which is the oracle.
class PerVoxelEstimator : public KDTreeNextVesselEstimator
{
};

struct Geometry
{
  unsigned nx, ny, nz;
  float spacing[3] = {1, 1, 1};
  float origin[3] = {0, 0, 0};
};

using TissueFunction = std::function<unsigned char(unsigned, unsigned, unsigned)>;

ThreeDPicAccessor<unsigned char>* makeTissue(const Geometry& g, unsigned char outside, const TissueFunction& value)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = ZORV_PIC_UNSIGNED_INT;
  pic->bitsPerElement = 8;
  pic->dim = 3;
  pic->n[0] = g.nx;
  pic->n[1] = g.ny;
  pic->n[2] = g.nz;
  EXPECT_EQ(_zorvIpPicAllocData(pic, 1), 1);
  unsigned char* data = static_cast<unsigned char*>(pic->data);
  for (unsigned z = 0; z < g.nz; ++z)
    for (unsigned y = 0; y < g.ny; ++y)
      for (unsigned x = 0; x < g.nx; ++x)
        data[(g.ny * z + y) * g.nx + x] = value(x, y, z);
  auto* tissue = new ThreeDPicAccessor<unsigned char>(pic, true, outside);
  tissue->setSpacing(g.spacing[0], g.spacing[1], g.spacing[2]);
  tissue->setOrigin(g.origin[0], g.origin[1], g.origin[2]);
  return tissue;
}

struct Outcome
{
  std::vector<unsigned short> ids;
  std::vector<float> distances;
};

Outcome classify(const Geometry& g, unsigned char outside, const TissueFunction& tissue, const ArVesselTree& tree,
                 const double (*transform)[4], bool perVoxel, unsigned threads)
{
  SuppliedTissueClassifier classifier(makeTissue(g, outside, tissue), tree);
  if (perVoxel)
    classifier.setNextVesselEstimator(new PerVoxelEstimator());
  if (transform != nullptr)
    classifier.setVesselElementTransform(transform);
  classifier.setThreads(threads);
  classifier.computeSuppliedTissue();
  const std::size_t count = std::size_t(g.nx) * g.ny * g.nz;
  const auto* ids = static_cast<const unsigned short*>(classifier.getVesselIDVolume()->getPic()->data);
  const auto* distances = static_cast<const float*>(classifier.getDistanceVolume()->getPic()->data);
  return Outcome{std::vector<unsigned short>(ids, ids + count), std::vector<float>(distances, distances + count)};
}

// Selects a kernel for its lifetime.
struct KernelChoice
{
  explicit KernelChoice(ExactTerritorySearch::Kernel kernel) { ExactTerritorySearch::useKernel(kernel); }
  ~KernelChoice() { ExactTerritorySearch::useKernel(ExactTerritorySearch::Kernel::widest); }
};

// Runs the classifier per voxel and all at once on 1, 2 and all threads
// (and on one with the baseline kernel) and demands identical bytes.
void expectSameAsPerVoxel(const std::string& what, const Geometry& g, unsigned char outside,
                          const TissueFunction& tissue, const ArVesselTree& tree,
                          const double (*transform)[4] = nullptr)
{
  const Outcome oracle = classify(g, outside, tissue, tree, transform, true, 1);
  const unsigned many = std::max(3u, std::thread::hardware_concurrency());
  for (unsigned threads : {1u, 2u, many, 0u})
  {
    // 0: one thread with the baseline kernel (the widest one otherwise).
    KernelChoice choice(threads == 0 ? ExactTerritorySearch::Kernel::baseline : ExactTerritorySearch::Kernel::widest);
    const Outcome fast = classify(g, outside, tissue, tree, transform, false, threads == 0 ? 1 : threads);
    std::size_t idMismatches = 0, distanceMismatches = 0, first = oracle.ids.size();
    for (std::size_t i = 0; i < oracle.ids.size(); ++i)
    {
      const bool idDiffers = fast.ids[i] != oracle.ids[i];
      const bool distanceDiffers = std::memcmp(&fast.distances[i], &oracle.distances[i], sizeof(float)) != 0;
      idMismatches += idDiffers;
      distanceMismatches += distanceDiffers;
      if ((idDiffers || distanceDiffers) && first == oracle.ids.size())
        first = i;
    }
    EXPECT_EQ(idMismatches, 0u) << what << ", " << threads << " threads, " << ExactTerritorySearch::kernelName()
                                << " kernel; first at voxel " << first;
    EXPECT_EQ(distanceMismatches, 0u) << what << ", " << threads << " threads, "
                                      << ExactTerritorySearch::kernelName() << " kernel; first at voxel " << first;
  }
}

const TissueFunction kAllTissue = [](unsigned, unsigned, unsigned) { return static_cast<unsigned char>(1); };

// A tree of `vessels` random polylines on the integer grid inside the box
// [0, extent)^3; every child starts at a point of its parent (the repeated
// branch points of extracted trees), some points repeat under other ids.
ArVesselTree gridTree(std::mt19937& rng, int extent, int vessels, int step)
{
  std::uniform_int_distribution<int> coordinate(0, extent / step - 1);
  std::uniform_int_distribution<int> length(1, 9);
  std::uniform_int_distribution<int> move(-1, 1);
  std::vector<VesselSpec> rows;
  for (int v = 0; v < vessels; ++v)
  {
    std::vector<Vector3<float>> points;
    int parent = v == 0 ? -1 : std::uniform_int_distribution<int>(0, v - 1)(rng);
    Vector3<float> p(float(coordinate(rng) * step), float(coordinate(rng) * step), float(coordinate(rng) * step));
    if (parent >= 0)
    {
      const auto& from = rows[static_cast<std::size_t>(parent)].positions;
      p = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    }
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
    {
      points.push_back(p);
      p = Vector3<float>(p.x + float(move(rng) * step), p.y + float(move(rng) * step), p.z + float(move(rng) * step));
    }
    rows.push_back(vesselAt(parent, 1 + v, points));
  }
  return makeVesselTree(rows);
}

} // namespace

TEST(ExactTerritorySearch, EqualsThePerVoxelSearchOnIntegerGridTreesFullOfTies)
{
  std::mt19937 rng(4242);
  const Geometry g{26, 21, 17};
  std::bernoulli_distribution dense(0.7);
  std::vector<unsigned char> mask(std::size_t(g.nx) * g.ny * g.nz);
  for (unsigned char& m : mask)
    m = dense(rng) ? 1 : 0;
  const TissueFunction someTissue = [&](unsigned x, unsigned y, unsigned z) {
    return mask[(std::size_t(z) * g.ny + y) * g.nx + x];
  };
  for (int round = 0; round < 6; ++round)
  {
    const int step = round % 2 == 0 ? 1 : 2;
    ArVesselTree tree = gridTree(rng, 26, 4 + 10 * round, step);
    expectSameAsPerVoxel("grid round " + std::to_string(round), g, 0, round < 3 ? kAllTissue : someTissue, tree);
  }
}

TEST(ExactTerritorySearch, HandsVoxelsWithFourOrMoreEquidistantSamplesToThePerVoxelSearch)
{
  // Six samples around the centre voxel (10, 10, 10) at distance 2, each of
  // its own vessel, listed in an order that is not the order of their ids,
  // and a branch point used by four vessels.
  std::vector<VesselSpec> rows{vesselAt(-1, 7, {Vector3<float>(12, 10, 10), Vector3<float>(3, 3, 3)})};
  const float around[][3] = {{8, 10, 10}, {10, 12, 10}, {10, 8, 10}, {10, 10, 12}, {10, 10, 8}};
  for (int i = 0; i < 5; ++i)
    rows.push_back(vesselAt(0, 20 - i, {Vector3<float>(around[i][0], around[i][1], around[i][2])}));
  for (int i = 0; i < 4; ++i)
    rows.push_back(vesselAt(0, 30 + i, {Vector3<float>(3, 3, 3), Vector3<float>(3.0f + i, 6, 3)}));
  ArVesselTree tree = makeVesselTree(rows);
  const Geometry g{21, 21, 21};

  EntireVesselTreeSampler sampler;
  std::unique_ptr<VesselElementList> list(sampler.getVesselTreeSamples(tree));
  const unsigned char tissue[1] = {1};
  const float c[1] = {10};
  unsigned short id = 0;
  float distance = 0;
  ExactTerritorySearch::Volume one;
  one.sizeX = one.sizeY = one.sizeZ = 1;
  one.coordinateX = one.coordinateY = one.coordinateZ = c;
  one.tissue = tissue;
  one.vesselIds = &id;
  one.distances = &distance;
  std::vector<std::size_t> unresolved;
  ExactTerritorySearch(*list).run(one, 1, {}, unresolved);
  EXPECT_EQ(unresolved, std::vector<std::size_t>{0});

  expectSameAsPerVoxel("equidistant samples", g, 0, kAllTissue, tree);
}

TEST(ExactTerritorySearch, KeepsTheClassifiersResultsWhileItsKdTreeWaitsForATieVoxel)
{
  // Four samples equally near voxel (1, 1, 0), which starts as background:
  // the first computation needs no kd-tree, the second one does (the tie
  // voxel joins the tissue), the third one asks per voxel (NaN spacing).
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 5, {Vector3<float>(2, 1, 0)}),
                                      vesselAt(0, 6, {Vector3<float>(1, 0, 0)}),
                                      vesselAt(0, 7, {Vector3<float>(0, 1, 0)}),
                                      vesselAt(0, 8, {Vector3<float>(1, 2, 0)})});
  const Geometry g{3, 3, 1};
  const TissueFunction ring = [](unsigned x, unsigned y, unsigned) {
    return static_cast<unsigned char>(x == 1 && y == 1 ? 0 : 1);
  };
  ThreeDPicAccessor<unsigned char>* tissue = makeTissue(g, 0, ring);
  SuppliedTissueClassifier classifier(tissue, tree);
  const auto idsOf = [&] {
    const auto* ids = static_cast<const unsigned short*>(classifier.getVesselIDVolume()->getPic()->data);
    return std::vector<unsigned short>(ids, ids + 9);
  };
  classifier.computeSuppliedTissue();
  EXPECT_EQ(idsOf(), classify(g, 0, ring, tree, nullptr, true, 1).ids);

  static_cast<unsigned char*>(tissue->getPic()->data)[4] = 1;
  classifier.computeSuppliedTissue();
  EXPECT_EQ(idsOf(), classify(g, 0, kAllTissue, tree, nullptr, true, 1).ids);

  tissue->setSpacing(1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f);
  classifier.computeSuppliedTissue();
  EXPECT_EQ(idsOf(), std::vector<unsigned short>(9, 0));

  // A new estimator takes over from a list that was never handed on (the
  // sanitizer build's leak check watches the old one).
  SuppliedTissueClassifier replaced(makeTissue(g, 0, ring), tree);
  replaced.computeSuppliedTissue();
  replaced.setNextVesselEstimator(new KDTreeNextVesselEstimator());
  replaced.computeSuppliedTissue();
  EXPECT_EQ(static_cast<const unsigned short*>(replaced.getVesselIDVolume()->getPic()->data)[0], 6);
}

TEST(ExactTerritorySearch, BoundsEachBlockOnlyBySamplesNotByThePositionsOrigin)
{
  // Two samples, both outside the second block of voxels (x 4..7): one
  // below it, one beyond its far end, which is the nearer for the voxels at
  // x = 7. A bound taken from a point that is no sample (the origin, near
  // the first block) would leave the far one out.
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 1, {Vector3<float>(5.5f, 1.5f, -8.0f)}),
                                      vesselAt(0, 2, {Vector3<float>(16.0f, 1.5f, 1.5f)})});
  expectSameAsPerVoxel("two far samples", Geometry{8, 4, 4}, 0, kAllTissue, tree);
}

TEST(ExactTerritorySearch, EqualsThePerVoxelSearchOnRandomFewSamplesInAndAroundTheVolume)
{
  // Few samples (so blocks keep short lists), inside and far outside
  // volumes of random extents, spacing and origin; some on the voxel grid.
  std::mt19937 rng(2024);
  for (int round = 0; round < 40; ++round)
  {
    std::uniform_int_distribution<unsigned> extent(1, 19);
    Geometry g{extent(rng), extent(rng), extent(rng)};
    std::uniform_real_distribution<float> spacing(0.3f, 2.0f), origin(-10.0f, 10.0f), place(-30.0f, 50.0f);
    for (int a = 0; a < 3; ++a)
    {
      g.spacing[a] = spacing(rng) * (rng() % 5 == 0 ? -1.0f : 1.0f);
      g.origin[a] = rng() % 3 == 0 ? 0.0f : origin(rng);
    }
    std::vector<VesselSpec> rows;
    const int samples = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < samples; ++i)
    {
      Vector3<float> p(place(rng), place(rng), place(rng));
      if (rng() % 2 == 0)
        p = Vector3<float>(std::round(p.x * 0.3f), std::round(p.y * 0.3f), std::round(p.z * 0.3f));
      rows.push_back(vesselAt(i == 0 ? -1 : 0, 1 + i, {p}));
    }
    std::vector<unsigned char> mask(std::size_t(g.nx) * g.ny * g.nz);
    const unsigned percent = rng() % 101;
    for (unsigned char& m : mask)
      m = rng() % 100 < percent ? 1 : 0;
    const TissueFunction tissue = [&](unsigned x, unsigned y, unsigned z) {
      return mask[(std::size_t(z) * g.ny + y) * g.nx + x];
    };
    expectSameAsPerVoxel("random round " + std::to_string(round), g, 0, tissue, makeVesselTree(rows));
  }
}

TEST(ExactTerritorySearch, EqualsThePerVoxelSearchOnOddGeometry)
{
  std::mt19937 rng(99);
  ArVesselTree grid = gridTree(rng, 16, 12, 1);
  const double swapScaleShift[4][4] = {{0, 0.5, 0, -1}, {2, 0, 0, 0.25}, {0, 0, -1, 14}, {0, 0, 0, 1}};
  const double c = std::cos(0.5), s = std::sin(0.5);
  const double rotation[4][4] = {{c, -s, 0, 3.3}, {s, c, 0, -1.7}, {0, 0, 1, 0.1}, {0, 0, 0, 1}};
  ArVesselTree one = makeVesselTree({vesselAt(-1, 9, {Vector3<float>(4.5f, -2, 7)})});
  ArVesselTree two = makeVesselTree({vesselAt(-1, 9, {Vector3<float>(4, 4, 4)}),
                                     vesselAt(0, 11, {Vector3<float>(10, 9, 4)})});
  ArVesselTree twoAtOnePoint = makeVesselTree({vesselAt(-1, 9, {Vector3<float>(4, 4, 4)}),
                                               vesselAt(0, 11, {Vector3<float>(4, 4, 4)})});
  const TissueFunction border = [](unsigned x, unsigned y, unsigned z) {
    return static_cast<unsigned char>(x == 0 || y == 0 || z == 0 || x == 14 || y == 12 || z == 10 ? 3 : 0);
  };
  const TissueFunction stripes = [](unsigned x, unsigned y, unsigned z) {
    return static_cast<unsigned char>((x + 2 * y + 3 * z) % 5 == 0 ? 0 : 1 + (x % 7));
  };

  Geometry anisotropic{15, 13, 11};
  anisotropic.spacing[0] = 0.5f;
  anisotropic.spacing[1] = 1.25f;
  anisotropic.spacing[2] = 2.0f;
  anisotropic.origin[0] = -1.5f;
  anisotropic.origin[1] = 0.3f;
  anisotropic.origin[2] = 2.0f;
  Geometry mirrored{15, 13, 11};
  mirrored.spacing[0] = -0.7f;
  mirrored.spacing[2] = 0.0f;
  mirrored.origin[0] = 9.1f;
  const Geometry plain{15, 13, 11};
  Geometry thin{1, 13, 1};
  thin.spacing[1] = 0.75f;

  expectSameAsPerVoxel("anisotropic spacing", anisotropic, 0, stripes, grid);
  expectSameAsPerVoxel("negative and zero spacing", mirrored, 0, stripes, grid);
  expectSameAsPerVoxel("exact transform", plain, 0, stripes, grid, swapScaleShift);
  expectSameAsPerVoxel("rotation", anisotropic, 0, kAllTissue, grid, rotation);
  expectSameAsPerVoxel("one sample", anisotropic, 0, kAllTissue, one);
  expectSameAsPerVoxel("two samples", plain, 0, stripes, two);
  expectSameAsPerVoxel("two samples at one point", plain, 0, kAllTissue, twoAtOnePoint);
  expectSameAsPerVoxel("tissue on the volume border only", plain, 0, border, grid);
  expectSameAsPerVoxel("a line of voxels", thin, 0, kAllTissue, grid);
  expectSameAsPerVoxel("background value 1", plain, 1, stripes, grid);

  // Not-a-number and infinite positions take the per-voxel path, which
  // answers them with id 0 and a NaN distance.
  Geometry notANumber = plain;
  notANumber.spacing[1] = std::numeric_limits<float>::quiet_NaN();
  Geometry infinite = plain;
  infinite.origin[2] = std::numeric_limits<float>::infinity();
  expectSameAsPerVoxel("NaN spacing", notANumber, 0, stripes, grid);
  expectSameAsPerVoxel("infinite origin", infinite, 0, stripes, grid);
}

TEST(ExactTerritorySearch, EqualsThePerVoxelSearchWithDenseAndVaryingSampleDensity)
{
  // Random polylines sampled far closer than the voxels in one corner of
  // the volume, a few lone samples elsewhere; and a lattice of samples half
  // a voxel apart, where every voxel has eight equidistant samples.
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> corner(0.0f, 14.0f), anywhere(0.0f, 37.0f), turn(-1.0f, 1.0f);
  std::vector<VesselSpec> rows;
  for (int v = 0; v < 12; ++v)
  {
    std::vector<Vector3<float>> points;
    Vector3<float> p(corner(rng), corner(rng), corner(rng));
    Vector3<float> direction(turn(rng), turn(rng), turn(rng));
    for (int i = 0; i < 300; ++i)
    {
      points.push_back(p);
      direction = Vector3<float>(direction.x + 0.2f * turn(rng), direction.y + 0.2f * turn(rng),
                                 direction.z + 0.2f * turn(rng));
      const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                     direction.z * direction.z) + 1e-3f;
      const float step = v % 3 == 0 ? 0.05f : 0.3f;
      p = Vector3<float>(p.x + step * direction.x / length, p.y + step * direction.y / length,
                         p.z + step * direction.z / length);
    }
    rows.push_back(vesselAt(v == 0 ? -1 : 0, 1 + v, points));
  }
  for (int i = 0; i < 6; ++i)
    rows.push_back(vesselAt(0, 40 + i, {Vector3<float>(anywhere(rng), anywhere(rng), anywhere(rng))}));
  const Geometry g{38, 33, 29};
  const TissueFunction most = [](unsigned x, unsigned y, unsigned z) {
    return static_cast<unsigned char>((x * 7 + y * 3 + z) % 4 == 0 ? 0 : 1);
  };
  expectSameAsPerVoxel("dense lines in a corner, lone samples elsewhere", g, 0, most, makeVesselTree(rows));

  std::vector<Vector3<float>> lattice;
  for (int z = 0; z < 12; ++z)
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        lattice.push_back(Vector3<float>(4.25f + 0.5f * x, 3.25f + 0.5f * y, 5.25f + 0.5f * z));
  std::vector<VesselSpec> latticeRows{vesselAt(-1, 1, {Vector3<float>(30, 20, 10)})};
  for (std::size_t i = 0; i < lattice.size(); i += 36)
    latticeRows.push_back(vesselAt(0, static_cast<int>(2 + i / 36),
                                   std::vector<Vector3<float>>(lattice.begin() + static_cast<std::ptrdiff_t>(i),
                                                               lattice.begin() + static_cast<std::ptrdiff_t>(i + 36))));
  expectSameAsPerVoxel("a lattice half a voxel apart", Geometry{20, 18, 17}, 0, kAllTissue,
                       makeVesselTree(latticeRows));
}

TEST(ExactTerritorySearch, EqualsThePerVoxelSearchOnPhantomTrees)
{
  for (std::uint64_t seed : {5u, 6u})
  {
    phantom::Parameters parameters;
    parameters.sizeX = 40;
    parameters.sizeY = 36;
    parameters.sizeZ = 32;
    parameters.seed = seed;
    parameters.trees = 3;
    parameters.tissue = true;
    const phantom::Phantom p = phantom::generate(parameters);
    // One vessel per branch; the phantom's points repeat at branch points.
    // Rounded to the voxel grid as well, which makes ties everywhere.
    for (bool rounded : {false, true})
    {
      std::vector<VesselSpec> rows{vesselAt(-1, 1000, {Vector3<float>(0, 0, 0)})};
      for (const phantom::Branch& b : p.branches)
      {
        std::vector<Vector3<float>> positions;
        for (const phantom::Point& q : b.points)
          positions.push_back(rounded ? Vector3<float>(std::round(q.x), std::round(q.y), std::round(q.z))
                                      : Vector3<float>(q.x, q.y, q.z));
        rows.push_back(vesselAt(b.parent < 0 ? 0 : b.parent + 1, b.id + 1, positions));
      }
      const Geometry g{p.sizeX, p.sizeY, p.sizeZ};
      const TissueFunction tissue = [&](unsigned x, unsigned y, unsigned z) {
        return p.tissue[p.index(int(x), int(y), int(z))];
      };
      expectSameAsPerVoxel("phantom seed " + std::to_string(seed) + (rounded ? " on the grid" : ""), g, 0,
                           tissue, makeVesselTree(rows));
    }
  }
}

TEST(ExactTerritorySearch, ReportsRisingProgressUpToOne)
{
  std::mt19937 rng(7);
  ArVesselTree tree = gridTree(rng, 40, 20, 1);
  for (unsigned threads : {1u, 4u})
  {
    const Geometry g{40, 40, 40};
    SuppliedTissueClassifier classifier(makeTissue(g, 0, kAllTissue), tree);
    classifier.setThreads(threads);
    std::vector<double> seen;
    classifier.setProgressFunction([&](double fraction) { seen.push_back(fraction); });
    classifier.computeSuppliedTissue();
    ASSERT_GE(seen.size(), 2u) << threads << " threads";
    for (std::size_t i = 1; i < seen.size(); ++i)
      EXPECT_LE(seen[i - 1], seen[i]) << threads << " threads";
    EXPECT_EQ(seen.back(), 1.0);
  }
}
