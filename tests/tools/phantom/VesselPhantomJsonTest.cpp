// The JSON ground truth of the phantom generator (tools/phantom): valid JSON
// whose numbers read back as exactly the values the phantom holds, whatever
// locale the writing stream and the program use.

#include "VesselPhantom.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <locale>
#include <sstream>

namespace
{

// A locale that writes 1234567.5 as "1.234.567,5".
struct CommaDecimals : std::numpunct<char>
{
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// The float a JSON number reads back as.
float asFloat(const nlohmann::json& number)
{
  return static_cast<float>(number.get<double>());
}

TEST(VesselPhantomJson, NumbersReadBackExactlyUnderACommaDecimalLocale)
{
  phantom::Parameters par;
  par.sizeX = 40;
  par.sizeY = 36;
  par.sizeZ = 1100; // a thousands separator would split it
  par.voxelSizeX = 0.7f;
  par.voxelSizeY = 0.3f;
  par.voxelSizeZ = 0.1f;
  par.seed = 9223372036854775807ull;
  par.degradations.gaps = 1;
  par.degradations.gapWidth = 0.35f;
  const phantom::Phantom p = phantom::generate(par);
  ASSERT_FALSE(p.branches.empty());

  const std::locale comma(std::locale::classic(), new CommaDecimals);
  const std::locale previous = std::locale::global(comma);
  std::ostringstream out;
  out.imbue(comma);
  phantom::writeGroundTruthJson(p, out);
  std::locale::global(previous);

  const nlohmann::json truth = nlohmann::json::parse(out.str());
  EXPECT_EQ(truth.at("size"), nlohmann::json({40, 36, 1100}));
  EXPECT_EQ(truth.at("seed").get<std::uint64_t>(), par.seed);
  EXPECT_EQ(truth.at("vessel_voxels").get<std::size_t>(), p.vesselVoxels);
  // Floats in their short form ("0.7", not the digits of 0.7f as a double).
  EXPECT_EQ(truth.at("voxel_size").dump(), "[0.7,0.3,0.1]");
  EXPECT_EQ(asFloat(truth.at("degradations").at("gap_width")), 0.35f);

  const nlohmann::json& branches = truth.at("branches");
  ASSERT_EQ(branches.size(), p.branches.size());
  for (std::size_t i = 0; i < p.branches.size(); ++i)
  {
    const phantom::Branch& b = p.branches[i];
    const nlohmann::json& j = branches[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(asFloat(j.at("radius")), b.radius);
    EXPECT_EQ(j.at("length").get<double>(), b.length());
    ASSERT_EQ(j.at("points").size(), b.points.size());
    for (std::size_t k = 0; k < b.points.size(); ++k)
    {
      const nlohmann::json& q = j.at("points")[k];
      ASSERT_EQ(asFloat(q[0]), b.points[k].x) << k;
      ASSERT_EQ(asFloat(q[1]), b.points[k].y) << k;
      ASSERT_EQ(asFloat(q[2]), b.points[k].z) << k;
    }
  }
  ASSERT_FALSE(p.record.gaps.empty());
  const nlohmann::json& gap = truth.at("degradations").at("gaps").at(0);
  EXPECT_EQ(asFloat(gap.at("centre")[0]), p.record.gaps[0].centre.x);
  EXPECT_EQ(asFloat(gap.at("direction")[2]), p.record.gaps[0].direction.z);
}

} // namespace
