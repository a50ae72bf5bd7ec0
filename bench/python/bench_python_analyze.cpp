// Times the analysis that ramulus.analyze runs (system selection, analysis,
// flattening for the outputs) on a phantom, called from C++: the baseline of
// the Python overhead benchmark (python_overhead.py calls the same through
// the package on the same phantom).
//
// usage: bench_python_analyze SIZE REPETITIONS
// prints: "size S seconds BEST vessels V"
#include "AnalyzeCommand.h"
#include "LibraryBridge.h"
#include "Progress.h"
#include "StageTimes.h"
#include "VesselPhantom.h"

#include <CommandLine.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
  unsigned size = 0;
  int repetitions = 0;
  CLI::App app("Times the analysis ramulus.analyze runs, called from C++, on a phantom of SIZE^3 voxels.",
               "bench_python_analyze");
  cmdline::configure(app);
  app.add_option("SIZE", size, "phantom extent in voxels per axis")->required()->check(cmdline::wholeNumber(8, 4096));
  app.add_option("REPETITIONS", repetitions, "runs; the best time is printed")
    ->required()
    ->check(cmdline::wholeNumber(1, 1000));
  int exitCode = 0;
  if (!cmdline::parse(app, argc, argv, exitCode))
    return exitCode;
  phantom::Parameters parameters; // the same as ramulus.phantom(size, 1)
  parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
  parameters.tissue = true;
  const phantom::Phantom p = phantom::generate(parameters);

  ImageGeometry geometry;
  geometry.size = {p.sizeX, p.sizeY, p.sizeZ};
  AnalyzeCommand::Options options;
  options.segmentation = "phantom";
  double best = 1e300;
  std::size_t vessels = 0;
  for (int r = 0; r < repetitions; ++r)
  {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> systemIndex;
    std::vector<std::size_t> perSystem;
    AnalyzeCommand::selectSystems(options, p.vessels.data(), p.vessels.size(), systemIndex, perSystem);
    Progress progress(false);
    StageTimes times;
    std::vector<unsigned char> skeleton;
    AnalyzeCommand::Result result =
      AnalyzeCommand::analyzeSelected(options, geometry, systemIndex, perSystem, progress, times, skeleton);
    result.tree = LibraryBridge::flattenForest(result.trees, result.geometry);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = seconds < best ? seconds : best;
    vessels = result.tree.vessels.size();
  }
  std::printf("size %u seconds %.6f vessels %zu\n", size, best, vessels);
  return 0;
}
