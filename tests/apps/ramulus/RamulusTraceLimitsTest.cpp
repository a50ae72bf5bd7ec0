// Segmentations whose skeleton the tree extraction cannot trace (random
// noise thins to one huge branching region, a checkerboard without cavity
// filling to branchings only): one clear line on standard error, nothing on
// standard output (where the library would write before ending the
// process), exit code 1, and no result file.
#include "TestImages.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct UntraceableCase
{
  const char* name;
  unsigned edge;
  unsigned char (*voxel)(unsigned index, unsigned edge);
  std::vector<std::string> options;
  const char* reason; // how the reason in brackets begins
};

void PrintTo(const UntraceableCase& c, std::ostream* out)
{
  *out << c.name;
}

unsigned char noise(unsigned index, unsigned)
{
  std::uint32_t state = index * 2654435761u + 12345u;
  state ^= state >> 15;
  state *= 2246822519u;
  state ^= state >> 13;
  return state & 1;
}

unsigned char checkerboard(unsigned i, unsigned n)
{
  return (i % n + i / n % n + i / (n * n)) % 2;
}

const UntraceableCase cases[] = {
  {"Noise", 80, noise, {}, "a branching region of "},
  {"Checkerboard", 16, checkerboard, {"--no-fill"},
   "a skeleton component of 1960 voxels is all branchings, with no vessel line or end to start from)"},
};

class RamulusUntraceable : public ::testing::TestWithParam<UntraceableCase>
{
};
}

TEST_P(RamulusUntraceable, IsRefusedWithOneLineAndNoResults)
{
  const UntraceableCase& c = GetParam();
  ScratchFolder folder;
  std::vector<unsigned char> v(c.edge * c.edge * c.edge);
  for (unsigned i = 0; i < v.size(); ++i)
    v[i] = c.voxel(i, c.edge);
  const std::string input = folder.file("seg.nii.gz");
  writeTestImage<unsigned char>(input, {{c.edge, c.edge, c.edge}}, v);
  std::vector<std::string> args{"analyze", input, "--out", folder.file("out")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ToolRun run = runRamulus(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  const std::string prefix =
    "ramulus analyze: no vessel tree in '" + input + "': no skeleton component gave a tree (" + c.reason;
  EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  for (const std::string& name : folder.entries())
    EXPECT_TRUE(name == "seg.nii.gz" || name == "out") << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RamulusUntraceable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<UntraceableCase>& info) { return info.param.name; });
