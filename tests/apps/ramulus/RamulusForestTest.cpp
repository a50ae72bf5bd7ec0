// analyze on a label image of two touching vessel systems: a forest of one
// tree per system, typed, each rooted where asked, in every output.
#include "TestImages.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
// Portal (label 1) along x at y = 6, hepatic (label 2) along x at y = 13,
// touching along their whole length; spacing 0.8 x 0.8 x 1.6 mm.
void writeTwoSystems(const std::string& path)
{
  const unsigned nx = 40, ny = 20, nz = 10;
  std::vector<unsigned char> v(nx * ny * nz, 0);
  for (unsigned z = 0; z < nz; ++z)
    for (unsigned y = 0; y < ny; ++y)
      for (unsigned x = 3; x < 37; ++x)
      {
        const double dz = (z - 5.0) * 1.6;
        const double d1 = (y - 6.0) * 0.8, d2 = (y - 13.0) * 0.8;
        if (d1 * d1 + dz * dz <= 2.8 * 2.8)
          v[(z * ny + y) * nx + x] = 1;
        else if (d2 * d2 + dz * dz <= 2.8 * 2.8)
          v[(z * ny + y) * nx + x] = 2;
      }
  writeTestImage<unsigned char>(path, {{nx, ny, nz}}, v, {{0.8, 0.8, 1.6}});
}

struct Row
{
  int id, parent, tree, type;
  double startX, endX;
};

std::vector<Row> readRows(const std::string& path)
{
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  {
    std::istringstream header(line);
    std::string name;
    while (std::getline(header, name, ','))
      names.push_back(name);
  }
  std::vector<Row> rows;
  while (std::getline(in, line))
  {
    std::map<std::string, std::string> field;
    std::istringstream cells(line);
    std::string cell;
    for (std::size_t i = 0; std::getline(cells, cell, ','); ++i)
      field[names.at(i)] = cell;
    rows.push_back(Row{std::stoi(field["id"]), std::stoi(field["parent_id"]), std::stoi(field["tree"]),
                       std::stoi(field["type"]), std::stod(field["start_x"]), std::stod(field["end_x"])});
  }
  return rows;
}
}

TEST(RamulusForest, TwoLabelledSystemsBecomeTwoTypedTreesInEveryOutput)
{
  ScratchFolder folder;
  writeTwoSystems(folder.file("labels.nii.gz"));
  const ToolRun run = runRamulus({"analyze", folder.file("labels.nii.gz"), "--systems", "portal=1,hepatic=2",
                                  "--out", folder.file("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("tree 0 (portal): root at voxel"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tree 1 (hepatic): root at voxel"), std::string::npos) << run.out;
  const std::vector<Row> rows = readRows(folder.file("out/vessels.csv"));
  std::map<int, std::set<int>> typesOfTree;
  int roots = 0;
  for (const Row& r : rows)
  {
    typesOfTree[r.tree].insert(r.type);
    roots += r.parent == -1;
  }
  EXPECT_EQ(roots, 2);
  EXPECT_EQ(typesOfTree[0], std::set<int>{2}) << "portal";
  EXPECT_EQ(typesOfTree[1], std::set<int>{1}) << "hepatic";
  // The SWC has one root per tree, the text file one tree text per tree.
  std::ifstream swc(folder.file("out/tree.swc"));
  std::string line;
  int swcRoots = 0;
  while (std::getline(swc, line))
    if (!line.empty() && line[0] != '#')
      swcRoots += line.size() > 3 && line.compare(line.size() - 3, 3, " -1") == 0;
  EXPECT_EQ(swcRoots, 2);
  std::ifstream text(folder.file("out/tree.txt"));
  int headers = 0;
  while (std::getline(text, line))
    headers += line == "QUNO-ZEB 2000 Tree";
  EXPECT_EQ(headers, 2);
}

TEST(RamulusForest, AStartInMillimetresRootsTheNearestTreeThere)
{
  ScratchFolder folder;
  writeTwoSystems(folder.file("labels.nii.gz"));
  // Near the far end (x = 35 voxels = 28 mm) of the hepatic tube.
  const ToolRun run = runRamulus({"analyze", folder.file("labels.nii.gz"), "--systems", "portal=1,hepatic=2",
                                  "--start-mm", "28,10.4,8", "--out", folder.file("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("(start point)"), std::string::npos) << run.out;
  int hepaticRoots = 0;
  for (const Row& r : readRows(folder.file("out/vessels.csv")))
  {
    if (r.parent != -1 || r.tree != 1)
      continue;
    ++hepaticRoots;
    EXPECT_GT(r.startX, 24.0) << "the hepatic root starts at the far end";
  }
  EXPECT_EQ(hepaticRoots, 1);
}

namespace
{
// An inlet into a ring with a stub on its far side: the walks around both
// halves meet, and one vessel closes the cycle onto the other.
void writeRing(const std::string& path)
{
  const unsigned n = 48, nz = 12;
  std::vector<unsigned char> v(n * n * nz, 0);
  for (unsigned z = 0; z < nz; ++z)
    for (unsigned y = 0; y < n; ++y)
      for (unsigned x = 0; x < n; ++x)
      {
        const double dx = x - 24.0, dy = y - 24.0, dz = z - 6.0;
        const double ring = std::sqrt(dx * dx + dy * dy) - 12.0;
        const bool onRing = ring * ring + dz * dz <= 2.5 * 2.5;
        const bool inlet = x >= 2 && x <= 12 && dy * dy + dz * dz <= 2.5 * 2.5;
        const bool stub = x >= 36 && x <= 41 && dy * dy + dz * dz <= 2.0 * 2.0;
        if (onRing || inlet || stub)
          v[(z * n + y) * n + x] = 1;
      }
  writeTestImage<unsigned char>(path, {{n, n, nz}}, v);
}
}

TEST(RamulusForest, ACycleIsDrawnFromTheClosingVesselsEndToWhereItMeetsTheOther)
{
  ScratchFolder folder;
  writeRing(folder.file("ring.nii.gz"));
  const ToolRun run = runRamulus({"analyze", folder.file("ring.nii.gz"), "--out", folder.file("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_NE(run.out.find("close a cycle"), std::string::npos) << run.out;
  // GraphML: every cycle edge joins two points a voxel diagonal apart at most.
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(folder.file("out/tree.graphml").c_str()));
  const pugi::xml_node graph = document.child("graphml").child("graph");
  auto dataOf = [](pugi::xml_node element, const char* key) {
    return element.find_child_by_attribute("data", "key", key).text().as_double();
  };
  std::map<std::string, std::array<double, 3>> nodes;
  std::vector<std::pair<std::string, std::string>> cycles;
  for (pugi::xml_node node : graph.children("node"))
    nodes[node.attribute("id").value()] = {{dataOf(node, "x"), dataOf(node, "y"), dataOf(node, "z")}};
  for (pugi::xml_node edge : graph.children("edge"))
    if (std::string(edge.find_child_by_attribute("data", "key", "kind").text().get()) == "cycle")
      cycles.emplace_back(edge.attribute("source").value(), edge.attribute("target").value());
  ASSERT_FALSE(cycles.empty());
  for (const auto& c : cycles)
  {
    ASSERT_TRUE(nodes.count(c.first) && nodes.count(c.second)) << c.first << " -> " << c.second;
    const auto& a = nodes[c.first];
    const auto& b = nodes[c.second];
    const double d = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2]));
    EXPECT_LE(d, std::sqrt(3.0) + 1e-6) << c.first << " -> " << c.second;
  }
}
