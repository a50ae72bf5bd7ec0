#include "TerritoriesCommand.h"

#include "Arguments.h"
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
  throw UserError("--system must be one of portal, hepatic, all, defined-portal, defined-hepatic; got '" +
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

const char* TerritoriesCommand::help()
{
  return "usage: ramulus territories --tissue MASK --tree TREE --out-ids IDS [options]\n"
         "\n"
         "Assigns every tissue voxel to the vessel of its nearest centre-line sample (exact\n"
         "search, ties to the sample listed first) and writes the vessel-ID volume in the tissue\n"
         "mask's geometry, and a table of territory volumes.\n"
         "\n"
         "  --tissue MASK        3-D tissue mask: non-zero voxels are tissue\n"
         "  --tree TREE          tree file written by 'ramulus analyze' (tree.txt)\n"
         "  --system S           which vessels supply tissue: all (default), portal, hepatic,\n"
         "                       defined-portal, defined-hepatic (defined: annotated with a\n"
         "                       segment, see 'ramulus annotate')\n"
         "  --transform FILE     4 x 4 matrix (16 numbers, row by row) of a registration between\n"
         "                       two scans: maps physical points (mm) of the segmentation the\n"
         "                       tree came from onto those of the tissue mask. Without it both\n"
         "                       images share one physical space; their grids may differ (each\n"
         "                       image's origin, spacing and direction place the tree)\n"
         "  --same-grid          for a tree without its geometry file (TREE.geometry): the mask\n"
         "                       is in the very grid of the segmentation the tree came from\n"
         "  --min-inside P       stop unless at least P % of the centre-line samples lie on tissue\n"
         "                       voxels (default 50): a tree placed beside the mask is an error\n"
         "  --out-ids IDS        16-bit vessel-ID volume (0 outside the tissue), with the colour\n"
         "                       tables IDS.ctbl (3D Slicer) and IDS.itksnap.txt (ITK-SNAP)\n"
         "  --out-distance DIST  float volume of the distance to the nearest sample in mm\n"
         "                       (-1 outside the tissue, so 0 means on a centre-line)\n"
         "  --out-table CSV      territory table, written also under --quiet (default: IDS with\n"
         "                       the extension .csv): per vessel id, parent, tree, type, segment,\n"
         "                       resection status, own and subtree territory (ml), share of the\n"
         "                       tissue (%); totals per system, segment and resection status\n"
         "  --cut ID,ID,...      also write the territory of these vessels and their subtrees as a\n"
         "                       binary mask (1 inside), its volume in the table and summary\n"
         "  --out-cut MASK       where to write that mask (default: IDS with the suffix _cut_mask)\n"
         "  --out-cut-distance F the distances within that territory (-1 elsewhere)\n"
         "  --threads N          worker threads of the search (default: all cores)\n"
         "  --quiet              no progress and no summary\n"
         "  --times              print the time and peak memory of each stage\n"
         "\n"
         "Prints the territory volume in ml per vessel id.\n";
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

int TerritoriesCommand::run(int argc, char** argv)
{
  Arguments args("territories", argc, argv,
                 {"tissue", "tree", "system", "transform", "min-inside", "out-ids", "out-distance", "out-table", "cut",
                  "out-cut", "out-cut-distance", "threads"},
                 {"quiet", "times", "same-grid"});
  if (args.helpRequested())
  {
    std::cout << help();
    return 0;
  }
  if (!args.positional().empty())
    throw UserError("unexpected argument '" + args.positional().front() + "' (see 'ramulus territories --help')");
  Options options;
  options.tissue = args.required("tissue");
  options.tree = args.required("tree");
  options.system = args.text("system", "all");
  options.transform = args.text("transform");
  options.sameGrid = args.has("same-grid");
  options.minInsidePercent = args.number("min-inside", 50.0);
  if (!(options.minInsidePercent >= 0.0 && options.minInsidePercent <= 100.0))
    throw UserError("--min-inside must be a percentage from 0 to 100");
  options.outIds = args.required("out-ids");
  options.outDistance = args.text("out-distance");
  options.outTable = args.text("out-table");
  if (args.has("cut"))
    options.cut = args.integerList("cut");
  options.outCut = args.text("out-cut");
  options.outCutDistance = args.text("out-cut-distance");
  if ((!options.outCut.empty() || !options.outCutDistance.empty()) && options.cut.empty())
    throw UserError("--out-cut and --out-cut-distance need --cut ID,...");
  options.quiet = args.has("quiet");
  options.threads = static_cast<unsigned>(args.integer("threads", 0, 1, 4096));
  delete makeSampler(options.system); // reject a bad --system before any work

  Progress progress(!options.quiet && Progress::terminalAttached());
  StageTimes times;
  const Result result = compute(options, progress, times);
  if (!options.quiet)
    printSummary(result, std::cout);
  if (args.has("times"))
    times.print(std::cout);
  return 0;
}
