// Surgery planning end to end: a two-system tree is annotated with a segment
// map and a resection plan, its territories are tabulated, relabelled and
// placed into masks of other grids; the tables, colour tables and refusals
// are checked against what the fixture defines.
#include "TestImages.h"
#include "ToolRunner.h"
#include "VesselPhantom.h"

#include "territory/TerritoryTestTrees.h"

#include <Ramulus/Ramulus.h>

#include <itkImageRegionConstIteratorWithIndex.h>
#include <itkImageRegionIteratorWithIndex.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
// The fixture, in a 40 x 20 x 10 grid of 1 x 1 x 1.5 mm with origin 0 and
// identity direction (tree positions are index times spacing):
//   portal tree  1: x 2..20 at y 5, children 2 (y 2) and 3 (y 8), both x 21..37
//   hepatic tree 10: x 2..37 at y 15
// Segment map: label 1 for x < 20, label 8 for x >= 20, 0 in the rows y >= 18
// (outside the map). Resection plan: x >= 20 and y <= 4 (vessel 2's end).
const unsigned NX = 40, NY = 20, NZ = 10;
const double SZ = 1.5;

std::vector<Vector3<float>> line(int x0, int x1, int y)
{
  std::vector<Vector3<float>> p;
  for (int x = x0; x <= x1; ++x)
    p.emplace_back(float(x), float(y), float(5 * SZ));
  return p;
}

std::vector<VesselSpec> portalRows()
{
  return {VesselSpec{-1, 1, VesselProperties::PORTA, 1, 1, line(2, 20, 5)},
          VesselSpec{0, 2, VesselProperties::PORTA, 1, 1, line(21, 37, 2)},
          VesselSpec{0, 3, VesselProperties::PORTA, 1, 1, line(21, 37, 8)}};
}

std::vector<VesselSpec> hepaticRows()
{
  return {VesselSpec{-1, 10, VesselProperties::HEPA, 1, 1, line(2, 37, 15)}};
}

void writeForest(const std::string& path, std::vector<ArVesselTree> trees)
{
  std::ofstream out(path);
  for (ArVesselTree& tree : trees)
    out << tree;
}

void writeGeometry(const std::string& treePath)
{
  std::ofstream(treePath + ".geometry") << "ramulus-geometry 1\nsize " << NX << ' ' << NY << ' ' << NZ
                                        << "\nspacing 1 1 " << SZ << "\norigin 0 0 0\ndirection 1 0 0 0 1 0 0 0 1\n";
}

template <typename F>
std::vector<unsigned char> volumeOf(F value)
{
  std::vector<unsigned char> v(NX * NY * NZ);
  for (unsigned z = 0; z < NZ; ++z)
    for (unsigned y = 0; y < NY; ++y)
      for (unsigned x = 0; x < NX; ++x)
        v[(z * NY + y) * NX + x] = static_cast<unsigned char>(value(x, y, z));
  return v;
}

int segmentOf(unsigned x, unsigned y)
{
  return y >= 18 ? 0 : x < 20 ? 1 : 8;
}

struct Row
{
  std::string kind;
  std::vector<std::string> f;
  double ownMl() const { return std::stod(f[7]); }
  double subtreeMl() const { return f[8].empty() ? 0.0 : std::stod(f[8]); }
  double share() const { return std::stod(f[9]); }
};

std::vector<Row> readTable(const std::string& path)
{
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "row,id,parent,tree,type,segment,resection,own_ml,subtree_ml,share_percent");
  std::vector<Row> rows;
  while (std::getline(in, line))
  {
    Row r;
    std::string field;
    std::istringstream fields(line);
    while (std::getline(fields, field, ','))
      r.f.push_back(field);
    if (!line.empty() && line.back() == ',')
      r.f.push_back("");
    EXPECT_EQ(r.f.size(), 10u) << line;
    r.kind = r.f[0];
    rows.push_back(r);
  }
  return rows;
}

// Checks both colour tables of a label volume and returns the Slicer names
// per label.
std::map<unsigned, std::string> checkColourTables(const std::string& stem, const std::set<unsigned>& values)
{
  std::map<unsigned, std::string> names;
  std::ifstream slicer(stem + ".ctbl");
  EXPECT_TRUE(slicer.good()) << stem << ".ctbl";
  std::string line;
  while (std::getline(slicer, line))
  {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    unsigned value;
    std::string name;
    int rgba[4];
    EXPECT_TRUE(fields >> value >> name >> rgba[0] >> rgba[1] >> rgba[2] >> rgba[3]) << line;
    std::string rest;
    EXPECT_FALSE(fields >> rest) << line;
    for (int c : rgba)
      EXPECT_TRUE(c >= 0 && c <= 255) << line;
    EXPECT_TRUE(names.emplace(value, name).second) << "label listed twice: " << line;
  }
  std::ifstream itksnap(stem + ".itksnap.txt");
  EXPECT_TRUE(itksnap.good()) << stem << ".itksnap.txt";
  std::set<unsigned> snapValues;
  while (std::getline(itksnap, line))
  {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    unsigned value;
    int r, g, b, visible, mesh;
    double alpha;
    EXPECT_TRUE(fields >> value >> r >> g >> b >> alpha >> visible >> mesh) << line;
    EXPECT_TRUE(alpha >= 0.0 && alpha <= 1.0 && (visible == 0 || visible == 1) && (mesh == 0 || mesh == 1)) << line;
    std::string label;
    std::getline(fields, label);
    const std::size_t open = label.find('"'), close = label.rfind('"');
    EXPECT_TRUE(open != std::string::npos && close > open && label.find_first_not_of(' ') == open &&
                close + 1 == label.size())
      << line;
    snapValues.insert(value);
  }
  std::set<unsigned> slicerValues;
  for (const auto& n : names)
    slicerValues.insert(n.first);
  EXPECT_EQ(slicerValues, snapValues);
  for (unsigned v : values)
    EXPECT_TRUE(names.count(v)) << "no colour for label " << v << " in " << stem;
  EXPECT_TRUE(names.count(0));
  return names;
}

template <typename T>
std::vector<T> voxels(const std::string& path)
{
  auto image = readTestImage<T>(path);
  return std::vector<T>(image->GetBufferPointer(),
                        image->GetBufferPointer() + image->GetLargestPossibleRegion().GetNumberOfPixels());
}

class RamulusPlanning : public ::testing::Test
{
protected:
  void SetUp() override
  {
    writeForest(folder.file("tree.txt"), {makeVesselTree(portalRows())});
    writeGeometry(folder.file("tree.txt"));
    writeTestImage<unsigned char>(folder.file("tissue.nii.gz"), {{NX, NY, NZ}},
                                  volumeOf([](unsigned, unsigned, unsigned) { return 1; }), {{1, 1, SZ}});
    writeTestImage<unsigned char>(folder.file("segments.nii.gz"), {{NX, NY, NZ}},
                                  volumeOf([](unsigned x, unsigned y, unsigned) { return segmentOf(x, y); }),
                                  {{1, 1, SZ}});
    writeTestImage<unsigned char>(folder.file("plan.nii.gz"), {{NX, NY, NZ}},
                                  volumeOf([](unsigned x, unsigned y, unsigned) { return x >= 20 && y <= 4; }),
                                  {{1, 1, SZ}});
  }
  ScratchFolder folder;
};
}

TEST_F(RamulusPlanning, AnnotatedTerritoriesAddUpAndRelabelReproducesTheSegmentMap)
{
  // The two systems as two trees of one forest file.
  writeForest(folder.file("tree.txt"), {makeVesselTree(portalRows()), makeVesselTree(hepaticRows())});

  const ToolRun annotate =
    runRamulus({"annotate", folder.file("tree.txt"), "--segments", folder.file("segments.nii.gz"), "--resection",
                folder.file("plan.nii.gz"), "--out", folder.file("annotated.txt")});
  ASSERT_EQ(annotate.exitCode, 0) << annotate.err;
  // Vessel 10 has 18 samples in each segment: the tie goes to label 1.
  EXPECT_NE(annotate.out.find("4 vessels assigned (1 by a tie)"), std::string::npos) << annotate.out;
  EXPECT_NE(annotate.out.find("1 vessels resected, 3 kept"), std::string::npos) << annotate.out;

  ArVesselTree annotated[2];
  {
    std::ifstream in(folder.file("annotated.txt"));
    in >> annotated[0] >> annotated[1];
  }
  ASSERT_TRUE(annotated[0].get() && annotated[1].get());
  // id -> type, stored segment code (label + 1), resection status
  const std::map<int, std::array<int, 3>> expected = {
    {1, {{VesselProperties::PORTA, 2, 2}}},
    {2, {{VesselProperties::PORTA, 9, 3}}},
    {3, {{VesselProperties::PORTA, 9, 2}}},
    {10, {{VesselProperties::HEPA, 2, 2}}}};
  int seen = 0;
  for (int t = 0; t < 2; ++t)
  {
    ar<TreeIterator<ar<Vessel>>> it(annotated[t]->preorderIterator());
    while (it->hasNext())
    {
      ar<Vessel> v = it->next();
      const VesselProperties& p = v->getProperties();
      ASSERT_TRUE(expected.count(v->getId())) << v->getId();
      EXPECT_EQ((std::array<int, 3>{{int(p.type), p.segment, p.resectionStatus}}), expected.at(v->getId()))
        << "vessel " << v->getId();
      ++seen;
    }
  }
  EXPECT_EQ(seen, 4);
  EXPECT_TRUE(std::ifstream(folder.file("annotated.txt.geometry")).good());

  // Territories of both systems, with the cut of the portal subtree 2.
  const ToolRun territories =
    runRamulus({"territories", "--tissue", folder.file("tissue.nii.gz"), "--tree", folder.file("annotated.txt"),
                "--out-ids", folder.file("ids.nii.gz"), "--cut", "2", "--quiet"});
  ASSERT_EQ(territories.exitCode, 0) << territories.err;
  EXPECT_EQ(territories.out, "");
  const double voxelMl = SZ / 1000.0;
  const double tissueMl = NX * NY * NZ * voxelMl;
  const std::vector<Row> table = readTable(folder.file("ids.csv"));
  std::map<int, Row> vessels;
  std::map<std::string, double> totals; // kind:key -> ml
  for (const Row& r : table)
    if (r.kind == "vessel")
      vessels[std::stoi(r.f[1])] = r;
    else
      totals[r.kind + ":" + r.f[4] + r.f[5] + r.f[6]] = r.ownMl();
  ASSERT_EQ(vessels.size(), 4u);
  double own = 0.0, share = 0.0;
  std::map<std::string, double> perType, perSegment, perResection;
  for (const auto& v : vessels)
  {
    own += v.second.ownMl();
    share += v.second.share();
    EXPECT_GT(v.second.ownMl(), 0.0) << v.first;
    perType[v.second.f[4]] += v.second.ownMl();
    perSegment[v.second.f[5]] += v.second.ownMl();
    perResection[v.second.f[6]] += v.second.ownMl();
  }
  EXPECT_NEAR(own, tissueMl, 1e-6);
  EXPECT_NEAR(share, 100.0, 1e-6);
  EXPECT_NEAR(totals.at("tissue:"), tissueMl, 1e-9);
  // Each root's subtree is its tree's territory; both together the tissue.
  EXPECT_NEAR(vessels[1].subtreeMl() + vessels[10].subtreeMl(), tissueMl, 1e-6);
  EXPECT_NEAR(vessels[1].subtreeMl(), vessels[1].ownMl() + vessels[2].subtreeMl() + vessels[3].subtreeMl(), 1e-6);
  EXPECT_EQ(vessels[10].f[3], "1"); // the second tree
  EXPECT_EQ(vessels[10].f[2], "-1");
  for (int leaf : {2, 3, 10})
    EXPECT_DOUBLE_EQ(vessels[leaf].subtreeMl(), vessels[leaf].ownMl());
  EXPECT_EQ(vessels[2].f[2], "1");
  EXPECT_EQ(vessels[10].f[4], "hepatic");
  EXPECT_EQ(vessels[2].f[5], "8");
  EXPECT_EQ(vessels[2].f[6], "resected");
  for (const auto& t : perType)
    EXPECT_NEAR(totals.at("system:" + t.first), t.second, 1e-6) << t.first;
  for (const auto& s : perSegment)
    EXPECT_NEAR(totals.at("segment:" + s.first), s.second, 1e-6) << s.first;
  for (const auto& r : perResection)
    EXPECT_NEAR(totals.at("resection:" + r.first), r.second, 1e-6) << r.first;

  // The cut mask: exactly the voxels of vessel 2's territory, its volume in the table.
  const std::vector<unsigned short> ids = voxels<unsigned short>(folder.file("ids.nii.gz"));
  const std::vector<unsigned char> cut = voxels<unsigned char>(folder.file("ids_cut_mask.nii.gz"));
  std::size_t cutVoxels = 0;
  for (std::size_t i = 0; i < ids.size(); ++i)
  {
    ASSERT_EQ(cut[i], ids[i] == 2 ? 1 : 0) << i;
    cutVoxels += cut[i];
  }
  const Row& cutRow = *std::find_if(table.begin(), table.end(), [](const Row& r) { return r.kind == "cut"; });
  EXPECT_EQ(cutRow.f[1], "2");
  EXPECT_NEAR(cutRow.ownMl(), cutVoxels * voxelMl, 1e-9);
  EXPECT_NEAR(cutRow.ownMl(), vessels[2].subtreeMl(), 1e-9);
  const auto idNames = checkColourTables(folder.file("ids"), {1, 2, 3, 10});
  EXPECT_EQ(idNames.at(10), "vessel_10_hepatic_segment_1");
  checkColourTables(folder.file("ids_cut_mask"), {1});

  // The defined-* systems now select: only portal vessels supply tissue.
  const ToolRun defined =
    runRamulus({"territories", "--tissue", folder.file("tissue.nii.gz"), "--tree", folder.file("annotated.txt"),
                "--system", "defined-portal", "--out-ids", folder.file("portal.nii.gz"), "--quiet"});
  ASSERT_EQ(defined.exitCode, 0) << defined.err;
  const std::vector<unsigned short> portal = voxels<unsigned short>(folder.file("portal.nii.gz"));
  std::set<unsigned short> portalIds(portal.begin(), portal.end());
  EXPECT_EQ(portalIds, (std::set<unsigned short>{1, 2, 3}));

  // Relabel by segment gives the map's labels where the vessels decide it:
  // away from the border x = 20 between the segments (its territory boundary
  // runs obliquely from x = 13 to x = 23) and off the rows outside the map.
  const ToolRun bySegment = runRamulus({"relabel", folder.file("portal.nii.gz"), "--tree", folder.file("annotated.txt"),
                                        "--by", "segment", "--out", folder.file("by_segment.nii.gz"), "--quiet"});
  ASSERT_EQ(bySegment.exitCode, 0) << bySegment.err;
  const std::vector<unsigned short> segments = voxels<unsigned short>(folder.file("by_segment.nii.gz"));
  std::size_t agree = 0, decided = 0;
  for (unsigned z = 0; z < NZ; ++z)
    for (unsigned y = 0; y < 18; ++y)
      for (unsigned x = 0; x < NX; ++x)
      {
        const std::size_t i = (z * NY + y) * NX + x;
        EXPECT_EQ(segments[i], portal[i] == 1 ? 1 : 8);
        if (x <= 12 || x >= 24)
        {
          ++decided;
          agree += segments[i] == segmentOf(x, y);
        }
      }
  EXPECT_EQ(agree, decided);
  EXPECT_GT(decided, NX * 18 * NZ / 2);
  checkColourTables(folder.file("by_segment"), {1, 8});

  const ToolRun byResection =
    runRamulus({"relabel", folder.file("ids.nii.gz"), "--tree", folder.file("annotated.txt"), "--by", "resection",
                "--out", folder.file("by_resection.nii.gz"), "--quiet"});
  ASSERT_EQ(byResection.exitCode, 0) << byResection.err;
  const std::vector<unsigned short> status = voxels<unsigned short>(folder.file("by_resection.nii.gz"));
  std::size_t resected = 0;
  for (std::size_t i = 0; i < status.size(); ++i)
  {
    ASSERT_EQ(status[i], ids[i] == 2 ? 3 : 2);
    resected += status[i] == 3;
  }
  EXPECT_NEAR(resected * voxelMl, totals.at("resection:resected"), 1e-9);
  const auto statusNames = checkColourTables(folder.file("by_resection"), {2, 3});
  EXPECT_EQ(statusNames.at(3), "resected");
}

TEST_F(RamulusPlanning, AnalyzeAnnotatesWithTheSameOptions)
{
  // A straight tube: every vessel's samples lie in the left half (label 1)
  // or the right one (label 8) of a 12-voxel segment map.
  writeTestImage<unsigned char>(folder.file("seg.nii.gz"), {{12, 12, 12}}, tubeVolume(12));
  std::vector<unsigned char> map(12 * 12 * 12, 1), plan(12 * 12 * 12, 1);
  writeTestImage<unsigned char>(folder.file("map.nii.gz"), {{12, 12, 12}}, map);
  writeTestImage<unsigned char>(folder.file("all.nii.gz"), {{12, 12, 12}}, plan);
  const ToolRun run = runRamulus({"analyze", folder.file("seg.nii.gz"), "--out", folder.file("out"), "--segments",
                                  folder.file("map.nii.gz"), "--resection", folder.file("all.nii.gz"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ArVesselTree tree;
  std::ifstream(folder.file("out/tree.txt")) >> tree;
  ASSERT_TRUE(tree.get());
  ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
  while (it->hasNext())
  {
    ar<Vessel> v = it->next();
    EXPECT_EQ(v->getProperties().segment, 2); // label 1
    EXPECT_EQ(v->getProperties().resectionStatus, 3);
  }
}

TEST_F(RamulusPlanning, AMaskInAnotherGridGivesTheSameTerritoryPerPhysicalPoint)
{
  // Reference: the fixture's own grid. The same tissue box resampled into a
  // grid of other spacing, origin and an oblique direction (30 degrees about
  // z, 10 about x): each voxel there must take the vessel that is nearest to
  // its physical point, as the same-grid run does, except at ties.
  const std::vector<VesselSpec> rows = portalRows();
  struct Sample
  {
    double p[3];
    int id;
  };
  std::vector<Sample> samples;
  for (const VesselSpec& v : rows)
    for (const auto& q : v.positions)
      samples.push_back({{q.x, q.y, q.z}, v.id});
  // The nearest vessel of a physical point, and whether another vessel is
  // (almost) as near.
  auto nearest = [&](const double p[3], bool& tie) {
    double best = 1e300, second = 1e300;
    int id = 0;
    for (const Sample& s : samples)
    {
      const double d = std::sqrt((p[0] - s.p[0]) * (p[0] - s.p[0]) + (p[1] - s.p[1]) * (p[1] - s.p[1]) +
                                 (p[2] - s.p[2]) * (p[2] - s.p[2]));
      if (d < best)
      {
        if (s.id != id)
          second = best;
        best = d, id = s.id;
      }
      else if (s.id != id && d < second)
        second = d;
    }
    tie = second - best < 1e-3;
    return id;
  };

  const ToolRun same = runRamulus({"territories", "--tissue", folder.file("tissue.nii.gz"), "--tree",
                                   folder.file("tree.txt"), "--out-ids", folder.file("same.nii.gz"), "--quiet"});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  const std::vector<unsigned short> sameIds = voxels<unsigned short>(folder.file("same.nii.gz"));
  std::size_t checked = 0;
  for (unsigned z = 0; z < NZ; ++z)
    for (unsigned y = 0; y < NY; ++y)
      for (unsigned x = 0; x < NX; ++x)
      {
        const double p[3] = {double(x), double(y), z * SZ};
        bool tie;
        const int id = nearest(p, tie);
        if (!tie)
        {
          ASSERT_EQ(sameIds[(z * NY + y) * NX + x], id) << x << "," << y << "," << z;
        }
        checked += !tie;
      }
  EXPECT_GT(checked, sameIds.size() / 2);

  // The other grid: 60 x 40 x 20 voxels of 0.8 x 1.1 x 1.3 mm, direction R,
  // centred on the fixture's box (so its origin is far from 0).
  using Image = itk::Image<unsigned char, 3>;
  auto other = Image::New();
  Image::RegionType region;
  region.SetSize({{60, 40, 20}});
  other->SetRegions(region);
  Image::SpacingType spacing;
  spacing[0] = 0.8, spacing[1] = 1.1, spacing[2] = 1.3;
  other->SetSpacing(spacing);
  const double a = 30.0 * M_PI / 180.0, b = 10.0 * M_PI / 180.0;
  Image::DirectionType direction;
  const double rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double rx[3][3] = {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
    {
      direction[r][c] = 0.0;
      for (int k = 0; k < 3; ++k)
        direction[r][c] += rz[r][k] * rx[k][c];
    }
  other->SetDirection(direction);
  const double centre[3] = {(NX - 1) / 2.0, (NY - 1) / 2.0, (NZ - 1) * SZ / 2.0};
  const double half[3] = {59 * 0.8 / 2, 39 * 1.1 / 2, 19 * 1.3 / 2};
  Image::PointType origin;
  for (int r = 0; r < 3; ++r)
    origin[r] = centre[r] - (direction[r][0] * half[0] + direction[r][1] * half[1] + direction[r][2] * half[2]);
  other->SetOrigin(origin);
  other->Allocate();
  std::size_t tissue = 0;
  for (itk::ImageRegionIteratorWithIndex<Image> it(other, region); !it.IsAtEnd(); ++it)
  {
    Image::PointType q;
    other->TransformIndexToPhysicalPoint(it.GetIndex(), q);
    // Inside the fixture's tissue box.
    const bool inside = q[0] >= 0 && q[0] <= NX - 1 && q[1] >= 0 && q[1] <= NY - 1 && q[2] >= 0 && q[2] <= (NZ - 1) * SZ;
    it.Set(inside ? 1 : 0);
    tissue += inside;
  }
  ASSERT_GT(tissue, 1000u);
  auto writer = itk::ImageFileWriter<Image>::New();
  writer->SetFileName(folder.file("oblique.nii.gz"));
  writer->SetInput(other);
  writer->Update();

  const ToolRun run = runRamulus({"territories", "--tissue", folder.file("oblique.nii.gz"), "--tree",
                                  folder.file("tree.txt"), "--out-ids", folder.file("oblique_ids.nii.gz"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto ids = readTestImage<unsigned short>(folder.file("oblique_ids.nii.gz"));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(ids->GetDirection()[r][c], direction[r][c], 1e-6); // NIfTI keeps it in single precision
  std::size_t compared = 0;
  for (itk::ImageRegionConstIteratorWithIndex<itk::Image<unsigned short, 3>> it(ids, region); !it.IsAtEnd(); ++it)
  {
    if (!other->GetPixel(it.GetIndex()))
    {
      ASSERT_EQ(it.Get(), 0);
      continue;
    }
    Image::PointType q;
    other->TransformIndexToPhysicalPoint(it.GetIndex(), q);
    const double p[3] = {q[0], q[1], q[2]};
    bool tie;
    const int id = nearest(p, tie);
    if (tie)
      continue;
    ASSERT_EQ(it.Get(), id) << "at physical " << q;
    ++compared;
  }
  EXPECT_GT(compared, tissue / 2);

  // A registration between two scans: the mask's scan lies 50 mm further
  // along x, and --transform says so. Same voxels, same territories.
  writeTestImage<unsigned char>(folder.file("moved.nii.gz"), {{NX, NY, NZ}},
                                volumeOf([](unsigned, unsigned, unsigned) { return 1; }), {{1, 1, SZ}},
                                {{50.0, 0.0, 0.0}});
  std::ofstream(folder.file("registration.txt")) << "1 0 0 50\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
  const ToolRun moved = runRamulus({"territories", "--tissue", folder.file("moved.nii.gz"), "--tree",
                                    folder.file("tree.txt"), "--transform", folder.file("registration.txt"),
                                    "--out-ids", folder.file("moved_ids.nii.gz"), "--quiet"});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_EQ(voxels<unsigned short>(folder.file("moved_ids.nii.gz")), sameIds);
}

TEST_F(RamulusPlanning, RefusesMisplacedTreesAndIdsTheVolumeCannotHold)
{
  const std::vector<std::string> base = {"territories", "--tissue", folder.file("tissue.nii.gz"), "--tree",
                                         folder.file("tree.txt"), "--out-ids", folder.file("ids.nii.gz")};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    return runRamulus(args);
  };
  // A registration that moves the tree 100 mm away: stopped by the share of
  // samples on tissue.
  std::ofstream(folder.file("away.txt")) << "1 0 0 100\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
  ToolRun run = with({"--transform", folder.file("away.txt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("only 0 % of the 53 centre-line samples lie on tissue voxels"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--transform"), std::string::npos) << run.err;
  // Half of them on tissue: a 50 % default passes, a stated 60 % stops.
  writeTestImage<unsigned char>(folder.file("half.nii.gz"), {{NX, NY, NZ}},
                                volumeOf([](unsigned x, unsigned, unsigned) { return x <= 20; }), {{1, 1, SZ}});
  std::vector<std::string> half = base;
  half[2] = folder.file("half.nii.gz");
  half.insert(half.end(), {"--min-inside", "60", "--quiet"});
  run = runRamulus(half);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("only 35.8 % of the 53"), std::string::npos) << run.err;
  half.erase(half.end() - 3, half.end() - 1);
  run = runRamulus(half);
  EXPECT_EQ(run.exitCode, 1) << "19 of 53 samples is below 50 %";

  // Without a geometry file the user must say that the grids are the same.
  std::remove(folder.file("tree.txt.geometry").c_str());
  run = with({"--quiet"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("has no geometry file"), std::string::npos) << run.err;
  run = with({"--quiet", "--same-grid"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::ifstream(folder.file("ids.nii.gz")).good());
  for (const char* name : {"ids.nii.gz", "ids.csv", "ids.ctbl", "ids.itksnap.txt"})
    std::remove(folder.file(name).c_str());

  // Ids the 16-bit volume cannot hold are refused before anything is written.
  for (int id : {70000, 65536, -7, 0})
  {
    std::vector<VesselSpec> rows = portalRows();
    rows[2].id = id;
    writeForest(folder.file("tree.txt"), {makeVesselTree(rows)});
    run = with({"--same-grid", "--quiet"});
    EXPECT_EQ(run.exitCode, 1) << id;
    EXPECT_NE(run.err.find("has a vessel with id " + std::to_string(id) +
                           ", which the 16-bit vessel-ID volume cannot hold"),
              std::string::npos)
      << run.err;
    EXPECT_FALSE(std::ifstream(folder.file("ids.nii.gz")).good()) << id;
    EXPECT_FALSE(std::ifstream(folder.file("ids.csv")).good()) << id;
  }
  // Two vessels with one id: their territories could not be told apart.
  {
    std::vector<VesselSpec> rows = portalRows();
    rows[2].id = 2;
    writeForest(folder.file("tree.txt"), {makeVesselTree(rows)});
    run = with({"--same-grid", "--quiet"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("has more than one vessel with id 2"), std::string::npos) << run.err;
    rows[2].id = 0;
    writeForest(folder.file("tree.txt"), {makeVesselTree(rows)});
  }
  // relabel refuses such a tree as well (its id tables would grow without bound).
  writeTestImage<unsigned short>(folder.file("some_ids.nii.gz"), {{NX, NY, NZ}},
                                 std::vector<unsigned short>(NX * NY * NZ, 1), {{1, 1, SZ}});
  run = runRamulus({"relabel", folder.file("some_ids.nii.gz"), "--tree", folder.file("tree.txt"), "--by", "segment",
                    "--out", folder.file("out.nii.gz")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("has a vessel with id 0, which the 16-bit vessel-ID volume cannot hold"), std::string::npos)
    << run.err;
  EXPECT_FALSE(std::ifstream(folder.file("out.nii.gz")).good());
}

TEST_F(RamulusPlanning, TwoLabelledSystemsFromAnalyzeToTheTables)
{
  // Two touching-free tubes of one label image: portal (1) along x 22..37 at
  // y 5, hepatic (2) along x 2..17 at y 15. The segment map puts the portal
  // tube in segment 8 and the hepatic one in segment 1; the plan covers the
  // portal tube.
  std::vector<unsigned char> labels = volumeOf([](unsigned x, unsigned y, unsigned z) {
    const double dz = (z - 5.0) * SZ;
    if (x >= 22 && x <= 37 && (y - 5.0) * (y - 5.0) + dz * dz <= 4.0)
      return 1;
    if (x >= 2 && x <= 17 && (y - 15.0) * (y - 15.0) + dz * dz <= 4.0)
      return 2;
    return 0;
  });
  writeTestImage<unsigned char>(folder.file("systems.nii.gz"), {{NX, NY, NZ}}, labels, {{1, 1, SZ}});
  writeTestImage<unsigned char>(folder.file("plan.nii.gz"), {{NX, NY, NZ}},
                                volumeOf([](unsigned x, unsigned y, unsigned) { return x >= 20 && y <= 9; }),
                                {{1, 1, SZ}});
  const ToolRun analyze = runRamulus({"analyze", folder.file("systems.nii.gz"), "--systems", "portal=1,hepatic=2",
                                      "--segments", folder.file("segments.nii.gz"), "--resection",
                                      folder.file("plan.nii.gz"), "--out", folder.file("case"), "--quiet"});
  ASSERT_EQ(analyze.exitCode, 0) << analyze.err;

  const std::string tree = folder.file("case/tree.txt");
  const ToolRun territories = runRamulus({"territories", "--tissue", folder.file("tissue.nii.gz"), "--tree", tree,
                                          "--out-ids", folder.file("ids.nii.gz"), "--quiet"});
  ASSERT_EQ(territories.exitCode, 0) << territories.err;
  const std::vector<Row> table = readTable(folder.file("ids.csv"));
  const double voxelMl = SZ / 1000.0, tissueMl = NX * NY * NZ * voxelMl;
  double own = 0.0;
  std::map<std::string, double> perType, totals;
  std::map<std::string, std::set<std::string>> treesOfType;
  std::map<int, double> subtree, childSum;
  for (const Row& r : table)
  {
    if (r.kind != "vessel")
    {
      totals[r.kind + ":" + r.f[4] + r.f[5] + r.f[6]] = r.ownMl();
      continue;
    }
    own += r.ownMl();
    perType[r.f[4]] += r.ownMl();
    treesOfType[r.f[4]].insert(r.f[3]);
    // As the phantom defines them: the portal tube in segment 8 and resected,
    // the hepatic one in segment 1 and kept.
    if (r.f[4] == "portal")
    {
      EXPECT_TRUE(r.f[5] == "8" && r.f[6] == "resected") << r.f[1];
    }
    else
    {
      EXPECT_TRUE(r.f[4] == "hepatic" && r.f[5] == "1" && r.f[6] == "kept") << r.f[1] << " " << r.f[4];
    }
    subtree[std::stoi(r.f[1])] = r.subtreeMl();
    childSum[std::stoi(r.f[1])] += r.ownMl();
    childSum[std::stoi(r.f[2])] += r.subtreeMl();
  }
  EXPECT_NEAR(own, tissueMl, 1e-6);
  EXPECT_EQ(treesOfType.size(), 2u);
  EXPECT_EQ(treesOfType["portal"].size(), 1u);
  EXPECT_NE(treesOfType["portal"], treesOfType["hepatic"]);
  for (const auto& s : subtree)
    EXPECT_NEAR(s.second, childSum[s.first], 1e-6) << "vessel " << s.first;
  for (const auto& t : perType)
    EXPECT_NEAR(totals.at("system:" + t.first), t.second, 1e-6);
  EXPECT_NEAR(totals.at("segment:8"), perType["portal"], 1e-6);
  EXPECT_NEAR(totals.at("resection:resected"), perType["portal"], 1e-6);

  // relabel by type: each voxel has the system of the nearer tube (away
  // from ties, since skeletons end short of the tube ends).
  const ToolRun byType = runRamulus({"relabel", folder.file("ids.nii.gz"), "--tree", tree, "--by", "type", "--out",
                                     folder.file("by_type.nii.gz"), "--quiet"});
  ASSERT_EQ(byType.exitCode, 0) << byType.err;
  const std::vector<unsigned short> types = voxels<unsigned short>(folder.file("by_type.nii.gz"));
  auto distanceToSegment = [](double x, double y, double z, double x0, double x1, double yc) {
    const double cx = std::max(x0, std::min(x1, x));
    return std::sqrt((x - cx) * (x - cx) + (y - yc) * (y - yc) + (z - 5 * SZ) * (z - 5 * SZ));
  };
  std::size_t compared = 0;
  for (unsigned z = 0; z < NZ; ++z)
    for (unsigned y = 0; y < NY; ++y)
      for (unsigned x = 0; x < NX; ++x)
      {
        const double p = distanceToSegment(x, y, z * SZ, 22, 37, 5), h = distanceToSegment(x, y, z * SZ, 2, 17, 15);
        if (std::fabs(p - h) < 4.0)
          continue;
        ASSERT_EQ(types[(z * NY + y) * NX + x], p < h ? 3 : 2) << x << "," << y << "," << z;
        ++compared;
      }
  EXPECT_GT(compared, types.size() / 2);

  // Only the annotated hepatic vessels supply tissue with defined-hepatic.
  const ToolRun hepatic = runRamulus({"territories", "--tissue", folder.file("tissue.nii.gz"), "--tree", tree,
                                      "--system", "defined-hepatic", "--out-ids",
                                      folder.file("hepatic.nii.gz"), "--quiet"});
  ASSERT_EQ(hepatic.exitCode, 0) << hepatic.err;
  for (const Row& r : readTable(folder.file("hepatic.csv")))
  {
    if (r.kind == "vessel")
    {
      EXPECT_EQ(r.ownMl() > 0.0, r.f[4] == "hepatic") << r.f[1];
    }
  }
}

TEST(RamulusPlanningPhantom, TwoSystemPhantomAnnotatedAndTabulatedAsItsGroundTruthDefines)
{
  ScratchFolder folder;
  const ToolRun made = runRamulus({"phantom", "--out", folder.file("p"), "--size", "48", "--seed", "5", "--systems",
                                   "--spacing", "1,1,1.25", "--quiet"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  auto tissue = readTestImage<unsigned char>(folder.file("p/tissue.nii.gz"));
  const auto size = tissue->GetLargestPossibleRegion().GetSize();
  const auto spacing = tissue->GetSpacing();
  const auto origin = tissue->GetOrigin();
  const unsigned nx = size[0], ny = size[1], nz = size[2];
  // Segments: the four quadrants of x and y (labels 1..4) inside the tissue;
  // the plan: the half x >= nx / 2.
  std::vector<unsigned char> map(nx * ny * nz), plan(nx * ny * nz);
  const unsigned char* t = tissue->GetBufferPointer();
  for (unsigned z = 0; z < nz; ++z)
    for (unsigned y = 0; y < ny; ++y)
      for (unsigned x = 0; x < nx; ++x)
      {
        const std::size_t i = (z * ny + y) * nx + x;
        map[i] = t[i] ? 1 + (x >= nx / 2) + 2 * (y >= ny / 2) : 0;
        plan[i] = t[i] && x >= nx / 2;
      }
  const std::array<double, 3> s{{spacing[0], spacing[1], spacing[2]}}, o{{origin[0], origin[1], origin[2]}};
  writeTestImage<unsigned char, 3>(folder.file("map.nii.gz"), {{nx, ny, nz}}, map, s, o);
  writeTestImage<unsigned char, 3>(folder.file("plan.nii.gz"), {{nx, ny, nz}}, plan, s, o);
  const ToolRun analyze = runRamulus({"analyze", folder.file("p/vessels.nii.gz"), "--systems", "portal=1,hepatic=2",
                                      "--segments", folder.file("map.nii.gz"), "--resection",
                                      folder.file("plan.nii.gz"), "--out", folder.file("a"), "--quiet"});
  ASSERT_EQ(analyze.exitCode, 0) << analyze.err;

  std::vector<ArVesselTree> forest;
  {
    std::ifstream in(folder.file("a/tree.txt"));
    for (;;)
    {
      ArVesselTree tree;
      in >> tree;
      if (!in || !tree.get())
        break;
      forest.push_back(tree);
    }
  }
  ASSERT_GE(forest.size(), 2u);
  std::ifstream truthText(folder.file("p/ground_truth.txt"));
  const phantom::Phantom truth = phantom::readGroundTruth(truthText);

  // Every vessel: its type is the system of the phantom tree its samples lie
  // on (tree 0 portal, tree 1 hepatic); its segment the quadrant holding most
  // samples (ties to the smaller label); resected when more than half lie in
  // the plan.
  std::map<int, int> typeOf;
  int vessels = 0;
  for (ArVesselTree& tree : forest)
  {
    ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
    while (it->hasNext())
    {
      ar<Vessel> v = it->next();
      std::map<int, int> onTree, votes;
      int inPlan = 0, samples = 0;
      for (auto e = v->elementsBegin(); e != v->elementsEnd(); ++e)
      {
        const Vector3<float>& p = e->position;
        int branch = -1;
        truth.distanceToCentreline(phantom::Point{float(p.x + o[0]), float(p.y + o[1]), float(p.z + o[2])}, &branch);
        if (branch >= 0)
          ++onTree[truth.branches[branch].tree];
        const long x = std::lround(p.x / s[0]), y = std::lround(p.y / s[1]), z = std::lround(p.z / s[2]);
        ++samples;
        if (x < 0 || y < 0 || z < 0 || x >= long(nx) || y >= long(ny) || z >= long(nz))
          continue;
        const std::size_t i = (z * ny + y) * nx + x;
        if (map[i])
          ++votes[map[i]];
        inPlan += plan[i];
      }
      const VesselProperties& props = v->getProperties();
      int bestTree = -1, bestTreeCount = 0;
      for (const auto& c : onTree)
        if (c.second > bestTreeCount)
          bestTree = c.first, bestTreeCount = c.second;
      EXPECT_EQ(int(props.type), bestTree == 0 ? VesselProperties::PORTA : VesselProperties::HEPA)
        << "vessel " << v->getId();
      int segment = 0, segmentVotes = 0;
      for (const auto& c : votes)
        if (c.second > segmentVotes)
          segment = c.first, segmentVotes = c.second;
      EXPECT_EQ(props.segment, segment + 1) << "vessel " << v->getId();
      EXPECT_EQ(props.resectionStatus, 2 * inPlan > samples ? 3 : 2) << "vessel " << v->getId();
      typeOf[v->getId()] = props.type;
      ++vessels;
    }
  }
  ASSERT_GT(vessels, 4);

  const ToolRun territories = runRamulus({"territories", "--tissue", folder.file("p/tissue.nii.gz"), "--tree",
                                          folder.file("a/tree.txt"), "--out-ids", folder.file("ids.nii.gz"), "--quiet"});
  ASSERT_EQ(territories.exitCode, 0) << territories.err;
  std::size_t tissueVoxels = 0;
  for (std::size_t i = 0; i < map.size(); ++i)
    tissueVoxels += t[i] != 0;
  const double voxelMl = s[0] * s[1] * s[2] / 1000.0;
  double own = 0.0;
  std::map<int, double> subtree, childSum;
  std::map<std::string, double> totals, perSegment;
  for (const Row& r : readTable(folder.file("ids.csv")))
  {
    if (r.kind != "vessel")
    {
      totals[r.kind + ":" + r.f[4] + r.f[5] + r.f[6]] = r.ownMl();
      continue;
    }
    own += r.ownMl();
    perSegment[r.f[5]] += r.ownMl();
    subtree[std::stoi(r.f[1])] = r.subtreeMl();
    childSum[std::stoi(r.f[1])] += r.ownMl();
    childSum[std::stoi(r.f[2])] += r.subtreeMl();
    EXPECT_EQ(r.f[4], typeOf[std::stoi(r.f[1])] == VesselProperties::PORTA ? "portal" : "hepatic");
  }
  EXPECT_EQ(subtree.size(), std::size_t(vessels));
  EXPECT_NEAR(own, tissueVoxels * voxelMl, 1e-6 * tissueVoxels + 1e-6);
  EXPECT_NEAR(totals.at("tissue:"), tissueVoxels * voxelMl, 1e-6);
  for (const auto& st : subtree)
    EXPECT_NEAR(st.second, childSum[st.first], 1e-6) << "vessel " << st.first;
  for (const auto& seg : perSegment)
    EXPECT_NEAR(totals.at("segment:" + seg.first), seg.second, 1e-6);

  // Relabel by segment: where the nearest vessel lies wholly in one quadrant
  // it decides the voxel; most tissue then carries its own quadrant's label.
  const ToolRun bySegment = runRamulus({"relabel", folder.file("ids.nii.gz"), "--tree", folder.file("a/tree.txt"),
                                        "--by", "segment", "--out", folder.file("by_segment.nii.gz"), "--quiet"});
  ASSERT_EQ(bySegment.exitCode, 0) << bySegment.err;
  const std::vector<unsigned short> segments = voxels<unsigned short>(folder.file("by_segment.nii.gz"));
  std::size_t agree = 0;
  for (std::size_t i = 0; i < map.size(); ++i)
  {
    if (!t[i])
    {
      ASSERT_EQ(segments[i], 0);
      continue;
    }
    ASSERT_TRUE(segments[i] >= 1 && segments[i] <= 4) << segments[i];
    agree += segments[i] == map[i];
  }
  EXPECT_GT(agree, tissueVoxels * 6 / 10) << agree << " of " << tissueVoxels;
}

TEST_F(RamulusPlanning, AnnotateRefusesMapsThatDoNotFitAndLeavesTheTreeAsItWas)
{
  auto text = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string before = text(folder.file("tree.txt"));
  writeTestImage<unsigned char>(folder.file("far.nii.gz"), {{NX, NY, NZ}},
                                volumeOf([](unsigned x, unsigned y, unsigned) { return segmentOf(x, y); }), {{1, 1, SZ}},
                                {{300.0, 0.0, 0.0}});
  writeTestImage<float>(folder.file("float.nii.gz"), {{NX, NY, NZ}}, std::vector<float>(NX * NY * NZ, 2.5f),
                        {{1, 1, SZ}});
  const struct
  {
    std::vector<std::string> args;
    std::string error;
    int exitCode; // 2 a wrong command line, 1 an input that does not fit
  } cases[] = {
    {{}, "nothing to annotate: give --segments MAP and/or --resection PLAN", 2},
    {{"--segments", folder.file("far.nii.gz")},
     "no centre-line sample of the tree lies on a segment of '" + folder.file("far.nii.gz") +
       "': the tree is not placed in this map",
     1},
    {{"--segments", folder.file("segments.nii.gz"), "--resection", folder.file("float.nii.gz")},
     "'" + folder.file("float.nii.gz") + "' is not a resection plan mask: it holds the value 2.5", 1},
  };
  for (const auto& c : cases)
  {
    std::vector<std::string> args = {"annotate", folder.file("tree.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runRamulus(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.error;
    EXPECT_EQ(run.err.rfind("ramulus annotate: " + c.error, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(text(folder.file("tree.txt")), before) << c.error;
  }
}
