#include "TerritoryTable.h"

#include "LibraryBridge.h"

#include "UserError.h"

#include <iomanip>
#include <set>
#include <sstream>
#include <unordered_map>

std::string vesselcodes::typeName(int type)
{
  if (type == VesselProperties::HEPA)
    return "hepatic";
  if (type == VesselProperties::PORTA)
    return "portal";
  return std::to_string(type);
}

std::string vesselcodes::resectionName(int code)
{
  switch (code)
  {
  case ResectionUndefined:
    return "undefined";
  case ResectionKept:
    return "kept";
  case ResectionResected:
    return "resected";
  default:
    return std::to_string(code);
  }
}

std::vector<VesselRow> TerritoryTable::collect(const std::vector<ArVesselTree>& forest)
{
  std::vector<VesselRow> rows;
  LibraryBridge::forEachVessel(forest, [&](const Vessel& vessel, int parentId, int tree) {
    VesselRow row;
    row.id = vessel.getId();
    row.parent = parentId;
    row.tree = tree;
    const VesselProperties& p = vessel.getProperties();
    row.type = static_cast<int>(p.type);
    row.segmentCode = p.segment;
    row.resectionCode = p.resectionStatus;
    rows.push_back(row);
  });
  return rows;
}

void TerritoryTable::checkIds(const std::vector<VesselRow>& vessels, const std::string& treePath)
{
  std::set<int> seen;
  for (const VesselRow& v : vessels)
  {
    if (v.id < 1 || v.id > 65535)
      throw UserError("'" + treePath + "' has a vessel with id " + std::to_string(v.id) +
                      ", which the 16-bit vessel-ID volume cannot hold (ids must lie in 1..65535; 0 marks "
                      "background)");
    if (!seen.insert(v.id).second)
      throw UserError("'" + treePath + "' has more than one vessel with id " + std::to_string(v.id) +
                      "; their territories could not be told apart");
  }
}

void TerritoryTable::fillVolumes(std::vector<VesselRow>& vessels, const std::map<unsigned, std::size_t>& voxelsPerId)
{
  std::unordered_map<int, std::size_t> index;
  for (std::size_t i = 0; i < vessels.size(); ++i)
  {
    index[vessels[i].id] = i;
    const auto found = voxelsPerId.find(static_cast<unsigned>(vessels[i].id));
    vessels[i].ownVoxels = found == voxelsPerId.end() ? 0 : found->second;
    vessels[i].subtreeVoxels = vessels[i].ownVoxels;
  }
  // Preorder lists every parent before its children: walking backwards adds
  // each complete subtree to its parent.
  for (std::size_t i = vessels.size(); i-- > 0;)
  {
    if (vessels[i].parent < 0)
      continue;
    const auto parent = index.find(vessels[i].parent);
    if (parent != index.end() && vessels[parent->second].tree == vessels[i].tree)
      vessels[parent->second].subtreeVoxels += vessels[i].subtreeVoxels;
  }
}

std::string TerritoryTable::csv(const std::vector<VesselRow>& vessels, std::size_t tissueVoxels, double voxelMl,
                                const std::vector<int>& cutIds, std::size_t cutVoxels)
{
  std::ostringstream out;
  out << std::setprecision(10);
  auto share = [&](std::size_t voxels) {
    return tissueVoxels ? 100.0 * static_cast<double>(voxels) / static_cast<double>(tissueVoxels) : 0.0;
  };
  out << "row,id,parent,tree,type,segment,resection,own_ml,subtree_ml,share_percent\n";
  std::map<int, std::size_t> perType, perSegment, perResection;
  for (const VesselRow& v : vessels)
  {
    out << "vessel," << v.id << ',' << v.parent << ',' << v.tree << ',' << vesselcodes::typeName(v.type) << ','
        << vesselcodes::segmentLabel(v.segmentCode) << ',' << vesselcodes::resectionName(v.resectionCode) << ','
        << v.ownVoxels * voxelMl << ',' << v.subtreeVoxels * voxelMl << ',' << share(v.ownVoxels) << '\n';
    perType[v.type] += v.ownVoxels;
    perSegment[vesselcodes::segmentLabel(v.segmentCode)] += v.ownVoxels;
    perResection[v.resectionCode] += v.ownVoxels;
  }
  auto total = [&](const char* row, const std::string& type, const std::string& segment,
                   const std::string& resection, std::size_t voxels) {
    out << row << ",,,," << type << ',' << segment << ',' << resection << ',' << voxels * voxelMl << ",,"
        << share(voxels) << '\n';
  };
  for (const auto& t : perType)
    total("system", vesselcodes::typeName(t.first), "", "", t.second);
  for (const auto& s : perSegment)
    total("segment", "", std::to_string(s.first), "", s.second);
  for (const auto& r : perResection)
    total("resection", "", "", vesselcodes::resectionName(r.first), r.second);
  total("tissue", "", "", "", tissueVoxels);
  if (!cutIds.empty())
  {
    std::string ids;
    for (int id : cutIds)
      ids += (ids.empty() ? "" : " ") + std::to_string(id);
    out << "cut," << ids << ",,,,,," << cutVoxels * voxelMl << ',' << cutVoxels * voxelMl << ','
        << share(cutVoxels) << '\n';
  }
  return out.str();
}
