// End to end on synthetic vessel phantoms: segmentation -> SelleSkeletonizer
// -> getTree / getTreeDF -> tree, checked as properties and against the
// phantom's ground truth.

#include "extraction/BreadthFirstTreeExtractor.h"
#include "skeleton/SelleSkeletonizer.h"

#include "TreeSummary.h"
#include "support/PhantomTrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
typedef std::tuple<int, int, int> Voxel;

// A thinned phantom: the skeletonizer's results plus a binary copy of the
// skeleton, so that both extraction forms start from the same skeleton.
class ThinnedPhantom : public phantomtrees::Thinned
{
public:
  ThinnedPhantom(const phantom::Phantom& p) : Thinned(phantomtrees::segmentationOf(p), p), truth(p)
  {
    skeletonize();
    binary.reset(new VolumeAccessor<unsigned char>(zorvIpPicClone(volumePic), 0, true));
    copy.reset(new VolumeAccessor<unsigned char>(zorvIpPicClone(volumePic), 0, true));
    copy->setVoxelSizeX(p.voxelSizeX);
    copy->setVoxelSizeY(p.voxelSizeY);
    copy->setVoxelSizeZ(p.voxelSizeZ);
  }

  const phantom::Phantom& truth;
  std::unique_ptr<VolumeAccessor<unsigned char> > binary; // untouched skeleton
  std::unique_ptr<VolumeAccessor<unsigned char> > copy;   // for the second form
};

Voxel voxelOf(const VesselElement& e, const phantom::Phantom& p)
{
  return Voxel(static_cast<int>(std::lround(e.position.x / p.voxelSizeX)),
               static_cast<int>(std::lround(e.position.y / p.voxelSizeY)),
               static_cast<int>(std::lround(e.position.z / p.voxelSizeZ)));
}

// The 26-connected component of the binary skeleton around a voxel.
std::set<Voxel> componentOf(VolumeAccessor<unsigned char>& skeleton, const Voxel& seed)
{
  std::set<Voxel> seen{seed};
  std::deque<Voxel> todo{seed};
  while (!todo.empty())
  {
    const Voxel v = todo.front();
    todo.pop_front();
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
          const Voxel n(std::get<0>(v) + dx, std::get<1>(v) + dy, std::get<2>(v) + dz);
          if (skeleton.getVoxel(static_cast<short>(std::get<0>(n)), static_cast<short>(std::get<1>(n)),
                                static_cast<short>(std::get<2>(n))) != 0 &&
              seen.insert(n).second)
            todo.push_back(n);
        }
  }
  return seen;
}

double polylineLength(const std::vector<Vector3<float> >& points)
{
  double length = 0.0;
  for (size_t i = 1; i < points.size(); ++i)
  {
    const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y,
                 dz = points[i].z - points[i - 1].z;
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return length;
}

struct Measures
{
  double length = 0.0;
  int branchings = 0;
  size_t vessels = 0;
};

// Checks the structural properties every extracted tree must have and
// answers its length and branching count.
Measures checkTree(ar<Tree<ar<Vessel> > > tree, ThinnedPhantom& t, VolumeAccessor<float>& field, double half)
{
  const phantom::Phantom& p = t.truth;
  const std::vector<VesselSummary> vessels = summarize(tree);
  Measures m;
  m.vessels = vessels.size();
  EXPECT_FALSE(vessels.empty());
  if (vessels.empty())
    return m;

  // Ids: exactly 1..N; children get consecutive ids above their parent's.
  std::set<int> ids;
  for (const VesselSummary& v : vessels)
    ids.insert(v.id);
  EXPECT_EQ(ids.size(), vessels.size());
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), static_cast<int>(vessels.size()));
  EXPECT_EQ(vessels[0].id, 1);
  for (const VesselSummary& v : vessels)
  {
    for (size_t i = 0; i < v.children.size(); ++i)
    {
      EXPECT_GT(v.children[i], v.id);
      if (i > 0)
      {
        EXPECT_EQ(v.children[i], v.children[i - 1] + 1);
      }
      const VesselSummary* child = findVessel(vessels, v.children[i]);
      EXPECT_NE(child, nullptr);
      if (child == nullptr)
        continue;
      EXPECT_GE(child->elements.size(), 2u);
      EXPECT_TRUE(child->elements.front().position == v.elements.back().position)
        << "child " << child->id << " does not start at the end of " << v.id;
    }
    if (v.cyclicId != -1)
    {
      EXPECT_TRUE(ids.count(v.cyclicId)) << v.cyclicId;
    }
  }

  // Thickest branching first: a vessel with children was walked when its
  // children got their ids. Whenever X was walked before Y while Y was
  // already queued (created before X's children), X's branching element is
  // at least as thick as Y's.
  std::vector<const VesselSummary*> walkedWithChildren;
  for (const VesselSummary& v : vessels)
    if (!v.children.empty() && v.id != 1)
      walkedWithChildren.push_back(&v);
  size_t orderViolations = 0;
  for (const VesselSummary* x : walkedWithChildren)
    for (const VesselSummary* y : walkedWithChildren)
      if (x->children.front() < y->children.front() && y->id < x->children.front() &&
          x->elements.front().diameter < y->elements.front().diameter)
        ++orderViolations;
  EXPECT_EQ(orderViolations, 0u);

  // Every voxel of the start component lies on exactly one vessel, apart from
  // the branching elements that children repeat.
  std::map<Voxel, int> taken;
  for (const VesselSummary& v : vessels)
    for (size_t i = (v.id == 1 ? 0 : 1); i < v.elements.size(); ++i)
      ++taken[voxelOf(v.elements[i], p)];
  const std::set<Voxel> component = componentOf(*t.binary, voxelOf(vessels[0].elements[0], p));
  size_t twice = 0, outside = 0;
  for (const auto& entry : taken)
  {
    twice += entry.second > 1;
    outside += component.count(entry.first) == 0;
  }
  EXPECT_EQ(twice, 0u);
  EXPECT_EQ(outside, 0u);
  EXPECT_EQ(taken.size(), component.size());

  // Diameters follow the distance field: 2 (d - s / 2).
  size_t wrongDiameters = 0;
  for (const VesselSummary& v : vessels)
    for (const VesselElement& e : v.elements)
    {
      const Voxel x = voxelOf(e, p);
      const double d = field.getVoxel(static_cast<short>(std::get<0>(x)), static_cast<short>(std::get<1>(x)),
                                      static_cast<short>(std::get<2>(x)));
      wrongDiameters += e.diameter != static_cast<float>((d - half) * 2.0);
    }
  EXPECT_EQ(wrongDiameters, 0u);

  for (const VesselSummary& v : vessels)
  {
    std::vector<Vector3<float> > points;
    for (const VesselElement& e : v.elements)
      points.push_back(e.position);
    m.length += polylineLength(points);
    m.branchings += !v.children.empty();
  }
  return m;
}

Measures groundTruth(const phantom::Phantom& p)
{
  Measures m;
  for (const phantom::Branch& b : p.branches)
  {
    std::vector<Vector3<float> > points;
    for (const phantom::Point& q : b.points)
      points.push_back(Vector3<float>(q.x, q.y, q.z));
    m.length += polylineLength(points);
    m.branchings += !b.children.empty();
  }
  m.vessels = p.branches.size();
  return m;
}

// Junctions (branches with two children) that thinning can resolve: every
// leaf child sticks out at least two of its radii beyond the branching. A
// shorter twig ends inside the blob the thinning leaves at its parent's end,
// so its junction disappears from the skeleton.
int resolvableJunctions(const phantom::Phantom& p)
{
  int count = 0;
  for (const phantom::Branch& b : p.branches)
  {
    if (b.children.size() < 2)
      continue;
    bool resolvable = true;
    for (int c : b.children)
    {
      const phantom::Branch& child = p.branches[static_cast<size_t>(c)];
      std::vector<Vector3<float> > points;
      for (const phantom::Point& q : child.points)
        points.push_back(Vector3<float>(q.x, q.y, q.z));
      if (child.children.empty() && polylineLength(points) < 2.0 * child.radius)
        resolvable = false;
    }
    count += resolvable;
  }
  return count;
}

int junctions(const phantom::Phantom& p)
{
  int count = 0;
  for (const phantom::Branch& b : p.branches)
    count += b.children.size() >= 2;
  return count;
}

enum Expectation
{
  SHAPE,       // a hand-made shape: vessels and branchings known exactly
  RANDOM_TREE, // a generated tree: length and branchings within tolerance
  PROPERTIES   // structural properties only
};

struct PhantomCase
{
  std::string name;
  phantom::Phantom (*make)();
  Expectation expectation;
  size_t vessels;  // SHAPE only
  int branchings;  // SHAPE only
};

phantom::Phantom tube() { return phantom::straightTube(48, 4.0f); }
phantom::Phantom yTube() { return phantom::branchingTube(64, 4.0f); }
phantom::Phantom ring() { return phantom::torus(48, 14.0f, 3.0f); }
phantom::Phantom randomTree(unsigned seed, float sx, float sy, float sz, unsigned trees = 1)
{
  phantom::Parameters q;
  q.sizeX = q.sizeY = q.sizeZ = 80;
  q.voxelSizeX = sx;
  q.voxelSizeY = sy;
  q.voxelSizeZ = sz;
  q.seed = seed;
  q.trees = trees;
  q.maxGenerations = 4;
  return phantom::generate(q);
}
phantom::Phantom tree1() { return randomTree(1, 1.0f, 1.0f, 1.0f); }
phantom::Phantom tree7() { return randomTree(7, 1.0f, 1.0f, 1.0f); }
phantom::Phantom tree11() { return randomTree(11, 1.0f, 1.0f, 1.0f); }
phantom::Phantom anisotropic3() { return randomTree(3, 0.8f, 0.8f, 1.5f); }
phantom::Phantom anisotropic12() { return randomTree(12, 0.8f, 0.8f, 1.5f); }
phantom::Phantom twoTrees() { return randomTree(5, 1.0f, 1.0f, 1.0f, 2); }
// A tube through a hollow ball: the ball's shell thins to a closed surface,
// one branching region of about 1500 voxels between the two tube ends.
phantom::Phantom cavity()
{
  phantom::Phantom p = phantom::hollowSphere(48, 9.6f, 16.8f);
  const phantom::Phantom tube = phantom::straightTube(48, 2.0f);
  for (size_t i = 0; i < p.vessels.size(); ++i)
    p.vessels[i] = static_cast<std::uint8_t>(p.vessels[i] | tube.vessels[i]);
  return p;
}

void PrintTo(const PhantomCase& c, std::ostream* out) { *out << c.name; }

class ExtractionOnPhantoms : public ::testing::TestWithParam<PhantomCase>
{
};
} // namespace

// Tolerances against the ground truth (seen over 40 generated trees, 80^3,
// up to 4 generations, a third of them anisotropic):
// - total centre-line length within -15 % / +10 %: the skeleton stops about
//   one radius short of every tip, and a 26-connected voxel path runs up to
//   about 8 % longer than the straight line it follows (observed 0.88 to
//   1.07);
// - branchings within 2 of the resolvable junctions and at most one above all
//   junctions: twigs shorter than about two radii vanish in thinning, and
//   anisotropic voxels now and then leave a one-voxel spur (observed -2 to +1).
TEST_P(ExtractionOnPhantoms, GivesATreeWithTheRequiredPropertiesCloseToTheGroundTruth)
{
  const PhantomCase& c = GetParam();
  const phantom::Phantom p = c.make();
  ThinnedPhantom t(p);
  BreadthFirstTreeExtractor extractor;

  VolumeAccessor<float>& field = *t.skeletonizer->getDistanceField();
  const float smallest = t.skeletonizer->getVolume()->getSmallestVoxelSize();
  const Measures fromRecords = checkTree(extractor.getTree(t.skeletonizer->getVolume(), &t.records, nullptr), t,
                                         field, smallest * 0.5);
  const Measures fromField =
    checkTree(extractor.getTreeDF(t.copy.get(), &field, nullptr), t, field, p.voxelSizeX * 0.5);
  // Both forms walk the same skeleton from the same start.
  EXPECT_EQ(fromRecords.vessels, fromField.vessels);
  EXPECT_EQ(fromRecords.branchings, fromField.branchings);
  EXPECT_NEAR(fromRecords.length, fromField.length, 1e-3 * fromRecords.length);

  const Measures truth = groundTruth(p);
  if (c.expectation == PROPERTIES)
    return;
  EXPECT_GT(fromRecords.length, 0.85 * truth.length);
  EXPECT_LT(fromRecords.length, 1.10 * truth.length);
  if (c.expectation == SHAPE)
  {
    EXPECT_EQ(fromRecords.vessels, c.vessels);
    EXPECT_EQ(fromRecords.branchings, c.branchings);
  }
  else
  {
    EXPECT_LE(std::abs(fromRecords.branchings - resolvableJunctions(p)), 2);
    EXPECT_LE(fromRecords.branchings, junctions(p) + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Phantoms, ExtractionOnPhantoms,
  ::testing::Values(PhantomCase{"tube", tube, SHAPE, 1, 0}, PhantomCase{"y", yTube, SHAPE, 3, 1},
                    // A closed ring: the root starts on it, walks both ways
                    // at once, and its two children meet (a cyclic pair).
                    PhantomCase{"torus", ring, SHAPE, 3, 1}, PhantomCase{"tree1", tree1, RANDOM_TREE, 0, 0},
                    PhantomCase{"tree7", tree7, RANDOM_TREE, 0, 0}, PhantomCase{"tree11", tree11, RANDOM_TREE, 0, 0},
                    PhantomCase{"anisotropic3", anisotropic3, RANDOM_TREE, 0, 0},
                    PhantomCase{"anisotropic12", anisotropic12, RANDOM_TREE, 0, 0},
                    PhantomCase{"twoTrees", twoTrees, PROPERTIES, 0, 0},
                    PhantomCase{"cavity", cavity, PROPERTIES, 0, 0}),
  [](const ::testing::TestParamInfo<PhantomCase>& info) { return info.param.name; });

TEST(ExtractionOnPhantoms, ClosesTheTorusWithTwoChildrenPointingAtEachOther)
{
  const phantom::Phantom p = ring();
  ThinnedPhantom t(p);
  BreadthFirstTreeExtractor extractor;
  const std::vector<VesselSummary> v = summarize(extractor.getTree(t.skeletonizer->getVolume(), &t.records, nullptr));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].elements.size(), 1u);
  EXPECT_EQ(v[0].cyclicId, -1);
  EXPECT_EQ(findVessel(v, 2)->cyclicId, 3);
  EXPECT_EQ(findVessel(v, 3)->cyclicId, 2);
}
