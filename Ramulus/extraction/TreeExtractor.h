#ifndef RAMULUS_EXTRACTION_TREEEXTRACTOR_H
#define RAMULUS_EXTRACTION_TREEEXTRACTOR_H

/// \file
/// \class TreeExtractor
/// Tree extraction: from a thinned skeleton to a vessel tree.
///
/// Input: the skeleton volume the skeletonizer leaves (1 at skeleton voxels,
/// 0 elsewhere; voxel sizes set on the accessor) and the skeleton's distance
/// values, either as the skeletonizer's DistancePoint3D records (getTree) or
/// as its distance field (getTreeDF), plus an optional start voxel. The
/// extraction labels the skeleton volume in place (its voxels end up holding
/// the labels 2 to 5 of SkeletonLabels.h, or 1 in components that were not
/// walked), so the caller does not get the binary skeleton back.
///
/// Output: a new tree (ar<Tree<ar<Vessel>>>) whose element positions are in
/// world units, voxel index times voxel size per axis, and whose diameters
/// are twice the distance value less half a voxel size.
///
/// Error policy of this folder, fixed per operation:
/// - the extractor's own checks write a line to std::cout and end the
///   process with exit(1);
/// - the path finder (labelling, neighbour queries) writes a line to
///   std::cerr (std::cout for the start-point search) and throws
///   std::runtime_error with the same text; the extractor does not catch it;
/// - BranchingCluster and VectorAdjacencyMatrix end the process with exit(1),
///   except for two substitute answers (OTHER_EDGE, 2147483647).

#include "RamulusExport.h"
#include "model/ArVesselTree.h"
#include "model/Point3D.h"
#include "volume/VolumeAccessor.h"

#include <list>

class DistancePoint3D;

class RAMULUS_EXPORT TreeExtractor
{
public:
  virtual ~TreeExtractor();

  /// Distance values from the skeletonizer's skeletal voxel records (the list
  /// and its records stay the caller's and must live through the call).
  virtual ar<Tree<ar<Vessel> > > getTree(VolumeAccessor<unsigned char>* theSkelVol,
                                          std::list<DistancePoint3D*>* skeletalVoxels, Point3D* start = nullptr) = 0;
  /// Distance values from the distance field (not owned).
  virtual ar<Tree<ar<Vessel> > > getTreeDF(VolumeAccessor<unsigned char>* theSkelVol,
                                            VolumeAccessor<float>* distanceField, Point3D* start = nullptr) = 0;
};

#endif
