#ifndef RAMULUS_TERRITORY_EXACTTERRITORYSEARCH_H
#define RAMULUS_TERRITORY_EXACTTERRITORYSEARCH_H

// The nearest centre-line sample of every tissue voxel of a volume at once,
// with exactly the answer of the per-voxel kd-tree search of
// KDTreeNextVesselEstimator: the same sample (hence vessel id) and the same
// float distance, bit for bit. Used by SuppliedTissueClassifier while the
// stock estimator is installed; not exported.
//
// Method (box pruning with candidate lists, brute force at the leaves):
//   - Voxel positions are products of three per-axis coordinate tables
//     (x index -> x coordinate, and so on), so a box of voxel indices has an
//     axis-aligned bounding box in world space given by its corner voxels.
//   - The volume is split recursively (halving the box along its longest
//     world extent). Each box carries the samples that can be nearest to some
//     voxel in it: with U = the least, over the parent's candidates, of the
//     largest squared distance from a sample to the box, every voxel's
//     nearest sample lies within U, so a sample whose smallest squared
//     distance to the box exceeds U is dropped. Boxes without tissue are
//     skipped through a summed-area table of tissue counts per 4^3 cell.
//   - A small box (few voxels or few candidates) is a leaf: each of its tissue
//     voxels compares all its candidates.
// The bounds are computed with the same double operations, in the same
// order, as the per-voxel distance (dx^2 + dy^2 + dz^2, each d = voxel
// coordinate minus sample coordinate, floats widened to double). Rounding
// is monotone, so a computed bound never undercuts the computed distance of
// any voxel of the box: no candidate that a voxel could need is dropped,
// and every sample at the voxel's nearest computed distance is compared.
//
// Ties: of the samples at exactly the nearest distance the kd-tree search
// sees at most three (it asks for three neighbours) and takes the lowest
// list index among those; with up to three such samples that is the lowest
// index of all of them, which the leaf takes. With four or more, which three
// the search sees depends on the kd-tree, so such voxels are not answered
// here: their linear indices are handed back for the per-voxel search.
//
// Threads: the recursion runs in a TBB task arena of the requested size
// (0 = one thread per core); boxes are split into parallel tasks down to
// about 32k voxels. No allocation per voxel: candidate lists live in one
// buffer per task, reused by all boxes below it.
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

  // Answers every tissue voxel it can and appends the linear indices of the
  // voxels left to the per-voxel search (four or more samples at exactly
  // the nearest distance) to `unresolved`, in no particular order.
  void run(const Volume& volume, unsigned threads, const ProgressFunction& progress,
           std::vector<std::size_t>& unresolved) const;

  // A tie count of four or more leaves a voxel to the per-voxel search.
  static const int kResolvedTies = 3;

private:
  struct Sample
  {
    double x, y, z;
    int index;
  };
  std::vector<Sample> m_samples;
  std::vector<unsigned short> m_ids;
};

#endif
