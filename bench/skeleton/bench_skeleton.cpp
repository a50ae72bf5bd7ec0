// bench_skeleton: time and peak memory of SelleSkeletonizer::skeletonize on
// vessel phantoms (about 1.5 % vessel voxels) of 128^3, 256^3, 384^3 and
// 512^3, and the same phantoms through scikit-image's 3-D skeletonize.
//
// Per size, with the distance field (the usual use) and without it:
// skeletonize time (wall, user and system), object voxels per second, volume
// voxels per second, peak memory of construction plus thinning (input volume,
// distance field and all records) against the budget of 5 bytes per volume
// voxel (1 without the field) plus 150 bytes per object voxel, and the time
// of scikit-image (python3-skimage) with the ratio. The system time is mostly
// the kernel zeroing the fresh pages of the 4-byte-per-voxel distance field,
// which scikit-image does not compute. After the runs a summary gives how the time grows with the
// object voxels and with the volume.
//
// Environment: RAMULUS_BENCH_SIZES="128,256" limits the sizes;
// RAMULUS_BENCH_NO_SKIMAGE=1 skips the peer; RAMULUS_BENCH_VOXEL_SIZE="0.7,0.7,1.4"
// gives the phantom and the skeletonizer anisotropic voxel sizes;
// RAMULUS_BENCH_REPEATS=N (ours) and RAMULUS_BENCH_PEER_REPEATS=N
// (scikit-image) keep the best of N runs; RAMULUS_BENCH_FIELD_ONLY=1 skips the
// runs without distance field; RAMULUS_BENCH_TSV=FILE appends one
// tab-separated line per run (size, field, objects, skeleton, seconds, user,
// system, peak bytes, scikit-image seconds, scikit-image skeleton);
// RAMULUS_BENCH_THREADS=N limits the threads that the thinning may use (it
// classifies the first border and long candidate lists in parallel; the
// default, also for 0, is every core); RAMULUS_BENCH_PERF_CONTROL=CTL_FIFO[,ACK_FIFO]
// writes "enable" and "disable" to the control FIFO of
// `perf record --control fifo:CTL_FIFO,ACK_FIFO -D -1` around each
// skeletonize call, so that a profile holds the thinning only.

#include "VesselPhantom.h"
#include "skeleton/SelleSkeletonizer.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Result
{
  int size = 0;
  bool withField = true;
  std::size_t objects = 0;
  std::size_t skeleton = 0;
  double seconds = 0.0;
  double userSeconds = 0.0, systemSeconds = 0.0;
  double peakBytes = 0.0;
  double skimageSeconds = -1.0;
  std::size_t skimageSkeleton = 0;
};
std::vector<Result> results;

// Resident set size and its high-water mark, in bytes (from /proc).
double procStatus(const char* field)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0)
      return std::atof(line.c_str() + n) * 1024.0;
  return 0.0;
}

// Resets the high-water mark to the current RSS (Linux 4.0 and later).
bool resetPeak()
{
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return bool(clear);
}

std::string rawPath(int size)
{
  const std::string name = "ramulus_bench_skeleton_" + std::to_string(getpid()) + "_" + std::to_string(size) + ".raw";
  return (std::filesystem::temp_directory_path() / name).string();
}

struct VoxelSize
{
  float x = 1.0f, y = 1.0f, z = 1.0f;
};

VoxelSize voxelSize()
{
  VoxelSize v;
  if (const char* env = std::getenv("RAMULUS_BENCH_VOXEL_SIZE"))
    if (std::sscanf(env, "%f,%f,%f", &v.x, &v.y, &v.z) != 3 || !(v.x > 0.0f && v.y > 0.0f && v.z > 0.0f))
      v = VoxelSize();
  return v;
}

int envCount(const char* name, int fallback)
{
  const char* env = std::getenv(name);
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : fallback;
}

phantom::Parameters parametersFor(int size)
{
  phantom::Parameters p;
  p.sizeX = p.sizeY = p.sizeZ = unsigned(size);
  const VoxelSize v = voxelSize();
  p.voxelSizeX = v.x;
  p.voxelSizeY = v.y;
  p.voxelSizeZ = v.z;
  p.seed = 1;
  p.trees = 3;
  return p;
}

double runSkimageOnce(const std::string& path, int size, std::size_t& skeleton)
{
  const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const std::string command = std::string("OMP_NUM_THREADS=1 ") + python + " " RAMULUS_SKIMAGE_SCRIPT " " + path +
                              " " + std::to_string(size) + " " + std::to_string(size) + " " + std::to_string(size);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return -1.0;
  char line[256] = {0};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  if (pclose(pipe) != 0 || !read)
    return -1.0;
  double seconds = -1.0;
  unsigned long voxels = 0;
  if (std::sscanf(line, "seconds %lf skeleton %lu", &seconds, &voxels) != 2)
    return -1.0;
  skeleton = voxels;
  return seconds;
}

double runSkimage(const std::string& path, int size, std::size_t& skeleton)
{
  double best = -1.0;
  for (int i = envCount("RAMULUS_BENCH_PEER_REPEATS", 1); i > 0; --i)
  {
    const double t = runSkimageOnce(path, size, skeleton);
    if (t > 0.0 && (best < 0.0 || t < best))
      best = t;
  }
  return best;
}

// Touches and releases `bytes` of fresh memory before each run, so that the first-touch
// cost of memory the system has never handed out (large on virtual machines,
// where the host backs guest pages lazily) falls on neither peer's timing.
void warmMemory(std::size_t bytes)
{
  char* p = static_cast<char*>(std::malloc(bytes));
  if (p == nullptr)
    return;
  for (std::size_t i = 0; i < bytes; i += 4096)
    p[i] = 1;
  benchmark::DoNotOptimize(p);
  std::free(p);
}

// Switches a `perf record --control` session on or off (see the header);
// does nothing without RAMULUS_BENCH_PERF_CONTROL.
void perfControl(const char* command)
{
  const char* env = std::getenv("RAMULUS_BENCH_PERF_CONTROL");
  if (env == nullptr || *env == '\0')
    return;
  const std::string fifos(env);
  const std::size_t comma = fifos.find(',');
  {
    std::ofstream control(fifos.substr(0, comma));
    control << command << '\n';
  }
  if (comma != std::string::npos)
  {
    std::ifstream ack(fifos.substr(comma + 1));
    std::string reply;
    std::getline(ack, reply);
  }
}

void BM_SelleSkeletonize(benchmark::State& state)
{
  const int size = int(state.range(0));
  Result r;
  r.size = size;
  r.withField = state.range(1) != 0;
  const std::string path = rawPath(size);
  {
    const phantom::Phantom p = phantom::generate(parametersFor(size));
    r.objects = p.vesselVoxels;
    if (!phantom::writeRaw(p, path, false))
    {
      state.SkipWithError("cannot write the phantom");
      return;
    }
  }
  const std::size_t voxels = std::size_t(size) * size * size;
  const VoxelSize sizes = voxelSize();
  bool first = true;
  for (auto _ : state)
  {
    warmMemory(voxels * 8);
#if defined(__GLIBC__)
    malloc_trim(0); // earlier runs' free heap memory would hide new use
#endif
    const bool peakKnown = resetPeak();
    const double baseline = procStatus("VmRSS:");
    zorvIpPicDescriptor* pic = zorvIpPicNew();
    pic->type = ZORV_PIC_UNSIGNED_INT;
    pic->bitsPerElement = 8;
    pic->dim = 3;
    pic->n[0] = pic->n[1] = pic->n[2] = unsigned(size);
    _zorvIpPicAllocData(pic, 0);
    {
      std::ifstream in(path, std::ios::binary);
      in.read(static_cast<char*>(pic->data), std::streamsize(voxels));
    }
    zorvIpPicDescriptor* field = nullptr;
    {
      SelleSkeletonizer s(pic, true, !r.withField);
      if (sizes.x != 1.0f)
        s.setVolumeVoxelSizeX(sizes.x);
      if (sizes.y != 1.0f)
        s.setVolumeVoxelSizeY(sizes.y);
      if (sizes.z != 1.0f)
        s.setVolumeVoxelSizeZ(sizes.z);
      rusage before, after;
      perfControl("enable");
      getrusage(RUSAGE_SELF, &before);
      const auto start = std::chrono::steady_clock::now();
      s.skeletonize();
      const auto stop = std::chrono::steady_clock::now();
      getrusage(RUSAGE_SELF, &after);
      perfControl("disable");
      const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
      const double wall = std::chrono::duration<double>(stop - start).count();
      // The best run counts for the time; the peak is that of the first run
      // (later runs may get the earlier run's freed heap, which the
      // allocator hands out already touched).
      if (first || wall < r.seconds)
      {
        r.userSeconds = seconds(after.ru_utime) - seconds(before.ru_utime);
        r.systemSeconds = seconds(after.ru_stime) - seconds(before.ru_stime);
        r.seconds = wall;
      }
      r.skeleton = s.getSkeletalVoxels()->size();
      field = s.getDistanceFieldPic();
      if (first)
        r.peakBytes = peakKnown ? procStatus("VmHWM:") - baseline : -1.0;
      first = false;
      state.SetIterationTime(wall);
    }
    zorvIpPicFree(field);
    zorvIpPicFree(pic);
  }
  // The peer once per size (with the run that has the distance field), the
  // ratio for both runs.
  if (!std::getenv("RAMULUS_BENCH_NO_SKIMAGE"))
  {
    if (r.withField)
      r.skimageSeconds = runSkimage(path, size, r.skimageSkeleton);
    else
      for (const Result& earlier : results)
        if (earlier.size == size && earlier.skimageSeconds > 0.0)
        {
          r.skimageSeconds = earlier.skimageSeconds;
          r.skimageSkeleton = earlier.skimageSkeleton;
        }
  }
  std::remove(path.c_str());

  const double budget = (r.withField ? 5.0 : 1.0) * double(voxels) + 150.0 * double(r.objects);
  state.counters["object_voxels"] = double(r.objects);
  state.counters["object_voxels_per_s"] = double(r.objects) / r.seconds;
  state.counters["volume_voxels_per_s"] = double(voxels) / r.seconds;
  state.counters["skeleton_voxels"] = double(r.skeleton);
  state.counters["peak_MB"] = r.peakBytes / 1e6;
  state.counters["peak_of_budget"] = r.peakBytes / budget;
  if (r.skimageSeconds > 0.0)
  {
    state.counters["skimage_s"] = r.skimageSeconds;
    state.counters["speedup_vs_skimage"] = r.skimageSeconds / r.seconds;
  }
  results.push_back(r);
  if (const char* tsv = std::getenv("RAMULUS_BENCH_TSV"))
  {
    std::ofstream out(tsv, std::ios::app);
    out << r.size << '\t' << (r.withField ? 1 : 0) << '\t' << r.objects << '\t' << r.skeleton << '\t' << r.seconds
        << '\t' << r.userSeconds << '\t' << r.systemSeconds << '\t' << r.peakBytes << '\t' << r.skimageSeconds
        << '\t' << r.skimageSkeleton << '\n';
  }
}

std::vector<int> sizes()
{
  std::vector<int> s;
  const char* env = std::getenv("RAMULUS_BENCH_SIZES");
  std::stringstream in(env ? env : "128,256,384,512");
  std::string item;
  while (std::getline(in, item, ','))
    if (std::atoi(item.c_str()) > 0)
      s.push_back(std::atoi(item.c_str()));
  return s;
}

void summary()
{
  std::printf("\nSelleSkeletonizer::skeletonize vs scikit-image skeletonize (scikit-image on one thread)\n");
  std::printf("%6s %5s %10s %9s %7s %7s %12s %9s %9s %9s %9s %8s\n", "size", "field", "objects", "time_s", "user_s",
              "sys_s",
              "objects/s", "peak_MB", "budget_MB", "B/objvox", "skimage_s", "ratio");
  for (const Result& r : results)
  {
    const double voxels = double(r.size) * r.size * r.size;
    const double perVoxel = r.withField ? 5.0 : 1.0;
    const double budget = perVoxel * voxels + 150.0 * double(r.objects);
    std::printf("%6d %5s %10zu %9.3f %7.3f %7.3f %12.0f %9.1f %9.1f %9.1f %9.3f %8.2f%s\n", r.size,
                r.withField ? "yes" : "no", r.objects,
                r.seconds, r.userSeconds, r.systemSeconds, double(r.objects) / r.seconds, r.peakBytes / 1e6, budget / 1e6,
                (r.peakBytes - perVoxel * voxels) / double(r.objects), r.skimageSeconds,
                r.skimageSeconds > 0 ? r.skimageSeconds / r.seconds : 0.0,
                r.peakBytes > budget ? "  OVER MEMORY BUDGET" : "");
  }
  std::vector<Result> withField;
  for (const Result& r : results)
    if (r.withField)
      withField.push_back(r);
  if (withField.size() >= 2)
  {
    const Result& a = withField.front();
    const Result& b = withField.back();
    const double timeGrowth = std::log(b.seconds / a.seconds);
    std::printf("time grows as (object voxels)^%.2f and as (volume voxels)^%.2f from %d^3 to %d^3\n",
                timeGrowth / std::log(double(b.objects) / double(a.objects)),
                timeGrowth / std::log(std::pow(double(b.size) / a.size, 3.0)), a.size, b.size);
  }
}

} // namespace

int main(int argc, char** argv)
{
  std::unique_ptr<tbb::global_control> threads;
  // 0, empty or not a number: every core, as when the variable is not set.
  if (const int cap = envCount("RAMULUS_BENCH_THREADS", 0); cap > 0)
    threads.reset(new tbb::global_control(tbb::global_control::max_allowed_parallelism, std::size_t(cap)));
  // The thread pool starts before the runs (as it does once per process in a
  // pipeline), so that its fixed memory and start-up time count neither for
  // the peak nor for the first run.
  std::atomic<int> spin{0};
  tbb::parallel_for(0, 1 << 12, [&spin](int) { spin.fetch_add(1, std::memory_order_relaxed); });
  const bool fieldOnly = std::getenv("RAMULUS_BENCH_FIELD_ONLY") != nullptr;
  for (int size : sizes())
  {
    benchmark::internal::Benchmark* b =
        benchmark::RegisterBenchmark("SelleSkeletonizer/skeletonize", BM_SelleSkeletonize)
            ->ArgNames({"size", "distanceField"})
            ->Args({size, 1});
    if (!fieldOnly)
      b->Args({size, 0});
    b->Iterations(envCount("RAMULUS_BENCH_REPEATS", 1))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
