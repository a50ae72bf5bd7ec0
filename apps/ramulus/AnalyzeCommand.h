#ifndef RAMULUS_APP_ANALYZECOMMAND_H
#define RAMULUS_APP_ANALYZECOMMAND_H

#include "AnnotateCommand.h"
#include "FlatTree.h"
#include "ImageGeometry.h"
#include "StageTimes.h"

#include <Ramulus/analysis/ForestAnalysis.h>

#include <array>
#include <string>
#include <vector>

class Progress;

// `ramulus analyze`: segmentation -> vessel systems -> skeleton -> one tree per
// connected component (a forest) -> spurs removed -> cleaned trees, written in
// the library's text format, as VTK polylines, CSV, SWC and GraphML, plus the
// skeleton image. The work is the analysis library's (analyzeForest); this
// class reads and writes the files and speaks to the user.
class AnalyzeCommand
{
public:
  struct Options
  {
    std::string segmentation;
    std::string outFolder;
    bool hasStart = false;
    std::array<long, 3> start{{0, 0, 0}}; // voxel indices
    bool hasStartMm = false;
    std::array<double, 3> startMm{{0.0, 0.0, 0.0}}; // physical millimetres
    long cleaningIterations = -1;                   // -1: plain thinning without cleaning passes
    bool manyNeighboursFirst = false;
    float relevance = 0.5f;
    bool keepCycles = false;
    bool clean = true;
    bool hasThreshold = false;
    double threshold = 0.0;
    // Several labels as separate systems (--systems) or one exact label (--label).
    ramulus::analysis::Selection selection;
    bool fill = true;
    std::size_t maxCavityVoxels = 1000;
    std::size_t minVoxels = 20;
    double spurFactor = 2.0;
    bool pruneCycles = false;
    bool quiet = false;
    AnnotateCommand::Options annotation; // segments and resection plan, optional
  };

  struct Result
  {
    ImageGeometry geometry;
    std::size_t objectVoxels = 0;
    std::size_t skeletonVoxels = 0;
    int extractedVessels = 0;
    std::vector<ArVesselTree> trees;              // the forest, tree-index order
    std::vector<ramulus::analysis::TreeInfo> info; // one per tree
    ramulus::analysis::AnalysisReport report;
    FlatTree tree; // the whole cleaned forest, physical coordinates
    std::string treeFile, vtpFile, csvFile, swcFile, graphMlFile, skeletonFile;
  };

  static const char* help();
  static int run(int argc, char** argv);
  static Result analyze(const Options& options, Progress& progress, StageTimes& times);
  static void printSummary(const Result& result, std::ostream& out);
};

#endif
