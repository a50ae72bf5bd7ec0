// End to end: phantom segmentation -> SelleSkeletonizer -> BreadthFirstTreeExtractor
// -> RelevanceVesselTreeCleaner with the default settings.
//
// This file is deliberately outside the glob of tests/postprocessing: its
// program must link the skeleton and extraction objects as well as the
// post-processing ones (and ramulus_phantom), which the post-processing test
// program does not. Build it into a program that links all of them.
//
// On every extracted tree: the cleaner's result equals the direct recursive
// reference; no child subtree is left that the removal test would still
// remove; the vessel count never grows; the tree writes, reads back and
// writes again to the same text.

#include "extraction/BreadthFirstTreeExtractor.h"
#include "model/VesselTreeIO.h"
#include "postprocessing/RelevanceVesselTreeCleaner.h"
#include "skeleton/SelleSkeletonizer.h"

#include "../CleanerReference.h"
#include "../TreeFixtures.h"
#include "support/PhantomTrees.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <sstream>
#include <string>

using namespace fixtures;

namespace
{

std::string textOf(TreeHandle tree)
{
  std::ostringstream out;
  out << tree;
  return out.str();
}

struct PhantomCase
{
  const char* name;
  phantom::Phantom (*make)();
};

phantom::Phantom randomTree(unsigned seed, unsigned size, unsigned generations, float sxy, float sz)
{
  phantom::Parameters q;
  q.sizeX = q.sizeY = q.sizeZ = size;
  q.voxelSizeX = q.voxelSizeY = sxy;
  q.voxelSizeZ = sz;
  q.seed = seed;
  q.trees = 1;
  q.maxGenerations = generations;
  return phantom::generate(q);
}

class CleanerOnExtractedPhantoms : public ::testing::TestWithParam<PhantomCase>
{
};

TEST_P(CleanerOnExtractedPhantoms, LeavesNothingRemovableNeverAddsVesselsAndStillReadsBack)
{
  const phantom::Phantom p = GetParam().make();
  zorvIpPicDescriptor* segmentation = phantomtrees::segmentationOf(p);
  ASSERT_NE(segmentation, nullptr);
  TreeHandle tree;
  {
    // The skeletonizer and its images go once the tree is extracted.
    phantomtrees::Thinned thinned(segmentation, p);
    thinned.skeletonize();
    tree = thinned.extractTree();
  }
  ASSERT_NE(rootOf(tree), nullptr);

  const int before = tree->size();
  Reference expected = referenceOf(rootOf(tree));
  prune(expected, 0.5f, false);
  join(expected);

  RelevanceVesselTreeCleaner().cleanTree(tree);

  const Reference actual = referenceOf(rootOf(tree));
  EXPECT_EQ(contentsOf(actual), contentsOf(expected));
  EXPECT_TRUE(noDeletableChildLeft(actual, 0.5f, false));
  EXPECT_LE(tree->size(), before);

  const std::string written = textOf(tree);
  std::istringstream in(written);
  TreeHandle readBack;
  in >> readBack;
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(ids(readBack), ids(tree));
  EXPECT_EQ(textOf(readBack), written);
}

phantom::Phantom tube() { return phantom::straightTube(48, 4.0f); }
phantom::Phantom yTube() { return phantom::branchingTube(64, 4.0f); }
phantom::Phantom ring() { return phantom::torus(48, 14.0f, 3.0f); }
phantom::Phantom tree1() { return randomTree(1, 80, 4, 1.0f, 1.0f); }
phantom::Phantom tree5() { return randomTree(5, 80, 8, 1.0f, 1.0f); }
phantom::Phantom tree11() { return randomTree(11, 128, 14, 1.0f, 1.0f); }
phantom::Phantom anisotropic4() { return randomTree(4, 80, 8, 0.8f, 1.5f); }
phantom::Phantom anisotropic12() { return randomTree(12, 128, 14, 0.8f, 1.5f); }

INSTANTIATE_TEST_SUITE_P(Phantoms, CleanerOnExtractedPhantoms,
                         ::testing::Values(PhantomCase{"tube", tube}, PhantomCase{"y", yTube}, PhantomCase{"torus", ring},
                                           PhantomCase{"tree1", tree1}, PhantomCase{"tree5", tree5},
                                           PhantomCase{"tree11", tree11}, PhantomCase{"anisotropic4", anisotropic4},
                                           PhantomCase{"anisotropic12", anisotropic12}),
                         [](const ::testing::TestParamInfo<PhantomCase>& info) { return std::string(info.param.name); });

} // namespace
