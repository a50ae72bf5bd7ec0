#ifndef RAMULUS_EXTRACTION_PATHFINDER_H
#define RAMULUS_EXTRACTION_PATHFINDER_H

// Labels a thinned skeleton and answers, voxel by voxel, where a walk along it
// may go on.
//
// Construction (labelling). The skeleton volume holds 1 at every skeleton
// voxel and 0 elsewhere. The constructor snaps an optional start point onto
// the nearest end or line voxel (getNextEdgeVoxel), then labels the volume in
// place: every voxel of a labelled 26-connected component becomes ENDPOINT,
// EDGEPOINT, BRANCHPOINT or EXITPOINT (SkeletonLabels.h). With a start point
// and labelAllComponents false only the start point's component is labelled
// (the others keep 1); otherwise every component is, and the start voxel is
// the thickest end or line voxel of the component with the most voxels. The
// caller gets the labelled volume back, not the binary skeleton.
//
// Path finding. getUnvisitedNeighbours answers the voxels a walk at a given
// voxel may go on to: along a line the line's other voxels; at a branching
// region the voxels the region's BranchingCluster keeps after its reduction
// to a spanning tree (a cluster is built the first time a walk reaches the
// region, and kept). markVisited records which vessel took a voxel; voxels
// taken by the walking vessel or its parent are not offered again, voxels of
// any other vessel are offered as cyclic contacts.
//
// Distances come either from a distance field or from the skeletonizer's
// DistancePoint3D records looked up by voxel.
//
// Ownership: the volume and the distance source are not owned and must
// outlive the path finder; the path finder owns its clusters.
//
// Failures: every failure writes its message and a line end to std::cerr
// (std::cout for getNextEdgeVoxel) and throws std::runtime_error with the
// same text; nothing is caught. Failures inside BranchingCluster end the
// process instead.
//
// Every walk here (labelling, exit marking, cluster growth, start search) is
// iterative with FIFO lists, so skeletons of any length are fine.

#include "extraction/ComponentSeed.h"
#include "extraction/ShortVectorToLongMap.h"
#include "model/Vector3.h"
#include "volume/VolumeAccessor.h"

#include <vector>

class BorderVoxelHashMap;
class BranchingCluster;
class VisitableNeighbours;

class PathFinder
{
public:
  PathFinder(VolumeAccessor<unsigned char>* volume, VolumeAccessor<float>* distanceField, Vector3<short>* start,
             bool labelAllComponents);
  PathFinder(VolumeAccessor<unsigned char>* volume, BorderVoxelHashMap* distanceValues, Vector3<short>* start,
             bool labelAllComponents);
  ~PathFinder();

  // Labels skelVol in place and sets the start point (called by both
  // constructors with the path finder's volume).
  void labelSkeleton(VolumeAccessor<unsigned char>* skelVol);
  // p itself when it is a skeleton voxel with one or two skeleton
  // neighbours, else the first such voxel on the surfaces of growing cubes
  // around p (faces z+r, z-r, y+r, y-r, x+r, x-r).
  Vector3<short> getNextEdgeVoxel(Vector3<short> p);
  float getDistanceValue(int x, int y, int z);
  bool hasStartPoint() const { return startPointKnown; }
  Vector3<short> getStartPoint() const { return startPoint; }

  // The voxels a walk of vessel idA (child of idB) at (x, y, z) may go on to.
  // The caller deletes the result.
  VisitableNeighbours* getUnvisitedNeighbours(short x, short y, short z, int idA, int idB);
  // Records that vessel id took the voxel; a voxel keeps its first id.
  void markVisited(const Vector3<short>& voxel, int id);
  // Builds, registers and reduces the cluster of the branching region that
  // holds the BRANCHPOINT voxel p. The path finder keeps ownership.
  BranchingCluster* growBranchingCluster(const Vector3<short>& p);

  // Read access for tests and diagnostics.
  unsigned int getClusterCount() const { return clusterCounter; }
  const ShortVectorToLongMap& getClusterIds() const { return clusterIds; }
  const std::vector<ComponentSeed>& getComponentQueue() const { return componentQueue; }

private:
  PathFinder(const PathFinder&) = delete;
  PathFinder& operator=(const PathFinder&) = delete;

  void clearMembers();
  // The constructors' common steps before and after the distance source is
  // checked and set.
  void beginConstruction(VolumeAccessor<unsigned char>* volume, bool labelAllComponents);
  void finishConstruction(VolumeAccessor<unsigned char>* volume, Vector3<short>* start);
  // Labels one component breadth-first from seed, pushes its ComponentSeed
  // and answers its best voxel.
  Vector3<short> labelComponent(VolumeAccessor<unsigned char>* skelVol, const Vector3<short>& seed);
  // Turns every ENDPOINT and EDGEPOINT of seed's component that touches a
  // BRANCHPOINT into an EXITPOINT.
  void markExitPoints(VolumeAccessor<unsigned char>* skelVol, const Vector3<short>& seed);
  void pushComponent(const ComponentSeed& entry);
  // Adds r to the answer unless idA or idB took it (cyclic when another did).
  void offer(VisitableNeighbours* answer, const Vector3<short>& r, int idA, int idB) const;
  BranchingCluster* clusterOf(const Vector3<short>& branchVoxel);

  VolumeAccessor<unsigned char>* volume;
  VolumeAccessor<float>* distanceField;
  BorderVoxelHashMap* distanceValues;
  bool startPointKnown;
  bool labelAllComponents;
  Vector3<short> startPoint;
  // Binary max-heap on voxelCount (std::push_heap discipline).
  std::vector<ComponentSeed> componentQueue;

  std::vector<BranchingCluster*> clusterVector;
  unsigned int clusterCounter;
  ShortVectorToLongMap clusterIds;
  ShortVectorToLongMap visitedIds;
};

#endif
