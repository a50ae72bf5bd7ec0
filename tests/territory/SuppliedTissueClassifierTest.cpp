// Vascular territories of SuppliedTissueClassifier, checked voxel for voxel
// against a brute-force nearest-sample scan, plus its ownership rules and
// refusals.

#include "TerritoryTestTrees.h"
#include "VesselPhantom.h"
#include "support/ExceptionText.h"

#include "territory/EntireVesselTreeSampler.h"
#include "territory/EuclideanDistanceMeasure.h"
#include "territory/HepaVesselTreeSampler.h"
#include "territory/KDTreeNextVesselEstimator.h"
#include "territory/SuppliedTissueClassifier.h"
#include "territory/TissueElement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using support::messageOf;

static_assert(!std::is_copy_constructible<SuppliedTissueClassifier>::value, "copying must be impossible");
static_assert(!std::is_copy_assignable<SuppliedTissueClassifier>::value, "copying must be impossible");

zorvIpPicDescriptor* newPic(unsigned nx, unsigned ny, unsigned nz)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = ZORV_PIC_UNSIGNED_INT;
  pic->bitsPerElement = 8;
  pic->dim = 3;
  pic->n[0] = nx;
  pic->n[1] = ny;
  pic->n[2] = nz;
  EXPECT_EQ(_zorvIpPicAllocData(pic, 1), 1);
  return pic;
}

// A tissue accessor that counts its deletions.
class WatchedTissue : public ThreeDPicAccessor<unsigned char>
{
public:
  WatchedTissue(zorvIpPicDescriptor* pic, unsigned char outside, int* deletions)
    : ThreeDPicAccessor<unsigned char>(pic, true, outside), deletions(deletions)
  {
  }
  ~WatchedTissue() override
  {
    if (deletions != nullptr)
      ++*deletions;
  }

private:
  int* deletions;
};

// Tissue volume with values from `value(x, y, z)`.
ThreeDPicAccessor<unsigned char>* makeTissue(unsigned nx, unsigned ny, unsigned nz, unsigned char outside,
                                             const std::function<unsigned char(int, int, int)>& value,
                                             int* deletions = nullptr)
{
  zorvIpPicDescriptor* pic = newPic(nx, ny, nz);
  unsigned char* data = static_cast<unsigned char*>(pic->data);
  for (unsigned z = 0; z < nz; ++z)
    for (unsigned y = 0; y < ny; ++y)
      for (unsigned x = 0; x < nx; ++x)
        data[(ny * z + y) * nx + x] = value(int(x), int(y), int(z));
  return new WatchedTissue(pic, outside, deletions);
}

template <class T>
T voxel(ThreeDPicAccessor<T>* volume, int x, int y, int z)
{
  return volume->getVoxel(static_cast<short>(x), static_cast<short>(y), static_cast<short>(z));
}

// Counts the queries it answers.
class CountingEstimator : public KDTreeNextVesselEstimator
{
public:
  explicit CountingEstimator(int* queries) : queries(queries) {}
  TissueElement& estimateNextVessel(TissueElement& element) override
  {
    ++*queries;
    return KDTreeNextVesselEstimator::estimateNextVessel(element);
  }

private:
  int* queries;
};

// Counts how often it samples.
class CountingSampler : public EntireVesselTreeSampler
{
public:
  explicit CountingSampler(int* calls) : calls(calls) {}
  VesselElementList* getVesselTreeSamples(const ArVesselTree& tree) override
  {
    ++*calls;
    return EntireVesselTreeSampler::getVesselTreeSamples(tree);
  }

private:
  int* calls;
};

class NullSampler : public AbstractVesselTreeSampler
{
public:
  VesselElementList* getVesselTreeSamples(const ArVesselTree&) override { return nullptr; }
};

class WatchedMeasure : public EuclideanDistanceMeasure
{
public:
  explicit WatchedMeasure(int* deletions) : deletions(deletions) {}
  ~WatchedMeasure() override { ++*deletions; }

private:
  int* deletions;
};

const double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// Brute-force territory of one voxel position against a sample list.
struct Nearest
{
  double squared;
  std::vector<unsigned short> tiedIds; // in list order
};

Nearest nearestOf(const Vector3<float>& q, const std::vector<VesselElementID>& samples)
{
  Nearest n{INFINITY, {}};
  for (const VesselElementID& s : samples)
  {
    double sum = 0.0;
    const double t0 = double(q.x) - double(s.position.x);
    sum += t0 * t0;
    const double t1 = double(q.y) - double(s.position.y);
    sum += t1 * t1;
    const double t2 = double(q.z) - double(s.position.z);
    sum += t2 * t2;
    if (sum < n.squared)
    {
      n.squared = sum;
      n.tiedIds.clear();
    }
    if (sum == n.squared)
      n.tiedIds.push_back(s.vesselId);
  }
  return n;
}

std::vector<VesselElementID> transformed(const VesselElementList& list, const double m[4][4])
{
  std::vector<VesselElementID> out(list.begin(), list.end());
  for (VesselElementID& e : out)
  {
    const double x = e.position.x, y = e.position.y, z = e.position.z;
    e.position = Vector3<float>(static_cast<float>(m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3]),
                                static_cast<float>(m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]),
                                static_cast<float>(m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]));
  }
  return out;
}

// Checks both result volumes of `classifier` against the brute force.
void expectMatchesBruteForce(SuppliedTissueClassifier& classifier, ThreeDPicAccessor<unsigned char>* tissue,
                             unsigned char background, const std::vector<VesselElementID>& samples,
                             const std::string& what)
{
  ThreeDPicAccessor<unsigned short>* ids = classifier.getVesselIDVolume();
  ThreeDPicAccessor<float>* distances = classifier.getDistanceVolume();
  ASSERT_NE(ids, nullptr);
  ASSERT_NE(distances, nullptr);
  int mismatches = 0;
  for (unsigned z = 0; z < tissue->getSizeZ(); ++z)
    for (unsigned y = 0; y < tissue->getSizeY(); ++y)
      for (unsigned x = 0; x < tissue->getSizeX(); ++x)
      {
        const unsigned short id = voxel(ids, x, y, z);
        const float distance = voxel(distances, x, y, z);
        if (voxel(tissue, x, y, z) == background)
        {
          mismatches += id != 0 || distance != 0.0f;
          continue;
        }
        const Vector3<float> q(float(x) * tissue->getSpacingX() + tissue->getOriginX(),
                               float(y) * tissue->getSpacingY() + tissue->getOriginY(),
                               float(z) * tissue->getSpacingZ() + tissue->getOriginZ());
        const Nearest n = nearestOf(q, samples);
        const bool idOk = n.tiedIds.size() <= 3
                            ? id == n.tiedIds.front()
                            : std::find(n.tiedIds.begin(), n.tiedIds.end(), id) != n.tiedIds.end();
        const bool distanceOk = distance == static_cast<float>(std::sqrt(n.squared));
        if (!idOk || !distanceOk)
        {
          if (++mismatches <= 5)
            ADD_FAILURE() << what << ": voxel (" << x << ", " << y << ", " << z << ") id " << id << " expected "
                          << n.tiedIds.front() << " of " << n.tiedIds.size() << " tied, distance " << distance
                          << " expected " << std::sqrt(n.squared);
        }
      }
  EXPECT_EQ(mismatches, 0) << what;
}

// A random tree whose samples lie on a grid of the given step inside the
// box [0, extent]: many voxels then have several samples at exactly the
// same nearest distance, duplicates included.
ArVesselTree randomTree(std::mt19937& rng, float extent, float step)
{
  std::uniform_int_distribution<int> grid(0, static_cast<int>(extent / step));
  std::uniform_int_distribution<int> elements(0, 7);
  std::uniform_int_distribution<int> ids(0, 70000);
  std::uniform_int_distribution<int> vesselCount(1, 7);
  std::vector<VesselSpec> rows;
  const int count = vesselCount(rng);
  for (int v = 0; v < count; ++v)
  {
    std::vector<Vector3<float>> positions;
    const int n = v == 0 ? 1 + elements(rng) : elements(rng);
    for (int i = 0; i < n; ++i)
      positions.push_back(Vector3<float>(grid(rng) * step, grid(rng) * step, grid(rng) * step));
    if (!rows.empty() && !rows.back().positions.empty() && v % 3 == 2)
      positions.push_back(rows.back().positions.front()); // a duplicate under another id
    rows.push_back(vesselAt(v == 0 ? -1 : std::uniform_int_distribution<int>(0, v - 1)(rng), ids(rng),
                            positions));
  }
  return makeVesselTree(rows);
}

} // namespace

TEST(SuppliedTissueClassifier, MatchesABruteForceNearestSampleScanOnRandomVolumes)
{
  std::mt19937 rng(31337);
  const struct
  {
    unsigned nx, ny, nz;
    float spacing[3], origin[3];
    unsigned char background;
  } volumes[] = {
    {9, 7, 5, {1, 1, 1}, {0, 0, 0}, 0},
    {6, 11, 4, {0.5f, 2, 1}, {-1, 0.5f, 3}, 0},
    {5, 5, 8, {1, 1, 0.25f}, {0, 0, 0}, 5},
    {1, 13, 3, {2, 2, 2}, {0, 0, 0}, 0},
  };
  for (int round = 0; round < 24; ++round)
  {
    const auto& v = volumes[round % 4];
    std::bernoulli_distribution isTissue(round % 5 == 0 ? 0.9 : 0.5);
    std::uniform_int_distribution<int> value(0, 255);
    ThreeDPicAccessor<unsigned char>* tissue = makeTissue(v.nx, v.ny, v.nz, v.background, [&](int, int, int) {
      if (!isTissue(rng))
        return v.background;
      int t = value(rng);
      return static_cast<unsigned char>(t == v.background ? t + 1 : t);
    });
    tissue->setSpacing(v.spacing[0], v.spacing[1], v.spacing[2]);
    tissue->setOrigin(v.origin[0], v.origin[1], v.origin[2]);
    const float extent = static_cast<float>(std::max({v.nx, v.ny, v.nz})) * 1.5f;
    ArVesselTree tree = randomTree(rng, extent, round % 2 == 0 ? 1.0f : 0.5f);

    SuppliedTissueClassifier classifier(tissue, tree);
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (round % 3 == 1)
    {
      // Axis swap with scaling and translation, exact in binary.
      const double t[4][4] = {{0, 0.5, 0, -1}, {2, 0, 0, 0.25}, {0, 0, -1, 4}, {9, 9, 9, 9}};
      std::copy(&t[0][0], &t[0][0] + 16, &m[0][0]);
      classifier.setVesselElementTransform(m);
    }
    classifier.computeSuppliedTissue();
    EntireVesselTreeSampler sampler;
    std::unique_ptr<VesselElementList> list(sampler.getVesselTreeSamples(tree));
    expectMatchesBruteForce(classifier, tissue, v.background, transformed(*list, m),
                            "round " + std::to_string(round));
  }
}

TEST(SuppliedTissueClassifier, GivesAllZeroVolumesAndMakesNoQueryForAnAllBackgroundVolume)
{
  int queries = 0;
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 4, {Vector3<float>(1, 1, 1)})});
  SuppliedTissueClassifier classifier(makeTissue(4, 3, 2, 9, [](int, int, int) { return 9; }), tree);
  CountingEstimator* estimator = new CountingEstimator(&queries);
  classifier.setNextVesselEstimator(estimator);
  classifier.computeSuppliedTissue();
  EXPECT_EQ(queries, 0);
  EXPECT_NE(estimator->getVesselElementList(), nullptr); // sampled all the same
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
      {
        EXPECT_EQ(voxel(classifier.getVesselIDVolume(), x, y, z), 0);
        EXPECT_EQ(voxel(classifier.getDistanceVolume(), x, y, z), 0.0f);
      }
}

TEST(SuppliedTissueClassifier, ComparesVoxelPositionsWithSpacingAndOriginAgainstASinglePoint)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 77, {Vector3<float>(1.0f, -2.0f, 0.5f)})});
  ThreeDPicAccessor<unsigned char>* tissue = makeTissue(3, 4, 2, 0, [](int, int, int) { return 1; });
  tissue->setSpacing(0.5f, 2.0f, 1.5f);
  tissue->setOrigin(-1.0f, 0.0f, 2.0f);
  SuppliedTissueClassifier classifier(tissue, tree);
  classifier.computeSuppliedTissue();
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 3; ++x)
      {
        const double dx = x * 0.5 - 1.0 - 1.0, dy = y * 2.0 + 2.0, dz = z * 1.5 + 2.0 - 0.5;
        EXPECT_EQ(voxel(classifier.getVesselIDVolume(), x, y, z), 77);
        EXPECT_FLOAT_EQ(voxel(classifier.getDistanceVolume(), x, y, z), std::sqrt(dx * dx + dy * dy + dz * dz));
      }
}

TEST(SuppliedTissueClassifier, MovesSamplesByTheTransformsTranslationBeforeTheSearch)
{
  // Samples at x = 0 (id 1) and x = 6 (id 2); translated by +3 they sit at
  // x = 3 and x = 9 of a 10-voxel row.
  ArVesselTree tree =
    makeVesselTree({vesselAt(-1, 1, {Vector3<float>(0, 0, 0)}), vesselAt(0, 2, {Vector3<float>(6, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(10, 1, 1, 0, [](int, int, int) { return 1; }), tree);
  const double shift[4][4] = {{1, 0, 0, 3}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  classifier.setVesselElementTransform(shift);
  classifier.computeSuppliedTissue();
  const int expectedIds[10] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2}; // x = 6 is equally near: the first sample wins
  const float expectedDistances[10] = {3, 2, 1, 0, 1, 2, 3, 2, 1, 0};
  for (int x = 0; x < 10; ++x)
  {
    EXPECT_EQ(voxel(classifier.getVesselIDVolume(), x, 0, 0), expectedIds[x]) << x;
    EXPECT_EQ(voxel(classifier.getDistanceVolume(), x, 0, 0), expectedDistances[x]) << x;
  }
}

TEST(SuppliedTissueClassifier, SamplesOncePerEstimatorSoLaterSamplerAndTransformChangesWaitForANewEstimator)
{
  int samplings = 0;
  ArVesselTree tree = makeVesselTree({{-1, 1, VesselProperties::PORTA, 1, 1, {Vector3<float>(0, 0, 0)}},
                                      {0, 2, VesselProperties::HEPA, 1, 1, {Vector3<float>(4, 0, 0)}}});
  SuppliedTissueClassifier classifier(makeTissue(5, 1, 1, 0, [](int, int, int) { return 1; }), tree);
  classifier.setVesselTreeSampler(new CountingSampler(&samplings));
  classifier.computeSuppliedTissue();
  classifier.computeSuppliedTissue();
  EXPECT_EQ(samplings, 1);
  EXPECT_EQ(voxel(classifier.getVesselIDVolume(), 0, 0, 0), 1);

  // Neither a new sampler nor a new transform changes the next result...
  classifier.setVesselTreeSampler(new HepaVesselTreeSampler());
  const double shift[4][4] = {{1, 0, 0, 100}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  classifier.setVesselElementTransform(shift);
  classifier.computeSuppliedTissue();
  EXPECT_EQ(voxel(classifier.getVesselIDVolume(), 0, 0, 0), 1);
  EXPECT_EQ(voxel(classifier.getDistanceVolume(), 4, 0, 0), 0.0f);

  // ...until a new estimator makes the classifier sample and transform again.
  classifier.setVesselElementTransform(kIdentity);
  classifier.setNextVesselEstimator(new KDTreeNextVesselEstimator());
  classifier.computeSuppliedTissue();
  EXPECT_EQ(voxel(classifier.getVesselIDVolume(), 0, 0, 0), 2); // only the Hepa vessel is sampled now
  EXPECT_EQ(voxel(classifier.getDistanceVolume(), 0, 0, 0), 4.0f);
}

TEST(SuppliedTissueClassifier, TakesOverTheListOfAnEstimatorThatAlreadyHasOne)
{
  int samplings = 0;
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 1, {Vector3<float>(0, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(2, 1, 1, 0, [](int, int, int) { return 1; }), tree);
  classifier.setVesselTreeSampler(new CountingSampler(&samplings));
  KDTreeNextVesselEstimator* estimator = new KDTreeNextVesselEstimator();
  estimator->setVesselElementList(new VesselElementList{VesselElementID(Vector3<float>(1, 0, 0), 1.0f, 9)});
  classifier.setNextVesselEstimator(estimator);
  classifier.computeSuppliedTissue();
  EXPECT_EQ(samplings, 0);
  EXPECT_EQ(voxel(classifier.getVesselIDVolume(), 0, 0, 0), 9);
  // The list is freed with the classifier (the leak check of the sanitizer
  // build would report it otherwise).
}

TEST(SuppliedTissueClassifier, DropsTheDistanceVolumeWhenDistanceCalculationIsOff)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(3, 2, 1, 0, [](int, int, int) { return 1; }), tree);
  classifier.setCalculateDistanceVolume(false);
  classifier.computeSuppliedTissue();
  EXPECT_EQ(classifier.getDistanceVolume(), nullptr);
  ASSERT_NE(classifier.getVesselIDVolume(), nullptr);
  EXPECT_EQ(voxel(classifier.getVesselIDVolume(), 2, 1, 0), 3);
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(tree); }),
            "Error in SuppliedTissueClassifier::cutVolume(ArTree): distanceVolume == NULL");
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(VesselElementList{VesselElementID()}); }),
            "Error in SuppliedTissueClassifier::cutVolume(VesselElementList): distanceVolume == NULL");
}

TEST(SuppliedTissueClassifier, LeavesTheDistanceVolumeToACallerWhoSwitchedCalculationOff)
{
  // The caller keeps the distances computed before switching calculation off;
  // the classifier, although still owner, must not delete them (the sanitizer
  // build catches a read of freed memory below, and a leak if the caller's
  // delete were missing).
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  ThreeDPicAccessor<float>* kept = nullptr;
  {
    SuppliedTissueClassifier classifier(makeTissue(3, 2, 1, 0, [](int, int, int) { return 1; }), tree);
    classifier.computeSuppliedTissue();
    kept = classifier.getDistanceVolume();
    ASSERT_NE(kept, nullptr);
    classifier.setCalculateDistanceVolume(false);
    EXPECT_TRUE(classifier.isOwnerOfDistanceVolume());
    EXPECT_EQ(classifier.getDistanceVolume(), nullptr);
  }
  EXPECT_FLOAT_EQ(voxel(kept, 2, 1, 0), std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(voxel(kept, 0, 0, 0), 0.0f);
  delete kept;
}

TEST(SuppliedTissueClassifier, DeletesAnOwnedDistanceVolumeWhileCalculating)
{
  // The default case: owner and calculating, so the destructor frees it (a
  // leak would show in the sanitizer build).
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(3, 2, 1, 0, [](int, int, int) { return 1; }), tree);
  classifier.computeSuppliedTissue();
  ASSERT_NE(classifier.getDistanceVolume(), nullptr);
}

TEST(SuppliedTissueClassifier, DeletesOnlyTheVolumesItsOwnerFlagsSay)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  int tissueDeletions = 0;
  {
    SuppliedTissueClassifier classifier(makeTissue(2, 2, 2, 0, [](int, int, int) { return 1; }, &tissueDeletions),
                                        tree);
    EXPECT_TRUE(classifier.isOwnerOfTissueVolume());
    EXPECT_TRUE(classifier.isOwnerOfVesselIDVolume());
    EXPECT_TRUE(classifier.isOwnerOfDistanceVolume());
    EXPECT_EQ(classifier.getVesselIDVolume(), nullptr);
    EXPECT_EQ(classifier.getDistanceVolume(), nullptr);
  }
  EXPECT_EQ(tissueDeletions, 1); // by default even the tissue volume passed in

  ThreeDPicAccessor<unsigned char>* tissue =
    makeTissue(2, 2, 2, 0, [](int, int, int) { return 1; }, &tissueDeletions);
  ThreeDPicAccessor<unsigned short>* firstIds = nullptr;
  ThreeDPicAccessor<float>* firstDistances = nullptr;
  ThreeDPicAccessor<unsigned short>* keptIds = nullptr;
  ThreeDPicAccessor<float>* keptDistances = nullptr;
  {
    SuppliedTissueClassifier classifier(tissue, tree);
    classifier.setOwnerOfTissueVolume(false);
    classifier.setOwnerOfVesselIDVolume(false);
    classifier.setOwnerOfDistanceVolume(false);
    EXPECT_FALSE(classifier.isOwnerOfTissueVolume());
    EXPECT_FALSE(classifier.isOwnerOfVesselIDVolume());
    EXPECT_FALSE(classifier.isOwnerOfDistanceVolume());
    classifier.computeSuppliedTissue();
    firstIds = classifier.getVesselIDVolume();
    firstDistances = classifier.getDistanceVolume();
    classifier.computeSuppliedTissue(); // fresh volumes; the first ones stay the caller's
    keptIds = classifier.getVesselIDVolume();
    keptDistances = classifier.getDistanceVolume();
    EXPECT_NE(keptIds, firstIds);
    EXPECT_NE(keptDistances, firstDistances);
  }
  EXPECT_EQ(tissueDeletions, 1);
  EXPECT_EQ(voxel(firstIds, 1, 1, 1), 3);
  EXPECT_FLOAT_EQ(voxel(keptDistances, 1, 1, 1), std::sqrt(3.0f));
  delete firstIds;
  delete firstDistances;
  delete keptIds;
  delete keptDistances;
  delete tissue;
  EXPECT_EQ(tissueDeletions, 2);
}

TEST(SuppliedTissueClassifier, SharesItsMeasureWithTheEstimatorThatDeletesIt)
{
  int deletions = 0;
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  {
    SuppliedTissueClassifier classifier(makeTissue(1, 1, 1, 0, [](int, int, int) { return 1; }), tree);
    KDTreeNextVesselEstimator* estimator = new KDTreeNextVesselEstimator();
    classifier.setNextVesselEstimator(estimator); // the default estimator takes the default measure along
    EXPECT_EQ(estimator->getDistanceMeasure(), nullptr); // not given the classifier's measure

    WatchedMeasure* first = new WatchedMeasure(&deletions);
    classifier.setDistanceMeasure(first); // the classifier has no measure left: nothing deleted
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(estimator->getDistanceMeasure(), first);

    classifier.setDistanceMeasure(first); // the same measure again changes nothing
    EXPECT_EQ(deletions, 0);

    WatchedMeasure* second = new WatchedMeasure(&deletions);
    classifier.setDistanceMeasure(second);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(estimator->getDistanceMeasure(), second);

    classifier.setNextVesselEstimator(new KDTreeNextVesselEstimator()); // ends the second measure
    EXPECT_EQ(deletions, 2);
    classifier.setDistanceMeasure(new WatchedMeasure(&deletions)); // deletes nothing
    EXPECT_EQ(deletions, 2);
  }
  EXPECT_EQ(deletions, 3); // the third, with the classifier's estimator
}

TEST(SuppliedTissueClassifier, RefusesMissingArgumentsWithItsMessages)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  EXPECT_EQ(messageOf([&] { SuppliedTissueClassifier c(nullptr, tree); }),
            "Error in SuppliedTissueClassifier::SuppliedTissueClassifier(): volume == NULL");
  SuppliedTissueClassifier classifier(makeTissue(2, 1, 1, 0, [](int, int, int) { return 1; }), tree);
  EXPECT_EQ(messageOf([&] { classifier.setNextVesselEstimator(nullptr); }),
            "Error in SuppliedTissueClassifier::setNextVesselEstimator(...): estimator == NULL");
  EXPECT_EQ(messageOf([&] { classifier.setDistanceMeasure(nullptr); }),
            "Error in SuppliedTissueClassifier::setDistanceMeasure(...): measure == NULL");
  EXPECT_EQ(messageOf([&] { classifier.setVesselTreeSampler(nullptr); }),
            "Error in SuppliedTissueClassifier::setVesselTreeSampler(...): sampler == NULL");

  classifier.setVesselTreeSampler(new NullSampler());
  EXPECT_EQ(messageOf([&] { classifier.computeSuppliedTissue(); }),
            "Error in SuppliedTissueClassifier::cumputeSuppliedTissue(...): elementList == NULL");
  EXPECT_EQ(classifier.getVesselIDVolume(), nullptr);

  // An empty sample list: the estimator's refusal passes through, and the
  // refused list is not leaked.
  classifier.setVesselTreeSampler(new HepaVesselTreeSampler());
  EXPECT_EQ(messageOf([&] { classifier.computeSuppliedTissue(); }),
            "Error in KDTreeNextVesselEstimator::setVesselElementList: theList->size() == 0!");
  EXPECT_EQ(classifier.getVesselIDVolume(), nullptr);
}

TEST(SuppliedTissueClassifier, PassesOnTheRefusalOfSamplesThatTheTransformMakesNonFinite)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0), Vector3<float>(1, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(2, 1, 1, 0, [](int, int, int) { return 1; }), tree);
  const double broken[4][4] = {{1, 0, 0, 0}, {0, 1, 0, std::nan("")}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  classifier.setVesselElementTransform(broken);
  EXPECT_EQ(messageOf([&] { classifier.computeSuppliedTissue(); }),
            "Error in KDTreeNextVesselEstimator::setVesselElementList: theList holds a position that is not finite!");
  EXPECT_EQ(classifier.getVesselIDVolume(), nullptr);
  // With a sound transform the next computation samples again.
  classifier.setVesselElementTransform(kIdentity);
  classifier.computeSuppliedTissue();
  EXPECT_EQ(voxel(classifier.getVesselIDVolume(), 1, 0, 0), 3);
}

TEST(SuppliedTissueClassifier, GivesIdZeroAndNaNDistanceWhereTheVoxelPositionIsNotANumber)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  ThreeDPicAccessor<unsigned char>* tissue = makeTissue(3, 2, 1, 0, [](int x, int, int) { return x == 1 ? 0 : 1; });
  tissue->setSpacing(1.0f, std::nanf(""), 1.0f);
  SuppliedTissueClassifier classifier(tissue, tree);
  classifier.computeSuppliedTissue();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
    {
      EXPECT_EQ(voxel(classifier.getVesselIDVolume(), x, y, 0), 0);
      if (x == 1)
        EXPECT_EQ(voxel(classifier.getDistanceVolume(), x, y, 0), 0.0f); // background
      else
        EXPECT_TRUE(std::isnan(voxel(classifier.getDistanceVolume(), x, y, 0)));
    }
}

TEST(SuppliedTissueClassifier, RefusesTissueExtentsBeyondSixteenBitCoordinates)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(32768, 1, 1, 0, [](int, int, int) { return 1; }), tree);
  EXPECT_EQ(messageOf([&] { classifier.computeSuppliedTissue(); }),
            "Error in SuppliedTissueClassifier::cumputeSuppliedTissue(...): volume extent above 32767!");
  EXPECT_EQ(classifier.getVesselIDVolume(), nullptr);
}

TEST(SuppliedTissueClassifier, RefusesResultVolumesWhoseSizeWrapsThirtyTwoBits)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 3, {Vector3<float>(0, 0, 0)})});
  ThreeDPicAccessor<unsigned char>* tissue = makeTissue(2, 2, 2, 0, [](int, int, int) { return 1; });
  SuppliedTissueClassifier classifier(tissue, tree);
  classifier.computeSuppliedTissue();
  // The descriptor now claims 32767 * 32767 * 5 voxels, more elements than
  // 32 bits count: the new vessel-ID volume is refused instead of allocated
  // with a wrapped size.
  zorvIpPicDescriptor* pic = tissue->getPic();
  pic->n[0] = pic->n[1] = 32767;
  pic->n[2] = 5;
  EXPECT_EQ(messageOf([&] { classifier.computeSuppliedTissue(); }),
            "Error in SuppliedTissueClassifier::createVesselIDVolume(): failed to allocate memory!");
  pic->n[0] = pic->n[1] = pic->n[2] = 2;
  // The owned vessel-ID volume was released before the failure; the
  // distance volume is left as it was.
  EXPECT_EQ(classifier.getVesselIDVolume(), nullptr);
  ASSERT_NE(classifier.getDistanceVolume(), nullptr);
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(tree); }),
            "Error in SuppliedTissueClassifier::cutVolume(ArTree): vesselIDVolume == NULL");
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(VesselElementList{VesselElementID()}); }),
            "Error in SuppliedTissueClassifier::cutVolume(VesselElementList): vesselIDVolume == NULL");

  // The same refusal for the distance volume that cutVolume creates.
  zorvIpPicDescriptor* distancePic = zorvIpPicNew();
  zorvIpPicDescriptor* idPic = zorvIpPicNew();
  for (zorvIpPicDescriptor* p : {distancePic, idPic})
  {
    p->dim = 3;
    p->n[0] = p->n[1] = 32767;
    p->n[2] = 5;
    p->data = std::malloc(16); // never read: the refusal comes first
  }
  distancePic->type = ZORV_PIC_FLOAT;
  distancePic->bitsPerElement = 32;
  idPic->type = ZORV_PIC_UNSIGNED_INT;
  idPic->bitsPerElement = 16;
  ThreeDPicAccessor<float> distances(distancePic, true, 0.0f);
  ThreeDPicAccessor<unsigned short> ids(idPic, true, 0);
  EXPECT_EQ(messageOf([&] {
              delete SuppliedTissueClassifier::cutVolume(distances, ids, VesselElementList{VesselElementID()});
            }),
            "Error in SuppliedTissueClassifier::createDistanceVolume(): failed to allocate memory!");
}

TEST(SuppliedTissueClassifier, CutsOutTheTerritoryOfASubtree)
{
  // r(a(c), b): a and its child c form the subtree; r and b do not.
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 1, {Vector3<float>(0, 0, 0)}),
                                      vesselAt(0, 2, {Vector3<float>(4, 0, 0), Vector3<float>(5, 0, 0)}),
                                      vesselAt(0, 3, {Vector3<float>(11, 0, 0)}),
                                      vesselAt(1, 4, {Vector3<float>(8, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(12, 2, 1, 0, [](int x, int, int) { return x == 6 ? 0 : 1; }),
                                      tree);
  classifier.computeSuppliedTissue();

  ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
  it->next();
  it->next(); // a
  ArVesselTree subtree(it->getSubtree());
  ASSERT_EQ(subtree->size(), 2);
  std::unique_ptr<ThreeDPicAccessor<float>> cut(classifier.cutVolume(subtree));
  std::unique_ptr<ThreeDPicAccessor<float>> cutStatic(SuppliedTissueClassifier::cutVolume(
    *classifier.getDistanceVolume(), *classifier.getVesselIDVolume(), subtree));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x)
    {
      const unsigned short id = voxel(classifier.getVesselIDVolume(), x, y, 0);
      const float expected = (id == 2 || id == 4) ? voxel(classifier.getDistanceVolume(), x, y, 0) : 0.0f;
      EXPECT_EQ(voxel(cut.get(), x, y, 0), expected) << x << ", " << y;
      EXPECT_EQ(voxel(cutStatic.get(), x, y, 0), expected) << x << ", " << y;
    }
  EXPECT_GT(voxel(cut.get(), 3, 1, 0), 0.0f);
  EXPECT_EQ(cut->getOutsideValue(), 0.0f);
  EXPECT_EQ(cut->getPic()->type, ZORV_PIC_FLOAT);
}

TEST(SuppliedTissueClassifier, CutsByTheVesselIdsOfAListAndNeverByIdZero)
{
  ArVesselTree tree =
    makeVesselTree({vesselAt(-1, 0, {Vector3<float>(0, 0, 0)}), vesselAt(0, 7, {Vector3<float>(5, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(6, 1, 1, 0, [](int, int, int) { return 1; }), tree);
  classifier.computeSuppliedTissue();
  std::unique_ptr<ThreeDPicAccessor<float>> none(classifier.cutVolume(VesselElementList{VesselElementID()}));
  VesselElementList seven{VesselElementID(Vector3<float>(), 1.0f, 0), VesselElementID(Vector3<float>(), 1.0f, 7)};
  std::unique_ptr<ThreeDPicAccessor<float>> some(classifier.cutVolume(seven));
  const float expected[6] = {0, 0, 0, 2, 1, 0};
  for (int x = 0; x < 6; ++x)
  {
    EXPECT_EQ(voxel(none.get(), x, 0, 0), 0.0f);
    EXPECT_EQ(voxel(some.get(), x, 0, 0), expected[x]) << x;
  }
}

TEST(SuppliedTissueClassifier, RefusesCutsWithoutVesselsOrWithMismatchedVolumes)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 2, {Vector3<float>(0, 0, 0)})});
  SuppliedTissueClassifier classifier(makeTissue(3, 3, 1, 0, [](int, int, int) { return 1; }), tree);
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(tree); }),
            "Error in SuppliedTissueClassifier::cutVolume(ArTree): distanceVolume == NULL");
  classifier.computeSuppliedTissue();
  ThreeDPicAccessor<float>& distances = *classifier.getDistanceVolume();
  ThreeDPicAccessor<unsigned short>& ids = *classifier.getVesselIDVolume();

  const std::string emptyList =
    "Error in SuppliedTissueClassifier::getCroppedVolume(const VesselElementList&): list.size() == 0 !";
  const std::string emptyTree =
    "Error in SuppliedTissueClassifier::cutVolume(DistanceVolume, VesselIDVolume, ArTree): elements->size() == 0 !";
  ArVesselTree noRoot(new LinkedTree<ar<Vessel>>());
  ArVesselTree noElements = makeVesselTree({vesselAt(-1, 2, {})});
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(VesselElementList()); }), emptyList);
  EXPECT_EQ(messageOf([&] { delete SuppliedTissueClassifier::cutVolume(distances, ids, VesselElementList()); }),
            emptyList);
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(noRoot); }), emptyTree);
  EXPECT_EQ(messageOf([&] { delete classifier.cutVolume(noElements); }), emptyTree);
  EXPECT_EQ(messageOf([&] { delete SuppliedTissueClassifier::cutVolume(distances, ids, noRoot); }), emptyTree);

  // Volumes of different extents would be walked past the smaller one.
  zorvIpPicDescriptor* small = newPic(2, 3, 1);
  small->type = ZORV_PIC_FLOAT;
  small->bitsPerElement = 32;
  ASSERT_EQ(_zorvIpPicAllocData(small, 1), 1);
  ThreeDPicAccessor<float> smallDistances(small, true, 0.0f);
  EXPECT_EQ(messageOf([&] { delete SuppliedTissueClassifier::cutVolume(smallDistances, ids, tree); }),
            "Error in SuppliedTissueClassifier::cutVolume(DistanceVolume, VesselIDVolume, VesselElementList): "
            "the volumes differ in extents or pixel format!");
}

TEST(SuppliedTissueClassifier, UsesTheBackgroundOfTheLastConstructionForEveryClassifier)
{
  ArVesselTree tree = makeVesselTree({vesselAt(-1, 5, {Vector3<float>(0, 0, 0)})});
  int queries = 0;
  // The first classifier's tissue: outside value 0, one voxel of value 3,
  // the rest 7.
  SuppliedTissueClassifier first(makeTissue(3, 1, 1, 0, [](int x, int, int) { return x == 1 ? 3 : 7; }), tree);
  first.setNextVesselEstimator(new CountingEstimator(&queries));
  first.computeSuppliedTissue();
  EXPECT_EQ(queries, 3);
  EXPECT_EQ(first.getVesselIDVolume()->getOutsideValue(), 0);

  SuppliedTissueClassifier second(makeTissue(1, 1, 1, 7, [](int, int, int) { return 1; }), tree);
  first.computeSuppliedTissue(); // 7 is background now, for the first classifier too
  EXPECT_EQ(queries, 4);
  EXPECT_EQ(voxel(first.getVesselIDVolume(), 0, 0, 0), 0);
  EXPECT_EQ(voxel(first.getVesselIDVolume(), 1, 0, 0), 5);
  EXPECT_EQ(first.getVesselIDVolume()->getOutsideValue(), 7);
  EXPECT_EQ(first.getDistanceVolume()->getOutsideValue(), 7.0f);
  EXPECT_EQ(voxel(first.getVesselIDVolume(), -1, 0, 0), 7);
}

TEST(SuppliedTissueClassifier, MatchesTheBruteForceAndCutsEverySubtreeOnPhantomTrees)
{
  for (std::uint64_t seed : {1u, 2u, 3u})
  {
    phantom::Parameters parameters;
    parameters.sizeX = 22;
    parameters.sizeY = 18;
    parameters.sizeZ = 20;
    parameters.seed = seed;
    parameters.tissue = true;
    const phantom::Phantom p = phantom::generate(parameters);
    ASSERT_FALSE(p.branches.empty());

    // One vessel per branch (id = branch id + 1), below a root vessel 1000.
    std::vector<VesselSpec> rows{vesselAt(-1, 1000, {Vector3<float>(0, 0, 0)})};
    for (const phantom::Branch& b : p.branches)
    {
      std::vector<Vector3<float>> positions;
      for (const phantom::Point& q : b.points)
        positions.push_back(Vector3<float>(q.x, q.y, q.z));
      rows.push_back(vesselAt(b.parent < 0 ? 0 : b.parent + 1, b.id + 1, positions));
    }
    ArVesselTree tree = makeVesselTree(rows);

    ThreeDPicAccessor<unsigned char>* tissue = makeTissue(
      p.sizeX, p.sizeY, p.sizeZ, 0, [&](int x, int y, int z) { return p.tissue[p.index(x, y, z)]; });
    SuppliedTissueClassifier classifier(tissue, tree);
    classifier.computeSuppliedTissue();
    EntireVesselTreeSampler sampler;
    std::unique_ptr<VesselElementList> list(sampler.getVesselTreeSamples(tree));
    expectMatchesBruteForce(classifier, tissue, 0, transformed(*list, kIdentity), "seed " + std::to_string(seed));

    // The territory of the subtree below each child of the root.
    ar<TreeIterator<ar<Vessel>>> root(tree->preorderIterator());
    root->next();
    ar<TreeIterator<ar<Vessel>>> children(root->childIterator());
    while (children->hasNext())
    {
      children->next();
      ArVesselTree subtree(children->getSubtree());
      std::set<int> ids;
      ar<TreeIterator<ar<Vessel>>> walk(subtree->preorderIterator());
      while (walk->hasNext())
        ids.insert(walk->next()->getId());
      std::unique_ptr<ThreeDPicAccessor<float>> cut(classifier.cutVolume(subtree));
      for (unsigned z = 0; z < p.sizeZ; ++z)
        for (unsigned y = 0; y < p.sizeY; ++y)
          for (unsigned x = 0; x < p.sizeX; ++x)
          {
            const int id = voxel(classifier.getVesselIDVolume(), x, y, z);
            const float expected = ids.count(id) ? voxel(classifier.getDistanceVolume(), x, y, z) : 0.0f;
            ASSERT_EQ(voxel(cut.get(), x, y, z), expected) << "seed " << seed << " voxel " << x << ", " << y
                                                           << ", " << z;
          }
    }
  }
}
