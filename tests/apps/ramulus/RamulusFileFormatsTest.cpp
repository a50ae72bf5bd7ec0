// The tool's own file formats, written and read back with other readers:
// the GraphML with pugixml, the geometry sidecar with nlohmann-json and the
// tool's reader (old text sidecars included).
#include "FlatTree.h"
#include "ToolRunner.h"
#include "TreeFile.h"
#include "UserError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
FlatVessel vessel(int id, int parent, std::vector<std::array<double, 3>> points)
{
  FlatVessel v;
  v.id = id;
  v.parentId = parent;
  for (const auto& p : points)
    v.samples.push_back(FlatSample{p, 2.0 + p[0] / 10.0, 1.5});
  return v;
}

// A root, two children, and a third child that closes a cycle onto an inner
// sample of the first child; values with more digits than the file keeps.
FlatTree smallTree()
{
  FlatTree tree;
  tree.vessels.push_back(vessel(0, -1, {{{0, 0, 0}}, {{1.23456789012, 0, 0}}, {{2, 0, 0}}}));
  tree.vessels.push_back(vessel(1, 0, {{{2, 0, 0}}, {{3, 1, 0}}, {{4, 2, 0}}, {{5, 3, 0}}}));
  tree.vessels.push_back(vessel(2, 0, {{{2, 0, 0}}, {{3, -1, 0}}, {{3.5, 0.8, 0}}}));
  tree.vessels.push_back(vessel(3, 0, {{{2, 0, 0}}, {{2, 0, -1}}}));
  tree.vessels[2].cyclicId = 1;
  tree.vessels[2].cyclicElement = 1;
  tree.vessels[1].segment = 7;
  tree.vessels[1].type = 1;
  return tree;
}

pugi::xml_node dataOf(pugi::xml_node element, const char* key)
{
  return element.find_child_by_attribute("data", "key", key);
}
}

TEST(RamulusFileFormats, GraphMlKeepsItsKeysNodesAndEdgesForXmlReaders)
{
  ScratchFolder folder;
  const FlatTree tree = smallTree();
  FlatTreeWriters::writeGraphMl(tree, folder.file("tree.graphml"));
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_file(folder.file("tree.graphml").c_str(), pugi::parse_default | pugi::parse_declaration);
  ASSERT_TRUE(parsed) << parsed.description();
  EXPECT_STREQ(document.first_child().attribute("encoding").value(), "UTF-8");
  const pugi::xml_node graphml = document.child("graphml");
  EXPECT_STREQ(graphml.attribute("xmlns").value(), "http://graphml.graphdrawing.org/xmlns");

  // The keys readers (networkx, igraph, stored scripts) rely on.
  std::set<std::tuple<std::string, std::string, std::string>> keys;
  for (pugi::xml_node key : graphml.children("key"))
  {
    EXPECT_STREQ(key.attribute("id").value(), key.attribute("attr.name").value());
    keys.emplace(key.attribute("id").value(), key.attribute("for").value(), key.attribute("attr.type").value());
  }
  const std::set<std::tuple<std::string, std::string, std::string>> expected{
    {"x", "node", "double"},           {"y", "node", "double"},         {"z", "node", "double"},
    {"diameter", "node", "double"},    {"kind", "edge", "string"},      {"vessel_id", "edge", "int"},
    {"parent_id", "edge", "int"},      {"cyclic_id", "edge", "int"},    {"elements", "edge", "int"},
    {"length", "edge", "double"},      {"mean_diameter", "edge", "double"}, {"segment", "edge", "int"},
    {"type", "edge", "int"},           {"tree", "edge", "int"},
    {"library_mean_diameter", "edge", "double"}, {"cyclic_element", "edge", "int"}};
  EXPECT_EQ(keys, expected);

  const pugi::xml_node graph = graphml.child("graph");
  EXPECT_STREQ(graph.attribute("id").value(), "vessels");
  EXPECT_STREQ(graph.attribute("edgedefault").value(), "directed");
  std::map<std::string, std::array<double, 4>> nodes;
  for (pugi::xml_node node : graph.children("node"))
    nodes[node.attribute("id").value()] = {{dataOf(node, "x").text().as_double(), dataOf(node, "y").text().as_double(),
                                            dataOf(node, "z").text().as_double(),
                                            dataOf(node, "diameter").text().as_double()}};
  const std::set<std::string> nodeNames{"start0", "end0", "end1", "end2", "end3", "cycle2"};
  EXPECT_EQ(nodes.size(), nodeNames.size());
  for (const std::string& name : nodeNames)
    EXPECT_TRUE(nodes.count(name)) << name;
  // The cycle closes at sample 1 of vessel 1.
  EXPECT_EQ(nodes["cycle2"], (std::array<double, 4>{{3, 1, 0, 2.3}}));
  // Nine significant digits, as before.
  EXPECT_STREQ(dataOf(graph.find_child_by_attribute("node", "id", "start0"), "diameter").text().get(), "2");

  std::map<std::string, pugi::xml_node> edges;
  for (pugi::xml_node edge : graph.children("edge"))
    edges[edge.attribute("id").value()] = edge;
  ASSERT_EQ(edges.size(), 5u);
  const struct
  {
    const char* id;
    const char* source;
    const char* target;
    const char* kind;
  } links[] = {{"vessel0", "start0", "end0", "vessel"}, {"vessel1", "end0", "end1", "vessel"},
               {"vessel2", "end0", "end2", "vessel"},   {"vessel3", "end0", "end3", "vessel"},
               {"cycle2", "end2", "cycle2", "cycle"}};
  for (const auto& link : links)
  {
    const pugi::xml_node edge = edges[link.id];
    EXPECT_STREQ(edge.attribute("source").value(), link.source) << link.id;
    EXPECT_STREQ(edge.attribute("target").value(), link.target) << link.id;
    EXPECT_STREQ(dataOf(edge, "kind").text().get(), link.kind) << link.id;
  }
  const pugi::xml_node first = edges["vessel1"];
  EXPECT_EQ(dataOf(first, "parent_id").text().as_int(), 0);
  EXPECT_EQ(dataOf(first, "elements").text().as_int(), 4);
  EXPECT_EQ(dataOf(first, "segment").text().as_int(), 7);
  EXPECT_EQ(dataOf(first, "type").text().as_int(), 1);
  EXPECT_NEAR(dataOf(first, "length").text().as_double(), tree.vessels[1].length(), 1e-8);
  EXPECT_STREQ(dataOf(edges["vessel0"], "length").text().get(), "2");
  EXPECT_STREQ(dataOf(edges["vessel0"], "mean_diameter").text().get(), "2.10781893");
  EXPECT_EQ(dataOf(edges["cycle2"], "cyclic_id").text().as_int(), 1);
  EXPECT_EQ(dataOf(edges["cycle2"], "cyclic_element").text().as_int(), 1);
}

TEST(RamulusFileFormats, TheGeometrySidecarIsVersionedJsonThatReadsBackExactly)
{
  ScratchFolder folder;
  ImageGeometry g;
  g.size = {{512, 3, 1}};
  g.spacing = {{0.7, 1.0 / 3.0, 2.5e-3}};
  g.origin = {{-123.456789012345, 0.1, 1e6}};
  g.direction = {{0.0, -1.0, 0.0, std::sqrt(0.5), 0.0, -std::sqrt(0.5), std::sqrt(0.5), 0.0, std::sqrt(0.5)}};
  const std::string path = folder.file("tree.txt.geometry");
  TreeFile::writeGeometry(g, path);

  const nlohmann::json document = nlohmann::json::parse(readFile(path));
  EXPECT_EQ(document.at("format"), "ramulus-geometry");
  EXPECT_EQ(document.at("version"), 2);
  EXPECT_EQ(document.at("size"), nlohmann::json::parse("[512, 3, 1]"));

  ImageGeometry back;
  ASSERT_TRUE(TreeFile::readGeometry(path, back));
  EXPECT_EQ(back.size, g.size);
  EXPECT_EQ(back.spacing, g.spacing);
  EXPECT_EQ(back.origin, g.origin);
  EXPECT_EQ(back.direction, g.direction);

  EXPECT_FALSE(TreeFile::readGeometry(folder.file("none.geometry"), back));

  g.spacing[1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(TreeFile::writeGeometry(g, folder.file("nan.geometry")), UserError);
  EXPECT_FALSE(std::ifstream(folder.file("nan.geometry")).good());
}

TEST(RamulusFileFormats, TheTextSidecarsOfVersionOneAreStillRead)
{
  ScratchFolder folder;
  const std::string path = folder.file("old.geometry");
  std::ofstream(path) << "ramulus-geometry 1\nsize 40 30 20\nspacing 0.5 0.75 1.25\norigin -10 20.5 3\n"
                         "direction 1 0 0 0 0 -1 0 1 0\n";
  ImageGeometry g;
  ASSERT_TRUE(TreeFile::readGeometry(path, g));
  EXPECT_EQ(g.size, (std::array<std::size_t, 3>{{40, 30, 20}}));
  EXPECT_EQ(g.spacing, (std::array<double, 3>{{0.5, 0.75, 1.25}}));
  EXPECT_EQ(g.origin, (std::array<double, 3>{{-10, 20.5, 3}}));
  EXPECT_EQ(g.direction, (std::array<double, 9>{{1, 0, 0, 0, 0, -1, 0, 1, 0}}));
}

TEST(RamulusFileFormats, ABadOrUnknownSidecarIsRefusedWithOneMessage)
{
  const std::string valid = R"({"format": "ramulus-geometry", "version": 2, "size": [4, 5, 6],
    "spacing": [1, 1, 2], "origin": [0, 0, 0], "direction": [1, 0, 0, 0, 1, 0, 0, 0, 1]})";
  const std::string notOurs = "is not a geometry file written by ramulus";
  const struct
  {
    const char* what;
    std::string text;
    std::string message; // after "'PATH' "
  } cases[] = {
    {"a later version", R"({"format": "ramulus-geometry", "version": 3, "size": [1, 1, 1]})",
     "is a geometry file of version 3, which this ramulus cannot read (it reads versions 1 and 2)"},
    {"empty", "", notOurs},
    {"other text", "hello\n", notOurs},
    {"text cut short", "ramulus-geometry 1\nsize 4 5 6\nspacing 1 1\n", notOurs},
    {"JSON cut short", valid.substr(0, valid.size() / 2), notOurs},
    {"another format", R"({"format": "other", "version": 2})", notOurs},
    {"no version", R"({"format": "ramulus-geometry", "size": [4, 5, 6]})", notOurs},
    {"no direction", R"({"format": "ramulus-geometry", "version": 2, "size": [4, 5, 6],
       "spacing": [1, 1, 2], "origin": [0, 0, 0]})", notOurs},
    {"negative size", R"({"format": "ramulus-geometry", "version": 2, "size": [4, -5, 6],
       "spacing": [1, 1, 2], "origin": [0, 0, 0], "direction": [1, 0, 0, 0, 1, 0, 0, 0, 1]})", notOurs},
    {"fractional size", R"({"format": "ramulus-geometry", "version": 2, "size": [4, 5.5, 6],
       "spacing": [1, 1, 2], "origin": [0, 0, 0], "direction": [1, 0, 0, 0, 1, 0, 0, 0, 1]})", notOurs},
    {"two spacings", R"({"format": "ramulus-geometry", "version": 2, "size": [4, 5, 6],
       "spacing": [1, 1], "origin": [0, 0, 0], "direction": [1, 0, 0, 0, 1, 0, 0, 0, 1]})", notOurs},
    {"a text value", R"({"format": "ramulus-geometry", "version": 2, "size": [4, 5, 6],
       "spacing": [1, "1", 2], "origin": [0, 0, 0], "direction": [1, 0, 0, 0, 1, 0, 0, 0, 1]})", notOurs},
    {"an overflowing value", R"({"format": "ramulus-geometry", "version": 2, "size": [4, 5, 6],
       "spacing": [1, 1e999, 2], "origin": [0, 0, 0], "direction": [1, 0, 0, 0, 1, 0, 0, 0, 1]})", notOurs},
  };
  ScratchFolder folder;
  {
    std::ofstream(folder.file("valid.geometry")) << valid;
    ImageGeometry g;
    ASSERT_TRUE(TreeFile::readGeometry(folder.file("valid.geometry"), g));
    EXPECT_EQ(g.size, (std::array<std::size_t, 3>{{4, 5, 6}}));
  }
  for (const auto& c : cases)
  {
    const std::string path = folder.file("bad.geometry");
    std::ofstream(path, std::ios::trunc) << c.text;
    ImageGeometry g;
    try
    {
      TreeFile::readGeometry(path, g);
      ADD_FAILURE() << c.what << ": read";
    }
    catch (const UserError& e)
    {
      EXPECT_EQ(e.what(), "'" + path + "' " + c.message) << c.what;
    }
  }
}
