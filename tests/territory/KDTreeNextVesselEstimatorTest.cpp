// Nearest-sample search of KDTreeNextVesselEstimator, checked against a
// brute-force scan over the sample list.

#include "territory/EuclideanDistanceMeasure.h"
#include "territory/KDTreeNextVesselEstimator.h"
#include "territory/TissueElement.h"

#include "support/ExceptionText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using support::messageOf;

VesselElementID sample(float x, float y, float z, unsigned short id, float diameter = 1.0f)
{
  return VesselElementID(Vector3<float>(x, y, z), diameter, id);
}

TissueElement query(KDTreeNextVesselEstimator& estimator, float x, float y, float z)
{
  TissueElement element;
  element.setPosition(x, y, z);
  element.setTissueValue(1);
  element.setDistance(-1.0f);
  element.setVesselID(12345);
  estimator.estimateNextVessel(element);
  return element;
}

// Squared distance as the kd-tree forms it: float coordinates widened to
// double, summed over x, y, z in that order.
double squaredDistance(const Vector3<float>& q, const Vector3<float>& p)
{
  double sum = 0.0;
  const double t0 = double(q.x) - double(p.x);
  sum += t0 * t0;
  const double t1 = double(q.y) - double(p.y);
  sum += t1 * t1;
  const double t2 = double(q.z) - double(p.z);
  sum += t2 * t2;
  return sum;
}

// A measure that reports its deletion.
class WatchedMeasure : public AbstractDistanceMeasure
{
public:
  explicit WatchedMeasure(int& deletions) : deletions(deletions) {}
  ~WatchedMeasure() override { ++deletions; }
  float getDistance(TissueElement&, const Vector3<float>&) override { return 0.0f; }

private:
  int& deletions;
};

} // namespace

TEST(KDTreeNextVesselEstimator, AskedForOneOrTwoNeighboursOnShortListsAnswersTheNearest)
{
  std::list<VesselElementID> one{sample(1, 2, 3, 7)};
  KDTreeNextVesselEstimator estimator;
  estimator.setVesselElementList(&one);
  TissueElement e = query(estimator, 1, 2, 7);
  EXPECT_EQ(e.getVesselID(), 7);
  EXPECT_FLOAT_EQ(e.getDistance(), 4.0f);

  std::list<VesselElementID> two{sample(0, 0, 0, 1), sample(10, 0, 0, 2)};
  estimator.setVesselElementList(&two);
  EXPECT_EQ(query(estimator, 2, 0, 0).getVesselID(), 1);
  EXPECT_EQ(query(estimator, 8, 0, 0).getVesselID(), 2);
  EXPECT_FLOAT_EQ(query(estimator, 8, 3, 0).getDistance(), std::sqrt(13.0f));
}

TEST(KDTreeNextVesselEstimator, ResolvesSamplesAtTheSamePositionToTheOneListedFirst)
{
  // Equal positions, different ids, in both list orders and list lengths.
  for (int count = 2; count <= 5; ++count)
  {
    std::list<VesselElementID> samples;
    samples.push_back(sample(20, 20, 20, 99));
    for (int i = 0; i < count; ++i)
      samples.push_back(sample(5, 5, 5, static_cast<unsigned short>(40 - i)));
    samples.push_back(sample(-20, 0, 0, 98));
    KDTreeNextVesselEstimator estimator;
    estimator.setVesselElementList(&samples);
    for (float x : {5.0f, 4.0f, 6.5f})
    {
      const TissueElement e = query(estimator, x, 5, 5);
      if (count <= 3)
        EXPECT_EQ(e.getVesselID(), 40) << count << " tied samples, query x " << x;
      else
        {
        EXPECT_GE(e.getVesselID(), 40 - count + 1) << count << " tied samples, query x " << x;
        EXPECT_LE(e.getVesselID(), 40);
      }
    }
  }
}

TEST(KDTreeNextVesselEstimator, ReportsDistanceZeroOnASample)
{
  std::list<VesselElementID> samples{sample(1.5f, -2.25f, 3, 4), sample(0, 0, 0, 5), sample(9, 9, 9, 6)};
  KDTreeNextVesselEstimator estimator;
  estimator.setVesselElementList(&samples);
  const TissueElement e = query(estimator, 1.5f, -2.25f, 3);
  EXPECT_EQ(e.getVesselID(), 4);
  EXPECT_EQ(e.getDistance(), 0.0f);
}

TEST(KDTreeNextVesselEstimator, MatchesByPositionOnlyNotByDiameter)
{
  std::list<VesselElementID> samples{sample(0, 0, 0, 1, 100.0f), sample(3, 0, 0, 2, 0.01f)};
  KDTreeNextVesselEstimator estimator;
  estimator.setVesselElementList(&samples);
  EXPECT_EQ(query(estimator, 1.4f, 0, 0).getVesselID(), 1);
  EXPECT_EQ(query(estimator, 1.6f, 0, 0).getVesselID(), 2);
}

TEST(KDTreeNextVesselEstimator, RebuildsOnASecondListAndLeavesTheFirstToItsOwner)
{
  std::list<VesselElementID> first{sample(0, 0, 0, 1), sample(1, 0, 0, 2), sample(2, 0, 0, 3)};
  std::list<VesselElementID> second{sample(100, 0, 0, 8)};
  KDTreeNextVesselEstimator estimator;
  EXPECT_EQ(estimator.getVesselElementList(), nullptr);
  estimator.setVesselElementList(&first);
  EXPECT_EQ(query(estimator, 0, 0, 0).getVesselID(), 1);
  estimator.setVesselElementList(&second);
  EXPECT_EQ(estimator.getVesselElementList(), &second);
  const TissueElement e = query(estimator, 0, 0, 0);
  EXPECT_EQ(e.getVesselID(), 8);
  EXPECT_FLOAT_EQ(e.getDistance(), 100.0f);
  // The first list is untouched and still usable by its owner.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first.back().vesselId, 3);
  // Positions were copied: changing the list later changes no answer.
  second.front().position.x = 0;
  EXPECT_EQ(query(estimator, 0, 0, 0).getDistance(), 100.0f);
}

TEST(KDTreeNextVesselEstimator, RefusesNullAndEmptyListsAndKeepsItsState)
{
  std::list<VesselElementID> samples{sample(0, 0, 0, 3)};
  std::list<VesselElementID> empty;
  KDTreeNextVesselEstimator estimator;
  estimator.setVesselElementList(&samples);
  EXPECT_EQ(messageOf([&] { estimator.setVesselElementList(nullptr); }),
            "Error in KDTreeNextVesselEstimator::setVesselElementLIst(): theList == NULL!");
  EXPECT_EQ(messageOf([&] { estimator.setVesselElementList(&empty); }),
            "Error in KDTreeNextVesselEstimator::setVesselElementList: theList->size() == 0!");
  EXPECT_EQ(estimator.getVesselElementList(), &samples);
  EXPECT_EQ(query(estimator, 0, 0, 1).getVesselID(), 3);
}

TEST(KDTreeNextVesselEstimator, OwnsItsMeasureButDoesNotDeleteAReplacedOne)
{
  int deletions = 0;
  WatchedMeasure* first = new WatchedMeasure(deletions);
  {
    KDTreeNextVesselEstimator estimator;
    EXPECT_EQ(estimator.getDistanceMeasure(), nullptr);
    EXPECT_EQ(messageOf([&] { estimator.setDistanceMeasure(nullptr); }),
              "Error in KDTreeNextVesselEstimator::setDistanceMeasure(...): measure == NULL");
    estimator.setDistanceMeasure(first);
    WatchedMeasure* second = new WatchedMeasure(deletions);
    estimator.setDistanceMeasure(second);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(estimator.getDistanceMeasure(), second);
  }
  EXPECT_EQ(deletions, 1); // the second, by the destructor
  delete first;
  EXPECT_EQ(deletions, 2);
}

TEST(KDTreeNextVesselEstimator, AnswersIdZeroAndNaNDistanceForANonFiniteQuery)
{
  // Sizes 1, 2 and 3+ give k = 1, 2, 3.
  for (int count : {1, 2, 3, 50})
  {
    std::list<VesselElementID> samples;
    for (int i = 0; i < count; ++i)
      samples.push_back(sample(float(i), float(i % 3), 0, static_cast<unsigned short>(i + 1)));
    KDTreeNextVesselEstimator estimator;
    estimator.setVesselElementList(&samples);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const Vector3<float> positions[] = {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}, {nan, nan, nan},
                                        {inf, 0, 0}, {0, -inf, 0}};
    for (const Vector3<float>& p : positions)
    {
      const TissueElement e = query(estimator, p.x, p.y, p.z);
      EXPECT_EQ(e.getVesselID(), 0) << count;
      EXPECT_TRUE(std::isnan(e.getDistance())) << count;
    }
    // The estimator still answers finite queries afterwards.
    EXPECT_EQ(query(estimator, 0, 0, 0).getVesselID(), 1);
  }
}

TEST(KDTreeNextVesselEstimator, AgreesWithABruteForceScanOnRandomListsWithManyTies)
{
  std::mt19937 rng(20240601);
  for (int round = 0; round < 40; ++round)
  {
    // Coarse grids make many exactly equal distances; some rounds use a
    // finer grid and duplicates of earlier samples.
    const int grid = 2 + round % 6;
    const float step = round % 3 == 0 ? 0.5f : 1.0f;
    std::uniform_int_distribution<int> coordinate(0, grid);
    std::uniform_int_distribution<int> countOf(1, 60);
    std::uniform_int_distribution<int> id(0, 65535);
    std::list<VesselElementID> samples;
    const int count = countOf(rng);
    for (int i = 0; i < count; ++i)
      samples.push_back(sample(coordinate(rng) * step, coordinate(rng) * step, coordinate(rng) * step,
                               static_cast<unsigned short>(id(rng))));
    std::vector<VesselElementID> table(samples.begin(), samples.end());
    KDTreeNextVesselEstimator estimator;
    estimator.setVesselElementList(&samples);

    std::uniform_int_distribution<int> q(-2, 2 * grid + 2);
    for (int n = 0; n < 300; ++n)
    {
      const Vector3<float> p(q(rng) * 0.5f * step, q(rng) * 0.5f * step, q(rng) * 0.5f * step);
      double best = INFINITY;
      for (const VesselElementID& s : table)
        best = std::min(best, squaredDistance(p, s.position));
      std::vector<unsigned short> tiedIds;
      for (const VesselElementID& s : table)
        if (squaredDistance(p, s.position) == best)
          tiedIds.push_back(s.vesselId);

      const TissueElement e = query(estimator, p.x, p.y, p.z);
      EXPECT_EQ(e.getDistance(), static_cast<float>(std::sqrt(best)));
      if (tiedIds.size() <= 3)
        EXPECT_EQ(e.getVesselID(), tiedIds.front()) << "round " << round << " query " << n;
      else
        EXPECT_NE(std::find(tiedIds.begin(), tiedIds.end(), e.getVesselID()), tiedIds.end());
    }
  }
}

TEST(EuclideanDistanceMeasure, MeasuresInSinglePrecision)
{
  EuclideanDistanceMeasure measure;
  TissueElement element;
  element.setPosition(Vector3<float>(1, 2, 3));
  EXPECT_EQ(measure.getDistance(element, Vector3<float>(4, 6, 3)), 5.0f);
  EXPECT_EQ(measure.getDistance(element, Vector3<float>(1, 2, 3)), 0.0f);
}

TEST(KDTreeNextVesselEstimator, RefusesSamplesWithNonFiniteCoordinatesAndKeepsItsState)
{
  std::list<VesselElementID> good{sample(0, 0, 0, 3), sample(4, 0, 0, 4)};
  KDTreeNextVesselEstimator estimator;
  estimator.setVesselElementList(&good);
  for (const Vector3<float>& bad : {Vector3<float>(std::nanf(""), 0, 0), Vector3<float>(0, INFINITY, 0),
                                    Vector3<float>(0, 0, -INFINITY)})
  {
    std::list<VesselElementID> samples{sample(1, 1, 1, 1), sample(bad.x, bad.y, bad.z, 2), sample(2, 2, 2, 5)};
    EXPECT_EQ(messageOf([&] { estimator.setVesselElementList(&samples); }),
              "Error in KDTreeNextVesselEstimator::setVesselElementList: theList holds a position that is not "
              "finite!");
  }
  EXPECT_EQ(estimator.getVesselElementList(), &good);
  EXPECT_EQ(query(estimator, 3, 0, 0).getVesselID(), 4);
}
