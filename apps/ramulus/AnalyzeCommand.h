#ifndef RAMULUS_APP_ANALYZECOMMAND_H
#define RAMULUS_APP_ANALYZECOMMAND_H

#include "AnnotateCommand.h"
#include "FlatTree.h"
#include "ImageGeometry.h"
#include "StageTimes.h"

#include <array>
#include <string>

class Progress;

// `ramulus analyze`: segmentation -> skeleton -> vessel tree -> cleaned tree,
// written in the library's text format, as VTK polylines, CSV, SWC and
// GraphML, plus the skeleton image.
class AnalyzeCommand
{
public:
  struct Options
  {
    std::string segmentation;
    std::string outFolder;
    bool hasStart = false;
    std::array<long, 3> start{{0, 0, 0}}; // voxel indices
    long cleaningIterations = -1;         // -1: plain thinning without cleaning passes
    bool manyNeighboursFirst = false;
    float relevance = 0.5f;
    bool keepCycles = false;
    bool clean = true;
    bool hasThreshold = false;
    double threshold = 0.0;
    bool quiet = false;
    AnnotateCommand::Options annotation; // segments and resection plan, optional
  };

  struct Result
  {
    ImageGeometry geometry;
    std::size_t objectVoxels = 0;
    std::size_t skeletonVoxels = 0;
    int extractedVessels = 0;
    FlatTree tree; // the cleaned tree, physical coordinates
    std::string treeFile, vtpFile, csvFile, swcFile, graphMlFile, skeletonFile;
  };

  static const char* help();
  static int run(int argc, char** argv);
  static Result analyze(const Options& options, Progress& progress, StageTimes& times);
  static void printSummary(const Result& result, std::ostream& out);
};

#endif
