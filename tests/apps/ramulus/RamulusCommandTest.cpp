// Bad input: every case gets one clear line on standard error, the exit code
// of its kind (1 a bad input, 2 a wrong command line), and leaves no file
// behind under the output names.
#include "TestImages.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace
{
struct BadInputCase
{
  const char* name;
  // Prepares the inputs in the folder and returns the command line (after
  // "ramulus"); "@" in an argument stands for the folder.
  std::vector<std::string> (*prepare)(const ScratchFolder& folder);
  const char* expectedError; // the exact line, "@" for the folder
  int exitCode = 1;          // 1 a bad input, 2 a mistake on the command line
};

// Test names and failure messages show the case's name.
void PrintTo(const BadInputCase& c, std::ostream* out)
{
  *out << c.name;
}

std::string expand(const std::string& text, const ScratchFolder& folder)
{
  std::string result;
  for (char c : text)
    result += c == '@' ? folder.path() : std::string(1, c);
  return result;
}

std::vector<std::string> analyzeOf(const std::string& input)
{
  return {"analyze", input, "--out", "@/out"};
}

void writeTube(const ScratchFolder& f, const std::string& name)
{
  writeTestImage<unsigned char>(f.file(name), {{12, 12, 12}}, tubeVolume(12));
}

// A valid tree file and its geometry, made by the tool itself.
void writeTree(const ScratchFolder& f)
{
  writeTube(f, "seg.nii.gz");
  runRamulus({"analyze", f.file("seg.nii.gz"), "--out", f.file("tree"), "--quiet"});
}

const BadInputCase badInputs[] = {
  {"MissingFile", [](const ScratchFolder&) { return analyzeOf("@/missing.nii.gz"); },
   "ramulus analyze: cannot open '@/missing.nii.gz': No such file or directory"},
  {"UnreadableFormat",
   [](const ScratchFolder& f) {
     std::ofstream(f.file("text.nii.gz")) << "this is not an image\n";
     return analyzeOf("@/text.nii.gz");
   },
   "ramulus analyze: '@/text.nii.gz' is not an image in a format we can read (NIfTI, NRRD, MetaImage, ...)"},
  {"TwoDimensionalImage",
   [](const ScratchFolder& f) {
     writeTestImage<unsigned char, 2>(f.file("flat.nrrd"), {{8, 8}}, std::vector<unsigned char>(64, 1));
     return analyzeOf("@/flat.nrrd");
   },
   "ramulus analyze: '@/flat.nrrd' is a 2-D image; a 3-D image is needed"},
  {"NotBinary",
   [](const ScratchFolder& f) {
     std::vector<unsigned char> v = tubeVolume(12);
     v[0] = 2;
     writeTestImage<unsigned char>(f.file("labels.nii.gz"), {{12, 12, 12}}, v);
     return analyzeOf("@/labels.nii.gz");
   },
   "ramulus analyze: '@/labels.nii.gz' is not a binary segmentation: found the values 0, 1, 2; give --threshold T "
   "to count voxels with a value of at least T as vessel, or --label / --systems for a label image"},
  {"EmptySegmentation",
   [](const ScratchFolder& f) {
     writeTestImage<unsigned char>(f.file("empty.mha"), {{6, 6, 6}}, std::vector<unsigned char>(216, 0));
     return analyzeOf("@/empty.mha");
   },
   "ramulus analyze: '@/empty.mha' holds no vessel voxels (the segmentation is empty)"},
  {"ExtentTooLarge",
   [](const ScratchFolder& f) {
     writeTestImage<unsigned char>(f.file("long.nrrd"), {{32768, 1, 1}}, std::vector<unsigned char>(32768, 1));
     return analyzeOf("@/long.nrrd");
   },
   "ramulus analyze: '@/long.nrrd' has an extent of 32768 voxels; at most 32767 per axis are supported"},
  {"MetaImageWithNegativeDimensionCount",
   [](const ScratchFolder& f) {
     // Found by fuzzing: ITK's reader loops on it.
     std::ofstream(f.file("empty.mha")) << "ObjectType = Image\nNDims = -3\nDimSize = 4 4 3\n";
     return analyzeOf("@/empty.mha");
   },
   "ramulus analyze: '@/empty.mha' is not a MetaImage we can read (NDims = -3)"},
  {"NiftiOrientationNotFinite",
   [](const ScratchFolder& f) {
     // Found by fuzzing: ITK aborts in its matrix code on it.
     writeTestImage<unsigned char>(f.file("broken.nii"), {{12, 12, 12}}, tubeVolume(12));
     std::fstream file(f.file("broken.nii"), std::ios::in | std::ios::out | std::ios::binary);
     const short sformCode = 2;
     const float notANumber = std::numeric_limits<float>::quiet_NaN();
     file.seekp(254);
     file.write(reinterpret_cast<const char*>(&sformCode), 2);
     file.seekp(280 + 2 * 4); // srow_x[2]
     file.write(reinterpret_cast<const char*>(&notANumber), 4);
     return analyzeOf("@/broken.nii");
   },
   "ramulus analyze: '@/broken.nii' has an orientation (qform or sform) that is not made of finite numbers"},
  {"MetaImageOfUnknownVoxelType",
   [](const ScratchFolder& f) {
     // Found by fuzzing: ITK's exception came through as two lines.
     std::ofstream(f.file("empty.mha")) << "ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\n"
                                           "ElementType = MET_WHATEVER\nElementDataFile = LOCAL\n12345678";
     return analyzeOf("@/empty.mha");
   },
   "ramulus analyze: '@/empty.mha' has a voxel type we cannot read"},
  {"StartOutsideImage",
   [](const ScratchFolder& f) {
     writeTube(f, "seg.nii.gz");
     return std::vector<std::string>{"analyze", "@/seg.nii.gz", "--start", "3,4,12", "--out", "@/out"};
   },
   "ramulus analyze: the start point 3,4,12 lies outside the image of 12 x 12 x 12 voxels"},
  {"TreeThatDoesNotParse",
   [](const ScratchFolder& f) {
     writeTube(f, "tissue.nii.gz");
     std::ofstream(f.file("tree.txt")) << "QUNO-ZEB 2000 Tree\n{\n  <\n    [ 1 -1 1 0 1 1 2 3\n";
     return std::vector<std::string>{"territories", "--tissue", "@/tissue.nii.gz", "--tree", "@/tree.txt",
                                     "--out-ids", "@/ids.nii.gz"};
   },
   "ramulus territories: '@/tree.txt' is not a complete vessel tree (the text ends early or is malformed)"},
  {"TreeWithOtherHeader",
   [](const ScratchFolder& f) {
     writeTube(f, "tissue.nii.gz");
     std::ofstream(f.file("tree.txt")) << "hello\n";
     return std::vector<std::string>{"territories", "--tissue", "@/tissue.nii.gz", "--tree", "@/tree.txt",
                                     "--out-ids", "@/ids.nii.gz"};
   },
   "ramulus territories: '@/tree.txt' is not a vessel tree file (its first line is not \"QUNO-ZEB 2000 Tree\")"},
  {"TissueMaskBesideTheTree",
   [](const ScratchFolder& f) {
     // A mask of another grid is placed by its geometry: far away from the
     // tree it holds none of its centre-line samples.
     writeTree(f);
     writeTestImage<unsigned char>(f.file("tissue.nii.gz"), {{12, 12, 10}}, std::vector<unsigned char>(1440, 1), {},
                                   {{500.0, 0.0, 0.0}});
     return std::vector<std::string>{"territories", "--tissue", "@/tissue.nii.gz", "--tree", "@/tree/tree.txt",
                                     "--out-ids", "@/ids.nii.gz"};
   },
   nullptr},
  {"TreeWithoutGeometry",
   [](const ScratchFolder& f) {
     writeTree(f);
     std::remove(f.file("tree/tree.txt.geometry").c_str());
     writeTube(f, "tissue.nii.gz");
     return std::vector<std::string>{"territories", "--tissue", "@/tissue.nii.gz", "--tree", "@/tree/tree.txt",
                                     "--out-ids", "@/ids.nii.gz"};
   },
   "ramulus territories: the tree '@/tree/tree.txt' has no geometry file ('@/tree/tree.txt.geometry'), so its "
   "positions cannot be placed in physical space; give --same-grid if the image is in the very grid of the "
   "segmentation the tree came from"},
  {"NoThreads",
   [](const ScratchFolder& f) {
     writeTree(f);
     return std::vector<std::string>{"territories", "--tissue", "@/seg.nii.gz", "--tree", "@/tree/tree.txt",
                                     "--out-ids", "@/ids.nii.gz", "--threads", "0"};
   },
   "ramulus territories: --threads must lie between 1 and 4096, got 0", 2},
  {"RelabelIdsAboveTheTree",
   [](const ScratchFolder& f) {
     writeTree(f);
     std::vector<unsigned short> ids(1728, 0);
     ids[5] = 999;
     writeTestImage<unsigned short>(f.file("ids.nii.gz"), {{12, 12, 12}}, ids);
     return std::vector<std::string>{"relabel", "@/ids.nii.gz", "--tree", "@/tree/tree.txt", "--by", "type",
                                     "--out", "@/out.nii.gz"};
   },
   nullptr},
  {"PhantomFlipsAboveOne",
   [](const ScratchFolder&) {
     return std::vector<std::string>{"phantom", "--out", "@/out", "--size", "16", "--surface-flips", "1.5"};
   },
   "ramulus phantom: --surface-flips must be a probability from 0 to 1", 2},
  {"RelevanceOfOne",
   [](const ScratchFolder& f) {
     writeTube(f, "seg.nii.gz");
     return std::vector<std::string>{"analyze", "@/seg.nii.gz", "--relevance", "1", "--out", "@/out"};
   },
   "ramulus analyze: --relevance must be at least 0 and below 1 (a side branch is kept when it reaches beyond "
   "r / (1 - T)); got 1", 2},
  {"StartAwayFromTheVessels",
   [](const ScratchFolder& f) {
     writeTube(f, "seg.nii.gz");
     return std::vector<std::string>{"analyze", "@/seg.nii.gz", "--start", "6,0,0", "--out", "@/out"};
   },
   nullptr},
  {"UnknownVesselSystem",
   [](const ScratchFolder& f) {
     writeTube(f, "seg.nii.gz");
     return std::vector<std::string>{"analyze", "@/seg.nii.gz", "--systems", "artery=1", "--out", "@/out"};
   },
   "ramulus analyze: --systems expects NAME=LABEL items with NAME portal or hepatic, e.g. portal=1,hepatic=2; got "
   "'artery=1'", 2},
  {"LabelNotInTheImage",
   [](const ScratchFolder& f) {
     writeTube(f, "seg.nii.gz");
     return std::vector<std::string>{"analyze", "@/seg.nii.gz", "--label", "5", "--out", "@/out"};
   },
   "ramulus analyze: '@/seg.nii.gz' holds no vessel voxels (none has the selected labels)"},
  {"UnknownOption", [](const ScratchFolder&) { return std::vector<std::string>{"analyze", "--fast"}; },
   "ramulus analyze: unknown option '--fast' (see 'ramulus analyze --help')", 2},
};

class RamulusBadInput : public ::testing::TestWithParam<BadInputCase>
{
};

// Files that may exist after the case ran: its inputs and a valid tree made
// for it. Nothing else may appear (no output, no temporary file).
bool isInput(const std::string& name)
{
  return name.rfind("tree", 0) == 0 || name == "seg.nii.gz" || name == "tissue.nii.gz" || name == "ids.nii.gz" ||
         name == "text.nii.gz" || name == "flat.nrrd" || name == "labels.nii.gz" || name == "empty.mha" ||
         name == "long.nrrd" || name == "missing.nii.gz" || name == "broken.nii";
}
}

TEST_P(RamulusBadInput, PrintsOneClearLineExitsNonZeroAndLeavesNoOutput)
{
  const BadInputCase& c = GetParam();
  ScratchFolder folder;
  std::vector<std::string> args = c.prepare(folder);
  for (std::string& a : args)
    a = expand(a, folder);
  const ToolRun run = runRamulus(args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (c.expectedError)
    EXPECT_EQ(run.err, expand(c.expectedError, folder) + "\n");
  else
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  for (const std::string& name : folder.entries())
    EXPECT_TRUE(isInput(name)) << "left behind: " << name;
  EXPECT_FALSE(std::ifstream(folder.file("out")).good());
}

INSTANTIATE_TEST_SUITE_P(Cases, RamulusBadInput, ::testing::ValuesIn(badInputs),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// Mistakes on the command line: one line naming the mistake and exit code 2,
// before anything is read or written.
TEST(RamulusCommandLine, EveryMistakeIsOneLineAndExitCodeTwo)
{
  const struct
  {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
    {{"segment"}, "ramulus: unknown command 'segment' (see 'ramulus --help')"},
    {{"analyze"}, "ramulus analyze: expected SEGMENTATION (see 'ramulus analyze --help')"},
    {{"analyze", "seg.nii.gz"}, "ramulus analyze: --out is required (see 'ramulus analyze --help')"},
    {{"analyze", "seg.nii.gz", "--out"}, "ramulus analyze: --out needs a value (see 'ramulus analyze --help')"},
    {{"analyze", "a.nii.gz", "b.nii.gz", "--out", "o"},
     "ramulus analyze: unexpected argument 'b.nii.gz' (see 'ramulus analyze --help')"},
    {{"analyze", "seg.nii.gz", "--out", "o", "--min-voxels", "many"},
     "ramulus analyze: --min-voxels expects a whole number, got 'many'"},
    {{"analyze", "seg.nii.gz", "--out", "o", "--start", "1,2"},
     "ramulus analyze: --start expects three numbers X,Y,Z, got '1,2'"},
    {{"analyze", "seg.nii.gz", "--out", "o", "--start", "1,2,3", "--start-mm", "1,2,3"},
     "ramulus analyze: give either --start or --start-mm, not both"},
    {{"analyze", "seg.nii.gz", "--out", "o", "--no-fill", "--max-cavity", "5"},
     "ramulus analyze: --no-fill and --max-cavity contradict each other"},
    {{"territories", "--tissue", "t.nii.gz", "--tree", "tree.txt", "--out-ids", "i.nii.gz", "--system", "arterial"},
     "ramulus territories: --system must be one of portal, hepatic, all, defined-portal, defined-hepatic; got "
     "'arterial'"},
    {{"relabel", "ids.nii.gz", "--tree", "tree.txt", "--by", "colour", "--out", "o.nii.gz"},
     "ramulus relabel: --by must be segment, type or resection; got 'colour'"},
    {{"phantom", "--out", "o", "--size=8"}, "ramulus phantom: --size must lie between 16 and 1024, got 8"},
    {{"annotate", "tree.txt"}, "ramulus annotate: nothing to annotate: give --segments MAP and/or --resection PLAN"},
  };
  for (const auto& c : cases)
  {
    // The files named do not exist: a mistake found only after reading them
    // would give exit code 1.
    const ToolRun run = runRamulus(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, std::string(c.error) + "\n");
  }
}

TEST(RamulusHelp, EveryCommandExplainsItselfAndExitsZero)
{
  for (const char* command : {"analyze", "territories", "annotate", "relabel", "phantom", "demo"})
  {
    const ToolRun run = runRamulus({command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_EQ(run.out.rfind(std::string("usage: ramulus ") + command, 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("Run 'ramulus COMMAND --help'"), std::string::npos) << "the overview's text in " << command;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(line.size(), 100u) << command << ": " << line;
  }
  // Each option's line comes from its declaration: value name, check, default.
  const ToolRun territories = runRamulus({"territories", "--help"});
  EXPECT_NE(territories.out.find("  --threads N "), std::string::npos) << territories.out;
  EXPECT_NE(territories.out.find("worker threads of the search (1 to 4096; default all cores)"), std::string::npos)
    << territories.out;
  const ToolRun overview = runRamulus({"--help"});
  EXPECT_EQ(overview.exitCode, 0);
  for (const char* command : {"analyze", "territories", "annotate", "relabel", "phantom", "demo"})
    EXPECT_NE(overview.out.find(std::string("  ") + command), std::string::npos) << command;
}
