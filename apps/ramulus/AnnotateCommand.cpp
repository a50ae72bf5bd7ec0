#include "AnnotateCommand.h"

#include "FileSystem.h"
#include "ImageFile.h"
#include "LibraryBridge.h"
#include "TerritoryTable.h"
#include "TreeFile.h"
#include "TreePlacement.h"
#include "UserError.h"

#include <CommandLine.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
// A label image as 16-bit labels; UserError for values that are no labels.
std::vector<std::uint16_t> readLabels(const std::string& path, ImageGeometry& geometry, const char* what)
{
  std::vector<std::uint16_t> labels;
  ImageFile::readAsFloat(path, geometry, [&](const float* values) {
    labels.resize(geometry.voxelCount());
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
      const float v = values[i];
      if (!(v >= 0.0f && v <= 65534.0f) || v != std::floor(v))
        throw UserError("'" + path + "' is not " + what + ": it holds the value " + std::to_string(v) +
                        " (labels are whole numbers from 0 to 65534)");
      labels[i] = static_cast<std::uint16_t>(v);
    }
  });
  return labels;
}

// The label under each centre-line sample of a vessel (0 outside the image).
template <typename F>
void forEachSampleLabel(Vessel& vessel, const Affine& placement, const ImageGeometry& geometry,
                        const std::vector<std::uint16_t>& labels, F use)
{
  for (auto e = vessel.elementsBegin(); e != vessel.elementsEnd(); ++e)
  {
    std::size_t index;
    use(TreePlacement::voxelAt(geometry, placement.apply(e->position.x, e->position.y, e->position.z), index)
          ? labels[index]
          : 0);
  }
}
}

namespace
{
const char* const Description =
  "Gives the vessels of a tree their liver segment and resection status, so that\n"
  "'territories --system defined-*' and 'relabel --by segment|resection' use them.";

const char* const Footer =
  "The images may have any grid: the tree is placed by both images' origin, spacing and\n"
  "direction (the tree's from TREE.geometry).";

struct Given
{
  AnnotateCommand::Options options;
  std::string tree, out;
  bool quiet = false;
};

int runAnnotate(const Given& given)
{
  const AnnotateCommand::Options& options = given.options;
  if (!options.any())
    throw UsageError("nothing to annotate: give --segments MAP and/or --resection PLAN");
  const std::string& treePath = given.tree;
  const std::string outPath = given.out.empty() ? treePath : given.out;

  std::vector<ArVesselTree> trees = TreeFile::readForest(treePath);
  ImageGeometry imageGeometry =
    ImageFile::readGeometry(options.segments.empty() ? options.resection : options.segments);
  ImageGeometry treeGeometry = TreePlacement::sourceGeometry(treePath, imageGeometry, options.sameGrid, "--same-grid");
  const AnnotateCommand::Summary summary = AnnotateCommand::annotate(trees, treeGeometry, options);

  // The geometry before the tree, as `analyze` writes them.
  if (outPath != treePath || !FileSystem::exists(TreeFile::geometryPath(treePath)))
    TreeFile::writeGeometry(treeGeometry, TreeFile::geometryPath(outPath));
  TreeFile::writeForest(trees, outPath);
  if (!given.quiet)
  {
    AnnotateCommand::printSummary(summary, options, std::cout);
    std::cout << "written " << outPath << "\n";
  }
  return 0;
}
}

void AnnotateCommand::declareImages(CLI::App& command, Options& options, const std::string& group)
{
  command
    .add_option("--segments", options.segments,
                "label image of segments (e.g. 1..8): every vessel takes the label holding most of its centre-line "
                "samples; samples outside the map or on 0 do not vote, a tie goes to the smallest label, a vessel "
                "with no vote gets no segment")
    ->type_name("MAP")
    ->group(group);
  command
    .add_option("--resection", options.resection,
                "mask of the planned resection: a vessel with more than half of its samples inside is 'resected' "
                "(3), any other 'kept' (2); a vessel never assessed stays 'undefined' (1)")
    ->type_name("PLAN")
    ->group(group);
}

Command AnnotateCommand::declare(CLI::App& tool)
{
  CLI::App* cmd = tool.add_subcommand("annotate", Description);
  cmd->footer(Footer);
  auto given = std::make_shared<Given>();
  cmd->add_option("TREE", given->tree, "tree file written by 'ramulus analyze' (tree.txt)")->required();
  declareImages(*cmd, given->options, "Options");
  cmd->add_option("--transform", given->options.transform,
                  "4 x 4 registration matrix (physical mm of the tree's segmentation onto physical mm of the "
                  "images); without it they share one space")
    ->type_name("FILE");
  cmd->add_flag("--same-grid", given->options.sameGrid,
                "for a tree without its geometry file: the images are in its grid");
  cmd->add_option("--out", given->out,
                  "where to write the annotated tree (default: TREE itself); its geometry file goes along")
    ->type_name("FILE");
  cmd->add_flag("--quiet", given->quiet, "no summary");
  return {cmd, [given]() { return runAnnotate(*given); }};
}

AnnotateCommand::Summary AnnotateCommand::annotate(std::vector<ArVesselTree>& trees, const ImageGeometry& treeGeometry,
                                                   const Options& options)
{
  Summary summary;
  Affine registration;
  if (!options.transform.empty())
    registration = TreePlacement::readTransform(options.transform);
  const Affine* reg = options.transform.empty() ? nullptr : &registration;
  LibraryBridge::forEachVessel(trees, [&](Vessel&, int, int) { ++summary.vessels; });

  // Both images are read and checked before any vessel changes.
  ImageGeometry segmentGeometry, planGeometry;
  std::vector<std::uint16_t> segments, plan;
  if (!options.segments.empty())
  {
    segmentGeometry = ImageFile::readGeometry(options.segments);
    segments = readLabels(options.segments, segmentGeometry, "a segment label image");
  }
  if (!options.resection.empty())
  {
    planGeometry = ImageFile::readGeometry(options.resection);
    plan = readLabels(options.resection, planGeometry, "a resection plan mask");
  }

  if (!options.segments.empty())
  {
    const Affine placement = TreePlacement::treeToTarget(treeGeometry, segmentGeometry, reg);
    std::vector<int> chosen;
    LibraryBridge::forEachVessel(trees, [&](Vessel& vessel, int, int) {
      std::map<int, int> votes;
      forEachSampleLabel(vessel, placement, segmentGeometry, segments, [&](int label) {
        if (label)
          ++votes[label];
      });
      int best = 0, bestVotes = 0;
      bool tie = false;
      for (const auto& v : votes) // ascending labels: the smallest wins a tie
        if (v.second > bestVotes)
          best = v.first, bestVotes = v.second, tie = false;
        else if (v.second == bestVotes)
          tie = true;
      summary.ties += tie;
      chosen.push_back(best);
    });
    int labelled = 0;
    for (int label : chosen)
      labelled += label != 0;
    if (labelled == 0)
      throw UserError("no centre-line sample of the tree lies on a segment of '" + options.segments +
                      "': the tree is not placed in this map; check the tree's geometry file" +
                      (options.transform.empty() ? "" : " and --transform"));
    std::size_t next = 0;
    LibraryBridge::forEachVessel(trees, [&](Vessel& vessel, int, int) {
      const int label = chosen[next++];
      vessel.getProperties().segment = vesselcodes::segmentCode(label);
      ++(label ? summary.withSegment : summary.withoutSegment);
    });
  }
  if (!options.resection.empty())
  {
    const Affine placement = TreePlacement::treeToTarget(treeGeometry, planGeometry, reg);
    LibraryBridge::forEachVessel(trees, [&](Vessel& vessel, int, int) {
      int inside = 0, all = 0;
      forEachSampleLabel(vessel, placement, planGeometry, plan, [&](int value) {
        inside += value != 0;
        ++all;
      });
      const bool resected = 2 * inside > all;
      vessel.getProperties().resectionStatus = resected ? vesselcodes::ResectionResected : vesselcodes::ResectionKept;
      ++(resected ? summary.resected : summary.kept);
    });
  }
  return summary;
}

void AnnotateCommand::printSummary(const Summary& s, const Options& options, std::ostream& out)
{
  out << "vessels: " << s.vessels << "\n";
  if (!options.segments.empty())
    out << "segments: " << s.withSegment << " vessels assigned (" << s.ties << " by a tie), " << s.withoutSegment
        << " without a sample on a segment\n";
  if (!options.resection.empty())
    out << "resection: " << s.resected << " vessels resected, " << s.kept << " kept\n";
}
