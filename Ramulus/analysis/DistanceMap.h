#ifndef RAMULUS_ANALYSIS_DISTANCEMAP_H
#define RAMULUS_ANALYSIS_DISTANCEMAP_H

/// \file
/// Exact Euclidean distance map of a binary volume with anisotropic voxels.
///
/// For every object voxel (non-zero) the squared distance in millimetres from
/// its centre to the centre of the nearest background voxel (zero); 0 for
/// background voxels. Voxels outside the volume are not background, as in
/// scipy.ndimage.distance_transform_edt(mask, sampling=spacing), whose values
/// are the square roots of ours. A volume without background voxels gets
/// infinity everywhere.
///
/// Method: the separable lower-envelope-of-parabolas transform of
///   P. F. Felzenszwalb, D. P. Huttenlocher: "Distance Transforms of Sampled
///   Functions", Theory of Computing 8(19), 2012, pp. 415-428,
/// one pass per axis with the axis' squared voxel size as the parabola weight:
/// linear in the number of voxels, exact up to float rounding.
///
/// Memory: the float result (4 bytes per voxel) plus a few lines of scratch
/// per running thread. The passes run on TBB's worker threads (slices, then
/// blocks of columns); the result does not depend on their number.

#include "analysis/AnalysisExport.h"
#include "analysis/Grid.h"

#include <vector>

namespace ramulus
{
namespace analysis
{
/// The squared distance map (see the file description) of a mask of one byte
/// per voxel, non-zero for the object, laid out as `grid` says.
RAMULUS_ANALYSIS_EXPORT std::vector<float> squaredDistanceMap(const unsigned char* mask, const Grid& grid);
/// The same from a mask of one bit per voxel (an eighth of the bytes).
RAMULUS_ANALYSIS_EXPORT std::vector<float> squaredDistanceMap(const std::vector<bool>& mask, const Grid& grid);
}
}

#endif
