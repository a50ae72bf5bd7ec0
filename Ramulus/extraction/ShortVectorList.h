#ifndef RAMULUS_EXTRACTION_SHORTVECTORLIST_H
#define RAMULUS_EXTRACTION_SHORTVECTORLIST_H

// The voxel list of a branching cluster: voxel coordinates (indices, not world
// units). The position of a voxel in the list is its node index in the
// cluster's adjacency matrix (unsigned 16-bit; 65535 means "not in the list").

#include "model/Vector3.h"

#include <vector>

typedef std::vector<Vector3<short> > ShortVectorList;

#endif
