#include "RelabelCommand.h"

#include "ImageFile.h"
#include "LibraryBridge.h"
#include "StagedOutputs.h"
#include "TerritoryTable.h"
#include "TreeFile.h"
#include "UserError.h"

#include <Ramulus/Ramulus.h>

#include <CommandLine.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <set>

void RelabelCommand::checkRule(const std::string& by)
{
  if (by != "segment" && by != "type" && by != "resection")
    throw UsageError("--by must be segment, type or resection; got '" + by + "'");
}

namespace
{

// The library's rules read one tree; a forest's vessels (unique ids across
// its trees) get the same labels from one table over all of them.
class ForestRelabelingRule : public AbstractRelabelingRule
{
public:
  ForestRelabelingRule(const std::vector<VesselRow>& vessels, const std::string& by)
  {
    for (const VesselRow& v : vessels)
    {
      if (static_cast<std::size_t>(v.id) >= m_labels.size())
        m_labels.resize(v.id + 1, 0);
      m_labels[v.id] = by == "segment" ? v.segmentCode : by == "type" ? v.type + 1 : v.resectionCode;
    }
  }
  unsigned int getNewLabel(const unsigned int& id) const override
  {
    if (id >= m_labels.size())
      throw std::runtime_error("vessel id " + std::to_string(id) + " is not in the forest");
    return static_cast<unsigned int>(m_labels[id]);
  }

private:
  std::vector<int> m_labels;
};

AbstractRelabelingRule* makeRule(const std::string& by, const std::vector<ArVesselTree>& trees,
                                 const std::vector<VesselRow>& vessels)
{
  RelabelCommand::checkRule(by);
  if (trees.size() != 1)
    return new ForestRelabelingRule(vessels, by);
  if (by == "segment")
    return new IdToSegmentRelabelingRule(trees.front());
  if (by == "type")
    return new IdToTypeRelabelingRule(trees.front());
  return new IdToResectionStatusRelabelingRule(trees.front());
}
}

namespace
{
const char* const Description =
  "Relabels a vessel-ID volume through the tree.\n"
  "\n"
  "Every voxel's vessel id (as written by 'ramulus territories') becomes that vessel's segment (the\n"
  "label of the segment map it was annotated with, 0 for none), its vessel type + 1 (2 hepatic,\n"
  "3 portal) or its resection status (1 undefined, 2 kept, 3 resected). Voxels with id 0 stay 0.\n"
  "Colour tables OUT.ctbl (3D Slicer) and OUT.itksnap.txt (ITK-SNAP) are written beside OUT.";

struct Given
{
  std::string ids, tree, by, out;
  bool quiet = false;
};
}

Command RelabelCommand::declare(CLI::App& tool)
{
  CLI::App* cmd = tool.add_subcommand("relabel", Description);
  auto given = std::make_shared<Given>();
  cmd->add_option("IDS", given->ids, "16-bit vessel-ID volume")->required();
  cmd->add_option("--tree", given->tree, "the tree the ids refer to (tree.txt)")
    ->required()
    ->type_name("TREE")
    ->check(cmdline::nonEmpty());
  cmd->add_option("--by", given->by, "segment, type or resection")
    ->required()
    ->type_name("segment|type|resection")
    ->check(cmdline::oneOf({"segment", "type", "resection"}));
  cmd->add_option("--out", given->out, "the relabeled 16-bit volume, in the geometry of IDS")
    ->required()
    ->type_name("OUT")
    ->check(cmdline::nonEmpty());
  cmd->add_flag("--quiet", given->quiet, "print nothing but errors");
  return {cmd, [given]() {
            relabel(given->ids, given->tree, given->by, given->out);
            if (!given->quiet)
              std::cout << "written " << given->out << "\n";
            return 0;
          }};
}

void RelabelCommand::relabel(const std::string& idsPath, const std::string& treePath, const std::string& by,
                             const std::string& outPath)
{
  StagedOutputs outputs;
  outputs.expect(outPath, OutputSet::Kind::Image);
  const std::vector<ArVesselTree> trees = TreeFile::readForest(treePath);
  ImageGeometry geometry = ImageFile::readGeometry(idsPath);
  LibraryBridge::Descriptor pic = LibraryBridge::makeDescriptor(geometry, ZORV_PIC_UNSIGNED_INT, 16);
  unsigned short* voxels = static_cast<unsigned short*>(pic->data);
  ImageFile::readVoxels(idsPath, geometry, [&](const auto* values) {
    for (std::size_t i = 0; i < geometry.voxelCount(); ++i)
    {
      const float v = values[i];
      if (!(v >= 0.0f && v <= 65535.0f) || v != std::floor(v))
        throw UserError("'" + idsPath + "' is not a vessel-ID volume: it holds the value " + std::to_string(v));
      voxels[i] = static_cast<unsigned short>(v);
    }
  });
  const std::vector<Label> labels = relabelInMemory(trees, by, pic.get(), idsPath, treePath);
  ImageFile::write(outputs.add(outPath), geometry, voxels);
  outputs.addColourTables(outPath, labels);
  std::vector<std::string> written;
  outputs.commitAll(written);
}

std::vector<Label> RelabelCommand::relabelInMemory(const std::vector<ArVesselTree>& trees, const std::string& by,
                                                   zorvIpPicDescriptor* ids, const std::string& idsName,
                                                   const std::string& treeName)
{
  const std::vector<VesselRow> vessels = TerritoryTable::collect(trees);
  // The rules build a table indexed by vessel id: ids beyond the 16-bit
  // volume would only make it huge.
  TerritoryTable::checkIds(vessels, treeName);
  std::unique_ptr<AbstractRelabelingRule> rule(makeRule(by, trees, vessels));
  int maximumId = -1;
  for (const VesselRow& v : vessels)
    maximumId = std::max(maximumId, v.id);
  unsigned short* voxels = static_cast<unsigned short*>(ids->data);
  const std::size_t n = std::size_t(ids->n[0]) * ids->n[1] * ids->n[2];
  // Every id is checked against the tree first, so the library's relabeling
  // never meets an id it has no label for.
  for (std::size_t i = 0; i < n; ++i)
    if (voxels[i] > maximumId)
      throw UserError("'" + idsName + "' holds vessel id " + std::to_string(voxels[i]) + ", but the largest id in '" +
                      treeName + "' is " + std::to_string(maximumId));
  try
  {
    VesselIDRelabeling::relabel(ids, rule.get(), false);
  }
  catch (const std::runtime_error& e)
  {
    throw UserError(std::string("relabeling failed: ") + e.what());
  }
  std::set<unsigned> present;
  for (std::size_t i = 0; i < n; ++i)
  {
    // Segments as the segment map numbers them (0: none); see TerritoryTable.
    if (by == "segment" && voxels[i])
      voxels[i] = static_cast<unsigned short>(vesselcodes::segmentLabel(voxels[i]));
    present.insert(voxels[i]);
  }
  std::vector<Label> labels;
  for (unsigned value : present)
  {
    if (by == "segment")
      labels.push_back({value, "segment " + std::to_string(value)});
    else if (by == "type")
      labels.push_back({value, vesselcodes::typeName(static_cast<int>(value) - 1)});
    else
      labels.push_back({value, vesselcodes::resectionName(static_cast<int>(value))});
  }
  return labels;
}
