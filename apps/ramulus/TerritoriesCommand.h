#ifndef RAMULUS_APP_TERRITORIESCOMMAND_H
#define RAMULUS_APP_TERRITORIESCOMMAND_H

#include "StageTimes.h"
#include "TerritoryTable.h"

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

  static const char* help();
  static int run(int argc, char** argv);
  static Result compute(const Options& options, Progress& progress, StageTimes& times);
  static void printSummary(const Result& result, std::ostream& out);
};

#endif
