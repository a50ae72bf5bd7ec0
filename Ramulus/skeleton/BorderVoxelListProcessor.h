#ifndef RAMULUS_SKELETON_BORDERVOXELLISTPROCESSOR_H
#define RAMULUS_SKELETON_BORDERVOXELLISTPROCESSOR_H

/// \file
/// \class BorderVoxelListProcessor
/// Deletes voxels from one border layer of the thinning: given a list of
/// candidate voxels, `process` sets to 0 in the volume every voxel whose
/// removal keeps the topology (the simple-point evaluator decides), until no
/// more can be deleted, and answers the voxels that remain.
///
/// Members and ownership:
/// - volume, distanceField: the skeletonizer's accessors; NOT owned.
/// - simplePointEvaluator: owned; a new SelleSimplePointEvaluator after
///   construction, deleted by the destructor.
/// - deletedCount: voxels deleted by the last process call.
///
/// Error policy: construction with a null accessor writes a line to std::cout
/// and ends the process with exit code 1; nothing else fails.
///
/// Virtual operations, in this order: destructor, setSimplePointEvaluator,
/// getSimplePointEvaluator, process (pure), getVolume, getDistanceField,
/// getDeletedCount.

#include "skeleton/DistancePoint3D.h"
#include "skeleton/SimplePointEvaluator.h"
#include "volume/VolumeAccessor.h"

#include <cstdint>

class BorderVoxelListProcessor
{
public:
  /// Neither accessor may be null (exit(1) with a message otherwise).
  BorderVoxelListProcessor(VolumeAccessor<unsigned char>* volume, VolumeAccessor<float>* distanceField);
  /// Deletes the simple-point evaluator it holds.
  virtual ~BorderVoxelListProcessor();

  /// Stores the given evaluator in place of the current one and owns it from
  /// now on. The current one is NOT deleted: a caller that replaces the
  /// constructor's evaluator takes it over (get it first and delete it).
  virtual void setSimplePointEvaluator(SimplePointEvaluator* evaluator);
  virtual SimplePointEvaluator* getSimplePointEvaluator(); ///< The evaluator it holds.
  /// The ordered deletion on the candidates; null gives null. The caller owns
  /// the returned list (not the points, which are never deleted here).
  virtual DistancePoint3DList* process(DistancePoint3DList* candidates) = 0;
  virtual VolumeAccessor<unsigned char>* getVolume(); ///< The volume being thinned (not owned).
  virtual VolumeAccessor<float>* getDistanceField(); ///< The distance field (not owned).
  virtual std::int32_t getDeletedCount();            ///< Voxels deleted by the last process call.

  BorderVoxelListProcessor(const BorderVoxelListProcessor&) = delete;
  BorderVoxelListProcessor& operator=(const BorderVoxelListProcessor&) = delete;

protected:
  VolumeAccessor<unsigned char>* volume;      ///< the volume being thinned, not owned
  VolumeAccessor<float>* distanceField;       ///< the distance field, not owned
  SimplePointEvaluator* simplePointEvaluator; ///< owned
  std::int32_t deletedCount;                  ///< voxels deleted by the last process call
};

#endif
