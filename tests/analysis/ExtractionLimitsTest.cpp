// Skeletons the library's tree extractor cannot trace are recognised before
// it is called: branching regions above its 65535 cluster voxels, and
// components of branchings only when the walk has no start point.
#include <Ramulus/analysis/ExtractionLimits.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ramulus::analysis::untraceableSkeleton;

struct Shape
{
  std::array<std::size_t, 3> size;
  std::vector<unsigned char> voxels;
};

// A solid block of skeleton voxels in a volume one voxel larger on each side.
Shape block(std::size_t edge)
{
  Shape s{{{edge + 2, edge + 2, edge + 2}}, {}};
  s.voxels.assign(s.size[0] * s.size[1] * s.size[2], 0);
  for (std::size_t z = 1; z <= edge; ++z)
    for (std::size_t y = 1; y <= edge; ++y)
      for (std::size_t x = 1; x <= edge; ++x)
        s.voxels[(z * s.size[1] + y) * s.size[0] + x] = 1;
  return s;
}

// A line along x with a block at its end.
Shape lineWithBlock(std::size_t length, std::size_t edge)
{
  Shape s{{{length + edge + 2, edge + 2, edge + 2}}, {}};
  s.voxels.assign(s.size[0] * s.size[1] * s.size[2], 0);
  for (std::size_t x = 1; x <= length; ++x)
    s.voxels[(1 * s.size[1] + 1) * s.size[0] + x] = 1;
  for (std::size_t z = 1; z <= edge; ++z)
    for (std::size_t y = 1; y <= edge; ++y)
      for (std::size_t x = length + 1; x <= length + edge; ++x)
        s.voxels[(z * s.size[1] + y) * s.size[0] + x] = 1;
  return s;
}
}

TEST(ExtractionLimits, RecogniseWhatTheExtractorCannotTrace)
{
  struct Case
  {
    const char* name;
    Shape shape;
    bool hasStart;
    std::string expected; // "" or the start of the reason
  };
  const Case cases[] = {
    {"line", lineWithBlock(6, 0), false, ""},
    {"line into a small block", lineWithBlock(6, 3), false, ""},
    {"small block, no start", block(2), false, "a skeleton component of 8 voxels is all branchings"},
    {"small block, start", block(2), true, ""},
    // 40^3 = 64000 voxels fit a cluster; 41^3 = 68921 do not.
    {"largest block a cluster holds", block(40), true, ""},
    {"block above a cluster", block(41), true,
     "a branching region of 68921 skeleton voxels, more than the 65535 the tree extraction can resolve"},
    // The line voxels touching a block count with its region.
    {"line into a block of 40^3", lineWithBlock(6, 40), false, ""},
    {"line into a block of 41^3", lineWithBlock(6, 41), false, "a branching region of 689"},
  };
  for (const Case& c : cases)
  {
    const std::string why = untraceableSkeleton(c.shape.voxels.data(), c.shape.size, c.hasStart);
    if (c.expected.empty())
      EXPECT_EQ(why, "") << c.name;
    else
      EXPECT_EQ(why.substr(0, c.expected.size()), c.expected) << c.name << ": " << why;
  }
}

TEST(ExtractionLimits, AnEmptyVolumeIsNoProblem)
{
  const std::vector<unsigned char> none(27, 0);
  EXPECT_EQ(untraceableSkeleton(none.data(), {{3, 3, 3}}, false), "");
}
