#ifndef RAMULUS_EXTRACTION_BRANCHINGCLUSTER_H
#define RAMULUS_EXTRACTION_BRANCHINGCLUSTER_H

// One branching region of a skeleton: a 26-connected blob of BRANCHPOINT
// voxels together with the EXITPOINT voxels touching it, an adjacency matrix
// over them and one removal queue per queued edge type.
//
// The PathFinder builds a cluster the first time its walk meets the region,
// adds every adjacency as an edge and calls reduceEdges once. reduceEdges
// offers the edges in the order EXIT_EDGE, N26_EDGE, N18_EDGE, N6_EDGE and,
// within one type, farthest midpoint from the seed first, and deletes each
// edge whose removal keeps the cluster connected. What is left is a spanning
// tree of the blob that prefers face contacts and, among contacts of one kind,
// the ones nearest to the voxel at which the cluster was found; every exit
// line then joins the blob at exactly one place.
//
// isRemovableEdge answers whether the cluster is connected without the pair,
// exactly; it finds out by searching for another way between the pair's two
// ends (the cluster's connectivity itself is tested once and then kept).
// reduceEdges removes exactly the edges that offering each one in turn to
// isRemovableEdge would remove, but computes them from the fixed offering
// order with a union-find pass (see there), in time about proportional to
// the number of edges (the heap pops dominate), so a large
// branching region (the surface a cavity in a segmentation thins to) costs no
// more per voxel than a small one.
//
// The class knows nothing of volumes or labels: voxels are coordinates and
// nodes are indices into the voxel list (the seed is node 0). Every voxel
// form of an operation maps its voxels to node indices (65535 for a voxel not
// in the cluster) and calls the index form through virtual dispatch.
//
// Ownership: the cluster adopts the node list given to its constructor and
// owns its matrix and the edges waiting in its queues.
//
// Failures: invalid arguments write a line to std::cout and end the process
// with exit(1); getEdge on a stored value it does not know writes a line and
// answers OTHER_EDGE. Messages with an u-umlaut hold the Latin-1 byte 0xFC.

#include "extraction/EdgePriorityQueue.h"
#include "extraction/EdgeType.h"
#include "extraction/ShortVectorList.h"

#include <vector>

class VectorAdjacencyMatrix;

class BranchingCluster
{
public:
  explicit BranchingCluster(ShortVectorList* nodes);

  // Squared distance of the midpoint of the two voxels from the seed (no
  // square root: only the order matters).
  virtual float computePriority(unsigned short a, unsigned short b);
  virtual float computePriority(const Vector3<short>& p, const Vector3<short>& q);
  virtual ~BranchingCluster();
  // Sets (a, b) and (b, a) to the type and queues a new edge of types 1 to 4;
  // adding a pair twice queues two edges.
  virtual void addEdge(unsigned short a, unsigned short b, EdgeType type);
  virtual void addEdge(const Vector3<short>& p, const Vector3<short>& q, EdgeType type);
  virtual EdgeType getEdge(unsigned short a, unsigned short b);
  virtual EdgeType getEdge(const Vector3<short>& p, const Vector3<short>& q);
  // Whether the cluster stays connected without the pair (a pair that holds
  // no edge counts as removable whenever the cluster is connected).
  virtual bool isRemovableEdge(unsigned short a, unsigned short b);
  virtual bool isRemovableEdge(const Vector3<short>& p, const Vector3<short>& q);
  virtual void removeEdge(unsigned short a, unsigned short b);
  virtual void removeEdge(const Vector3<short>& p, const Vector3<short>& q);
  // Empties all four queues, deleting every edge it pops; answers the number
  // of offered edges found removable (an offer of a pair that holds no edge
  // any more counts too).
  virtual unsigned int reduceEdges();
  // The voxels joined to the given voxel by any edge, in node order. The
  // caller owns the new list.
  virtual ShortVectorList* getNeighbours(const Vector3<short>& voxel);
  virtual bool contains(const Vector3<short>& voxel);

protected:
  VectorAdjacencyMatrix* matrix;

private:
  BranchingCluster(const BranchingCluster&) = delete;
  BranchingCluster& operator=(const BranchingCluster&) = delete;

  // Queue of a queued edge type (N6_EDGE .. EXIT_EDGE).
  EdgePriorityQueue& queueOf(int type) { return queues[type - 1]; }
  // Whether b can be reached from a over entries greater than 0: two
  // breadth-first searches, one from each end, until they meet or one side
  // runs out. Cost: the smaller side, or the shorter way round a cycle.
  bool joined(unsigned short a, unsigned short b);

  ShortVectorList* nodeList;
  Vector3<short> seed;
  // N6_EDGE, N18_EDGE, N26_EDGE and EXIT_EDGE, in that order.
  EdgePriorityQueue queues[4];

  // Whether the whole cluster is connected: -1 not known (after an edit), 0
  // no, 1 yes. Removing an edge whose ends stay joined keeps the answer, so
  // isRemovableEdge needs a full connectivity test only once per reduction.
  int connectedState;
  // Search marks of joined (a stamp per search side, no clearing).
  std::vector<unsigned int> searchMark;
  unsigned int searchStamp;
  std::vector<unsigned short> searchFromA;
  std::vector<unsigned short> searchFromB;
};

#endif
