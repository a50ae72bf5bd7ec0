// Conversion of a 512 x 512 x 512 volume of 16-bit signed elements to 8-bit
// unsigned, with and without clamping, and the extrema of that volume, each
// reported as MB/s of source bytes next to a memcpy of the same bytes.
// Goals: conversion within 3x of the memcpy time, extrema within 2x.

#include "Utilities/IpFunc/zorvIpFunc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t kEdge = 512;
constexpr std::size_t kElements = std::size_t(kEdge) * kEdge * kEdge;
constexpr std::size_t kBytes = kElements * sizeof(short);

// A 512^3 int16 volume whose values lie in [low, high] (deterministic).
zorvIpPicDescriptor* makeVolume(short low, short high)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = ZORV_PIC_SIGNED_INT;
  pic->bitsPerElement = 16;
  pic->dim = 3;
  pic->n[0] = pic->n[1] = pic->n[2] = kEdge;
  pic->data = std::malloc(kBytes);
  short* p = static_cast<short*>(pic->data);
  const unsigned span = static_cast<unsigned>(high - low) + 1;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < kElements; ++i)
  {
    state = state * 1664525u + 1013904223u;
    p[i] = static_cast<short>(low + static_cast<int>((state >> 8) % span));
  }
  return pic;
}

// Plain: values fit 8-bit unsigned. Clamping: values -5 .. 300.
zorvIpPicDescriptor* plainVolume()
{
  static zorvIpPicDescriptor* pic = makeVolume(0, 255);
  return pic;
}
zorvIpPicDescriptor* clampingVolume()
{
  static zorvIpPicDescriptor* pic = makeVolume(-5, 300);
  return pic;
}

void BM_MemcpySourceBytes(benchmark::State& state)
{
  zorvIpPicDescriptor* pic = plainVolume();
  void* target = std::malloc(kBytes);
  std::memset(target, 1, kBytes);
  for (auto _ : state)
  {
    std::memcpy(target, pic->data, kBytes);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
  std::free(target);
}

void convert(benchmark::State& state, zorvIpPicDescriptor* pic)
{
  for (auto _ : state)
  {
    zorvIpPicDescriptor* out = zorvIpFuncConvert(pic, ZORV_PIC_UNSIGNED_INT, 8);
    if (out == nullptr)
    {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out->data);
    zorvIpPicFree(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

void BM_ConvertInt16ToUInt8Plain(benchmark::State& state)
{
  convert(state, plainVolume());
}

void BM_ConvertInt16ToUInt8Clamping(benchmark::State& state)
{
  convert(state, clampingVolume());
}

void BM_ExtremaInt16(benchmark::State& state)
{
  zorvIpPicDescriptor* pic = clampingVolume();
  for (auto _ : state)
  {
    double min = 0, max = 0;
    zorvIpFuncExtr(pic, &min, &max);
    benchmark::DoNotOptimize(min);
    benchmark::DoNotOptimize(max);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
} // namespace

BENCHMARK(BM_MemcpySourceBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertInt16ToUInt8Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertInt16ToUInt8Clamping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtremaInt16)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace
{
// Console output plus a closing summary of each time relative to memcpy.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  RatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    const double memcpyTime = find("BM_MemcpySourceBytes");
    if (memcpyTime <= 0)
      return;
    const double megabytes = static_cast<double>(kBytes) / 1e6;
    std::printf("%-32s %8.0f MB/s\n", "BM_MemcpySourceBytes", megabytes / memcpyTime);
    const struct
    {
      const char* name;
      double goal;
    } rows[] = {{"BM_ConvertInt16ToUInt8Plain", 3.0}, {"BM_ConvertInt16ToUInt8Clamping", 3.0}, {"BM_ExtremaInt16", 2.0}};
    for (const auto& row : rows)
    {
      const double t = find(row.name);
      if (t > 0)
        std::printf("%-32s %8.0f MB/s, %5.2fx the memcpy time (goal: within %.0fx) %s\n", row.name,
                    megabytes / t, t / memcpyTime, row.goal, t / memcpyTime <= row.goal ? "met" : "MISSED");
    }
  }

private:
  double find(const std::string& prefix) const
  {
    for (const auto& entry : seconds)
      if (entry.first.compare(0, prefix.size(), prefix) == 0)
        return entry.second;
    return -1.0;
  }
  std::map<std::string, double> seconds;
};
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
