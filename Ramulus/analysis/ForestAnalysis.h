#ifndef RAMULUS_ANALYSIS_FORESTANALYSIS_H
#define RAMULUS_ANALYSIS_FORESTANALYSIS_H

/// \file
/// The analysis of a segmentation into a forest of vessel trees, built on the
/// library's thinning, tree extraction and cleaning.
///
/// For each vessel system of a system index volume (see InputPreparation.h):
///  1. its 0/1 mask: components below minVoxels removed, enclosed background
///     cavities of at most maxCavityVoxels filled;
///  2. SelleSkeletonizer (CleaningSelleSkeletonizer with cleaning iterations)
///     without a distance field;
///  3. the exact Euclidean distance map of the mask (DistanceMap.h), read at
///     the skeleton voxels and then released;
///     The skeleton's eroded ends are recovered (TipRecovery.h).
///  4. every 26-connected skeleton component becomes a tree: the library's
///     BreadthFirstTreeExtractor on the component alone, rooted at the inlet
///     (below);
///  5. spur removal (SpurPruner.h), then RelevanceVesselTreeCleaner;
///  6. cyclic ids the cleaning left dangling repaired (Cycles.h).
/// Trees are ordered by system, then by skeleton voxels (largest first);
/// vessel ids are renumbered to be unique across the forest, cyclic ids with
/// them; each vessel's type is its system's.
///
/// Radius of an element: the largest value of the distance map in the
/// 3 x 3 x 3 neighbourhood of its voxel. The distance map gives, per voxel,
/// the distance in millimetres from its centre to the nearest background
/// voxel centre (scipy's distance_transform_edt with the voxel spacing); the
/// thinned line runs up to about half a voxel off the medial axis, and the
/// neighbourhood's maximum is the value on the axis (on phantoms the median
/// radius error drops from about -6 % at the voxel itself to about -2 %).
/// Elements store diameter = 2 x that radius and, in extraValue, the
/// extractor's diameter (2 x (d - s/2) from the thinning's distance, s the
/// smallest voxel size).
///
/// Root (inlet) of a tree: the start point's nearest skeleton voxel for the
/// tree that holds it (when a start is given), otherwise the end point
/// (skeleton voxel with one neighbour) of largest radius; a component without
/// end points is rooted where the extractor chooses.
///
/// Start point: continuous voxel indices. It must lie within the radius plus
/// two voxel diagonals of its nearest skeleton voxel, otherwise StartError.
///
/// Error policy: std::runtime_error subclasses (StartError) with messages
/// for the caller to show; the library's own failures for one component are
/// counted in the report (failedComponents) and that component is left out.
/// Threading: none; each call is independent.

#include "analysis/AnalysisExport.h"
#include "analysis/Forest.h"
#include "analysis/InputPreparation.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ramulus
{
namespace analysis
{
/// The settings of analyzeForest.
struct AnalysisOptions
{
  // Input preparation.
  std::size_t minVoxels = 20;         ///< smaller object components are dropped
  bool fillCavities = true;          ///< fill enclosed background cavities
  std::size_t maxCavityVoxels = 1000; ///< larger enclosed background stays background
  // Roots.
  bool hasStart = false;                        ///< start holds a start point
  std::array<double, 3> start{{0.0, 0.0, 0.0}}; ///< continuous voxel indices
  // Thinning.
  long cleaningIterations = -1; ///< -1: plain thinning
  /// Continue each skeleton end along its straight line towards the
  /// vessel's end (extendEnds in ForestAnalysis.cpp: while the distance map
  /// keeps its level). Off by default: recoverTips does it along the vessel.
  bool extendEnds = false;
  /// Give the vessel ends that thinning eroded their centre-line back
  /// (TipRecovery.h): vessel voxels farther than tipMargin voxels (the
  /// largest voxel size) beyond the surface at their nearest skeleton voxel,
  /// along the vessel, are reached by a path through the vessel.
  bool recoverTips = true;
  double tipMargin = 1.0; ///< in voxels of the largest voxel size
  bool manyNeighboursFirst = false; ///< delete border voxels with many object neighbours first
  /// Spur removal: terminal branches that reach (length plus end radius)
  /// less than spurFactor x the radius at their junction go; 0 turns it off.
  double spurFactor = 2.0;
  bool pruneCycles = false; ///< also remove short terminal branches that close a cycle
  // The library's cleaner.
  bool clean = true;      ///< run RelevanceVesselTreeCleaner
  float relevance = 0.5f; ///< its relevance threshold
  bool keepCycles = false; ///< its protection of subtrees that close a cycle
};

/// What the analysis did with one vessel system.
struct SystemReport
{
  VesselSystem system;               ///< the system
  std::size_t selectedVoxels = 0;    ///< voxels the selection gave it
  ComponentReport components;        ///< what the input preparation changed
  std::size_t skeletonVoxels = 0;    ///< voxels of its skeleton
  std::size_t trees = 0;             ///< trees it gave
  std::size_t failedComponents = 0;  ///< skeleton components that gave no tree
  std::string firstFailure; ///< why the first failed component gave no tree, where known
};

/// What the analysis did, system by system.
struct AnalysisReport
{
  std::vector<SystemReport> systems; ///< in system-index order
};

/// " (<why the first failed component gave no tree>)" for messages, or ""
/// when no reason is known.
RAMULUS_ANALYSIS_EXPORT std::string failureNote(const AnalysisReport& report);

/// A start point too far from every skeleton voxel, with the message to show.
class RAMULUS_ANALYSIS_EXPORT StartError : public std::runtime_error
{
public:
  /// An error with the message to show.
  explicit StartError(const std::string& message) : std::runtime_error(message) {}
};

/// Progress hook: called with a short stage name ("skeletonize", ...) as each
/// stage begins, and a description for progress displays.
using StageHook = std::function<void(const std::string& stage, const std::string& description)>;

/// systemIndex: grid.voxelCount() values, 0 or 1..systems.size() (read only,
/// the caller's; it must stay valid during the call).
/// skeleton: when not null, receives the grid indices of every system's
/// skeleton voxels, system by system, each in memory order.
///
/// Memory at the peak (one system): the system index and the mask (1 byte per
/// voxel each) and the thinning's records while thinning; the index, a bit
/// mask and the float distance map (4 bytes per voxel) after it.
RAMULUS_ANALYSIS_EXPORT Forest analyzeForest(const Grid& grid, const std::uint8_t* systemIndex,
                                             const std::vector<VesselSystem>& systems, const AnalysisOptions& options,
                                             AnalysisReport* report = nullptr,
                                             std::vector<std::size_t>* skeleton = nullptr,
                                             const StageHook& stage = StageHook());
/// The same taking the index volume over: it is released as soon as the last
/// system's mask is made, so the distance map does not share the memory with
/// it. std::invalid_argument when its size is not the grid's voxel count.
RAMULUS_ANALYSIS_EXPORT Forest analyzeForest(const Grid& grid, std::vector<std::uint8_t>&& systemIndex,
                                             const std::vector<VesselSystem>& systems, const AnalysisOptions& options,
                                             AnalysisReport* report = nullptr,
                                             std::vector<std::size_t>* skeleton = nullptr,
                                             const StageHook& stage = StageHook());
}
}

#endif
