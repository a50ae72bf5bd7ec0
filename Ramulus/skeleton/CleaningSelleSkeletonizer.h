#ifndef RAMULUS_SKELETON_CLEANINGSELLESKELETONIZER_H
#define RAMULUS_SKELETON_CLEANINGSELLESKELETONIZER_H

/// \file
/// \class CleaningSelleSkeletonizer
/// The Selle skeletonizer with a cleaning step in its first passes: after the
/// ordered deletion of a pass whose iteration is at most cleaningIterations,
/// postClean removes from the survivors every voxel whose neighbours stay
/// connected without it within a 5 x 5 x 5 window. The survivors of the outer
/// layers are mostly short spurs and single voxels standing out of the
/// surface; the cleaning eats such spurs from their free ends, so that they do
/// not grow into skeleton branches.
///
/// postClean(list): two sweeps over the list from its start; a record p is
/// removable when, in the window W around p (1 where the volume is not 0,
/// bounds-checked, the centre cleared), a flood fill over 26-adjacency inside
/// W from the first object position of the inner 3 x 3 x 3 cube (x offset
/// outermost, then y, then z innermost) reaches every object position of the
/// inner cube. A removable record is set to 0 in the volume at once and taken
/// out of the list. A record without any object in its inner cube writes
/// "PostClean: no Startpoints found!" and stays. So a line end is removable,
/// an isolated voxel is not, and a voxel that joins otherwise separate parts
/// stays.
///
/// The stopping test counts only the deletions of the processor. Records of
/// voxels removed here stay in the previous border map only and are deleted
/// with those of the processor's deletions. Ownership, results and errors as
/// SelleSkeletonizer.
///
/// Virtual operations: those of SelleSkeletonizer, then postClean.

#include "RamulusExport.h"
#include "skeleton/SelleSkeletonizer.h"

#include <cstdint>

class RAMULUS_EXPORT CleaningSelleSkeletonizer : public SelleSkeletonizer
{
public:
  /// As SelleSkeletonizer, cleaning after the passes up to `cleaningIterations`.
  CleaningSelleSkeletonizer(zorvIpPicDescriptor* inputImage, bool manyNeighboursFirst,
                            unsigned int cleaningIterations, bool withoutDistanceField);
  ~CleaningSelleSkeletonizer() override;

  void skeletonize() override;
  /// Removes the removable records from the list and their voxels from the
  /// volume (see above). The records themselves are not deleted here.
  virtual void postClean(DistancePoint3DList* list);

protected:
  bool isRemovable(const DistancePoint3D* p); ///< The window test of postClean for one record.

  std::uint32_t cleaningIterations; ///< passes after which postClean runs
};

#endif
