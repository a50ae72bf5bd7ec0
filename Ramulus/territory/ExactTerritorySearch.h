#ifndef RAMULUS_TERRITORY_EXACTTERRITORYSEARCH_H
#define RAMULUS_TERRITORY_EXACTTERRITORYSEARCH_H

// The nearest centre-line sample of every tissue voxel of a volume at once,
// with exactly the answer of the per-voxel kd-tree search of
// KDTreeNextVesselEstimator: the same sample (hence vessel id) and the same
// float distance, bit for bit. Used by SuppliedTissueClassifier while the
// stock estimator is installed; not exported.
//
// Method (candidate lists per block of voxels, brute force at the leaves):
//   - Voxel positions are products of three per-axis coordinate tables
//     (x index -> x coordinate, and so on), so a box of voxel indices has an
//     axis-aligned bounding box in world space given by its corner voxels.
//   - The samples are sorted into a uniform grid of cells. The volume is cut
//     into blocks of 4^3 voxels; for a block holding tissue, U is the least
//     largest squared distance to the block of a few samples near it (the
//     previous block's nearest candidate and the samples of the cell at the
//     block centre, or of growing shells of cells). Every voxel's nearest
//     sample is within U, so only the samples of the cells within sqrt(U) of
//     the block whose smallest squared distance to the block is at most U
//     are gathered.
//   - Of those, a sample is dropped when one of a few pivots (gathered
//     samples with small largest distances: per vector lane the two least)
//     is nearer to every point of the block: the points where s is at
//     least as near as a pivot form a half-space that misses the block.
//     That test keeps a generous margin for rounding, so it never drops a
//     sample that a voxel could need.
//   - A block with many candidates is split into octants, each keeping the
//     block's candidates that pass its own distance bound, down to 2^3
//     voxels; then each tissue voxel compares all candidates of its box.
//   - Candidate lists are coordinate arrays (x, y, z, index), so bounds,
//     pivot tests and the leaves' distances run on several samples at once
//     (vector instructions), and lists shrink by branch-free compaction.
// The distance bounds are computed with the same double operations, in the
// same order, as the per-voxel distance (dx^2 + dy^2 + dz^2, each d = voxel
// coordinate minus sample coordinate, floats widened to double). Rounding
// is monotone, so a computed bound never undercuts the computed distance of
// any voxel of the box: every sample at a voxel's nearest computed distance
// stays among its candidates, and the tie count below is exact.
//
// Ties: of the samples at exactly the nearest distance the kd-tree search
// sees at most three (it asks for three neighbours) and takes the lowest
// list index among those; with up to three such samples that is the lowest
// index of all of them, which the leaf takes (it counts them and keeps the
// lowest index, whatever the order of its candidates). With four or more,
// which three the search sees depends on the kd-tree, so such voxels are
// not answered here: their linear indices are handed back for the
// per-voxel search.
//
// Threads: the rows of blocks are shared out by TBB (parallel_for in a task
// arena of the requested size, 0 = one thread per core). No allocation per
// voxel: candidate lists live in buffers per thread, reused by all blocks.
//
// Preconditions (checked by the caller): every coordinate of the three
// tables and of every sample is finite; the tissue array holds
// sizeX * sizeY * sizeZ values, x fastest.

#include "model/VesselElementID.h"

#include <cstddef>
#include <functional>
#include <vector>

class ExactTerritorySearch
{
public:
  // The volume to classify and where the answers go.
  struct Volume
  {
    std::size_t sizeX = 0, sizeY = 0, sizeZ = 0;
    const float* coordinateX = nullptr; // sizeX entries: x coordinate of index i
    const float* coordinateY = nullptr;
    const float* coordinateZ = nullptr;
    const unsigned char* tissue = nullptr; // voxels equal to `background` are skipped
    unsigned char background = 0;
    unsigned short* vesselIds = nullptr; // written for every answered tissue voxel
    float* distances = nullptr;          // written likewise; may be null
  };

  // Copies the samples' positions (widened to double) and vessel ids, in
  // list order; the list is not kept. An empty list is allowed (nothing is
  // then answered: every tissue voxel is handed back).
  explicit ExactTerritorySearch(const VesselElementList& samples);

  // Called with the fraction of voxels done (0 to 1, non-decreasing), from
  // any of the worker threads but never by two at once.
  using ProgressFunction = std::function<void(double)>;

  // Called at most once, from any of the worker threads, when the first
  // voxel is left to the per-voxel search: the caller may prepare that
  // search meanwhile.
  using FirstUnresolvedFunction = std::function<void()>;

  // Answers every tissue voxel it can and appends the linear indices of the
  // voxels left to the per-voxel search (four or more samples at exactly
  // the nearest distance) to `unresolved`, in no particular order.
  void run(const Volume& volume, unsigned threads, const ProgressFunction& progress,
           std::vector<std::size_t>& unresolved, const FirstUnresolvedFunction& firstUnresolved = {}) const;

  // A tie count of four or more leaves a voxel to the per-voxel search.
  static const int kResolvedTies = 3;

  // Which instruction set the search uses: the widest the processor has
  // (the default), or the x86-64 baseline (so that tests cover both
  // kernels on any machine). Process-wide; not for use during a run.
  enum class Kernel
  {
    widest,
    baseline
  };
  static void useKernel(Kernel kernel);
  // The kernel that runs would use now ("avx2" or "baseline").
  static const char* kernelName();

  // A sample's position (widened to double) and its list index.
  struct Sample
  {
    double x, y, z;
    int index;
  };

private:
  std::vector<Sample> m_samples;
  std::vector<unsigned short> m_ids;
};

#endif
