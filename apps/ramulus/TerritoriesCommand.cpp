#include "TerritoriesCommand.h"

#include "FileSystem.h"
#include "Forest.h"
#include "ImageFile.h"
#include "LibraryBridge.h"
#include "Progress.h"
#include "StagedOutputs.h"
#include "TreeFile.h"
#include "TreePlacement.h"
#include "UserError.h"

#include <Ramulus/Ramulus.h>

#include <CommandLine.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

namespace
{
AbstractVesselTreeSampler* makeSampler(const std::string& system)
{
  if (system == "all")
    return new EntireVesselTreeSampler();
  if (system == "portal")
    return new PortaVesselTreeSampler();
  if (system == "hepatic")
    return new HepaVesselTreeSampler();
  if (system == "defined-portal")
    return new OnlyDefinedPortaVesselTreeSampler();
  if (system == "defined-hepatic")
    return new OnlyDefinedHepaVesselTreeSampler();
  throw UsageError("--system must be one of portal, hepatic, all, defined-portal, defined-hepatic; got '" +
                  system + "'");
}

std::string withSuffix(const std::string& path, const std::string& suffix, const std::string& extension)
{
  const std::string ext = ImageFile::extension(path);
  return path.substr(0, path.size() - ext.size()) + suffix + (extension.empty() ? ext : extension);
}

// The samples of the chosen system placed in the tissue mask: how many lie on
// tissue voxels. A tree placed beside the mask (a wrong geometry file or
// transform) would otherwise give territories without any error.
std::size_t samplesOnTissue(const VesselElementList& samples, const Affine& placement, const ImageGeometry& tissue,
                            const unsigned char* mask)
{
  std::size_t inside = 0;
  for (const VesselElementID& s : samples)
  {
    std::size_t index;
    if (TreePlacement::voxelAt(tissue, placement.apply(s.position.x, s.position.y, s.position.z), index) &&
        mask[index])
      ++inside;
  }
  return inside;
}

std::vector<Label> idLabels(const std::vector<VesselRow>& vessels)
{
  std::vector<Label> labels;
  for (const VesselRow& v : vessels)
  {
    std::string name = "vessel " + std::to_string(v.id) + " " + vesselcodes::typeName(v.type);
    if (vesselcodes::segmentLabel(v.segmentCode))
      name += " segment " + std::to_string(vesselcodes::segmentLabel(v.segmentCode));
    labels.push_back({static_cast<unsigned>(v.id), name});
  }
  return labels;
}
}

namespace
{
const char* const Description =
  "Assigns every tissue voxel to its nearest vessel.\n"
  "\n"
  "Every tissue voxel goes to the vessel of its nearest centre-line sample (exact search, ties to\n"
  "the sample listed first); writes the vessel-ID volume in the tissue mask's geometry, and a\n"
  "table of territory volumes.";

struct Given
{
  TerritoriesCommand::Options options;
  std::string cut;
  bool times = false;
};

int runTerritories(const Given& given)
{
  TerritoriesCommand::Options options = given.options;
  if (!given.cut.empty())
    for (long long id : cmdline::toWholeNumbers(given.cut))
      options.cut.push_back(static_cast<long>(id));
  if ((!options.outCut.empty() || !options.outCutDistance.empty()) && options.cut.empty())
    throw UsageError("--out-cut and --out-cut-distance need --cut ID,...");
  delete makeSampler(options.system); // reject a bad --system before any work

  Progress progress(!options.quiet && Progress::terminalAttached());
  StageTimes times;
  const TerritoriesCommand::Result result = TerritoriesCommand::compute(options, progress, times);
  if (!options.quiet)
    TerritoriesCommand::printSummary(result, std::cout);
  if (given.times)
    times.print(std::cout);
  return 0;
}
}

Command TerritoriesCommand::declare(CLI::App& tool)
{
  CLI::App* cmd = tool.add_subcommand("territories", Description);
  cmd->footer("Prints the territory volume in ml per vessel id.");
  auto given = std::make_shared<Given>();
  Options& o = given->options;
  cmd->add_option("--tissue", o.tissue, "3-D tissue mask: non-zero voxels are tissue")
    ->required()
    ->type_name("MASK")
    ->check(cmdline::nonEmpty());
  cmd->add_option("--tree", o.tree, "tree file written by 'ramulus analyze' (tree.txt)")
    ->required()
    ->type_name("TREE")
    ->check(cmdline::nonEmpty());
  cmd->add_option("--system", o.system,
                  "which vessels supply tissue: all, portal, hepatic, defined-portal, defined-hepatic (defined: "
                  "annotated with a segment, see 'ramulus annotate')")
    ->type_name("S")
    ->capture_default_str();
  cmd->add_option("--transform", o.transform,
                  "4 x 4 matrix (16 numbers, row by row) of a registration between two scans: maps physical points "
                  "(mm) of the segmentation the tree came from onto those of the tissue mask. Without it both "
                  "images share one physical space; their grids may differ (each image's origin, spacing and "
                  "direction place the tree)")
    ->type_name("FILE");
  cmd->add_flag("--same-grid", o.sameGrid,
                "for a tree without its geometry file (TREE.geometry): the mask is in the very grid of the "
                "segmentation the tree came from");
  cmd->add_option("--min-inside", o.minInsidePercent,
                  "stop unless at least P % of the centre-line samples lie on tissue voxels: a tree placed beside "
                  "the mask is an error")
    ->type_name("P")
    ->check(cmdline::numberWhere([](double v) { return v >= 0.0 && v <= 100.0; }, "0 to 100",
                                 "must be a percentage from 0 to 100"))
    ->capture_default_str();
  cmd->add_option("--out-ids", o.outIds,
                  "16-bit vessel-ID volume (0 outside the tissue), with the colour tables IDS.ctbl (3D Slicer) and "
                  "IDS.itksnap.txt (ITK-SNAP)")
    ->required()
    ->type_name("IDS")
    ->check(cmdline::nonEmpty());
  cmd->add_option("--out-distance", o.outDistance,
                  "float volume of the distance to the nearest sample in mm (-1 outside the tissue, so 0 means on "
                  "a centre-line)")
    ->type_name("DIST");
  cmd->add_option("--out-table", o.outTable,
                  "territory table, written also under --quiet (default: IDS with the extension .csv): per vessel "
                  "id, parent, tree, type, segment, resection status, own and subtree territory (ml), share of the "
                  "tissue (%); totals per system, segment and resection status")
    ->type_name("CSV");
  cmd->add_option("--cut", given->cut,
                  "also write the territory of these vessels and their subtrees as a binary mask (1 inside), its "
                  "volume in the table and summary")
    ->type_name("ID,ID,...")
    ->check(cmdline::wholeNumbers());
  cmd->add_option("--out-cut", o.outCut, "where to write that mask (default: IDS with the suffix _cut_mask)")
    ->type_name("MASK");
  cmd->add_option("--out-cut-distance", o.outCutDistance, "the distances within that territory (-1 elsewhere)")
    ->type_name("F");
  cmd->add_option("--threads", o.threads, "worker threads of the search")
    ->type_name("N")
    ->check(cmdline::wholeNumber(1, 4096))
    ->default_str("all cores");
  cmd->add_flag("--quiet", o.quiet, "no progress and no summary");
  cmd->add_flag("--times", given->times, "print the time and peak memory of each stage");
  return {cmd, [given]() { return runTerritories(*given); }};
}

TerritoriesCommand::Result TerritoriesCommand::compute(const Options& options, Progress& progress,
                                                       StageTimes& times)
{
  times.start("read");
  // Outputs checked before any work; their folders are locked while we run.
  StagedOutputs outputs;
  outputs.expect(options.outIds, OutputSet::Kind::Image);
  if (!options.outDistance.empty())
    outputs.expect(options.outDistance, OutputSet::Kind::Image);
  if (!options.cut.empty())
    outputs.expect(options.outCut.empty() ? withSuffix(options.outIds, "_cut_mask", "") : options.outCut,
                   OutputSet::Kind::Image);
  if (!options.outCutDistance.empty())
    outputs.expect(options.outCutDistance, OutputSet::Kind::Image);
  outputs.expect(options.outTable.empty() ? withSuffix(options.outIds, "", ".csv") : options.outTable);
  std::vector<ArVesselTree> trees = TreeFile::readForest(options.tree);

  Affine registration;
  if (!options.transform.empty())
    registration = TreePlacement::readTransform(options.transform);
  ImageGeometry geometry = ImageFile::readGeometry(options.tissue);
  const ImageGeometry treeGeometry =
    TreePlacement::sourceGeometry(options.tree, geometry, options.sameGrid, "--same-grid");

  LibraryBridge::Descriptor tissuePic = LibraryBridge::makeDescriptor(geometry, ZORV_PIC_UNSIGNED_INT, 8);
  ImageFile::readVoxels(options.tissue, geometry, [&](const auto* values) {
    unsigned char* t = static_cast<unsigned char*>(tissuePic->data);
    for (std::size_t i = 0; i < geometry.voxelCount(); ++i)
      t[i] = values[i] != 0.0f ? 1 : 0;
  });

  Result result;
  computeInMemory(options, trees, treeGeometry, options.transform.empty() ? nullptr : &registration,
                  std::move(tissuePic), geometry, progress, times, [&](const Volumes& v) {
    times.start("write");
    result = v.result;
    ImageFile::write(outputs.add(options.outIds), geometry, v.ids);
    outputs.addColourTables(options.outIds, idLabels(result.vessels));
    if (!options.outDistance.empty())
      ImageFile::write(outputs.add(options.outDistance), geometry, v.distance);
    if (!v.cutMask.empty())
    {
      const std::string path = options.outCut.empty() ? withSuffix(options.outIds, "_cut_mask", "") : options.outCut;
      ImageFile::write(outputs.add(path), geometry, v.cutMask.data());
      std::string listed;
      for (long id : options.cut)
        listed += (listed.empty() ? "" : ",") + std::to_string(id);
      outputs.addColourTables(path, {{1, "territory of vessels " + listed + " and their subtrees"}});
      if (!options.outCutDistance.empty())
      {
        std::vector<float> distance(geometry.voxelCount(), -1.0f);
        for (std::size_t i = 0; i < distance.size(); ++i)
          if (v.cutMask[i])
            distance[i] = v.distance[i];
        ImageFile::write(outputs.add(options.outCutDistance), geometry, distance.data());
      }
    }
    outputs.addText(options.outTable.empty() ? withSuffix(options.outIds, "", ".csv") : options.outTable,
                    tableOf(options, result));
  });
  outputs.commitAll(result.written);
  times.stop();
  return result;
}

std::string TerritoriesCommand::tableOf(const Options& options, const Result& result)
{
  const std::vector<int> cutList(options.cut.begin(), options.cut.end());
  return TerritoryTable::csv(result.vessels, result.tissueVoxels, result.voxelMl, cutList, result.cutVoxels);
}

void TerritoriesCommand::computeInMemory(const Options& options, const std::vector<ArVesselTree>& trees,
                                         const ImageGeometry& treeGeometry, const Affine* registration,
                                         LibraryBridge::Descriptor tissuePic, const ImageGeometry& geometry,
                                         Progress& progress, StageTimes& times,
                                         const std::function<void(const Volumes&)>& consume)
{
  Volumes volumes;
  Result& result = volumes.result;
  result.vessels = TerritoryTable::collect(trees);
  TerritoryTable::checkIds(result.vessels, options.tree);
  const Affine placement = TreePlacement::treeToTarget(treeGeometry, geometry, registration);

  std::unique_ptr<AbstractVesselTreeSampler> sampler(new forest::Sampler(makeSampler(options.system), trees));
  std::set<int> cutIds;
  for (long id : options.cut)
  {
    ArVesselTree subtree;
    for (const ArVesselTree& tree : trees)
      if (!subtree.get())
        subtree = LibraryBridge::subtreeOf(tree, static_cast<int>(id));
    if (!subtree.get())
      throw UserError("--cut: the tree has no vessel with id " + std::to_string(id));
    for (const VesselRow& v : TerritoryTable::collect({subtree}))
      cutIds.insert(v.id);
  }

  {
    const unsigned char* t = static_cast<const unsigned char*>(tissuePic->data);
    for (std::size_t i = 0; i < geometry.voxelCount(); ++i)
      result.tissueVoxels += t[i] != 0;
  }
  if (result.tissueVoxels == 0)
    throw UserError("the tissue mask '" + options.tissue + "' holds no tissue voxels");
  result.voxelMl = geometry.voxelVolumeMl();
  {
    // The classifier would run the estimator on an empty sample list; tell
    // the user instead.
    std::unique_ptr<VesselElementList> samples(sampler->getVesselTreeSamples(trees.front()));
    result.samples = samples->size();
    if (samples->empty())
      throw UserError("no vessel of the tree belongs to the '" + options.system +
                      "' system; choose another --system");
    result.samplesInside =
      samplesOnTissue(*samples, placement, geometry, static_cast<const unsigned char*>(tissuePic->data));
    const double percent = 100.0 * result.samplesInside / result.samples;
    if (percent < options.minInsidePercent)
    {
      std::ostringstream why;
      why.precision(3);
      why << "only " << percent << " % of the " << result.samples << " centre-line samples lie on tissue voxels of '"
          << options.tissue << "' (at least " << options.minInsidePercent
          << " % needed, --min-inside): the tree is not placed in this mask; check the tree's geometry file"
          << (registration ? " and --transform" : "");
      throw UserError(why.str());
    }
  }

  // The classifier owns the tissue accessor, which owns its descriptor.
  auto* tissue = new ThreeDPicAccessor<unsigned char>(tissuePic.release(), true, 0);
  tissue->setSpacing(static_cast<float>(geometry.spacing[0]), static_cast<float>(geometry.spacing[1]),
                     static_cast<float>(geometry.spacing[2]));
  SuppliedTissueClassifier classifier(tissue, trees.front());
  classifier.setVesselTreeSampler(sampler.release());
  classifier.setVesselElementTransform(placement.m);
  const bool wantDistance = options.wantDistance || !options.outDistance.empty() || !options.outCutDistance.empty();
  classifier.setCalculateDistanceVolume(wantDistance);
  classifier.setThreads(options.threads);
  classifier.setProgressFunction([&progress](double done) { progress.setFraction(done); });

  times.start("territories");
  {
    ProgressStep step(progress, "assigning " + std::to_string(result.tissueVoxels) + " tissue voxels to " +
                                  std::to_string(result.samples) + " centre-line samples");
    classifier.computeSuppliedTissue();
  }

  ThreeDPicAccessor<unsigned short>* ids = classifier.getVesselIDVolume();
  volumes.ids = static_cast<const unsigned short*>(ids->getPic()->data);
  const unsigned char* tissueVoxels = static_cast<const unsigned char*>(tissue->getPic()->data);
  const std::size_t n = geometry.voxelCount();
  volumes.cutMask.assign(cutIds.empty() ? 0 : n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (tissueVoxels[i])
    {
      ++result.voxelsPerId[volumes.ids[i]];
      if (!volumes.cutMask.empty() && cutIds.count(volumes.ids[i]))
      {
        volumes.cutMask[i] = 1;
        ++result.cutVoxels;
      }
    }
  TerritoryTable::fillVolumes(result.vessels, result.voxelsPerId);
  if (wantDistance)
  {
    // -1 off the tissue: 0 is the distance on a centre-line.
    float* distance = static_cast<float*>(classifier.getDistanceVolume()->getPic()->data);
    for (std::size_t i = 0; i < n; ++i)
      if (!tissueVoxels[i])
        distance[i] = -1.0f;
    volumes.distance = distance;
  }
  consume(volumes);
}

void TerritoriesCommand::printSummary(const Result& r, std::ostream& out)
{
  out << "tissue: " << r.tissueVoxels << " voxels, " << r.tissueVoxels * r.voxelMl << " ml; " << r.samples
      << " centre-line samples, " << r.samplesInside << " of them on tissue voxels\n"
      << "territory volume per vessel id (ml):\n";
  for (const auto& entry : r.voxelsPerId)
    out << "  " << entry.first << "\t" << entry.second * r.voxelMl << "\n";
  if (r.cutVoxels)
    out << "cut territory: " << r.cutVoxels << " voxels, " << r.cutVoxels * r.voxelMl << " ml\n";
  out << "written:\n";
  for (const std::string& path : r.written)
    out << "  " << path << "\n";
}
