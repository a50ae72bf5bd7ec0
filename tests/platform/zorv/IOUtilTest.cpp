#include <zorvIOUtil.h>
#include <zorvPointSetReader.h>

#include "SyntheticData.h"

#include <vtkPolyData.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace
{
class IOFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorviotest-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override
  {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    EXPECT_FALSE(error) << error.message();
  }
  void write(const std::string& name, const std::string& text)
  {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << text;
  }
  std::string dir;
};

double pixel(const zorv::Image* image, long column, long row)
{
  zorv::Image::IndexType index;
  index[0] = column;
  index[1] = row;
  index[2] = 0;
  return image->GetPixelValueByIndex(index);
}
} // namespace

TEST_F(IOFixture, LoadsPngWithRowZeroAsTheFirstStoredRowAndTheFirstChannel)
{
  // 3 x 2 pixels; the value tells the column and row as stored.
  std::vector<std::uint8_t> grey = {0, 1, 2, 10, 11, 12};
  ASSERT_TRUE(sbdata::writePng(dir + "/grey.png", 3, 2, 1, grey));
  std::vector<std::uint8_t> rgb;
  for (std::uint8_t g : grey)
    rgb.insert(rgb.end(), {g, 200, 201});
  ASSERT_TRUE(sbdata::writePng(dir + "/rgb.png", 3, 2, 3, rgb));
  std::vector<std::uint8_t> rgba;
  for (std::uint8_t g : grey)
    rgba.insert(rgba.end(), {g, 9, 9, 255});
  ASSERT_TRUE(sbdata::writePng(dir + "/rgba.png", 3, 2, 4, rgba));
  for (const char* name : {"grey.png", "rgb.png", "rgba.png"})
  {
    zorv::Image::Pointer image = zorv::IOUtil::LoadImage(dir + "/" + name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->GetDimension(0), 3u);
    EXPECT_EQ(image->GetDimension(1), 2u);
    for (long row = 0; row < 2; ++row)
      for (long column = 0; column < 3; ++column)
        EXPECT_EQ(pixel(image, column, row), 10 * row + column) << name;
  }
}

TEST_F(IOFixture, LoadsSixteenBitPngWithItsFullValues)
{
  ASSERT_TRUE(sbdata::writePng16(dir + "/deep.png", 2, 2, {0, 300, 65535, 1}));
  zorv::Image::Pointer image = zorv::IOUtil::LoadImage(dir + "/deep.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(pixel(image, 1, 0), 300);
  EXPECT_EQ(pixel(image, 0, 1), 65535);
  EXPECT_EQ(pixel(image, 1, 1), 1);
}

TEST_F(IOFixture, GivesNullForImagesThatCannotBeRead)
{
  write("text.png", "not an image");
  write("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  for (const char* name : {"missing.png", "text.png", "cut.png"})
    EXPECT_FALSE(zorv::IOUtil::LoadImage(dir + "/" + name)) << name;
}

TEST_F(IOFixture, LoadsAsciiAndBinaryStlAlike)
{
  const sbdata::Mesh mesh = sbdata::sphereMesh({1, 2, 3}, 10, 1);
  ASSERT_TRUE(sbdata::writeStlAscii(mesh, dir + "/a.stl"));
  ASSERT_TRUE(sbdata::writeStlBinary(mesh, dir + "/b.stl"));
  zorv::Surface::Pointer a = zorv::IOUtil::LoadSurface(dir + "/a.stl");
  zorv::Surface::Pointer b = zorv::IOUtil::LoadSurface(dir + "/b.stl");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->GetVtkPolyData()->GetNumberOfPolys(), 80);
  EXPECT_EQ(b->GetVtkPolyData()->GetNumberOfPolys(), 80);
  EXPECT_EQ(a->GetVtkPolyData()->GetNumberOfPoints(), b->GetVtkPolyData()->GetNumberOfPoints());
  double bounds[6];
  b->GetGeometry()->GetBounds(bounds);
  EXPECT_NEAR(bounds[1], 11, 1e-5);
}

TEST_F(IOFixture, GivesNullForSurfacesThatCannotBeRead)
{
  write("empty.stl", "solid x\nendsolid x\n");
  write("garbage.stl", "solid x\n facet normal a b c\n");
  write("short.stl", std::string(84, '\0'));
  // Binary files whose triangle count promises more than they hold (found by
  // fuzzing: the count was allocated for before reading, gigabytes for a
  // small file): text with a control byte, and a binary file cut short.
  std::string lying = "solid t\nfacet normal 0 0 1\n outer loop\n vertex 0 0 0\n";
  lying += std::string("\x01\0\0", 3) + std::string(100, ' ');
  write("lying.stl", lying);
  ASSERT_TRUE(sbdata::writeStlBinary(sbdata::sphereMesh({1, 2, 3}, 10, 1), dir + "/whole.stl"));
  std::string whole;
  {
    std::ifstream in(dir + "/whole.stl", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  write("cut.stl", whole.substr(0, whole.size() - 1));
  for (const char* name : {"missing.stl", "empty.stl", "garbage.stl", "short.stl", "lying.stl", "cut.stl"})
    EXPECT_FALSE(zorv::IOUtil::LoadSurface(dir + "/" + name)) << name;
  EXPECT_TRUE(zorv::IOUtil::LoadSurface(dir + "/whole.stl"));
}

TEST_F(IOFixture, SavesASurfaceAsStlThatLoadsBack)
{
  ASSERT_TRUE(sbdata::writeStlBinary(sbdata::planeMesh(0, 1, 0, 1, 3), dir + "/p.stl"));
  zorv::Surface::Pointer plane = zorv::IOUtil::LoadSurface(dir + "/p.stl");
  ASSERT_TRUE(plane);
  ASSERT_TRUE(zorv::IOUtil::SaveSurface(plane, dir + "/q.stl"));
  zorv::Surface::Pointer back = zorv::IOUtil::LoadSurface(dir + "/q.stl");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetVtkPolyData()->GetNumberOfPolys(), 18);
  EXPECT_FALSE(zorv::IOUtil::SaveSurface(plane, dir + "/no/such/folder/q.stl"));
  EXPECT_FALSE(zorv::IOUtil::SaveSurface(zorv::Surface::New(), dir + "/r.stl"));
  EXPECT_FALSE(zorv::IOUtil::SaveSurface(nullptr, dir + "/r.stl"));
}

TEST(PointSetReader, ReadsTheFirstPointSetWithTimeSeriesOrDirectPoints)
{
  const std::string document =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<point_set_file><file_version>0.1</file_version>"
    "<point_set><time_series><time_series_id>0</time_series_id><Geometry3D><IndexToWorld m=\"1\"/>"
    "<Bounds><Min x=\"0\"/></Bounds></Geometry3D>"
    "<point><id>4</id><specification>0</specification><x>1.5</x><y>-2</y><z> 3e1 </z></point>"
    "<point><id>1</id><x>0</x><y>0</y><z>7</z></point></time_series>"
    "<time_series><time_series_id>1</time_series_id><point><id>0</id><x>9</x><y>9</y><z>9</z></point>"
    "</time_series></point_set>"
    "<point_set><point><id>0</id><x>5</x><y>5</y><z>5</z></point></point_set></point_set_file>";
  zorv::PointSet::Pointer set = zorv::PointSetReader::Read(document.data(), document.size());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->GetSize(0), 2);
  EXPECT_EQ(set->GetSize(1), 1);
  EXPECT_EQ(set->GetPoint(4)[0], 1.5);
  EXPECT_EQ(set->GetPoint(4)[1], -2);
  EXPECT_EQ(set->GetPoint(4)[2], 30);
  EXPECT_EQ(set->GetPoint(1)[2], 7);

  const std::string direct = "<point_set_file><point_set><point><id>2</id><x>1</x><y>2</y><z>3</z></point>"
                             "<point><id>3</id><x>4</x><y>5</y><z>6</z></point></point_set></point_set_file>";
  set = zorv::PointSetReader::Read(direct.data(), direct.size());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->GetSize(0), 2);
  EXPECT_EQ(set->GetPoint(3)[1], 5);
}

TEST(PointSetReader, RefusesDocumentsThatAreNotPointSets)
{
  const char* cases[] = {
    "",
    "not xml",
    "<point_set_file>",                                          // not closed
    "<other><point_set/></other>",                               // wrong root
    "<point_set_file><file_version>1</file_version></point_set_file>", // no point_set
    "<point_set_file><point_set><point><id>1</id><x>1</x><y>2</y></point></point_set></point_set_file>",
    "<point_set_file><point_set><point><id>x</id><x>1</x><y>2</y><z>3</z></point></point_set></point_set_file>",
    "<point_set_file><point_set><point><id>1</id><x>1e999</x><y>2</y><z>3</z></point></point_set></point_set_file>",
    "<point_set_file><point_set><point><id>1</id><x>nan</x><y>2</y><z>3</z></point></point_set></point_set_file>",
    "<point_set_file><point_set><time_series><time_series_id>-1</time_series_id></time_series></point_set>"
    "</point_set_file>",
    "<point_set_file><point_set><time_series><time_series_id>99999</time_series_id></time_series></point_set>"
    "</point_set_file>",
  };
  for (const char* text : cases)
    EXPECT_FALSE(zorv::PointSetReader::Read(text, std::strlen(text))) << text;
  // An empty point set is a point set.
  const std::string empty = "<point_set_file><point_set/></point_set_file>";
  zorv::PointSet::Pointer set = zorv::PointSetReader::Read(empty.data(), empty.size());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->GetSize(), 0);
}

TEST_F(IOFixture, WritesPointSetsThatReadBackExactly)
{
  zorv::PointSet::Pointer set = zorv::PointSet::New();
  const double a[3] = {0.1, 1.0 / 3.0, -1e-300};
  const double b[3] = {123456.789, 0, 2};
  set->SetPoint(0, zorv::PointSet::PointType(a));
  set->SetPoint(7, zorv::PointSet::PointType(b), 1);
  ASSERT_TRUE(zorv::IOUtil::SavePointSet(set, dir + "/s.mps"));
  zorv::PointSet::Pointer back = zorv::IOUtil::LoadPointSet(dir + "/s.mps");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPoint(0), set->GetPoint(0));
  EXPECT_EQ(back->GetPoint(7, 1), set->GetPoint(7, 1));
  EXPECT_FALSE(zorv::IOUtil::LoadPointSet(dir + "/missing.mps"));
  // The generator's files (with a geometry element) read too.
  ASSERT_TRUE(sbdata::writeMps(dir + "/g.mps", {{1, 2, 3}, {4, 5, 6}}));
  back = zorv::IOUtil::LoadPointSet(dir + "/g.mps");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetSize(), 2);
  EXPECT_EQ(back->GetPoint(1)[2], 6);
}
