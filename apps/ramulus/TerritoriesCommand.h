#ifndef RAMULUS_APP_TERRITORIESCOMMAND_H
#define RAMULUS_APP_TERRITORIESCOMMAND_H

#include "Command.h"
#include "ImageGeometry.h"
#include "LibraryBridge.h"
#include "StageTimes.h"
#include "TerritoryTable.h"
#include "TreePlacement.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Progress;

// `ramulus territories`: the vascular territory of every vessel, as a 16-bit
// vessel-ID volume (nearest centre-line sample per tissue voxel) and an
// optional distance volume, in the tissue mask's geometry, with a territory
// table of volumes per vessel and totals.
class TerritoriesCommand
{
public:
  struct Options
  {
    std::string tissue;
    std::string tree;
    std::string system = "all";
    std::string transform; // optional 4x4 registration matrix file (physical to physical)
    bool sameGrid = false; // a tree without geometry file lies in the mask's grid
    double minInsidePercent = 50.0;
    std::string outIds;
    std::string outDistance;
    std::string outTable; // default: next to outIds
    std::vector<long> cut;
    std::string outCut;         // binary mask of the cut territory
    std::string outCutDistance; // optional distances within it
    bool quiet = false;
    unsigned threads = 0; // 0: one per core
    bool wantDistance = false; // compute distances even without a distance output
  };

  struct Result
  {
    std::size_t tissueVoxels = 0;
    std::size_t samples = 0;
    std::size_t samplesInside = 0;
    std::size_t cutVoxels = 0;
    double voxelMl = 0.0;
    std::map<unsigned, std::size_t> voxelsPerId; // territory size per vessel id
    std::vector<VesselRow> vessels;
    std::vector<std::string> written;
  };

  // `ramulus territories` on the tool's command line.
  static Command declare(CLI::App& tool);
  // The whole command: read the tree and the mask, compute, write.
  static Result compute(const Options& options, Progress& progress, StageTimes& times);

  // The computation on a forest and a 0/1 tissue mask in memory (the Python
  // package calls it too). `consume` sees the volumes while they live: the
  // vessel ids, the distances (-1 off the tissue; null unless asked for by
  // wantDistance or a distance output) and the cut mask (empty without --cut).
  // UserError for input the command refuses.
  struct Volumes
  {
    Result result;
    const unsigned short* ids = nullptr;
    const float* distance = nullptr;
    std::vector<std::uint8_t> cutMask;
  };
  static void computeInMemory(const Options& options, const std::vector<ArVesselTree>& trees,
                              const ImageGeometry& treeGeometry, const Affine* registration,
                              LibraryBridge::Descriptor tissueMask, const ImageGeometry& tissueGeometry,
                              Progress& progress, StageTimes& times, const std::function<void(const Volumes&)>& consume);
  // The territory table (CSV) of a result.
  static std::string tableOf(const Options& options, const Result& result);
  static void printSummary(const Result& result, std::ostream& out);
};

#endif
