#ifndef RAMULUS_EXTRACTION_EDGETYPE_H
#define RAMULUS_EXTRACTION_EDGETYPE_H

// Kinds of contact between two voxels of a branching cluster, stored as 32-bit
// integers in the cluster's adjacency matrix. Types 1 to 4 are queued for
// removal by BranchingCluster::reduceEdges; OTHER_EDGE is stored but never
// queued (so never removed) and is also the substitute answer of
// BranchingCluster::getEdge for a stored value it does not know.
enum EdgeType
{
  NO_EDGE = 0,
  N6_EDGE = 1,    // two branch voxels differing in one axis (face contact)
  N18_EDGE = 2,   // two branch voxels differing in two axes (edge contact)
  N26_EDGE = 3,   // two branch voxels differing in all three axes (corner contact)
  EXIT_EDGE = 4,  // a branch voxel and an exit voxel
  OTHER_EDGE = 5
};

#endif
