// The cleaner on vessel trees made from the ground truth of generated
// phantoms, with skeleton-like spurs added: short side branches that stay
// within the radius of the vessel they leave, both at branchings and in the
// middle of a vessel (which splits the vessel there, as the extractor does at
// every branching voxel).

#include "postprocessing/RelevanceVesselTreeCleaner.h"

#include "CleanerReference.h"
#include "TreeFixtures.h"
#include "VesselPhantom.h"
#include "model/VesselTreeIO.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace fixtures;

namespace
{

struct PhantomTree
{
  TreeHandle tree;
  std::set<int> spurIds;
  int branchCount = 0;
};

class Converter
{
public:
  Converter(const phantom::Phantom& phantom_, unsigned seed) : phantom(phantom_), state(seed) {}

  PhantomTree convert(int rootBranch)
  {
    result = PhantomTree();
    nextId = 1;
    Shape root = shapeOf(phantom.branches[static_cast<std::size_t>(rootBranch)]);
    result.tree = buildTree(root);
    return result;
  }

private:
  unsigned random()
  {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFu;
  }

  VesselHandle vesselOf(const std::vector<phantom::Point>& points, std::size_t from, std::size_t to, float radius)
  {
    VesselHandle v(new Vessel());
    v->setId(nextId++);
    for (std::size_t k = from; k <= to; ++k)
      v->add(VesselElement(Vector3<float>(points[k].x, points[k].y, points[k].z), 2.0f * radius));
    return v;
  }

  // A spur at point p of a vessel of radius r: one step of 0.8 r sideways.
  Shape spurAt(const phantom::Point& p, float radius)
  {
    VesselHandle v(new Vessel());
    v->setId(nextId++);
    result.spurIds.insert(v->getId());
    v->add(VesselElement(Vector3<float>(p.x, p.y, p.z), 2.0f * radius));
    const float s = 0.8f * radius / 1.7320508f;
    const float sx = (random() & 1) ? s : -s, sy = (random() & 1) ? s : -s;
    v->add(VesselElement(Vector3<float>(p.x + sx, p.y + sy, p.z + s), 0.5f * radius));
    return Shape{v, {}};
  }

  // The branch as a vessel, split at an interior point with a spur there now
  // and then, with a spur at its end now and then, and with its children.
  Shape shapeOf(const phantom::Branch& branch)
  {
    ++result.branchCount;
    const std::vector<phantom::Point>& points = branch.points;
    const std::size_t last = points.size() - 1;
    std::vector<Shape> children;
    for (int child : branch.children)
      children.push_back(shapeOf(phantom.branches[static_cast<std::size_t>(child)]));
    if (random() % 3 == 0)
      children.push_back(spurAt(points[last], branch.radius));

    if (last >= 2 && random() % 2 == 0)
    {
      const std::size_t split = 1 + random() % (last - 1);
      Shape head{vesselOf(points, 0, split, branch.radius), {}};
      Shape tail{vesselOf(points, split, last, branch.radius), children};
      head.children.push_back(spurAt(points[split], branch.radius));
      head.children.push_back(tail);
      return head;
    }
    return Shape{vesselOf(points, 0, last, branch.radius), children};
  }

  const phantom::Phantom& phantom;
  unsigned state;
  PhantomTree result;
  int nextId = 1;
};

std::string textOf(TreeHandle tree)
{
  std::ostringstream out;
  out << tree;
  return out.str();
}

void collectIdsOf(const Reference& r, std::set<int>& ids)
{
  ids.insert(r.id);
  for (const Reference& c : r.children)
    collectIdsOf(c, ids);
}

TEST(RelevanceVesselTreeCleanerOnPhantoms, RemovesEverySpurNeverAddsVesselsAndTheTreeStillReadsBack)
{
  int trees = 0;
  int leftAfterOnePass = 0;
  for (std::uint64_t seed = 1; seed <= 8; ++seed)
  {
    phantom::Parameters parameters;
    parameters.sizeX = parameters.sizeY = parameters.sizeZ = 128;
    parameters.voxelSizeX = 0.7f;
    parameters.voxelSizeZ = 1.5f;
    parameters.seed = seed;
    const phantom::Phantom ph = phantom::generate(parameters);
    for (const phantom::Branch& branch : ph.branches)
    {
      if (branch.parent != -1)
        continue;
      ++trees;
      Converter converter(ph, static_cast<unsigned>(seed * 31 + static_cast<unsigned>(branch.id)));
      PhantomTree made = converter.convert(branch.id);
      const int before = made.tree->size();
      Reference expected = referenceOf(rootOf(made.tree));
      prune(expected, 0.5f, false);
      join(expected);

      RelevanceVesselTreeCleaner().cleanTree(made.tree);

      const Reference actual = referenceOf(rootOf(made.tree));
      EXPECT_EQ(contentsOf(actual), contentsOf(expected)) << "seed " << seed;
      EXPECT_LE(made.tree->size(), before);
      EXPECT_LE(made.tree->size(), made.branchCount);
      std::set<int> left;
      collectIdsOf(actual, left);
      for (int spur : made.spurIds)
        EXPECT_EQ(left.count(spur), 0u) << "spur " << spur << " left, seed " << seed;

      // One pass judges a child subtree before that subtree's own branches
      // are pruned: a short branch kept only by a spur at its end stays
      // after the spur goes, and is removable then. Passes repeated until
      // the tree stops shrinking leave nothing removable.
      if (!noDeletableChildLeft(actual, 0.5f, false))
        ++leftAfterOnePass;
      int size = made.tree->size();
      for (int pass = 0; pass < 50; ++pass)
      {
        RelevanceVesselTreeCleaner().cleanTree(made.tree);
        if (made.tree->size() == size)
          break;
        size = made.tree->size();
      }
      EXPECT_TRUE(noDeletableChildLeft(referenceOf(rootOf(made.tree)), 0.5f, false)) << "seed " << seed;

      const std::string written = textOf(made.tree);
      std::istringstream in(written);
      TreeHandle readBack;
      in >> readBack;
      ASSERT_FALSE(in.fail());
      EXPECT_EQ(readBack->size(), made.tree->size());
      EXPECT_EQ(ids(readBack), ids(made.tree));
      EXPECT_EQ(textOf(readBack), written);
    }
  }
  EXPECT_GT(trees, 8);
  std::cout << "[          ] " << leftAfterOnePass << " of " << trees
            << " trees kept a removable subtree after one pass" << std::endl;
}

} // namespace
