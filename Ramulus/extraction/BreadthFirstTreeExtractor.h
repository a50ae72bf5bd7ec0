#ifndef RAMULUS_EXTRACTION_BREADTHFIRSTTREEEXTRACTOR_H
#define RAMULUS_EXTRACTION_BREADTHFIRSTTREEEXTRACTOR_H

/// \file
/// \class BreadthFirstTreeExtractor
/// Builds a vessel tree from a thinned skeleton (see TreeExtractor.h for the
/// input, the output units and the error policy).
///
/// A PathFinder labels the skeleton and picks the start voxel: the caller's
/// start point snapped onto the nearest end or line voxel, or else the
/// thickest end or line voxel of the largest component. The root vessel (id 1)
/// starts there. Each vessel is walked voxel by voxel until it ends, runs into
/// a voxel another vessel took (its cyclic id becomes that vessel's id) or
/// branches; at a branching one child vessel per new direction is created,
/// beginning with the branching voxel (the parent's last element) and the
/// child's first own voxel, and ids are given out in creation order (2, 3,
/// ...). Queued vessels are walked thickest branching element first. Only the
/// start voxel's component becomes the tree.
///
/// Diameters: 2 * (d - s / 2) for the voxel's distance value d, where s is the
/// smallest voxel size for getTree and the x voxel size for getTreeDF.
/// Positions: voxel index times the voxel size of each axis.
///
/// Usage:
///   BreadthFirstTreeExtractor extractor;
///   ar<Tree<ar<Vessel>>> tree = extractor.getTree(skeletonizer.getVolume(),
///                                                 skeletonizer.getSkeletalVoxels(), nullptr);
/// The extraction must finish before the skeletonizer (which owns the records)
/// is destroyed. Each call is self-contained and numbers its vessels from 1;
/// the extractor may be reused and copied (a copy behaves like a new one).
/// Not for concurrent use.

#include "RamulusExport.h"
#include "extraction/TreeExtractor.h"
#include "model/Vector3.h"

class BorderVoxelHashMap;
class PathFinder;
class VesselPriorityQueue;

class RAMULUS_EXPORT BreadthFirstTreeExtractor : public TreeExtractor
{
public:
  BreadthFirstTreeExtractor();
  BreadthFirstTreeExtractor(const BreadthFirstTreeExtractor& other); ///< A new extractor: no state is carried between calls.
  BreadthFirstTreeExtractor& operator=(const BreadthFirstTreeExtractor& other); ///< Leaves the extractor as a new one: no state is carried between calls.
  /// Frees nothing: every call releases what it made.
  virtual ~BreadthFirstTreeExtractor();

  /// theSkelVol: the skeleton volume, labelled in place, not owned.
  /// skeletalVoxels: the skeletonizer's skeletal voxel records, not owned.
  /// start: optional start voxel (read once through its getters), not owned.
  virtual ar<Tree<ar<Vessel> > > getTree(VolumeAccessor<unsigned char>* theSkelVol,
                                          std::list<DistancePoint3D*>* skeletalVoxels, Point3D* start = nullptr);
  /// As getTree, with the distance values read from distanceField (not owned).
  virtual ar<Tree<ar<Vessel> > > getTreeDF(VolumeAccessor<unsigned char>* theSkelVol,
                                            VolumeAccessor<float>* distanceField, Point3D* start = nullptr);

private:
  /// What getTree and getTreeDF share once volume and the distance source are
  /// set: the path finder with the optional start, the start check (ending
  /// with noStartMessage), the walk and the coordinate scaling.
  ar<Tree<ar<Vessel> > > extract(Point3D* start, const char* noStartMessage);
  ar<Tree<ar<Vessel> > > vesselIt(Vector3<short> start);
  void trackVessel(ar<Tree<ar<Vessel> > > subtree, int idA, int idB);
  float getDiameter(Vector3<short>& voxel);
  void correctCoordinates(ar<Tree<ar<Vessel> > > tree);
  /// Deletes what one call made (also when a path-finder exception leaves).
  void releaseCallState(Vector3<short>* startCopy);

  VolumeAccessor<unsigned char>* volume;
  VolumeAccessor<float>* distanceField;
  BorderVoxelHashMap* distanceValues;
  PathFinder* pathFinder;
  VesselPriorityQueue* vesselQueue;
  int vesselCounter;
};

#endif
