#include "AnalyzeCommand.h"

#include "FileSystem.h"
#include "ImageFile.h"
#include "LibraryBridge.h"
#include "OutputSet.h"
#include "Progress.h"
#include "TreeFile.h"
#include "UserError.h"

#include <Ramulus/Ramulus.h>

#include <CommandLine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace
{
namespace an = ramulus::analysis;

std::string triple(const std::array<double, 3>& p)
{
  std::ostringstream text;
  text << p[0] << "," << p[1] << "," << p[2];
  return text.str();
}

}

namespace
{
an::Grid gridOf(const ImageGeometry& geometry)
{
  an::Grid grid;
  grid.size = geometry.size;
  grid.spacing = geometry.spacing;
  grid.origin = geometry.origin;
  grid.direction = geometry.direction;
  return grid;
}
}

// "portal=1,hepatic=2" -> systems typed PORTA and HEPA.
std::vector<an::VesselSystem> AnalyzeCommand::parseSystems(const std::string& text)
{
  std::vector<an::VesselSystem> systems;
  std::istringstream list(text);
  std::string item;
  while (std::getline(list, item, ','))
  {
    const std::size_t eq = item.find('=');
    an::VesselSystem system;
    system.name = item.substr(0, eq);
    if (system.name == "portal")
      system.type = VesselProperties::PORTA;
    else if (system.name == "hepatic")
      system.type = VesselProperties::HEPA;
    else
      throw UsageError("--systems expects NAME=LABEL items with NAME portal or hepatic, e.g. portal=1,hepatic=2; got '" +
                      item + "'");
    char* end = nullptr;
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    system.label = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(system.label))
      throw UsageError("--systems: '" + item + "' needs a numeric label after '='");
    for (const an::VesselSystem& other : systems)
      if (other.name == system.name || other.label == system.label)
        throw UsageError("--systems: each system and each label may appear only once ('" + item + "')");
    systems.push_back(system);
  }
  if (systems.empty())
    throw UsageError("--systems expects NAME=LABEL items, e.g. portal=1,hepatic=2");
  return systems;
}

namespace
{
const char* const Description =
  "Skeletonizes a vessel segmentation, extracts and cleans the vessel trees and writes them in several\n"
  "formats.\n"
  "\n"
  "Thins the segmentation to a one-voxel skeleton and makes every connected component of every vessel\n"
  "system a tree of its own (a forest), with radii from the distance map, spurs removed and irrelevant\n"
  "side branches cleaned away.";

const char* const Footer =
  "Radius of an element: the largest value, in the 3 x 3 x 3 neighbourhood of its voxel, of the\n"
  "exact Euclidean distance map with the voxel spacing (distance in millimetres from a voxel\n"
  "centre to the nearest background voxel centre). The library's own diameter, 2 (d - s/2)\n"
  "from the thinning distance d and the smallest voxel size s, is kept beside it.\n"
  "\n"
  "Files written into DIR (all positions in millimetres):\n"
  "  tree.txt            the forest in the library's text format (\"QUNO-ZEB 2000 Tree\"): one\n"
  "                      tree text per tree, tree 0 first; element diameter = 2 x radius,\n"
  "                      fifth element value = the library's diameter; positions are voxel\n"
  "                      index times spacing along the image axes\n"
  "  tree.txt.geometry   the segmentation's geometry, used by 'ramulus territories'\n"
  "  centrelines.vtp     one polyline per vessel in the image's physical space (origin and\n"
  "                      direction applied) and one two-point line per closed cycle; point\n"
  "                      data radius, diameter, library_radius; cell data vessel_id,\n"
  "                      parent_id, cyclic_id, segment (0: none), type, tree, kind (0 vessel,\n"
  "                      1 cycle)\n"
  "  vessels.csv         one row per vessel: id, parent, elements, length, diameters, cycle,\n"
  "                      tree, type, end points, straight length, tortuosity, both radii\n"
  "  tree.swc            one sample per element with parent links, one root per tree\n"
  "                      (cycles in comments)\n"
  "  tree.graphml        branch and end points as nodes, vessels and cycles as edges\n"
  "  skeleton.EXT        the skeleton (1) in the input's format and geometry\n"
  "\n"
  "Vessel ids are unique across the forest; a cyclic id always names a vessel in the files.";

// What the command line gives beyond the options themselves.
struct Given
{
  AnalyzeCommand::Options options;
  std::string start, startMm, systems;
  bool noClean = false, noFill = false, noTipRecovery = false, times = false;
  CLI::Option* threshold = nullptr;
  CLI::Option* label = nullptr;
  CLI::Option* maxCavity = nullptr;
  double labelValue = 0.0;
};
}

std::array<double, 3> AnalyzeCommand::startIndex(const Options& options, const ImageGeometry& geometry)
{
  std::array<double, 3> start{{0.0, 0.0, 0.0}};
  if (options.hasStart)
    for (int i = 0; i < 3; ++i)
      start[i] = static_cast<double>(options.start[i]);
  if (options.hasStartMm)
    start = gridOf(geometry).indexFromPhysical(options.startMm);
  if (options.hasStart || options.hasStartMm)
    for (int i = 0; i < 3; ++i)
      if (!(start[i] > -0.5 && start[i] < static_cast<double>(geometry.size[i]) - 0.5))
        throw UserError("the start point " +
                        (options.hasStartMm ? triple(options.startMm) + " mm (voxel " + triple(start) + ")"
                                            : triple(start)) +
                        " lies outside the image of " + std::to_string(geometry.size[0]) + " x " +
                        std::to_string(geometry.size[1]) + " x " + std::to_string(geometry.size[2]) + " voxels");
  return start;
}

ramulus::analysis::Selection AnalyzeCommand::selectionOf(const Options& options)
{
  an::Selection selection = options.selection;
  if (options.hasThreshold)
  {
    selection.mode = an::Selection::Threshold;
    selection.threshold = options.threshold;
  }
  return selection;
}

template <typename T>
void AnalyzeCommand::selectSystems(const Options& options, const T* voxels, std::size_t count,
                                   std::vector<std::uint8_t>& systemIndex, std::vector<std::size_t>& perSystem)
{
  systemIndex.resize(count);
  try
  {
    an::selectSystems(voxels, count, selectionOf(options), systemIndex.data(), perSystem);
  }
  catch (const an::SelectionError& e)
  {
    throw UserError("'" + options.segmentation + "' " + e.what() +
                    "; give --threshold T to count voxels with a value of at least T as vessel, or --label / "
                    "--systems for a label image");
  }
}

template void AnalyzeCommand::selectSystems(const Options&, const std::uint8_t*, std::size_t,
                                            std::vector<std::uint8_t>&, std::vector<std::size_t>&);
template void AnalyzeCommand::selectSystems(const Options&, const std::uint16_t*, std::size_t,
                                            std::vector<std::uint8_t>&, std::vector<std::size_t>&);
template void AnalyzeCommand::selectSystems(const Options&, const std::int16_t*, std::size_t,
                                            std::vector<std::uint8_t>&, std::vector<std::size_t>&);
template void AnalyzeCommand::selectSystems(const Options&, const std::int32_t*, std::size_t,
                                            std::vector<std::uint8_t>&, std::vector<std::size_t>&);
template void AnalyzeCommand::selectSystems(const Options&, const float*, std::size_t, std::vector<std::uint8_t>&,
                                            std::vector<std::size_t>&);
template void AnalyzeCommand::selectSystems(const Options&, const double*, std::size_t, std::vector<std::uint8_t>&,
                                            std::vector<std::size_t>&);

AnalyzeCommand::Result AnalyzeCommand::analyze(const Options& options, Progress& progress, StageTimes& times)
{
  times.start("read");
  // Outputs checked before any work; the folder is locked while we run.
  OutputSet outputs;
  outputs.expectFolder(options.outFolder);
  // The geometry first: a start point outside the image fails before the
  // voxels are read.
  const ImageGeometry geometry = ImageFile::readGeometry(options.segmentation);
  startIndex(options, geometry);
  std::vector<std::uint8_t> systemIndex;
  std::vector<std::size_t> perSystem;
  ImageGeometry read = geometry;
  {
    ProgressStep step(progress, "reading " + options.segmentation);
    // An 8-bit NIfTI segmentation is read into the index volume and selected
    // in place; any other in the stored type (8-bit stays 8-bit in memory).
    if (ImageFile::readUInt8Into(options.segmentation, read, systemIndex))
      selectSystems(options, systemIndex.data(), geometry.voxelCount(), systemIndex, perSystem);
    else
      ImageFile::readVoxelsOf<std::uint8_t, std::uint16_t, std::int16_t, std::int32_t, float, double>(
        options.segmentation, read, [&](const auto* voxels) {
          selectSystems(options, voxels, geometry.voxelCount(), systemIndex, perSystem);
        });
  }
  std::vector<unsigned char> skeleton;
  Result result = analyzeSelected(options, read, systemIndex, perSystem, progress, times, skeleton);

  times.start("write");
  {
    ProgressStep step(progress, "writing results");
    writeOutputs(result, skeleton, options.outFolder, options.segmentation,
                 ImageFile::singleFileExtension(ImageFile::extension(options.segmentation)), outputs);
    outputs.commit();
  }
  times.stop();
  return result;
}

AnalyzeCommand::Result AnalyzeCommand::analyzeSelected(const Options& options, const ImageGeometry& geometry,
                                                       std::vector<std::uint8_t>& systemIndex,
                                                       const std::vector<std::size_t>& perSystem, Progress& progress,
                                                       StageTimes& times, std::vector<unsigned char>& skeleton)
{
  Result result;
  result.geometry = geometry;
  const std::array<double, 3> start = startIndex(options, geometry);
  const an::Grid grid = gridOf(geometry);
  const an::Selection selection = selectionOf(options);
  const std::vector<an::VesselSystem> systems = selection.resultingSystems();
  for (std::size_t k : perSystem)
    result.objectVoxels += k;
  if (result.objectVoxels == 0)
    throw UserError("'" + options.segmentation + "' holds no vessel voxels (" +
                    (selection.mode == an::Selection::Labels ? std::string("none has the selected labels")
                                                             : std::string("the segmentation is empty")) +
                    ")");

  an::AnalysisOptions analysis;
  analysis.minVoxels = options.minVoxels;
  analysis.fillCavities = options.fill;
  analysis.maxCavityVoxels = options.maxCavityVoxels;
  analysis.hasStart = options.hasStart || options.hasStartMm;
  analysis.start = start;
  analysis.cleaningIterations = options.cleaningIterations;
  analysis.manyNeighboursFirst = options.manyNeighboursFirst;
  analysis.spurFactor = options.spurFactor;
  analysis.pruneCycles = options.pruneCycles;
  analysis.extendEnds = options.extendEnds;
  analysis.recoverTips = options.recoverTips;
  analysis.clean = options.clean;
  analysis.relevance = options.relevance;
  analysis.keepCycles = options.keepCycles;

  an::Forest forest;
  std::vector<std::size_t> skeletonVoxels;
  {
    std::unique_ptr<ProgressStep> step;
    try
    {
      // The index volume is handed over and freed once the last system's
      // mask is made: the distance map does not share the memory with it.
      forest = an::analyzeForest(grid, std::move(systemIndex), systems, analysis, &result.report, &skeletonVoxels,
                                 [&](const std::string& stage, const std::string& description) {
                                   times.start(stage);
                                   step.reset();
                                   step.reset(new ProgressStep(progress, description));
                                 });
    }
    catch (const an::StartError& e)
    {
      throw UserError(e.what());
    }
    catch (const std::runtime_error& e)
    {
      throw UserError(std::string("the analysis failed: ") + e.what());
    }
  }
  std::vector<std::uint8_t>().swap(systemIndex);
  skeleton.assign(geometry.voxelCount(), 0);
  for (std::size_t i : skeletonVoxels)
    skeleton[i] = 1;
  for (const an::SystemReport& s : result.report.systems)
    result.skeletonVoxels += s.skeletonVoxels;
  if (forest.trees.empty())
    throw UserError("no vessel tree in '" + options.segmentation + "': " +
                    (result.skeletonVoxels == 0 ? std::string("the skeleton is empty")
                                                : "no skeleton component gave a tree" + an::failureNote(result.report)) +
                    (options.minVoxels > 1 ? " (components below --min-voxels " + std::to_string(options.minVoxels) +
                                               " are dropped)"
                                           : std::string()));
  result.trees = forest.trees;
  result.info = forest.info;
  for (const an::TreeInfo& t : forest.info)
    result.extractedVessels += t.extractedVessels;

  if (options.annotation.any())
  {
    times.start("annotate");
    AnnotateCommand::annotate(result.trees, geometry, options.annotation);
  }

  return result;
}

void AnalyzeCommand::writeOutputs(Result& result, const std::vector<unsigned char>& skeleton, const std::string& dir,
                                  const std::string& source, const std::string& skeletonExtension, OutputSet& outputs)
{
  result.tree = LibraryBridge::flattenForest(result.trees, result.geometry);
  result.treeFile = FileSystem::join(dir, "tree.txt");
  result.vtpFile = FileSystem::join(dir, "centrelines.vtp");
  result.csvFile = FileSystem::join(dir, "vessels.csv");
  result.swcFile = FileSystem::join(dir, "tree.swc");
  result.graphMlFile = FileSystem::join(dir, "tree.graphml");
  result.skeletonFile = FileSystem::join(dir, "skeleton" + skeletonExtension);
  const std::string vtp = outputs.stage(result.vtpFile), csv = outputs.stage(result.csvFile),
                    swc = outputs.stage(result.swcFile), graphMl = outputs.stage(result.graphMlFile),
                    image = outputs.stage(result.skeletonFile);
  // The text forest staged last: it is the set's key, so a tree file is
  // only there with everything that belongs to it.
  const std::string geometryFile = outputs.stage(TreeFile::geometryPath(result.treeFile)),
                    treeFile = outputs.stage(result.treeFile);
  auto writeText = [&](bool beforeImage) {
    if (beforeImage)
    {
      FlatTreeWriters::writeVtp(result.tree, vtp);
      FlatTreeWriters::writeCsv(result.tree, csv);
      FlatTreeWriters::writeSwc(result.tree, swc, source);
      FlatTreeWriters::writeGraphMl(result.tree, graphMl);
    }
    else
    {
      TreeFile::writeGeometry(result.geometry, geometryFile);
      TreeFile::writeForest(result.trees, treeFile);
    }
  };
  auto writeImage = [&] { ImageFile::write(image, result.geometry, skeleton.data()); };
  // The skeleton image compresses on its own threads while this one writes
  // the text files.
  std::exception_ptr imageError;
  bool failed = false;
  {
    std::thread imageWriter([&] {
      try
      {
        writeImage();
      }
      catch (...)
      {
        imageError = std::current_exception();
      }
    });
    try
    {
      writeText(true);
      writeText(false);
    }
    catch (...)
    {
      failed = true;
    }
    imageWriter.join();
  }
  if (!failed && !imageError)
    return;
  // A failure (a full disk, a size limit) is to name the file that the order
  // of the files meets first, whatever the threads did: clear what was
  // written and write the files one after the other, as the order says.
  for (const std::string& path : {vtp, csv, swc, graphMl, image, geometryFile, treeFile})
    std::remove(path.c_str());
  writeText(true);
  writeImage();
  writeText(false);
}

void AnalyzeCommand::printSummary(const Result& r, std::ostream& out)
{
  out << "segmentation: " << r.geometry.size[0] << " x " << r.geometry.size[1] << " x " << r.geometry.size[2]
      << " voxels of " << r.geometry.spacing[0] << " x " << r.geometry.spacing[1] << " x " << r.geometry.spacing[2]
      << " mm, " << r.objectVoxels << " vessel voxels\n";
  for (const an::SystemReport& s : r.report.systems)
  {
    const an::ComponentReport& c = s.components;
    out << "system " << s.system.name << ": " << s.selectedVoxels << " voxels, " << c.components << " components";
    if (c.removedComponents)
      out << ", " << c.removedComponents << " smaller components dropped (" << c.removedVoxels << " voxels)";
    if (c.filledCavities)
      out << ", " << c.filledCavities << " cavities filled (" << c.filledVoxels << " voxels)";
    out << ", skeleton " << s.skeletonVoxels << " voxels, " << s.trees << " trees";
    if (s.failedComponents)
      out << " (" << s.failedComponents << " skeleton components gave no tree)";
    out << "\n";
  }
  out << "forest: " << r.trees.size() << " trees, " << r.extractedVessels << " vessels extracted, "
      << r.tree.vessels.size() << " after spur removal and cleaning, " << r.tree.branchingCount()
      << " branchings, total centre-line length " << r.tree.totalLength() << " mm\n";
  const std::size_t shown = std::min<std::size_t>(r.trees.size(), 20);
  for (std::size_t t = 0; t < shown; ++t)
  {
    const an::TreeInfo& info = r.info[t];
    int vessels = 0;
    double length = 0.0;
    for (const FlatVessel& v : r.tree.vessels)
      if (v.tree == static_cast<int>(t))
      {
        ++vessels;
        length += v.length();
      }
    const std::array<double, 3> root = r.geometry.indexToPhysical(
      static_cast<double>(info.rootVoxel[0]), static_cast<double>(info.rootVoxel[1]),
      static_cast<double>(info.rootVoxel[2]));
    out << "  tree " << t << " (" << info.system << "): root at voxel " << info.rootVoxel[0] << ","
        << info.rootVoxel[1] << "," << info.rootVoxel[2] << " = " << triple(root) << " mm"
        << (info.rootFromStart ? " (start point)" : "") << ", " << vessels << " vessels, " << length << " mm, "
        << info.skeletonVoxels << " skeleton voxels";
    if (info.removedSpurs)
      out << ", " << info.removedSpurs << " spurs removed";
    out << "\n";
  }
  if (r.trees.size() > shown)
    out << "  ... and " << (r.trees.size() - shown) << " smaller trees\n";
  int cycles = 0;
  for (const FlatVessel& v : r.tree.vessels)
    cycles += v.cyclicId != -1;
  if (cycles)
    out << "cycles: " << cycles << " vessels close a cycle\n";
  out << "written:\n  " << r.treeFile << "\n  " << r.vtpFile << "\n  " << r.csvFile << "\n  " << r.swcFile << "\n  "
      << r.graphMlFile << "\n  " << r.skeletonFile << "\n";
}

namespace
{
int runAnalyze(Given& given)
{
  AnalyzeCommand::Options options = given.options;
  if (!given.start.empty() && !given.startMm.empty())
    throw UsageError("give either --start or --start-mm, not both");
  if (!given.start.empty())
  {
    options.hasStart = true;
    const auto s = cmdline::toTriple(given.start);
    for (int i = 0; i < 3; ++i)
    {
      if (s[i] != std::floor(s[i]) || std::fabs(s[i]) > 1e6)
        throw UsageError("--start expects whole voxel indices X,Y,Z");
      options.start[i] = static_cast<long>(s[i]);
    }
  }
  if (!given.startMm.empty())
  {
    options.hasStartMm = true;
    options.startMm = cmdline::toTriple(given.startMm);
  }
  options.clean = !given.noClean;
  options.recoverTips = !given.noTipRecovery;
  const int selections = (given.threshold->count() > 0) + (given.label->count() > 0) + !given.systems.empty();
  if (selections > 1)
    throw UsageError("give only one of --threshold, --label and --systems");
  options.hasThreshold = given.threshold->count() > 0;
  if (given.label->count() > 0)
  {
    options.selection.mode = an::Selection::Labels;
    an::VesselSystem system;
    system.name = "vessels";
    system.label = given.labelValue;
    options.selection.systems = {system};
  }
  if (!given.systems.empty())
  {
    options.selection.mode = an::Selection::Labels;
    options.selection.systems = AnalyzeCommand::parseSystems(given.systems);
    for (const an::VesselSystem& s : options.selection.systems)
      if (s.label == 0.0)
        throw UsageError("--systems: label 0 is background");
  }
  options.fill = !given.noFill;
  if (given.noFill && given.maxCavity->count() > 0)
    throw UsageError("--no-fill and --max-cavity contradict each other");

  Progress progress(!options.quiet && Progress::terminalAttached());
  StageTimes times;
  const AnalyzeCommand::Result result = AnalyzeCommand::analyze(options, progress, times);
  if (!options.quiet)
    AnalyzeCommand::printSummary(result, std::cout);
  if (given.times)
    times.print(std::cout);
  return 0;
}
}

Command AnalyzeCommand::declare(CLI::App& tool)
{
  CLI::App* cmd = tool.add_subcommand("analyze", Description);
  cmd->footer(Footer);
  auto given = std::make_shared<Given>();
  Options& o = given->options;
  cmd->add_option("SEGMENTATION", o.segmentation,
                  "3-D image (NIfTI, NRRD, MetaImage, ...); voxel sizes from its spacing. Without --threshold, "
                  "--label or --systems it must be binary: background 0 and one vessel value")
    ->required();
  cmd->add_option("--out", o.outFolder, "folder for the results (created if missing)")
    ->required()
    ->type_name("DIR")
    ->check(cmdline::nonEmpty());

  const char* const voxels = "Vessel voxels";
  given->threshold = cmd->add_option("--threshold", o.threshold, "vessel = value of at least T (one system, typed portal)")
                       ->type_name("T")
                       ->check(cmdline::number())
                       ->group(voxels);
  given->label = cmd->add_option("--label", given->labelValue, "vessel = value exactly L (one system, typed portal)")
                   ->type_name("L")
                   ->check(cmdline::numberWhere([](double v) { return v != 0.0; }, "",
                                                "must be a finite non-zero voxel value (0 is background)"))
                   ->group(voxels);
  cmd->add_option("--systems", given->systems,
                  "each label a vessel system of its own, analysed separately and typed portal (2) or hepatic (1) "
                  "in its trees")
    ->type_name("portal=1,hepatic=2")
    ->group(voxels);
  cmd->add_option("--min-voxels", o.minVoxels,
                  "drop vessel components (26-connected) of fewer than N voxels (0 keeps all); the summary reports "
                  "what was dropped")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 1000000000))
    ->capture_default_str()
    ->group(voxels);
  given->maxCavity = cmd->add_option("--max-cavity", o.maxCavityVoxels,
                                     "fill enclosed background cavities (6-connected, not touching the image border) "
                                     "of at most N voxels")
                       ->type_name("N")
                       ->check(cmdline::wholeNumber(0, 1000000000))
                       ->capture_default_str()
                       ->group(voxels);
  cmd->add_flag("--no-fill", given->noFill, "leave cavities as they are")->group(voxels);

  const char* const roots = "Roots (each tree starts at its inlet, by default the skeleton end point of largest radius)";
  cmd->add_option("--start", given->start,
                  "the tree nearest to this voxel (indices from 0) starts at its skeleton voxel nearest to it; "
                  "refused when that voxel is farther than its radius plus two voxel diagonals")
    ->type_name("X,Y,Z")
    ->check(cmdline::triple())
    ->group(roots);
  cmd->add_option("--start-mm", given->startMm, "the same with a point in physical millimetres")
    ->type_name("X,Y,Z")
    ->check(cmdline::triple())
    ->group(roots);

  const char* const thinning = "Thinning";
  cmd->add_option("--cleaning-iterations", o.cleaningIterations,
                  "remove surface spurs in the first N thinning passes; each pass also erodes thin vessels (a "
                  "radius-1.5 voxel tube can vanish), so only for thick vessels on very rough surfaces")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 1000000))
    ->group(thinning);
  cmd->add_flag("--many-neighbours-first", o.manyNeighboursFirst,
                "delete border voxels with many object neighbours first")
    ->group(thinning);
  cmd->add_flag("--extend-ends", o.extendEnds,
                "continue each skeleton end along its line towards the vessel's end while the distance map keeps "
                "its level (thinning ends short)")
    ->group(thinning);
  cmd->add_flag("--no-tip-recovery", given->noTipRecovery,
                "keep the skeleton's ends where thinning left them; by default vessel ends thinning eroded (more "
                "than a voxel beyond the surface around the nearest skeleton voxel, along the vessel) get a "
                "centre-line through the vessel up to their end cap")
    ->group(thinning);

  const char* const cleaning = "Spurs and cleaning (in this order)";
  cmd->add_option("--spur-factor", o.spurFactor,
                  "remove terminal branches that reach less than F times the distance-map radius at their "
                  "junction (their length plus the radius at their end), repeated until none is left (0 turns "
                  "it off); branches in a cycle stay")
    ->type_name("F")
    ->check(cmdline::numberWhere([](double v) { return v >= 0.0 && v <= 100.0; }, "0 to 100",
                                 "must be between 0 (off) and 100"))
    ->capture_default_str()
    ->group(cleaning);
  cmd->add_flag("--prune-cycles", o.pruneCycles, "let spur removal take branches that close a cycle too")
    ->group(cleaning);
  cmd->add_option("--relevance", o.relevance,
                  "relevance threshold of the library's cleaner: a side branch is removed when all its elements "
                  "stay within r / (1 - T) of the branching point, r the parent's radius at its last element "
                  "(T = 0.5: within 2 r)")
    ->type_name("T")
    ->check(cmdline::numberWhere([](double v) { return v >= 0.0 && v < 1.0; }, "0 <= T < 1",
                                 "must be at least 0 and below 1 (a side branch is kept when it reaches beyond "
                                 "r / (1 - T)); got {}"))
    ->capture_default_str()
    ->group(cleaning);
  cmd->add_flag("--keep-cycles", o.keepCycles, "the cleaner never removes side branches that close a cycle")
    ->group(cleaning);
  cmd->add_flag("--no-clean", given->noClean, "skip the library's cleaner")->group(cleaning);

  const char* const other = "Annotation and output";
  AnnotateCommand::declareImages(*cmd, o.annotation, other);
  cmd->add_flag("--quiet", o.quiet, "no progress and no summary")->group(other);
  cmd->add_flag("--times", given->times, "print the time and peak memory of each stage")->group(other);

  return {cmd, [given]() { return runAnalyze(*given); }};
}

