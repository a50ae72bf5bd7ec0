#ifndef RAMULUS_ANALYSIS_TIPRECOVERY_H
#define RAMULUS_ANALYSIS_TIPRECOVERY_H

/// \file
/// Recovery of the vessel ends that thinning erodes.
///
/// Thinning takes the end voxels of a line as it goes: a skeleton ends one to
/// three voxels short of its vessel's end, and a thin side branch a few
/// voxels long can vanish whole. Both leave vessel voxels that lie far from
/// the skeleton *along the vessel*, while every other vessel voxel is about
/// one radius from it. This finds them and gives each a centre-line:
///  1. the geodesic distance G through the vessel voxels (26-neighbours, steps
///     of their physical length) from the skeleton (Dial's bucket queue:
///     linear time, distances in integer units of a tenth of the smallest
///     voxel size). Vessel voxels on the box's border count as sources too:
///     where the image border cuts a vessel, the vessel goes on beyond it and
///     nothing near the cut is an end;
///  2. a vessel voxel v is a lost tip when no 26-neighbour is farther and its
///     way back ends at a skeleton voxel s with
///     reach = G(v) - (R(s) - h) > max(margin, 0.35 R(s)),
///     R(s) the distance-map radius at s (the 3 x 3 x 3 maximum, as the
///     elements' radii) and h half the smallest voxel size (R counts to
///     background voxel centres, half a voxel beyond the surface). A one-voxel
///     bump of a noisy surface reaches about a voxel above it; the share of
///     the radius covers the far wall of a thick vessel, which seems to reach
///     beyond the surface since grid ways are up to 8 % long and a skeleton
///     runs up to a voxel off the axis;
///  3. tips are taken farthest first; each gets the geodesic path from it
///     back to s, less its end cap (D: a voxel's own distance-map radius,
///     l(p): the remaining way from p to the tip): (a) from the skeleton side
///     the path ends at its first voxel with l(p) <= D(p) - D(tip) + h, which
///     in a round cap is its centre (there l = D - D(tip) up to the grid;
///     before it l grows while D stays), and which cuts a way out sideways to
///     the surface at its start; (b) walking back from there, it ends where D
///     climbed less than half as fast as the way over the last two steps (D
///     climbs as fast as the way in a cap and stays level in the tube);
///  4. what is left is taken when it lies beyond the surface around s or as
///     deep in the vessel as s; when s is a skeleton end, when it keeps within
///     60 degrees of the line's direction there (the edge of a flat vessel
///     beside its line is no end); otherwise (a lost side branch) when it is
///     at least 2 R(s) + margin / 2 long and three voxels (shorter ones are
///     spurs);
///  5. its voxels join the skeleton (G = 0) and the distances are updated; a
///     tip whose way back then ends on a recovered voxel is covered (no path
///     grows from another: that would crawl along the surface from a tip).
/// A path starts at its last voxel that touches the skeleton (its attachment
/// is a skeleton or recovered voxel it touches) and touches it nowhere else.
///
/// Cost: one pass of the bucket queue over the vessel voxels, and for each
/// recovered tip an update of the voxels it brings nearer. Memory: 2 bytes
/// per vessel voxel for G and about 2 bits per box voxel to find a voxel's
/// G. Threading: the search for the first tips runs on TBB (the result does
/// not depend on the number of threads); the rest is serial.

#include "analysis/AnalysisExport.h"
#include "analysis/Grid.h"

#include <cstddef>
#include <vector>

namespace ramulus
{
namespace analysis
{
/// One recovered tip: the new centre-line voxels from the attachment side to
/// the tip, and the skeleton (or earlier path) voxel the first one touches.
struct TipPath
{
  std::size_t attachment = 0;       ///< box index of the voxel it joins
  std::vector<std::size_t> voxels;  ///< box indices, attachment side first
};

/// The lost tips of a skeleton (see the file description). `box`: the grid
/// of `bits` (true: vessel voxel) and of `distance2` (squared distance map in
/// mm^2, as squaredDistanceMap gives it); `skeleton`: box indices of the
/// skeleton voxels, all vessel voxels; `margin` in millimetres. Paths in the
/// order taken; a later path may attach to an earlier one.
RAMULUS_ANALYSIS_EXPORT std::vector<TipPath> recoverTips(const Grid& box, const std::vector<bool>& bits,
                                                         const std::vector<float>& distance2,
                                                         const std::vector<std::size_t>& skeleton, double margin);
}
}

#endif
