// bench_surfacebench: times each stage of one data set's validation for
// reconstructions of 50k, 200k and 800k points against reference meshes of
// 20k to 200k triangles, and CloudCompare's command-line cloud-to-mesh
// distance on the same pair when `CloudCompare` is on the path.
//
//   bench_surfacebench [--quick] [--no-cloudcompare]
//
// --quick runs only the smallest pair. Prints one table row per pair and
// stage with the time and points per second.

#include "SurfaceBenchValidation.h"
#include "SyntheticData.h"

#include <zorvIOUtil.h>
#include <zorvImage.h>

#include <vtkPolyData.h>

#include <CommandLine.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void row(const std::string& pair, const std::string& stage, double time, long points)
{
  std::cout << std::left << std::setw(26) << pair << std::setw(26) << stage << std::right << std::setw(10)
            << std::fixed << std::setprecision(3) << time << " s" << std::setw(14) << std::setprecision(0)
            << (time > 0 ? points / time : 0) << " points/s" << std::endl;
}

bool haveCloudCompare()
{
  return std::system("command -v CloudCompare >/dev/null 2>&1") == 0;
}
} // namespace

int main(int argc, char** argv)
{
  bool quick = false, noCloudCompare = false;
  CLI::App app("Times the stages of the Surface Bench validation and compares the distances with CloudCompare's.",
               "bench_surfacebench");
  cmdline::configure(app);
  app.add_flag("--quick", quick, "the smallest sizes only");
  app.add_flag("--no-cloudcompare", noCloudCompare, "leave CloudCompare out");
  int exitCode = 0;
  if (!cmdline::parse(app, argc, argv, exitCode))
    return exitCode;
  bool cloudCompare = !noCloudCompare;
  cloudCompare = cloudCompare && haveCloudCompare();

  std::string pattern = (std::filesystem::temp_directory_path() / "sbbench-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    return 1;
  const std::string dir = pattern;

  struct Pair
  {
    long points;
    int cells; // 2 * cells^2 triangles
  };
  std::vector<Pair> pairs = {{50000, 100}, {200000, 100}, {200000, 317}, {800000, 224}, {800000, 317}};
  if (quick)
    pairs.resize(1);

  std::cout << "Surface Bench stage timings (one data set per row group)\n";
  for (const Pair& pair : pairs)
  {
    const sbdata::Mesh mesh = sbdata::wavyMesh(pair.cells);
    std::ostringstream name;
    name << pair.points / 1000 << "k pts / " << mesh.triangles.size() / 1000 << "k tri";
    const std::string label = name.str();

    // Inputs: the mesh, a mask of 1000 x 1000 pixels with a masked band, a
    // reconstruction near the surface, coverage points on it.
    const std::string stl = dir + "/mesh.stl", xyz = dir + "/cloud.xyz", png = dir + "/mask.png",
                      mps = dir + "/coverage.mps", ccCloud = dir + "/cloud_cc.xyz";
    sbdata::writeStlBinary(mesh, stl);
    const int w = 1000, h = 1000;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h, 0);
    for (int r = 0; r < h / 20; ++r)
      for (int c = 0; c < w; ++c)
        mask[static_cast<std::size_t>(r) * w + c] = 255;
    sbdata::writePng(png, w, h, 1, mask);
    sbdata::Random random(42);
    std::vector<sbdata::XyzRecord> records;
    records.reserve(pair.points);
    {
      std::ofstream cc(ccCloud);
      for (long i = 0; i < pair.points; ++i)
      {
        const double u = random.uniform() * w, v = random.uniform() * h;
        const double x = 5 + 190 * u / w, y = 5 + 190 * v / h;
        const double z = 4 * std::sin(x / 9) * std::cos(y / 13) + random.normal(0.5);
        records.push_back({u, v, x, y, z});
        cc << x << " " << y << " " << z << "\n";
      }
    }
    sbdata::writeXyz(xyz, records);
    std::vector<sbdata::Vec3> coverage;
    for (int j = 0; j < 100; ++j)
      for (int i = 0; i < 100; ++i)
        coverage.push_back({1 + 2.0 * i, 1 + 2.0 * j, 4 * std::sin((1 + 2.0 * i) / 9) * std::cos((1 + 2.0 * j) / 13)});
    sbdata::writeMps(mps, coverage);

    auto start = Clock::now();
    std::ifstream in(xyz);
    const surfacebench::XyzParse parsed = surfacebench::parseXyz(in);
    row(label, "parsing .xyz", seconds(start), pair.points);

    start = Clock::now();
    zorv::Image::Pointer image = zorv::IOUtil::LoadImage(png);
    zorv::PointSet::Pointer points = zorv::PointSet::New();
    int k = 0;
    for (const surfacebench::XyzRecord& r : parsed.records)
    {
      if (!surfacebench::keepsRecord(image, r))
        continue;
      zorv::PointSet::PointType p;
      p[0] = r.x;
      p[1] = r.y;
      p[2] = r.z;
      points->SetPoint(k++, p);
    }
    row(label, "masking (PNG + filter)", seconds(start), pair.points);

    start = Clock::now();
    zorv::Surface::Pointer surface = zorv::IOUtil::LoadSurface(stl);
    const double loadTime = seconds(start);
    row(label, "loading CT surface (STL)", loadTime, pair.points);

    start = Clock::now();
    const std::vector<double> squared = surfacebench::squaredDistancesToSurface(surface, points);
    surfacebench::ValidationRecord record = surfacebench::computeDistanceStatistics(squared);
    const double distanceTime = seconds(start);
    row(label, "distances + statistics", distanceTime, points->GetSize());

    start = Clock::now();
    zorv::PointSet::Pointer coveragePoints = zorv::IOUtil::LoadPointSet(mps);
    record.coverage = surfacebench::SurfaceBenchValidation::checkCover(coveragePoints, points);
    row(label, "coverage (.mps + locator)", seconds(start), points->GetSize());

    start = Clock::now();
    zorv::Surface::Pointer triangulated = surfacebench::triangulateReconstruction(points);
    row(label, "triangulation (Delaunay)", seconds(start), points->GetSize());

    start = Clock::now();
    {
      std::ofstream results(dir + "/results.csv", std::ios::app);
      surfacebench::writeResultHeader(results);
      surfacebench::writeResultRow(results, record);
    }
    zorv::IOUtil::SaveSurface(triangulated, dir + "/surface.stl");
    row(label, "writing (row + STL)", seconds(start), points->GetSize());

    if (cloudCompare)
    {
      // Cloud-to-mesh distance in CloudCompare's silent command-line mode,
      // loading the same mesh and the same points (x y z only).
      const std::string command = "QT_QPA_PLATFORM=offscreen CloudCompare -SILENT -NO_TIMESTAMP -AUTO_SAVE OFF -O '" +
                                  ccCloud + "' -O '" + stl + "' -c2m_dist > '" + dir + "/cc.log' 2>&1";
      start = Clock::now();
      const int status = std::system(command.c_str());
      const double ccTime = seconds(start);
      row(label, status == 0 ? "CloudCompare c2m (total)" : "CloudCompare c2m FAILED", ccTime, pair.points);
      row(label, "ours: STL + distances", loadTime + distanceTime, points->GetSize());
    }
    std::cout << std::endl;
  }
  if (!cloudCompare)
    std::cout << "(CloudCompare not found or disabled: no comparison)\n";
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  return error ? 1 : 0;
}
