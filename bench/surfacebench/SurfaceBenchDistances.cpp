// bench_surfacebench_distances: the distance stage of one data set, timed
// for the report section bench/sections/surfacebench_distances.sh.
//
//   bench_surfacebench_distances --dir DIR --points N --cells C [--repeats R]
//
// Writes DIR/mesh.stl (a wavy height field of 2 * C^2 triangles),
// DIR/cloud.xyz (N records u v x y z near it) and DIR/cloud_xyz.txt (the same
// points as x y z, for CloudCompare), then prints, best of R runs, one line
// "key seconds" each:
//   parse_operator     reading the .xyz with operator>> (the former reader)
//   parse_stream       reading it with the streaming reader (readXyz)
//                      (both into a vector of records)
//   load_stl           loading the STL
//   distance_1         the distances on one thread
//   distance_all       the distances on one worker per core (threads = cores)
// and "threads T" and "same 1|0" (all runs gave identical distances).

#include "SurfaceBenchInput.h"
#include "SurfaceBenchValidation.h"
#include "SyntheticData.h"

#include <zorvIOUtil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <CommandLine.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
  return std::chrono::duration<double>(Clock::now() - since).count();
}
} // namespace

int main(int argc, char** argv)
{
  std::string dir;
  long points = 200000;
  int cells = 317, repeats = 3;
  CLI::App app("Times the Surface Bench point-to-surface distances against a wavy reference mesh.",
               "bench_surfacebench_distances");
  cmdline::configure(app);
  app.add_option("--dir", dir, "folder for the mesh and the clouds")->required()->type_name("DIR");
  app.add_option("--points", points, "points in the cloud")
    ->type_name("N")
    ->check(cmdline::wholeNumber(3, 1000000000))
    ->capture_default_str();
  app.add_option("--cells", cells, "the mesh has 2 C^2 triangles")
    ->type_name("C")
    ->check(cmdline::wholeNumber(1, 100000))
    ->capture_default_str();
  app.add_option("--repeats", repeats, "runs; the best time counts")
    ->type_name("R")
    ->check(cmdline::wholeNumber(1, 1000))
    ->capture_default_str();
  int exitCode = 0;
  if (!cmdline::parse(app, argc, argv, exitCode))
    return exitCode;
  const std::string stl = dir + "/mesh.stl", xyz = dir + "/cloud.xyz", plain = dir + "/cloud_xyz.txt";
  if (!sbdata::writeStlBinary(sbdata::wavyMesh(cells), stl))
    return 1;
  {
    sbdata::Random random(42);
    std::vector<sbdata::XyzRecord> records;
    records.reserve(static_cast<std::size_t>(points));
    std::FILE* cc = std::fopen(plain.c_str(), "w");
    if (!cc)
      return 1;
    for (long i = 0; i < points; ++i)
    {
      const double u = random.uniform() * 1000, v = random.uniform() * 1000;
      const double x = 5 + 190 * u / 1000, y = 5 + 190 * v / 1000;
      const double z = 4 * std::sin(x / 9) * std::cos(y / 13) + random.normal(0.5);
      records.push_back({u, v, x, y, z});
    }
    if (!sbdata::writeXyz(xyz, records))
      return 1;
    // CloudCompare reads the very numbers the run measures (floats).
    std::ifstream in(xyz);
    const surfacebench::XyzParse parsed = surfacebench::parseXyz(in);
    for (const surfacebench::XyzRecord& r : parsed.records)
      std::fprintf(cc, "%.9g %.9g %.9g\n", r.x, r.y, r.z);
    std::fclose(cc);
  }

  double best[5];
  std::fill(best, best + 5, std::numeric_limits<double>::max());
  const unsigned int cores = std::max(1U, std::thread::hardware_concurrency());
  bool same = true;
  std::vector<double> reference;
  for (int r = 0; r < repeats; ++r)
  {
    auto start = Clock::now();
    {
      std::ifstream in(xyz);
      std::vector<surfacebench::XyzRecord> records;
      surfacebench::XyzRecord record;
      while (in >> record.u >> record.v >> record.x >> record.y >> record.z)
        records.push_back(record);
    }
    best[0] = std::min(best[0], seconds(start));

    start = Clock::now();
    std::vector<surfacebench::XyzRecord> streamed;
    {
      std::ifstream in(xyz, std::ios::binary);
      surfacebench::readXyz(in, [&streamed](const surfacebench::XyzRecord& rec) {
        streamed.push_back(rec);
        return true;
      });
    }
    best[1] = std::min(best[1], seconds(start));
    zorv::PointSet::Pointer cloud = zorv::PointSet::New();
    int k = 0;
    for (const surfacebench::XyzRecord& rec : streamed)
    {
      zorv::PointSet::PointType p;
      p[0] = rec.x;
      p[1] = rec.y;
      p[2] = rec.z;
      cloud->SetPoint(k++, p);
    }

    start = Clock::now();
    zorv::Surface::Pointer surface = zorv::IOUtil::LoadSurface(stl);
    best[2] = std::min(best[2], seconds(start));
    if (!surface)
      return 1;

    for (int t = 0; t < 2; ++t)
    {
      start = Clock::now();
      const std::vector<double> squared = surfacebench::squaredDistancesToSurface(surface, cloud, t == 0 ? 1 : cores);
      best[3 + t] = std::min(best[3 + t], seconds(start));
      if (reference.empty())
        reference = squared;
      else
        same = same && squared == reference;
    }
  }
  const char* keys[] = {"parse_operator", "parse_stream", "load_stl", "distance_1", "distance_all"};
  for (int i = 0; i < 5; ++i)
    std::printf("%s %.4f\n", keys[i], best[i]);
  std::printf("threads %u\nsame %d\n", cores, same ? 1 : 0);
  return 0;
}
