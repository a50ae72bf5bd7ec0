#include "territory/SuppliedTissueClassifier.h"

#include "model/Point3D.h"

#include "territory/AbstractDistanceMeasure.h"
#include "territory/AbstractNextVesselEstimator.h"
#include "territory/AbstractVesselTreeSampler.h"
#include "territory/EntireVesselTreeSampler.h"
#include "territory/EuclideanDistanceMeasure.h"
#include "territory/ExactTerritorySearch.h"
#include "territory/KDTreeNextVesselEstimator.h"
#include "territory/TissueElement.h"

#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

unsigned char SuppliedTissueClassifier::BACKGROUND = 0;

namespace
{

// The accessor's operations are not const-qualified although reading does
// not change it; the classifier holds the tissue volume as const.
ThreeDPicAccessor<unsigned char>* reader(const ThreeDPicAccessor<unsigned char>* volume)
{
  return const_cast<ThreeDPicAccessor<unsigned char>*>(volume);
}

} // namespace

SuppliedTissueClassifier::SuppliedTissueClassifier(const ThreeDPicAccessor<unsigned char>* volume,
                                                   const ar<Tree<ar<Vessel>>>& tree)
  : tissueVolume(volume),
    vesselIDVolume(nullptr),
    distanceVolume(nullptr),
    nextVesselEstimator(nullptr),
    distanceMeasure(nullptr),
    vesselTreeSampler(nullptr),
    vesselTree(tree),
    calculateDistanceVolume(true),
    ownerOfTissueVolume(true),
    ownerOfVesselIDVolume(true),
    ownerOfDistanceVolume(true)
{
  if (volume == nullptr)
    throw std::runtime_error("Error in SuppliedTissueClassifier::SuppliedTissueClassifier(): volume == NULL");

  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      vesselElementTransform[r][c] = r == c ? 1.0 : 0.0;

  BACKGROUND = reader(volume)->getOutsideValue();

  std::unique_ptr<KDTreeNextVesselEstimator> estimator(new KDTreeNextVesselEstimator());
  std::unique_ptr<EuclideanDistanceMeasure> measure(new EuclideanDistanceMeasure());
  std::unique_ptr<EntireVesselTreeSampler> sampler(new EntireVesselTreeSampler());
  estimator->setDistanceMeasure(measure.get());
  distanceMeasure = measure.release();
  nextVesselEstimator = estimator.release();
  vesselTreeSampler = sampler.release();
}

SuppliedTissueClassifier::~SuppliedTissueClassifier()
{
  if (ownerOfTissueVolume)
    delete tissueVolume;
  if (ownerOfVesselIDVolume)
    delete vesselIDVolume;
  // The distance volume is the classifier's to delete only while it both owns
  // it and calculates distances: a caller that switched calculation off may
  // keep the volume it computed earlier and free it itself.
  if (ownerOfDistanceVolume && calculateDistanceVolume)
    delete distanceVolume;
  delete deferredSamples;
  delete nextVesselEstimator->getVesselElementList();
  delete nextVesselEstimator; // deletes the shared distance measure too
  delete vesselTreeSampler;
}

void SuppliedTissueClassifier::computeSuppliedTissue()
{
  ThreeDPicAccessor<unsigned char>* tissue = reader(tissueVolume);
  const unsigned int sizeX = tissue->getSizeX();
  const unsigned int sizeY = tissue->getSizeY();
  const unsigned int sizeZ = tissue->getSizeZ();
  if (sizeX > MaximumVolumeExtent || sizeY > MaximumVolumeExtent || sizeZ > MaximumVolumeExtent)
    throw std::runtime_error(
      "Error in SuppliedTissueClassifier::cumputeSuppliedTissue(...): volume extent above 32767!");

  // 1. Sample and transform the tree once per estimator.
  if (nextVesselEstimator->getVesselElementList() == nullptr && deferredSamples == nullptr)
  {
    VesselElementList* elementList = vesselTreeSampler->getVesselTreeSamples(vesselTree);
    if (elementList == nullptr)
      throw std::runtime_error("Error in SuppliedTissueClassifier::cumputeSuppliedTissue(...): elementList == NULL");
    try
    {
      transformVesselElements(*elementList);
      if (mayDeferSearchStructure(*elementList))
        deferredSamples = elementList;
      else
        nextVesselEstimator->setVesselElementList(elementList);
    }
    catch (...)
    {
      // Refused by the estimator (an empty list, for instance): the list is
      // nobody's, so it is freed here.
      delete elementList;
      throw;
    }
  }

  // 2. and 3. Fresh result volumes; owned previous ones are released.
  const zorvIpPicDescriptor* pic = tissue->getPic();
  const unsigned int n0 = pic->n[0], n1 = pic->n[1], n2 = pic->n[2];
  if (vesselIDVolume != nullptr && ownerOfVesselIDVolume)
  {
    delete vesselIDVolume;
    vesselIDVolume = nullptr;
  }
  vesselIDVolume = createVesselIDVolume(n0, n1, n2);
  if (distanceVolume != nullptr && ownerOfDistanceVolume)
  {
    delete distanceVolume;
    distanceVolume = nullptr;
  }
  if (calculateDistanceVolume)
    distanceVolume = createDistanceVolume(n0, n1, n2);

  // 4. Voxel positions in the tissue volume's space.
  const float spacingX = tissue->getSpacingX(), spacingY = tissue->getSpacingY(), spacingZ = tissue->getSpacingZ();
  const float originX = tissue->getOriginX(), originY = tissue->getOriginY(), originZ = tissue->getOriginZ();

  // Voxel coordinates per axis, formed exactly as in the loop below.
  std::vector<float> coordinateX(sizeX), coordinateY(sizeY), coordinateZ(sizeZ);
  for (unsigned int x = 0; x < sizeX; ++x)
    coordinateX[x] = static_cast<float>(x) * spacingX + originX;
  for (unsigned int y = 0; y < sizeY; ++y)
    coordinateY[y] = static_cast<float>(y) * spacingY + originY;
  for (unsigned int z = 0; z < sizeZ; ++z)
    coordinateZ[z] = static_cast<float>(z) * spacingZ + originZ;
  if (computeWithExactSearch(coordinateX.data(), coordinateY.data(), coordinateZ.data()))
    return;
  handOverDeferredSamples();

  // 5. One query per tissue voxel; background voxels keep 0. The element is
  // reused, so the loop allocates nothing.
  TissueElement element;
  const float zeroDistance = 0.0f;
  const unsigned short zeroId = 0;
  for (unsigned int z = 0; z < sizeZ; ++z)
  {
    if (progressFunction)
      progressFunction(static_cast<double>(z) / sizeZ);
    const short zs = static_cast<short>(z);
    const float pz = static_cast<float>(z) * spacingZ + originZ;
    for (unsigned int y = 0; y < sizeY; ++y)
    {
      const short ys = static_cast<short>(y);
      const float py = static_cast<float>(y) * spacingY + originY;
      for (unsigned int x = 0; x < sizeX; ++x)
      {
        const short xs = static_cast<short>(x);
        const unsigned char value = tissue->getVoxel(xs, ys, zs);
        if (value == BACKGROUND)
          continue;
        const float px = static_cast<float>(x) * spacingX + originX;
        element.setPosition(px, py, pz);
        element.setTissueValue(value);
        element.setDistance(zeroDistance);
        element.setVesselID(zeroId);
        nextVesselEstimator->estimateNextVessel(element);
        vesselIDVolume->setVoxel(xs, ys, zs, element.getVesselID());
        if (calculateDistanceVolume)
          distanceVolume->setVoxel(xs, ys, zs, element.getDistance());
      }
    }
  }
}

bool SuppliedTissueClassifier::computeWithExactSearch(const float* coordinateX, const float* coordinateY,
                                                      const float* coordinateZ)
{
  // Only where the answer is known to be the estimator's: the stock
  // estimator (a subclass may answer differently), a plain accessor that
  // reads its pixel array, and finite voxel positions.
  if (typeid(*nextVesselEstimator) != typeid(KDTreeNextVesselEstimator) ||
      typeid(*tissueVolume) != typeid(ThreeDPicAccessor<unsigned char>))
    return false;
  ThreeDPicAccessor<unsigned char>* tissue = reader(tissueVolume);
  const zorvIpPicDescriptor* pic = tissue->getPic();
  const std::size_t sizeX = tissue->getSizeX(), sizeY = tissue->getSizeY(), sizeZ = tissue->getSizeZ();
  if (pic->data == nullptr || pic->bitsPerElement != 8 || pic->n[0] != sizeX || pic->n[1] != sizeY ||
      pic->n[2] != sizeZ)
    return false;
  const VesselElementList* samples =
    deferredSamples != nullptr ? deferredSamples : nextVesselEstimator->getVesselElementList();
  if (samples == nullptr || samples->empty())
    return false;
  const auto finite = [](const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (!std::isfinite(values[i]))
        return false;
    return true;
  };
  if (!finite(coordinateX, sizeX) || !finite(coordinateY, sizeY) || !finite(coordinateZ, sizeZ))
    return false;

  ExactTerritorySearch::Volume volume;
  volume.sizeX = sizeX;
  volume.sizeY = sizeY;
  volume.sizeZ = sizeZ;
  volume.coordinateX = coordinateX;
  volume.coordinateY = coordinateY;
  volume.coordinateZ = coordinateZ;
  volume.tissue = static_cast<const unsigned char*>(pic->data);
  volume.background = BACKGROUND;
  volume.vesselIds = static_cast<unsigned short*>(vesselIDVolume->getPic()->data);
  volume.distances = calculateDistanceVolume ? static_cast<float*>(distanceVolume->getPic()->data) : nullptr;

  // Voxels with four or more equally near samples go to the estimator.
  // With a deferred list and more than one thread, its kd-tree is built on
  // a thread of its own as soon as the first such voxel turns up, while the
  // search goes on.
  std::vector<std::size_t> unresolved;
  std::thread builder;
  std::exception_ptr buildFailure;
  ExactTerritorySearch::FirstUnresolvedFunction startBuild;
  if (deferredSamples != nullptr && threads != 1)
    startBuild = [this, &builder, &buildFailure] {
      try
      {
        builder = std::thread([this, &buildFailure] {
          try
          {
            handOverDeferredSamples();
          }
          catch (...)
          {
            buildFailure = std::current_exception();
          }
        });
      }
      catch (const std::system_error&)
      {
        // No thread to spare: the tree is built after the search.
      }
    };
  try
  {
    ExactTerritorySearch(*samples).run(volume, threads, progressFunction, unresolved, startBuild);
  }
  catch (...)
  {
    if (builder.joinable())
      builder.join();
    throw;
  }
  if (builder.joinable())
    builder.join();
  if (buildFailure)
    std::rethrow_exception(buildFailure);

  // One query each on this thread: the estimator decides which of the
  // equally near samples wins.
  if (!unresolved.empty())
    handOverDeferredSamples();
  TissueElement element;
  const float zeroDistance = 0.0f;
  const unsigned short zeroId = 0;
  for (std::size_t i : unresolved)
  {
    const std::size_t x = i % sizeX, y = (i / sizeX) % sizeY, z = i / (sizeX * sizeY);
    element.setPosition(coordinateX[x], coordinateY[y], coordinateZ[z]);
    element.setTissueValue(volume.tissue[i]);
    element.setDistance(zeroDistance);
    element.setVesselID(zeroId);
    nextVesselEstimator->estimateNextVessel(element);
    volume.vesselIds[i] = element.getVesselID();
    if (volume.distances != nullptr)
      volume.distances[i] = element.getDistance();
  }
  if (progressFunction)
    progressFunction(1.0);
  return true;
}

bool SuppliedTissueClassifier::mayDeferSearchStructure(const VesselElementList& list) const
{
  // Only the classifier's own stock estimator, and only a list it would
  // accept: its refusals must still come from computeSuppliedTissue's first
  // step.
  if (!defaultEstimator || typeid(*nextVesselEstimator) != typeid(KDTreeNextVesselEstimator) || list.empty() ||
      list.size() > static_cast<std::size_t>(INT_MAX))
    return false;
  for (const VesselElementID& entry : list)
    if (!std::isfinite(entry.position.x) || !std::isfinite(entry.position.y) || !std::isfinite(entry.position.z))
      return false;
  return true;
}

void SuppliedTissueClassifier::handOverDeferredSamples()
{
  if (deferredSamples == nullptr)
    return;
  // Cleared only once the estimator has taken the list (a failing build
  // leaves it the classifier's).
  nextVesselEstimator->setVesselElementList(deferredSamples);
  deferredSamples = nullptr;
}

void SuppliedTissueClassifier::setThreads(unsigned count)
{
  threads = count;
}

void SuppliedTissueClassifier::setProgressFunction(std::function<void(double)> progress)
{
  progressFunction = std::move(progress);
}

void SuppliedTissueClassifier::transformVesselElements(VesselElementList& list) const
{
  const double(*m)[4] = vesselElementTransform;
  for (VesselElementID& entry : list)
  {
    const double x = entry.position.x, y = entry.position.y, z = entry.position.z;
    const double tx = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
    const double ty = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
    const double tz = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
    entry.position.x = static_cast<float>(tx);
    entry.position.y = static_cast<float>(ty);
    entry.position.z = static_cast<float>(tz);
  }
}

ThreeDPicAccessor<unsigned short>* SuppliedTissueClassifier::getVesselIDVolume() const
{
  return vesselIDVolume;
}

ThreeDPicAccessor<float>* SuppliedTissueClassifier::getDistanceVolume() const
{
  return calculateDistanceVolume ? distanceVolume : nullptr;
}

void SuppliedTissueClassifier::setCalculateDistanceVolume(bool calculate)
{
  calculateDistanceVolume = calculate;
}

void SuppliedTissueClassifier::setOwnerOfTissueVolume(bool owner)
{
  ownerOfTissueVolume = owner;
}

void SuppliedTissueClassifier::setOwnerOfVesselIDVolume(bool owner)
{
  ownerOfVesselIDVolume = owner;
}

void SuppliedTissueClassifier::setOwnerOfDistanceVolume(bool owner)
{
  ownerOfDistanceVolume = owner;
}

bool SuppliedTissueClassifier::isOwnerOfTissueVolume() const
{
  return ownerOfTissueVolume;
}

bool SuppliedTissueClassifier::isOwnerOfVesselIDVolume() const
{
  return ownerOfVesselIDVolume;
}

bool SuppliedTissueClassifier::isOwnerOfDistanceVolume() const
{
  return ownerOfDistanceVolume;
}

void SuppliedTissueClassifier::setVesselElementTransform(const double transform[4][4])
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      vesselElementTransform[r][c] = transform[r][c];
}

void SuppliedTissueClassifier::setVesselTreeSampler(AbstractVesselTreeSampler* sampler)
{
  if (sampler == nullptr)
    throw std::runtime_error("Error in SuppliedTissueClassifier::setVesselTreeSampler(...): sampler == NULL");
  if (sampler == vesselTreeSampler)
    return;
  delete vesselTreeSampler;
  vesselTreeSampler = sampler;
}

void SuppliedTissueClassifier::setNextVesselEstimator(AbstractNextVesselEstimator* estimator)
{
  if (estimator == nullptr)
    throw std::runtime_error("Error in SuppliedTissueClassifier::setNextVesselEstimator(...): estimator == NULL");
  if (estimator == nextVesselEstimator)
    return;
  delete deferredSamples;
  deferredSamples = nullptr;
  defaultEstimator = false;
  delete nextVesselEstimator->getVesselElementList();
  delete nextVesselEstimator;
  // The old estimator owned the shared measure and took it along.
  distanceMeasure = nullptr;
  nextVesselEstimator = estimator;
}

void SuppliedTissueClassifier::setDistanceMeasure(AbstractDistanceMeasure* measure)
{
  if (measure == nullptr)
    throw std::runtime_error("Error in SuppliedTissueClassifier::setDistanceMeasure(...): measure == NULL");
  if (measure == distanceMeasure)
    return;
  delete distanceMeasure;
  distanceMeasure = measure;
  nextVesselEstimator->setDistanceMeasure(measure);
}

ThreeDPicAccessor<float>* SuppliedTissueClassifier::cutVolume(const ar<Tree<ar<Vessel>>>& tree) const
{
  ThreeDPicAccessor<float>* distances = getDistanceVolume();
  if (distances == nullptr)
    throw std::runtime_error("Error in SuppliedTissueClassifier::cutVolume(ArTree): distanceVolume == NULL");
  if (vesselIDVolume == nullptr)
    throw std::runtime_error("Error in SuppliedTissueClassifier::cutVolume(ArTree): vesselIDVolume == NULL");
  return cutVolume(*distances, *vesselIDVolume, tree);
}

ThreeDPicAccessor<float>* SuppliedTissueClassifier::cutVolume(const VesselElementList& list) const
{
  ThreeDPicAccessor<float>* distances = getDistanceVolume();
  if (distances == nullptr)
    throw std::runtime_error(
      "Error in SuppliedTissueClassifier::cutVolume(VesselElementList): distanceVolume == NULL");
  if (vesselIDVolume == nullptr)
    throw std::runtime_error(
      "Error in SuppliedTissueClassifier::cutVolume(VesselElementList): vesselIDVolume == NULL");
  if (list.size() == 0)
    throw std::runtime_error(
      "Error in SuppliedTissueClassifier::getCroppedVolume(const VesselElementList&): list.size() == 0 !");
  return cutVolume(*distances, *vesselIDVolume, list);
}

ThreeDPicAccessor<float>* SuppliedTissueClassifier::cutVolume(ThreeDPicAccessor<float>& distanceVolume,
                                                              ThreeDPicAccessor<unsigned short>& vesselIDVolume,
                                                              const ar<Tree<ar<Vessel>>>& tree)
{
  EntireVesselTreeSampler sampler;
  std::unique_ptr<VesselElementList> elements(sampler.getVesselTreeSamples(tree));
  if (elements->size() == 0)
    throw std::runtime_error("Error in SuppliedTissueClassifier::cutVolume(DistanceVolume, VesselIDVolume, "
                             "ArTree): elements->size() == 0 !");
  return cutVolume(distanceVolume, vesselIDVolume, *elements);
}

ThreeDPicAccessor<float>* SuppliedTissueClassifier::cutVolume(ThreeDPicAccessor<float>& distanceVolume,
                                                              ThreeDPicAccessor<unsigned short>& vesselIDVolume,
                                                              const VesselElementList& list)
{
  if (list.size() == 0)
    throw std::runtime_error(
      "Error in SuppliedTissueClassifier::getCroppedVolume(const VesselElementList&): list.size() == 0 !");

  // The walk below runs over both pixel arrays by linear index, so both must
  // hold the same number of elements of their own types.
  const zorvIpPicDescriptor* distancePic = distanceVolume.getPic();
  const zorvIpPicDescriptor* idPic = vesselIDVolume.getPic();
  if (distancePic->data == nullptr || idPic->data == nullptr || distancePic->bitsPerElement != 32 ||
      idPic->bitsPerElement != 16 || distancePic->n[0] != idPic->n[0] || distancePic->n[1] != idPic->n[1] ||
      distancePic->n[2] != idPic->n[2])
    throw std::runtime_error("Error in SuppliedTissueClassifier::cutVolume(DistanceVolume, VesselIDVolume, "
                             "VesselElementList): the volumes differ in extents or pixel format!");

  unsigned short maxId = 0;
  for (const VesselElementID& entry : list)
    if (entry.vesselId > maxId)
      maxId = entry.vesselId;
  std::vector<unsigned char> inTerritory(static_cast<std::size_t>(maxId) + 1, 0);
  for (const VesselElementID& entry : list)
    if (entry.vesselId != 0)
      inTerritory[entry.vesselId] = 1;

  ThreeDPicAccessor<float>* result = createDistanceVolume(distancePic->n[0], distancePic->n[1], distancePic->n[2]);
  const std::uint32_t count = _zorvIpPicElements(idPic);
  const unsigned short* ids = static_cast<const unsigned short*>(idPic->data);
  const float* distances = static_cast<const float*>(distancePic->data);
  float* cut = static_cast<float*>(result->getPic()->data);
  for (std::uint32_t i = 0; i < count; ++i)
  {
    const unsigned short id = ids[i];
    if (id != 0 && id <= maxId && inTerritory[id])
      cut[i] = distances[i];
  }
  return result;
}

namespace
{

template <class T>
ThreeDPicAccessor<T>* createVolume(const unsigned int& x, const unsigned int& y, const unsigned int& z,
                                   zorvIpPicType_t type, std::uint32_t bits, T outside, const char* failure)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  if (pic == nullptr)
    throw std::runtime_error(failure);
  pic->type = type;
  pic->bitsPerElement = bits;
  pic->dim = 3;
  pic->n[0] = x;
  pic->n[1] = y;
  pic->n[2] = z;
  // The checked allocation refuses an element count or byte size that would
  // wrap past 32 bits instead of allocating the wrapped size.
  if (!_zorvIpPicAllocData(pic, 1))
  {
    zorvIpPicFree(pic);
    throw std::runtime_error(failure);
  }
  try
  {
    return new ThreeDPicAccessor<T>(pic, true, outside);
  }
  catch (...)
  {
    zorvIpPicFree(pic);
    throw;
  }
}

} // namespace

ThreeDPicAccessor<unsigned short>* SuppliedTissueClassifier::createVesselIDVolume(const unsigned int& x,
                                                                                  const unsigned int& y,
                                                                                  const unsigned int& z)
{
  return createVolume<unsigned short>(
    x, y, z, ZORV_PIC_UNSIGNED_INT, 16, static_cast<unsigned short>(BACKGROUND),
    "Error in SuppliedTissueClassifier::createVesselIDVolume(): failed to allocate memory!");
}

ThreeDPicAccessor<float>* SuppliedTissueClassifier::createDistanceVolume(const unsigned int& x,
                                                                         const unsigned int& y,
                                                                         const unsigned int& z)
{
  return createVolume<float>(x, y, z, ZORV_PIC_FLOAT, 32, static_cast<float>(BACKGROUND),
                             "Error in SuppliedTissueClassifier::createDistanceVolume(): failed to allocate memory!");
}
