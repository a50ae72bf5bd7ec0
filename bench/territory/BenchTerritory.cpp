// bench_territory: SuppliedTissueClassifier::computeSuppliedTissue on phantom
// tissue volumes (about 30 % tissue) against phantom vessel trees resampled
// to a given number of centre-line samples, and the same queries through
// scipy's cKDTree with one worker (ckdtree_peer.py), in the same run.
//
// usage: bench_territory [--sizes 128,256,384] [--samples 10000,100000]
//                        [--no-peer] [--peer-queries N] [--seed S]
//
// For each size and sample count it prints the tissue voxels per second of
// the whole computation (sampling, kd-tree build, one query per tissue voxel,
// result volumes), the time per query relative to log2(samples), the peak
// resident memory during the computation, and the cKDTree figures with the
// speed ratio (ours / cKDTree with k = 1, the query a user would script;
// above 1 means faster), and the ratio to cKDTree with k = 3, the same work
// as the estimator's tie-break search. The peer queries every
// tissue voxel, or with --peer-queries N a contiguous run of N of them from
// the middle of the volume (quicker; rates per voxel are compared).

#include "support/PhantomImages.h"

#include "model/ArVesselTree.h"
#include "territory/SuppliedTissueClassifier.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

std::vector<unsigned> parseList(const char* text)
{
  std::vector<unsigned> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    values.push_back(static_cast<unsigned>(std::stoul(item)));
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

// Runs the cKDTree peer on the same tissue and samples; answers its query
// time in seconds (build included), or a negative value when it cannot run.
double runPeer(const std::string& dir, const phantom::Phantom& p, const ArVesselTree& tree,
               const std::vector<unsigned char>& tissue, ThreeDPicAccessor<float>* distances,
               unsigned long peerQueries, double& peerVoxels, double& peerSeconds3, std::string& report)
{
  if (access("/usr/bin/python3", X_OK) != 0)
    return -1.0;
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
  const float* all = static_cast<const float*>(distances->getPic()->data);
  for (std::size_t i = 0; i < tissue.size(); ++i)
    if (tissue[i] != 0)
      ours.push_back(all[i]);
  std::ofstream(dir + "/meta.txt") << p.sizeX << ' ' << p.sizeY << ' ' << p.sizeZ << ' ' << xyz.size() / 3 << '\n';
  if (!writeFile(dir + "/tissue.u8", tissue.data(), tissue.size()) ||
      !writeFile(dir + "/samples.f32", xyz.data(), xyz.size() * sizeof(float)) ||
      !writeFile(dir + "/distances.f32", ours.data(), ours.size() * sizeof(float)))
    return -1.0;
  const std::string command =
    std::string("/usr/bin/python3 ") + BENCH_TERRITORY_PEER + " " + dir + " " + std::to_string(peerQueries);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return -1.0;
  char buffer[512];
  report.clear();
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    report += buffer;
  if (pclose(pipe) != 0)
    return -1.0;
  double build = -1.0, query = -1.0, query3 = -1.0;
  if (std::sscanf(report.c_str(), "build_s=%lf query_s=%lf query3_s=%lf voxels=%lf", &build, &query, &query3,
                  &peerVoxels) != 4)
    return -1.0;
  peerSeconds3 = build + query3;
  while (!report.empty() && report.back() == '\n')
    report.pop_back();
  return build + query;
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<unsigned> sizes{128, 256, 384};
  std::vector<unsigned> sampleCounts{10000, 100000};
  bool peer = true;
  unsigned long seed = 7;
  unsigned long peerQueries = 0; // all
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc)
      sizes = parseList(argv[++i]);
    else if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc)
      sampleCounts = parseList(argv[++i]);
    else if (std::strcmp(argv[i], "--no-peer") == 0)
      peer = false;
    else if (std::strcmp(argv[i], "--peer-queries") == 0 && i + 1 < argc)
      peerQueries = std::stoul(argv[++i]);
    else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
      seed = std::stoul(argv[++i]);
    else
    {
      std::cerr << "usage: bench_territory [--sizes 128,256,384] [--samples 10000,100000] [--no-peer] "
                   "[--peer-queries N] [--seed S]\n";
      return 2;
    }
  }

  char dirTemplate[] = "/tmp/bench_territory.XXXXXX";
  const char* dir = peer ? mkdtemp(dirTemplate) : nullptr;
  if (peer && dir == nullptr)
    peer = false;

  std::printf("bench_territory: computeSuppliedTissue (ANN kd-tree, k = 3, exact) vs scipy cKDTree (k = 1, 1 worker)\n");
  std::printf("columns: step = centre-line length per sample (voxels); ns/q/lg = ns per query / log2(samples);\n"
              "peak MiB = peak resident memory during the computation, +MiB = above the resident size before it\n");
  std::printf("%5s %8s %6s %10s %6s %12s %9s %11s %9s %12s %7s\n", "size", "samples", "step", "tissue", "share",
              "voxels/s", "ns/q/lg", "peak MiB", "+MiB", "cKDTree v/s", "ratio");
  for (unsigned size : sizes)
  {
    phantom::Parameters parameters;
    parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
    parameters.seed = seed;
    parameters.tissue = true;
    const phantom::Phantom p = phantom::generate(parameters);

    for (unsigned wanted : sampleCounts)
    {
      int phantoms = 0;
      const std::vector<phantom::Branch> branches = gatherBranches(size, seed, 0.5 * wanted, phantoms);
      const double length = polylineLength(branches);
      std::printf("%u^3: tissue of phantom seed %lu; vessels of %d phantom(s) of 8 trees: %zu branches, "
                  "centre-line length %.0f voxels\n",
                  size, seed, phantoms, branches.size(), length);
      std::size_t samples = 0;
      ArVesselTree tree = buildTree(branches, static_cast<float>(length / wanted), samples);

      // The tissue volume: 1 inside the phantom's liver mask, 0 outside.
      zorvIpPicDescriptor* pic = phantomtrees::imageOf(p, p.tissue);
      if (pic == nullptr)
      {
        std::fprintf(stderr, "cannot allocate the tissue volume\n");
        return 1;
      }

      SuppliedTissueClassifier* classifier =
        new SuppliedTissueClassifier(new ThreeDPicAccessor<unsigned char>(pic, true, 0), tree);
      const double before = residentMiB();
      resetPeakResident();
      const auto t0 = std::chrono::steady_clock::now();
      classifier->computeSuppliedTissue();
      const auto t1 = std::chrono::steady_clock::now();
      const double peakMiB = peakResidentMiB();
      const double seconds = std::chrono::duration<double>(t1 - t0).count();
      const double rate = p.tissueVoxels / seconds;
      const double nsPerQueryPerLog = seconds * 1e9 / p.tissueVoxels / std::log2(double(samples));

      double peerSeconds = -1.0, peerSeconds3 = -1.0, peerVoxels = 0.0;
      std::string peerReport;
      if (peer)
        peerSeconds =
          runPeer(dir, p, tree, p.tissue, classifier->getDistanceVolume(), peerQueries, peerVoxels, peerSeconds3,
                  peerReport);
      delete classifier;

      if (peerSeconds > 0)
      {
        const double peerRate = peerVoxels / peerSeconds;
        std::printf("%5u %8zu %6.2f %10zu %5.1f%% %12.0f %9.1f %11.1f %9.1f %12.0f %7.2f\n", size, samples,
                    length / samples, p.tissueVoxels, 100.0 * p.tissueVoxels / p.voxelCount(), rate, nsPerQueryPerLog, peakMiB,
                    peakMiB - before, peerRate, rate / peerRate);
        std::printf("      cKDTree: %s; ratio to cKDTree with k = 3: %.2f\n", peerReport.c_str(),
                    rate / (peerVoxels / peerSeconds3));
      }
      else
        std::printf("%5u %8zu %6.2f %10zu %5.1f%% %12.0f %9.1f %11.1f %9.1f %12s %7s\n", size, samples,
                    length / samples, p.tissueVoxels,
                    100.0 * p.tissueVoxels / p.voxelCount(), rate, nsPerQueryPerLog, peakMiB, peakMiB - before,
                    "skipped", "-");
      std::fflush(stdout);
    }
  }
  if (dir != nullptr)
  {
    for (const char* name : {"meta.txt", "tissue.u8", "samples.f32", "distances.f32"})
      std::remove((std::string(dir) + "/" + name).c_str());
    rmdir(dir);
  }
  return 0;
}
