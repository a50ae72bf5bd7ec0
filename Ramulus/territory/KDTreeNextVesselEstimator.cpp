#include "territory/KDTreeNextVesselEstimator.h"

#include "territory/AbstractDistanceMeasure.h"
#include "territory/TissueElement.h"

#include <ANN/ANN.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

// The header spells ANN's point types as the plain arrays they are.
static_assert(std::is_same<ANNpoint, double*>::value, "ANN coordinates must be doubles");
static_assert(std::is_same<ANNpointArray, double**>::value, "ANN point arrays must be double**");
static_assert(std::is_same<ANNidxArray, int*>::value, "ANN indices must be ints");
static_assert(std::is_same<ANNdistArray, double*>::value, "ANN distances must be doubles");

KDTreeNextVesselEstimator::KDTreeNextVesselEstimator()
  : elementList(nullptr),
    distanceMeasure(nullptr),
    annInitialized(false),
    k(0),
    dimension(3),
    dataPoints(nullptr),
    queryPoint(nullptr),
    neighbourIndices(nullptr),
    neighbourDistances(nullptr),
    kdTree(nullptr)
{
}

AbstractDistanceMeasure* KDTreeNextVesselEstimator::getDistanceMeasure()
{
  return distanceMeasure;
}

KDTreeNextVesselEstimator::~KDTreeNextVesselEstimator()
{
  releaseSearchStructure();
  delete distanceMeasure;
}

void KDTreeNextVesselEstimator::setDistanceMeasure(AbstractDistanceMeasure* measure)
{
  if (measure == nullptr)
    throw std::runtime_error("Error in KDTreeNextVesselEstimator::setDistanceMeasure(...): measure == NULL");
  distanceMeasure = measure;
}

void KDTreeNextVesselEstimator::setVesselElementList(std::list<VesselElementID>* theList)
{
  if (theList == nullptr)
    throw std::runtime_error("Error in KDTreeNextVesselEstimator::setVesselElementLIst(): theList == NULL!");
  if (theList->size() == 0)
    throw std::runtime_error("Error in KDTreeNextVesselEstimator::setVesselElementList: theList->size() == 0!");
  // ANN's tree construction does not survive NaN or infinite coordinates
  // (it may read outside its arrays), so such samples are refused.
  for (const VesselElementID& entry : *theList)
    if (!std::isfinite(entry.position.x) || !std::isfinite(entry.position.y) || !std::isfinite(entry.position.z))
      throw std::runtime_error(
        "Error in KDTreeNextVesselEstimator::setVesselElementList: theList holds a position that is not finite!");
  if (theList->size() > static_cast<std::size_t>(INT_MAX))
    throw std::length_error("KDTreeNextVesselEstimator::setVesselElementList: more samples than ANN can index");

  const int count = static_cast<int>(theList->size());
  const int newK = count < 3 ? count : 3;

  // Build the new structure beside the old one, so that a failing
  // allocation leaves the estimator as it was.
  std::vector<unsigned short> newIds(theList->size());
  ANNpointArray newPoints = annAllocPts(count, 3);
  ANNpoint newQuery = nullptr;
  ANNidxArray newIndices = nullptr;
  ANNdistArray newDistances = nullptr;
  ANNkd_tree* newTree = nullptr;
  try
  {
    newQuery = annAllocPt(3, 0.0);
    newIndices = new ANNidx[newK];
    newDistances = new ANNdist[newK];
    int i = 0;
    for (const VesselElementID& entry : *theList)
    {
      newPoints[i][0] = static_cast<double>(entry.position.x);
      newPoints[i][1] = static_cast<double>(entry.position.y);
      newPoints[i][2] = static_cast<double>(entry.position.z);
      newIds[i] = entry.vesselId;
      ++i;
    }
    newTree = new ANNkd_tree(newPoints, count, 3, 1, ANN_KD_SUGGEST);
  }
  catch (...)
  {
    delete[] newDistances;
    delete[] newIndices;
    if (newQuery != nullptr)
      annDeallocPt(newQuery);
    annDeallocPts(newPoints);
    throw;
  }

  releaseSearchStructure();
  elementList = theList;
  k = newK;
  dimension = 3;
  dataPoints = newPoints;
  queryPoint = newQuery;
  neighbourIndices = newIndices;
  neighbourDistances = newDistances;
  kdTree = newTree;
  vesselIds.swap(newIds);
  annInitialized = true;
}

std::list<VesselElementID>* KDTreeNextVesselEstimator::getVesselElementList()
{
  return elementList;
}

TissueElement& KDTreeNextVesselEstimator::estimateNextVessel(TissueElement& element)
{
  const Vector3<float>& position = element.getPosition();
  queryPoint[0] = static_cast<double>(position.x);
  queryPoint[1] = static_cast<double>(position.y);
  queryPoint[2] = static_cast<double>(position.z);

  kdTree->annkSearch(queryPoint, k, neighbourIndices, neighbourDistances, 0.0);

  // The nearest result wins; of equally near ones the lowest point index,
  // i.e. the sample listed first. ANN answers in order of distance.
  double bestDistance = DBL_MAX;
  int bestIndex = INT_MAX;
  for (int i = 0; i < k; ++i)
  {
    if (neighbourDistances[i] <= bestDistance && neighbourIndices[i] < bestIndex)
    {
      bestDistance = neighbourDistances[i];
      bestIndex = neighbourIndices[i];
    }
  }

  // A NaN coordinate makes every distance NaN, so nothing is taken above; an
  // infinite one makes ANN report no point at all (index -1). Either way
  // there is no nearest sample: answer vessel id 0 and a NaN distance.
  if (bestIndex < 0 || static_cast<std::size_t>(bestIndex) >= vesselIds.size())
  {
    element.setVesselID(0);
    element.setDistance(std::numeric_limits<float>::quiet_NaN());
    return element;
  }

  element.setVesselID(vesselIds[static_cast<std::size_t>(bestIndex)]);
  element.setDistance(static_cast<float>(std::sqrt(bestDistance)));
  return element;
}

void KDTreeNextVesselEstimator::releaseSearchStructure()
{
  if (!annInitialized)
    return;
  annDeallocPt(queryPoint);
  annDeallocPts(dataPoints);
  delete[] neighbourIndices;
  neighbourIndices = nullptr;
  delete[] neighbourDistances;
  neighbourDistances = nullptr;
  delete kdTree;
  kdTree = nullptr;
  annInitialized = false;
}
