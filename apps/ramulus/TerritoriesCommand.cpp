#include "TerritoriesCommand.h"

#include "Arguments.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "LibraryBridge.h"
#include "OutputFile.h"
#include "Progress.h"
#include "TransformFile.h"
#include "TreeFile.h"
#include "UserError.h"

#include <Ramulus/Ramulus.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>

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

std::string withSuffix(const std::string& path, const std::string& suffix)
{
  const std::string ext = ImageFile::extension(path);
  return path.substr(0, path.size() - ext.size()) + suffix + ext;
}

struct ListDeleter
{
  void operator()(VesselElementList* list) const { delete list; }
};
}

const char* TerritoriesCommand::help()
{
  return "usage: ramulus territories --tissue MASK --tree TREE --out-ids IDS [options]\n"
         "\n"
         "Assigns every tissue voxel to the vessel of its nearest centre-line sample (kd-tree\n"
         "search) and writes the vessel-ID volume in the tissue mask's geometry.\n"
         "\n"
         "  --tissue MASK        3-D tissue mask: non-zero voxels are tissue\n"
         "  --tree TREE          tree file written by 'ramulus analyze' (tree.txt)\n"
         "  --system S           which vessels supply tissue: all (default), portal, hepatic,\n"
         "                       defined-portal, defined-hepatic (defined: with a segment number)\n"
         "  --transform FILE     4 x 4 matrix (16 numbers, row by row) that maps the tree's\n"
         "                       positions (mm along the segmentation's axes) into the tissue\n"
         "                       mask's (voxel index times spacing); without it both images must\n"
         "                       have the same geometry\n"
         "  --out-ids IDS        16-bit vessel-ID volume (0 outside the tissue)\n"
         "  --out-distance DIST  float volume of the distance to the nearest sample in mm\n"
         "  --cut ID,ID,...      also write the distance volume cut to the territory of these\n"
         "                       vessels and their subtrees\n"
         "  --out-cut FILE       where to write the cut volume (default: IDS with suffix _cut)\n"
         "  --quiet              no progress and no summary\n"
         "  --times              print the time and peak memory of each stage\n"
         "\n"
         "Prints the territory volume in ml per vessel id.\n";
}

TerritoriesCommand::Result TerritoriesCommand::compute(const Options& options, Progress& progress,
                                                       StageTimes& times)
{
  Result result;
  times.start("read");
  ArVesselTree tree = TreeFile::read(options.tree);
  ImageGeometry treeGeometry;
  const bool treeHasGeometry = TreeFile::readGeometry(TreeFile::geometryPath(options.tree), treeGeometry);
  double matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  if (!options.transform.empty())
    TransformFile::read(options.transform, matrix);

  ImageGeometry geometry = ImageFile::readGeometry(options.tissue);
  std::string why;
  if (options.transform.empty() && treeHasGeometry && !geometry.matches(treeGeometry, &why))
    throw UserError("the tissue mask '" + options.tissue +
                    "' does not cover the same voxels as the segmentation the tree came from (" + why +
                    "); resample the mask or give --transform");

  std::unique_ptr<AbstractVesselTreeSampler> sampler(makeSampler(options.system));
  std::vector<ArVesselTree> cutTrees;
  for (long id : options.cut)
  {
    ArVesselTree subtree = LibraryBridge::subtreeOf(tree, static_cast<int>(id));
    if (!subtree.get())
      throw UserError("--cut: the tree has no vessel with id " + std::to_string(id));
    cutTrees.push_back(subtree);
  }
  {
    // The classifier would run the estimator on an empty sample list; tell
    // the user instead.
    std::unique_ptr<VesselElementList, ListDeleter> samples(sampler->getVesselTreeSamples(tree));
    result.samples = samples->size();
    if (samples->empty())
      throw UserError("no vessel of the tree belongs to the '" + options.system +
                      "' system; choose another --system");
  }

  LibraryBridge::Descriptor tissuePic = LibraryBridge::makeDescriptor(geometry, ZORV_PIC_UNSIGNED_INT, 8);
  ImageFile::readAsFloat(options.tissue, geometry, [&](const float* values) {
    unsigned char* t = static_cast<unsigned char*>(tissuePic->data);
    for (std::size_t i = 0; i < geometry.voxelCount(); ++i)
      result.tissueVoxels += t[i] = values[i] != 0.0f ? 1 : 0;
  });
  if (result.tissueVoxels == 0)
    throw UserError("the tissue mask '" + options.tissue + "' holds no tissue voxels");
  result.voxelMl = geometry.voxelVolumeMl();

  // The classifier owns the tissue accessor, which owns its descriptor.
  auto* tissue = new ThreeDPicAccessor<unsigned char>(tissuePic.release(), true, 0);
  tissue->setSpacing(static_cast<float>(geometry.spacing[0]), static_cast<float>(geometry.spacing[1]),
                     static_cast<float>(geometry.spacing[2]));
  SuppliedTissueClassifier classifier(tissue, tree);
  classifier.setVesselTreeSampler(sampler.release());
  classifier.setVesselElementTransform(matrix);
  const bool wantDistance = !options.outDistance.empty() || !options.cut.empty();
  classifier.setCalculateDistanceVolume(wantDistance);

  times.start("territories");
  {
    ProgressStep step(progress, "assigning " + std::to_string(result.tissueVoxels) + " tissue voxels to " +
                                  std::to_string(result.samples) + " centre-line samples");
    classifier.computeSuppliedTissue();
  }

  times.start("write");
  ThreeDPicAccessor<unsigned short>* ids = classifier.getVesselIDVolume();
  const unsigned short* idVoxels = static_cast<const unsigned short*>(ids->getPic()->data);
  const unsigned char* tissueVoxels = static_cast<const unsigned char*>(tissue->getPic()->data);
  for (std::size_t i = 0; i < geometry.voxelCount(); ++i)
    if (tissueVoxels[i])
      ++result.voxelsPerId[idVoxels[i]];

  std::vector<std::unique_ptr<OutputFile>> outputs;
  outputs.emplace_back(new OutputFile(options.outIds));
  ImageFile::write(outputs.back()->temporaryPath(), geometry, idVoxels);
  if (!options.outDistance.empty())
  {
    outputs.emplace_back(new OutputFile(options.outDistance));
    ImageFile::write(outputs.back()->temporaryPath(), geometry,
                     static_cast<const float*>(classifier.getDistanceVolume()->getPic()->data));
  }
  if (!options.cut.empty())
  {
    std::unique_ptr<VesselElementList, ListDeleter> elements(new VesselElementList);
    EntireVesselTreeSampler all;
    for (ArVesselTree& subtree : cutTrees)
    {
      std::unique_ptr<VesselElementList, ListDeleter> part(all.getVesselTreeSamples(subtree));
      elements->splice(elements->end(), *part);
    }
    std::unique_ptr<ThreeDPicAccessor<float>> cut(classifier.cutVolume(*elements));
    const std::string path = options.outCut.empty() ? withSuffix(options.outIds, "_cut") : options.outCut;
    outputs.emplace_back(new OutputFile(path));
    ImageFile::write(outputs.back()->temporaryPath(), geometry, static_cast<const float*>(cut->getPic()->data));
  }
  for (auto& out : outputs)
  {
    out->commit();
    result.written.push_back(out->finalPath());
  }
  times.stop();
  return result;
}

void TerritoriesCommand::printSummary(const Result& r, std::ostream& out)
{
  out << "tissue: " << r.tissueVoxels << " voxels, " << r.tissueVoxels * r.voxelMl << " ml; " << r.samples
      << " centre-line samples\n"
      << "territory volume per vessel id (ml):\n";
  for (const auto& entry : r.voxelsPerId)
    out << "  " << entry.first << "\t" << entry.second * r.voxelMl << "\n";
  out << "written:\n";
  for (const std::string& path : r.written)
    out << "  " << path << "\n";
}

int TerritoriesCommand::run(int argc, char** argv)
{
  Arguments args("territories", argc, argv,
                 {"tissue", "tree", "system", "transform", "out-ids", "out-distance", "cut", "out-cut"}, {"quiet", "times"});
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
  options.outIds = args.required("out-ids");
  options.outDistance = args.text("out-distance");
  if (args.has("cut"))
    options.cut = args.integerList("cut");
  options.outCut = args.text("out-cut");
  options.quiet = args.has("quiet");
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
