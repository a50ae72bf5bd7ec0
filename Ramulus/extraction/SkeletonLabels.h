#ifndef RAMULUS_EXTRACTION_SKELETONLABELS_H
#define RAMULUS_EXTRACTION_SKELETONLABELS_H

// Conventions shared by the whole tree extraction.
//
// Labels. Before labelling, every skeleton voxel of the skeleton volume holds
// 1 and every other voxel 0. PathFinder's labelling overwrites the voxels of
// each labelled component with one of the classes below. A skeleton neighbour
// is any of the 26 neighbours whose value is not 0, whatever its label.
//
// Neighbour index. The 26 neighbours of (x, y, z) are numbered 0 to 25: the
// plane z + 1 first, then z, then z - 1; within a plane the row y + 1 first,
// then y, then y - 1; within a row x - 1, x, x + 1; the centre is left out.
// So 0 is (x-1, y+1, z+1), 4 is (x, y, z+1), 12 is (x-1, y, z), 13 is
// (x+1, y, z), 21 is (x, y, z-1) and 25 is (x+1, y-1, z-1). Every
// neighbourhood read or enumerated here uses this order (the one of
// getNeighbourhood), and it decides which neighbour is found first wherever a
// loop stops at the first match.

#include "model/Vector3.h"

enum SkeletonLabel
{
  UNLABELED = 1,   // skeleton voxel not (yet) labelled
  ENDPOINT = 2,    // at most one skeleton neighbour
  EDGEPOINT = 3,   // exactly two skeleton neighbours
  EXITPOINT = 4,   // an ENDPOINT or EDGEPOINT touching a BRANCHPOINT
  BRANCHPOINT = 5  // three or more skeleton neighbours
};

// The neighbour of (x, y, z) with the given index (0 to 25). A larger index
// writes "getVectorFromIndex(): falscher Index!" to std::cout and
// "getVectorFromIndex(): wrong index" to std::cerr and throws
// std::runtime_error carrying the second text.
Vector3<short> getVectorFromIndex(short x, short y, short z, unsigned short index);

#endif
