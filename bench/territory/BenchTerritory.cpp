// bench_territory: SuppliedTissueClassifier::computeSuppliedTissue on phantom
// tissue volumes (about 30 % tissue) against phantom vessel trees resampled
// to a given number of centre-line samples, on one thread and on all, and
// the same nearest-sample queries through scipy's cKDTree with one worker
// and with all workers (ckdtree_peer.py), in the same run on the same data;
// plus one pass over the volume that reads the tissue and writes both
// result volumes (the memory-bound limit of any territory computation).
//
// Options: bench_territory --help (sizes, sample counts, threads, repeats,
// the peer, the seed).
//
// Times are the best of R runs (default 3) of a fresh classifier each
// (sampling, kd-tree build, all voxels, result volumes). The peer answers
// every tissue voxel, or with --peer-queries N a contiguous run of N of them
// from the middle of the volume; rates per voxel are compared. --per-voxel
// also times the classifier with an estimator that it asks voxel by voxel
// (the search it had before the all-voxels path) and checks that both give
// the same bytes. Each case ends with one line "RESULT key=value ..." for
// the report section.

#include "support/PhantomImages.h"

#include "model/ArVesselTree.h"
#include "territory/ExactTerritorySearch.h"
#include "territory/KDTreeNextVesselEstimator.h"
#include "territory/SuppliedTissueClassifier.h"

#include <CommandLine.h>

#include <algorithm>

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
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

std::vector<unsigned> parseList(const std::string& text)
{
  std::vector<unsigned> values;
  for (long long value : cmdline::toWholeNumbers(text))
    values.push_back(static_cast<unsigned>(value));
  return values;
}

// Peak resident set size since the last reset, in MiB (Linux).
double peakResidentMiB()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0)
      return std::atof(line.c_str() + 6) / 1024.0;
  return -1.0;
}

double residentMiB()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0)
      return std::atof(line.c_str() + 6) / 1024.0;
  return -1.0;
}

void resetPeakResident()
{
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// One vessel per phantom branch (id = branch id + 1), its centre-line
// resampled every `step` world units (first point included), children below
// their parents as in the phantom.
ArVesselTree buildTree(const std::vector<phantom::Branch>& branches, float step, std::size_t& samples)
{
  ArVesselTree tree(new LinkedTree<ar<Vessel>>());
  std::vector<ar<Vessel>> vessels(branches.size());
  samples = 0;
  for (const phantom::Branch& b : branches)
  {
    Vessel* v = new Vessel();
    v->setId(b.id + 1);
    v->getProperties().type = b.tree % 2 == 0 ? VesselProperties::PORTA : VesselProperties::HEPA;
    float carried = 0.0f; // distance along the polyline since the last sample
    for (std::size_t i = 0; i < b.points.size(); ++i)
    {
      const phantom::Point& a = b.points[i];
      if (i == 0)
      {
        v->add(VesselElement(Vector3<float>(a.x, a.y, a.z), 2.0f * b.radius));
        continue;
      }
      const phantom::Point& o = b.points[i - 1];
      const float dx = a.x - o.x, dy = a.y - o.y, dz = a.z - o.z;
      const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      float at = step - carried;
      while (at <= length)
      {
        const float t = at / length;
        v->add(VesselElement(Vector3<float>(o.x + t * dx, o.y + t * dy, o.z + t * dz), 2.0f * b.radius));
        at += step;
      }
      carried = length - (at - step);
    }
    samples += static_cast<std::size_t>(v->getSize());
    vessels[static_cast<std::size_t>(b.id)] = v;
  }
  // Roots of all phantom trees hang below one empty root vessel.
  ar<Vessel> root(new Vessel());
  root->setId(0);
  tree->setRoot(root);
  // Attach each branch below its parent with walk iterators, parents first.
  std::vector<ar<ArbitraryTreeIterator<ar<Vessel>>>> at(branches.size());
  ar<TreeIterator<ar<Vessel>>> rootIt(tree->preorderIterator());
  rootIt->next();
  for (const phantom::Branch& b : branches) // parents precede children
  {
    TreeIterator<ar<Vessel>>* parentIt =
      b.parent < 0 ? rootIt.get() : at[static_cast<std::size_t>(b.parent)].get();
    const int index = parentIt->getChildCount();
    parentIt->addChild(vessels[static_cast<std::size_t>(b.id)]);
    at[static_cast<std::size_t>(b.id)] = parentIt->childWalkIterator(index);
  }
  return tree;
}

double polylineLength(const std::vector<phantom::Branch>& branches)
{
  double total = 0.0;
  for (const phantom::Branch& b : branches)
    for (std::size_t i = 1; i < b.points.size(); ++i)
    {
      const double dx = b.points[i].x - b.points[i - 1].x;
      const double dy = b.points[i].y - b.points[i - 1].y;
      const double dz = b.points[i].z - b.points[i - 1].z;
      total += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  return total;
}

// The branches of phantoms with seeds seed, seed + 1, ... (8 trees each, in
// the same liver) until their centre-line length reaches `minLength`, so that
// the samples can be spaced like the elements of an extracted tree (about
// half a voxel or more apart) however many of them are asked for. Branch ids
// are renumbered to stay unique.
std::vector<phantom::Branch> gatherBranches(unsigned size, unsigned long seed, double minLength, int& phantoms)
{
  std::vector<phantom::Branch> all;
  double length = 0.0;
  phantoms = 0;
  while (length < minLength && phantoms < 200)
  {
    phantom::Parameters parameters;
    parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
    parameters.seed = seed + static_cast<unsigned long>(phantoms);
    parameters.trees = 8;
    const phantom::Phantom p = phantom::generate(parameters);
    const int offset = static_cast<int>(all.size());
    for (phantom::Branch b : p.branches)
    {
      b.id += offset;
      if (b.parent >= 0)
        b.parent += offset;
      all.push_back(b);
    }
    length += polylineLength(p.branches);
    ++phantoms;
  }
  return all;
}

bool writeFile(const std::string& path, const void* data, std::size_t bytes)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr)
    return false;
  const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
  return std::fclose(f) == 0 && ok;
}

struct PeerFigures
{
  double build = -1, query1 = -1, queryAll = -1, voxels = 0, maxDiff = -1;
  int workers = 0;
};

// Runs the cKDTree peer on the same tissue and samples.
bool runPeer(const std::string& dir, const phantom::Phantom& p, const ArVesselTree& tree,
             const std::vector<unsigned char>& tissue, const float* distances, unsigned long peerQueries,
             PeerFigures& figures)
{
  if (access("/usr/bin/python3", X_OK) != 0)
    return false;
  // The sample list exactly as the classifier's default sampler builds it
  // (identity transform).
  std::vector<float> xyz;
  ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
  while (it->hasNext())
  {
    ar<Vessel> v = it->next();
    for (Vessel::iterator e = v->elementsBegin(); e != v->elementsEnd(); ++e)
    {
      xyz.push_back(e->position.x);
      xyz.push_back(e->position.y);
      xyz.push_back(e->position.z);
    }
  }
  std::vector<float> ours;
  for (std::size_t i = 0; i < tissue.size(); ++i)
    if (tissue[i] != 0)
      ours.push_back(distances[i]);
  std::ofstream(dir + "/meta.txt") << p.sizeX << ' ' << p.sizeY << ' ' << p.sizeZ << ' ' << xyz.size() / 3 << '\n';
  if (!writeFile(dir + "/tissue.u8", tissue.data(), tissue.size()) ||
      !writeFile(dir + "/samples.f32", xyz.data(), xyz.size() * sizeof(float)) ||
      !writeFile(dir + "/distances.f32", ours.data(), ours.size() * sizeof(float)))
    return false;
  const std::string command =
    std::string("/usr/bin/python3 ") + BENCH_TERRITORY_PEER + " " + dir + " " + std::to_string(peerQueries);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return false;
  char buffer[512];
  std::string report;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    report += buffer;
  if (pclose(pipe) != 0)
    return false;
  return std::sscanf(report.c_str(), "build_s=%lf query_s=%lf query_all_s=%lf workers=%d voxels=%lf max_abs_diff=%lf",
                     &figures.build, &figures.query1, &figures.queryAll, &figures.workers, &figures.voxels,
                     &figures.maxDiff) == 6;
}

// The stock search asked voxel by voxel (the classifier takes its
// all-voxels path only for the stock estimator type).
class PerVoxelEstimator : public KDTreeNextVesselEstimator
{
};

struct Run
{
  double seconds = 1e300;
  std::vector<unsigned short> ids;
  std::vector<float> distances;
};

// Best of `repeat` runs of a fresh classifier.
Run classify(const phantom::Phantom& p, const ArVesselTree& tree, unsigned threads, bool perVoxel, int repeat)
{
  Run run;
  for (int r = 0; r < repeat; ++r)
  {
    zorvIpPicDescriptor* pic = phantomtrees::imageOf(p, p.tissue);
    if (pic == nullptr)
    {
      std::fprintf(stderr, "cannot allocate the tissue volume\n");
      std::exit(1);
    }
    std::unique_ptr<SuppliedTissueClassifier> classifier(
      new SuppliedTissueClassifier(new ThreeDPicAccessor<unsigned char>(pic, true, 0), tree));
    if (perVoxel)
      classifier->setNextVesselEstimator(new PerVoxelEstimator());
    classifier->setThreads(threads);
    const auto t0 = std::chrono::steady_clock::now();
    classifier->computeSuppliedTissue();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.seconds = std::min(run.seconds, seconds);
    if (r == 0)
    {
      const std::size_t n = p.voxelCount();
      const auto* ids = static_cast<const unsigned short*>(classifier->getVesselIDVolume()->getPic()->data);
      const auto* distances = static_cast<const float*>(classifier->getDistanceVolume()->getPic()->data);
      run.ids.assign(ids, ids + n);
      run.distances.assign(distances, distances + n);
    }
  }
  return run;
}

// One pass that reads the tissue and writes both result volumes into fresh
// zero-filled memory, like the classifier's result volumes: the floor of
// any territory computation. Best of `repeat`.
double onePass(const std::vector<unsigned char>& tissue, int repeat)
{
  double best = 1e300;
  for (int r = 0; r < repeat; ++r)
  {
    const auto t0 = std::chrono::steady_clock::now();
    auto* ids = static_cast<unsigned short*>(std::calloc(tissue.size(), sizeof(unsigned short)));
    auto* distances = static_cast<float*>(std::calloc(tissue.size(), sizeof(float)));
    if (ids == nullptr || distances == nullptr)
      std::exit(1);
    for (std::size_t i = 0; i < tissue.size(); ++i)
      if (tissue[i] != 0)
      {
        ids[i] = static_cast<unsigned short>(i);
        distances[i] = static_cast<float>(i & 1023);
      }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Keep the writes observable.
    volatile unsigned short sink = ids[tissue.size() / 2];
    (void)sink;
    std::free(ids);
    std::free(distances);
    best = std::min(best, seconds);
  }
  return best;
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<unsigned> sizes{128, 256, 384, 512};
  std::vector<unsigned> sampleCounts{1000, 10000, 100000};
  bool peer = true, perVoxel = false;
  unsigned long seed = 7;
  unsigned long peerQueries = 0; // all
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  int repeat = 3;
  std::string sizeList, sampleList;
  bool noPeer = false;
  CLI::App app("Times the territory computation on phantom trees against scipy's cKDTree (one worker).",
               "bench_territory");
  cmdline::configure(app);
  app.add_option("--sizes", sizeList, "tissue extents in voxels per axis")
    ->type_name("N,N,...")
    ->check(cmdline::wholeNumbers())
    ->default_str("128,256,384,512");
  app.add_option("--samples", sampleList, "centre-line sample counts")
    ->type_name("N,N,...")
    ->check(cmdline::wholeNumbers())
    ->default_str("1000,10000,100000");
  app.add_option("--threads", threads, "worker threads")
    ->type_name("N")
    ->check(cmdline::wholeNumber(1, 4096))
    ->default_str("all cores");
  app.add_option("--repeat", repeat, "runs; the best time counts")
    ->type_name("R")
    ->check(cmdline::wholeNumber(1, 1000))
    ->capture_default_str();
  app.add_flag("--no-peer", noPeer, "leave cKDTree out");
  app.add_option("--peer-queries", peerQueries, "queries the peer answers (0: all)")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 1000000000000LL))
    ->capture_default_str();
  app.add_flag("--per-voxel", perVoxel, "also time one query per voxel");
  app.add_option("--seed", seed, "phantom seed")
    ->type_name("S")
    ->check(cmdline::wholeNumber(0, 4294967295LL))
    ->capture_default_str();
  int exitCode = 0;
  if (!cmdline::parse(app, argc, argv, exitCode))
    return exitCode;
  peer = !noPeer;
  if (!sizeList.empty())
    sizes = parseList(sizeList);
  if (!sampleList.empty())
    sampleCounts = parseList(sampleList);

  std::string dirTemplate = (std::filesystem::temp_directory_path() / "bench_territory.XXXXXX").string();
  const char* dir = peer ? mkdtemp(dirTemplate.data()) : nullptr;
  if (peer && dir == nullptr)
    peer = false;

  std::printf("bench_territory: computeSuppliedTissue on 1 and %u threads vs scipy cKDTree (k = 1) with 1 and all "
              "workers; best of %d; search kernel %s\n",
              threads, repeat, ExactTerritorySearch::kernelName());
  for (unsigned size : sizes)
  {
    phantom::Parameters parameters;
    parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
    parameters.seed = seed;
    parameters.tissue = true;
    const phantom::Phantom p = phantom::generate(parameters);
    const double passSeconds = onePass(p.tissue, repeat);

    for (unsigned wanted : sampleCounts)
    {
      int phantoms = 0;
      const std::vector<phantom::Branch> branches = gatherBranches(size, seed, 0.5 * wanted, phantoms);
      const double length = polylineLength(branches);
      std::size_t samples = 0;
      ArVesselTree tree = buildTree(branches, static_cast<float>(length / wanted), samples);
      std::printf("%u^3: %zu tissue voxels (%.1f %%); %zu samples from %d phantom(s), %zu branches, step %.2f\n", size,
                  p.tissueVoxels, 100.0 * p.tissueVoxels / p.voxelCount(), samples, phantoms, branches.size(),
                  length / samples);

      const double before = residentMiB();
      resetPeakResident();
      const Run one = classify(p, tree, 1, false, repeat);
      const double peakMiB = peakResidentMiB();
      const Run all = classify(p, tree, threads, false, repeat);
      const bool threadsAgree = one.ids == all.ids &&
                                std::memcmp(one.distances.data(), all.distances.data(),
                                            one.distances.size() * sizeof(float)) == 0;
      double perVoxelSeconds = -1;
      int perVoxelAgrees = -1;
      if (perVoxel)
      {
        const Run old = classify(p, tree, 1, true, 1);
        perVoxelSeconds = old.seconds;
        perVoxelAgrees = old.ids == one.ids && std::memcmp(old.distances.data(), one.distances.data(),
                                                           one.distances.size() * sizeof(float)) == 0;
      }

      PeerFigures figures;
      const bool peerRan = peer && runPeer(dir, p, tree, p.tissue, one.distances.data(), peerQueries, figures);
      const double tissue = static_cast<double>(p.tissueVoxels);
      std::printf("  ours: 1 thread %.3f s (%.0f voxels/s), %u threads %.3f s; peak %.0f MiB (+%.0f); one pass %.3f s; "
                  "threads agree: %s\n",
                  one.seconds, tissue / one.seconds, threads, all.seconds, peakMiB, peakMiB - before, passSeconds,
                  threadsAgree ? "yes" : "NO");
      if (perVoxel)
        std::printf("  per-voxel search: %.3f s, same bytes: %s\n", perVoxelSeconds, perVoxelAgrees ? "yes" : "NO");
      double ckd1 = -1, ckdAll = -1;
      if (peerRan)
      {
        // Peer seconds scaled to all tissue voxels (build once + queries).
        ckd1 = figures.build + figures.query1 * tissue / figures.voxels;
        ckdAll = figures.build + figures.queryAll * tissue / figures.voxels;
        std::printf("  cKDTree: build %.3f s, 1 worker %.0f voxels/s, %d workers %.0f voxels/s (%.0f voxels asked), "
                    "max |distance difference| %.3g; for all tissue: %.2f s and %.2f s\n",
                    figures.build, figures.voxels / figures.query1, figures.workers,
                    figures.voxels / figures.queryAll, figures.voxels, figures.maxDiff, ckd1, ckdAll);
        std::printf("  ratios: 1 thread / cKDTree 1 worker %.1fx, %u threads / cKDTree %d workers %.1fx, "
                    "%u threads / one pass %.1fx\n",
                    ckd1 / one.seconds, threads, figures.workers, ckdAll / all.seconds, threads,
                    all.seconds / passSeconds);
      }
      std::printf("RESULT size=%u samples=%zu tissue=%zu threads=%u ours1_s=%.4f oursN_s=%.4f onepass_s=%.4f "
                  "ckd1_s=%.4f ckdN_s=%.4f workers=%d peer_voxels=%.0f max_diff=%.3g agree=%d pervoxel_s=%.3f "
                  "pervoxel_agree=%d peak_mib=%.0f kernel=%s\n",
                  size, samples, p.tissueVoxels, threads, one.seconds, all.seconds, passSeconds, ckd1, ckdAll,
                  figures.workers, figures.voxels, figures.maxDiff, threadsAgree ? 1 : 0, perVoxelSeconds,
                  perVoxelAgrees, peakMiB, ExactTerritorySearch::kernelName());
      std::fflush(stdout);
    }
  }
  if (dir != nullptr)
  {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }
  return 0;
}
