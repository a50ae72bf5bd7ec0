#include "AnalyzeCommand.h"

#include "Arguments.h"
#include "ExtractionLimits.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "LibraryBridge.h"
#include "OutputFile.h"
#include "Progress.h"
#include "TreeFile.h"
#include "UserError.h"

#include <Ramulus/Ramulus.h>

#include <cmath>
#include <iostream>
#include <list>
#include <memory>
#include <set>
#include <sstream>

namespace
{
// The distinct values of an image, at most `limit` of them, for messages.
std::string listValues(const std::set<float>& values, std::size_t total)
{
  std::ostringstream text;
  std::size_t shown = 0;
  for (float v : values)
  {
    text << (shown ? ", " : "") << v;
    if (++shown == 8)
      break;
  }
  if (total > shown)
    text << " and " << (total - shown) << " more";
  return text.str();
}

// Reads the segmentation into the 0/1 bytes of `target`. Without a
// threshold it must be binary: background 0 and one foreground value.
void loadSegmentation(const AnalyzeCommand::Options& options, ImageGeometry& geometry, unsigned char* target,
                      std::size_t& objectVoxels)
{
  ImageFile::readAsFloat(options.segmentation, geometry, [&](const float* voxels) {
    const std::size_t n = geometry.voxelCount();
    objectVoxels = 0;
    if (options.hasThreshold)
    {
      const float threshold = static_cast<float>(options.threshold);
      for (std::size_t i = 0; i < n; ++i)
        objectVoxels += target[i] = voxels[i] >= threshold ? 1 : 0;
    }
    else
    {
      // Binary: every voxel is 0 or the one foreground value (the first
      // non-zero value met).
      float foreground = 0.0f;
      bool binary = true;
      for (std::size_t i = 0; i < n && binary; ++i)
      {
        const float v = voxels[i];
        if (v == 0.0f)
          target[i] = 0;
        else if (foreground == 0.0f && !std::isnan(v))
        {
          foreground = v;
          target[i] = 1;
          ++objectVoxels;
        }
        else if (v == foreground)
        {
          target[i] = 1;
          ++objectVoxels;
        }
        else
          binary = false;
      }
      if (!binary)
      {
        std::set<float> values;
        for (std::size_t i = 0; i < n && values.size() < 1000; ++i)
          values.insert(voxels[i]);
        throw UserError("'" + options.segmentation + "' is not a binary segmentation: found the values " +
                        listValues(values, values.size()) +
                        "; give --threshold T to count voxels with a value of at least T as vessel");
      }
    }
  });
  if (objectVoxels == 0)
    throw UserError("'" + options.segmentation + "' holds no vessel voxels (the segmentation is empty)");
}
}

const char* AnalyzeCommand::help()
{
  return "usage: ramulus analyze SEGMENTATION --out DIR [options]\n"
         "\n"
         "Thins a binary vessel segmentation to a one-voxel skeleton, extracts the vessel tree\n"
         "with diameters and cleans it of irrelevant side branches.\n"
         "\n"
         "  SEGMENTATION              3-D image, vessel voxels non-zero, background 0\n"
         "                            (NIfTI, NRRD, MetaImage, ...); voxel sizes from its spacing\n"
         "  --out DIR                 folder for the results (created if missing)\n"
         "  --start X,Y,Z             start the tree at this voxel (indices from 0); default: the\n"
         "                            thickest end of the largest skeleton component\n"
         "  --cleaning-iterations N   remove surface spurs in the first N thinning passes\n"
         "  --many-neighbours-first   delete border voxels with many object neighbours first\n"
         "  --relevance T             relevance threshold of the cleaning (default 0.5): a side\n"
         "                            branch is removed when it stays within its parent's radius\n"
         "                            divided by T of the branching point\n"
         "  --keep-cycles             never remove side branches that close a cycle\n"
         "  --no-clean                keep the tree as extracted\n"
         "  --threshold T             count voxels with a value of at least T as vessel (for\n"
         "                            segmentations that are not binary)\n"
         "  --quiet                   no progress and no summary\n"
         "  --times                   print the time and peak memory of each stage\n"
         "\n"
         "Files written into DIR (all positions in millimetres):\n"
         "  tree.txt            the tree in the library's text format (\"QUNO-ZEB 2000 Tree\");\n"
         "                      positions are voxel index times spacing along the image axes\n"
         "  tree.txt.geometry   the segmentation's geometry, used by 'ramulus territories'\n"
         "  centrelines.vtp     one polyline per vessel in the image's physical space (origin and\n"
         "                      direction applied); point data radius, diameter; cell data\n"
         "                      vessel_id, parent_id, cyclic_id, segment, type\n"
         "  vessels.csv         one row per vessel: id, parent, elements, length, diameters, cycle\n"
         "  tree.swc            one sample per element with parent links (cycles in comments)\n"
         "  tree.graphml        branch and end points as nodes, vessels and cycles as edges\n"
         "  skeleton.EXT        the skeleton (1) in the input's format and geometry\n";
}

AnalyzeCommand::Result AnalyzeCommand::analyze(const Options& options, Progress& progress, StageTimes& times)
{
  Result result;
  times.start("read");
  // The geometry first: a start point outside the image fails before the
  // voxels are read.
  result.geometry = ImageFile::readGeometry(options.segmentation);
  const ImageGeometry& geometry = result.geometry;
  if (options.hasStart)
    for (int i = 0; i < 3; ++i)
      if (options.start[i] < 0 || options.start[i] >= static_cast<long>(geometry.size[i]))
        throw UserError("the start point " + std::to_string(options.start[0]) + "," +
                        std::to_string(options.start[1]) + "," + std::to_string(options.start[2]) +
                        " lies outside the image of " + std::to_string(geometry.size[0]) + " x " +
                        std::to_string(geometry.size[1]) + " x " + std::to_string(geometry.size[2]) + " voxels");
  ExtractionLimits::requireSkeletonizable(geometry, options.segmentation);
  // The skeletonizer takes the descriptor over; it stays valid as its volume.
  LibraryBridge::Descriptor input = LibraryBridge::makeDescriptor(geometry, ZORV_PIC_UNSIGNED_INT, 8);
  {
    ProgressStep step(progress, "reading " + options.segmentation);
    loadSegmentation(options, result.geometry, static_cast<unsigned char*>(input->data), result.objectVoxels);
  }
  FileSystem::makeFolder(options.outFolder);

  times.start("skeletonize");
  // The images outlive the skeletonizer and are ours to free; declared first
  // so that they go after it.
  LibraryBridge::Descriptor volume, distanceField;
  std::unique_ptr<SelleSkeletonizer> skeletonizer;
  zorvIpPicDescriptor* volumePic = input.release();
  if (options.cleaningIterations >= 0)
    skeletonizer.reset(new CleaningSelleSkeletonizer(volumePic, options.manyNeighboursFirst,
                                                     static_cast<unsigned>(options.cleaningIterations), false));
  else
    skeletonizer.reset(new SelleSkeletonizer(volumePic, options.manyNeighboursFirst, false));
  volume.reset(skeletonizer->getVolumePic());
  distanceField.reset(skeletonizer->getDistanceFieldPic());
  skeletonizer->setVolumeVoxelSizeX(static_cast<float>(geometry.spacing[0]));
  skeletonizer->setVolumeVoxelSizeY(static_cast<float>(geometry.spacing[1]));
  skeletonizer->setVolumeVoxelSizeZ(static_cast<float>(geometry.spacing[2]));
  {
    ProgressStep step(progress, "skeletonizing " + std::to_string(result.objectVoxels) + " vessel voxels");
    skeletonizer->skeletonize();
  }
  std::vector<unsigned char> skeleton(geometry.voxelCount());
  {
    const unsigned char* v = static_cast<const unsigned char*>(volume->data);
    for (std::size_t i = 0; i < skeleton.size(); ++i)
      result.skeletonVoxels += skeleton[i] = v[i] == 1 ? 1 : 0;
  }
  if (result.skeletonVoxels == 0)
    throw UserError("the skeleton of '" + options.segmentation + "' is empty");
  ExtractionLimits::requireTraceable(static_cast<const unsigned char*>(volume->data), geometry, options.hasStart,
                                     options.segmentation);

  times.start("extract");
  ArVesselTree tree;
  {
    ProgressStep step(progress, "tracking vessels along " + std::to_string(result.skeletonVoxels) +
                                  " skeleton voxels");
    BreadthFirstTreeExtractor extractor;
    std::unique_ptr<Point3D> start;
    if (options.hasStart)
      start.reset(new Point3D(static_cast<short>(options.start[0]), static_cast<short>(options.start[1]),
                              static_cast<short>(options.start[2])));
    try
    {
      tree = extractor.getTree(skeletonizer->getVolume(), skeletonizer->getSkeletalVoxels(), start.get());
    }
    catch (const std::runtime_error& e)
    {
      throw UserError(std::string("tree extraction failed: ") + e.what() +
                      (options.hasStart ? " (is the start point near the vessels?)" : ""));
    }
  }
  result.extractedVessels = LibraryBridge::vesselCount(tree);
  skeletonizer.reset();

  if (options.clean)
  {
    times.start("clean");
    ProgressStep step(progress, "cleaning " + std::to_string(result.extractedVessels) + " vessels");
    RelevanceVesselTreeCleaner cleaner(options.relevance, options.keepCycles);
    cleaner.cleanTree(tree);
  }

  times.start("write");
  {
    ProgressStep step(progress, "writing results");
    result.tree = LibraryBridge::flatten(tree, geometry);
    const std::string& dir = options.outFolder;
    result.treeFile = FileSystem::join(dir, "tree.txt");
    result.vtpFile = FileSystem::join(dir, "centrelines.vtp");
    result.csvFile = FileSystem::join(dir, "vessels.csv");
    result.swcFile = FileSystem::join(dir, "tree.swc");
    result.graphMlFile = FileSystem::join(dir, "tree.graphml");
    result.skeletonFile = FileSystem::join(
      dir, "skeleton" + ImageFile::singleFileExtension(ImageFile::extension(options.segmentation)));
    OutputFile vtp(result.vtpFile), csv(result.csvFile), swc(result.swcFile), graphMl(result.graphMlFile),
      skeletonImage(result.skeletonFile);
    FlatTreeWriters::writeVtp(result.tree, vtp.temporaryPath());
    FlatTreeWriters::writeCsv(result.tree, csv.temporaryPath());
    FlatTreeWriters::writeSwc(result.tree, swc.temporaryPath(), options.segmentation);
    FlatTreeWriters::writeGraphMl(result.tree, graphMl.temporaryPath());
    ImageFile::write(skeletonImage.temporaryPath(), geometry, skeleton.data());
    // The text tree last, then its geometry: a tree file is only there with
    // everything that belongs to it.
    for (OutputFile* f : {&vtp, &csv, &swc, &graphMl, &skeletonImage})
      f->commit();
    TreeFile::writeGeometry(geometry, TreeFile::geometryPath(result.treeFile));
    TreeFile::write(tree, result.treeFile);
  }
  times.stop();
  return result;
}

void AnalyzeCommand::printSummary(const Result& r, std::ostream& out)
{
  out << "segmentation: " << r.geometry.size[0] << " x " << r.geometry.size[1] << " x " << r.geometry.size[2]
      << " voxels of " << r.geometry.spacing[0] << " x " << r.geometry.spacing[1] << " x " << r.geometry.spacing[2]
      << " mm, " << r.objectVoxels << " vessel voxels\n"
      << "skeleton: " << r.skeletonVoxels << " voxels\n"
      << "tree: " << r.extractedVessels << " vessels extracted, " << r.tree.vessels.size() << " after cleaning, "
      << r.tree.branchingCount() << " branchings, total centre-line length " << r.tree.totalLength() << " mm\n";
  int cycles = 0;
  for (const FlatVessel& v : r.tree.vessels)
    cycles += v.cyclicId != -1;
  if (cycles)
    out << "cycles: " << cycles << " vessels close a cycle\n";
  out << "written:\n  " << r.treeFile << "\n  " << r.vtpFile << "\n  " << r.csvFile << "\n  " << r.swcFile << "\n  "
      << r.graphMlFile << "\n  " << r.skeletonFile << "\n";
}

int AnalyzeCommand::run(int argc, char** argv)
{
  Arguments args("analyze", argc, argv, {"out", "start", "cleaning-iterations", "relevance", "threshold"},
                 {"many-neighbours-first", "keep-cycles", "no-clean", "quiet", "times"});
  if (args.helpRequested())
  {
    std::cout << help();
    return 0;
  }
  if (args.positional().size() != 1)
    throw UserError("expected one SEGMENTATION image (see 'ramulus analyze --help')");
  Options options;
  options.segmentation = args.positional().front();
  options.outFolder = args.required("out");
  if (args.has("start"))
  {
    options.hasStart = true;
    const auto s = args.triple("start");
    for (int i = 0; i < 3; ++i)
    {
      if (s[i] != std::floor(s[i]) || std::fabs(s[i]) > 1e6)
        throw UserError("--start expects whole voxel indices X,Y,Z");
      options.start[i] = static_cast<long>(s[i]);
    }
  }
  options.cleaningIterations = args.integer("cleaning-iterations", -1, 0, 1000000);
  options.manyNeighboursFirst = args.has("many-neighbours-first");
  options.relevance = static_cast<float>(args.number("relevance", 0.5));
  if (!(options.relevance > 0.0f))
    throw UserError("--relevance must be a positive number");
  options.keepCycles = args.has("keep-cycles");
  options.clean = !args.has("no-clean");
  options.hasThreshold = args.has("threshold");
  options.threshold = args.number("threshold", 0.0);
  options.quiet = args.has("quiet");

  Progress progress(!options.quiet && Progress::terminalAttached());
  StageTimes times;
  const Result result = analyze(options, progress, times);
  if (!options.quiet)
    printSummary(result, std::cout);
  if (args.has("times"))
    times.print(std::cout);
  return 0;
}
