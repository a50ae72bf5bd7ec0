#ifndef RAMULUS_APP_ANALYZECOMMAND_H
#define RAMULUS_APP_ANALYZECOMMAND_H

#include "AnnotateCommand.h"
#include "Command.h"
#include "FlatTree.h"
#include "ImageGeometry.h"
#include "StageTimes.h"

#include <Ramulus/analysis/ForestAnalysis.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class OutputSet;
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
    bool extendEnds = false;
    bool recoverTips = true;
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

  // `ramulus analyze` on the tool's command line.
  static Command declare(CLI::App& tool);
  // The whole command: read, analyse, write.
  static Result analyze(const Options& options, Progress& progress, StageTimes& times);

  // Its steps, for callers that hold the voxels in memory (the Python
  // package). startIndex checks the start point against the image (UserError)
  // and gives it in continuous voxel indices; selectSystems maps voxel values
  // to system indices (UserError for values that do not fit the options);
  // analyzeSelected runs the analysis (systemIndex is released) and fills
  // `skeleton` with the 0/1 skeleton of all systems.
  static std::array<double, 3> startIndex(const Options& options, const ImageGeometry& geometry);
  static ramulus::analysis::Selection selectionOf(const Options& options);
  template <typename T>
  static void selectSystems(const Options& options, const T* voxels, std::size_t count,
                            std::vector<std::uint8_t>& systemIndex, std::vector<std::size_t>& perSystem);
  static Result analyzeSelected(const Options& options, const ImageGeometry& geometry,
                                std::vector<std::uint8_t>& systemIndex, const std::vector<std::size_t>& perSystem,
                                Progress& progress, StageTimes& times, std::vector<unsigned char>& skeleton);
  static void printSummary(const Result& result, std::ostream& out);

  // Stages the files of a result in `folder` into `outputs` (the caller
  // commits them): centrelines.vtp, vessels.csv, tree.swc, tree.graphml, the
  // skeleton as "skeleton" + skeletonExtension (e.g. ".nii.gz"), the
  // geometry sidecar and tree.txt; fills in the file names and result.tree.
  // `source` names the segmentation in the SWC header.
  static void writeOutputs(Result& result, const std::vector<unsigned char>& skeleton, const std::string& folder,
                           const std::string& source, const std::string& skeletonExtension, OutputSet& outputs);

  // The vessel systems of a --systems list (NAME=LABEL,...); UsageError for a
  // bad list.
  static std::vector<ramulus::analysis::VesselSystem> parseSystems(const std::string& text);
};

#endif
