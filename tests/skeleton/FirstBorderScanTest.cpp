// The threaded classification of the first border (FirstBorderScan.h): its
// marks, distances and rows against a brute-force classification, for any
// thread count, and the whole thinning above the size where init uses it
// against the plain init of a subclass, on one, two and all threads.

#include "SkeletonTestSupport.h"
#include "VesselPhantom.h"
#include "skeleton/CleaningSelleSkeletonizer.h"
#include "skeleton/FirstBorderScan.h"
#include "skeleton/SelleSkeletonizer.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{

const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// The mark of each voxel by the rule: 0 background, 3 no background face
// neighbour (outside the volume counts as background), else firstCode + the
// first axis of the size order along which a face neighbour is background.
std::vector<unsigned char> bruteForceMarks(const std::vector<unsigned char>& v, int nx, int ny, int nz, int order)
{
  const auto at = [&](int x, int y, int z) {
    if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz)
      return 0;
    return int(v[(std::size_t(z) * ny + y) * nx + x]);
  };
  std::vector<unsigned char> marks(v.size(), 0);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x)
      {
        if (at(x, y, z) == 0)
          continue;
        const bool open[3] = {at(x - 1, y, z) == 0 || at(x + 1, y, z) == 0, at(x, y - 1, z) == 0 || at(x, y + 1, z) == 0,
                              at(x, y, z - 1) == 0 || at(x, y, z + 1) == 0};
        unsigned char mark = 3;
        if (open[0] || open[1] || open[2])
        {
          mark = firstborder::firstCode + 3;
          for (int k = 0; k < 3; ++k)
            if (order >= 0 && order <= 5 && open[kAxes[order][k]])
            {
              mark = static_cast<unsigned char>(firstborder::firstCode + kAxes[order][k]);
              break;
            }
        }
        marks[(std::size_t(z) * ny + y) * nx + x] = mark;
      }
  return marks;
}

// Noise of the given density with values 1..255, on every face of the volume.
std::vector<unsigned char> noise(int nx, int ny, int nz, double density, std::uint32_t seed)
{
  std::mt19937 random(seed);
  std::vector<unsigned char> v(std::size_t(nx) * ny * nz);
  for (unsigned char& b : v)
    b = (random() % 1000) < unsigned(density * 1000.0) ? static_cast<unsigned char>(1 + random() % 255) : 0;
  return v;
}

TEST(FirstBorderScan, MarksEveryObjectVoxelAsTheRuleDoesOnAnyNumberOfThreads)
{
  // Extents around the slab size (two planes), thin and flat volumes, rows
  // longer than a page of the field, and each size order.
  const std::tuple<int, int, int, double, int> cases[] = {
      {1, 1, 1, 1.0, 0},   {5, 4, 1, 0.7, 0},  {6, 5, 2, 0.8, 1},   {7, 3, 3, 0.9, 2},   {9, 70, 5, 0.85, 3},
      {33, 17, 8, 0.6, 4}, {40, 9, 11, 0.95, 5}, {1100, 3, 7, 0.9, 0}, {64, 64, 30, 0.75, 2}, {20, 20, 20, 0.9, 6},
  };
  const float distances[4] = {0.5f, 0.75f, 1.25f, 0.0f};
  std::uint32_t seed = 1;
  for (const auto& c : cases)
  {
    const int nx = std::get<0>(c), ny = std::get<1>(c), nz = std::get<2>(c), order = std::get<4>(c);
    const double density = std::get<3>(c);
    const std::vector<unsigned char> input = noise(nx, ny, nz, density, seed++);
    const std::vector<unsigned char> expected = bruteForceMarks(input, nx, ny, nz, order);
    const std::size_t count = input.size();
    for (const std::size_t threads : {std::size_t(1), std::size_t(2), std::size_t(4)})
      for (const bool withField : {true, false})
      {
        const std::string where = std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz) +
                                  " order " + std::to_string(order) + " threads " + std::to_string(threads) +
                                  (withField ? " field" : "");
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        zorvIpPicDescriptor* pic = support::newPic(unsigned(nx), unsigned(ny), unsigned(nz));
        std::memcpy(pic->data, input.data(), count);
        // A fresh, zero-filled field (its pages are faulted in, not changed).
        zorvIpPicDescriptor* fieldPic =
            withField ? support::newPic(unsigned(nx), unsigned(ny), unsigned(nz), ZORV_PIC_FLOAT, 32) : nullptr;
        float* field = withField ? static_cast<float*>(fieldPic->data) : nullptr;
        {
          VolumeAccessor<unsigned char> volume(pic, 0, false);
          const firstborder::Scan scan = firstborder::scan(volume, order, distances, field, true);
          const unsigned char* marks = static_cast<const unsigned char*>(pic->data);
          std::size_t border = 0;
          for (std::size_t i = 0; i < count; ++i)
          {
            ASSERT_EQ(int(marks[i]), int(expected[i])) << where << " voxel " << i;
            const bool isBorder = expected[i] >= firstborder::firstCode;
            border += isBorder;
            if (withField)
            {
              ASSERT_EQ(field[i], isBorder ? distances[expected[i] - firstborder::firstCode] : 0.0f) << where;
            }
            const std::size_t row = i / std::size_t(nx), y = row % std::size_t(ny), z = row / std::size_t(ny);
            if (isBorder)
            {
              ASSERT_TRUE((scan.rows[z * scan.wordsPerPlane + y / 64] >> (y % 64)) & 1u) << where << " row " << row;
            }
          }
          EXPECT_EQ(scan.borderVoxels, border) << where;
          // The rows noted hold border voxels, and forEachBorderVoxel visits
          // those in memory order with their axis, leaving them 1.
          std::vector<std::size_t> visited;
          firstborder::forEachBorderVoxel(static_cast<unsigned char*>(pic->data), std::size_t(nx), std::size_t(ny),
                                          std::size_t(nz), scan, [&](short x, short y, short z, int axis) {
                                            const std::size_t i = (std::size_t(z) * ny + y) * nx + x;
                                            EXPECT_EQ(axis, int(expected[i]) - firstborder::firstCode) << where;
                                            visited.push_back(i);
                                          });
          std::vector<std::size_t> borderIndices;
          for (std::size_t i = 0; i < count; ++i)
          {
            if (expected[i] >= firstborder::firstCode)
              borderIndices.push_back(i);
            EXPECT_EQ(int(marks[i]), expected[i] >= firstborder::firstCode ? 1 : int(expected[i])) << where;
          }
          EXPECT_EQ(visited, borderIndices) << where;
          std::size_t rowsNoted = 0;
          for (const std::uint64_t w : scan.rows)
            rowsNoted += std::size_t(__builtin_popcountll(w));
          std::size_t rowsWithBorder = 0;
          for (std::size_t r = 0; r < count / std::size_t(nx); ++r)
            for (std::size_t x = 0; x < std::size_t(nx); ++x)
              if (expected[r * std::size_t(nx) + x] >= firstborder::firstCode)
              {
                ++rowsWithBorder;
                break;
              }
          EXPECT_EQ(rowsNoted, rowsWithBorder) << where;
        }
        zorvIpPicFree(fieldPic);
        zorvIpPicFree(pic);
      }
  }
}

struct PlainSubclass : SelleSkeletonizer
{
  using SelleSkeletonizer::SelleSkeletonizer;
};
struct PlainCleaningSubclass : CleaningSelleSkeletonizer
{
  using CleaningSelleSkeletonizer::CleaningSelleSkeletonizer;
};

// Everything a run leaves: the volume, the field, the skeletal records and
// the messages, after `runs` calls of skeletonize; and what it wrote to
// stderr (TBB warns there when asked for more threads than it may run).
struct Output
{
  std::vector<unsigned char> volume;
  std::vector<float> field;
  std::vector<float> records;
  std::string messages;
  std::string errors;
  bool operator==(const Output& o) const
  {
    return volume == o.volume && field == o.field && records == o.records && messages == o.messages;
  }
};

Output run(const phantom::Phantom& p, bool plain, bool cleaning, int runs)
{
  zorvIpPicDescriptor* pic = support::picFromPhantom(p);
  std::unique_ptr<SelleSkeletonizer> s;
  if (cleaning)
    s.reset(plain ? new PlainCleaningSubclass(pic, true, 3, false) : new CleaningSelleSkeletonizer(pic, true, 3, false));
  else
    s.reset(plain ? new PlainSubclass(pic, true, false) : new SelleSkeletonizer(pic, true, false));
  s->setVolumeVoxelSizeX(p.voxelSizeX);
  s->setVolumeVoxelSizeY(p.voxelSizeY);
  s->setVolumeVoxelSizeZ(p.voxelSizeZ);
  Output out;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (int i = 0; i < runs; ++i)
    s->skeletonize();
  out.errors = testing::internal::GetCapturedStderr();
  out.messages = testing::internal::GetCapturedStdout();
  const std::size_t count = p.vessels.size();
  const unsigned char* volume = static_cast<const unsigned char*>(s->getVolumePic()->data);
  const float* field = static_cast<const float*>(s->getDistanceFieldPic()->data);
  out.volume.assign(volume, volume + count);
  out.field.assign(field, field + count);
  for (const DistancePoint3D* r : *s->getSkeletalVoxels())
    out.records.insert(out.records.end(), {float(r->getX()), float(r->getY()), float(r->getZ()), r->getDistanceX(),
                                           r->getDistanceY(), r->getDistanceZ(), r->getDistance()});
  zorvIpPicDescriptor* volumePic = s->getVolumePic();
  zorvIpPicDescriptor* fieldPic = s->getDistanceFieldPic();
  s.reset();
  zorvIpPicFree(volumePic);
  zorvIpPicFree(fieldPic);
  return out;
}

TEST(SelleSkeletonizer, ThreadedFirstBorderGivesThePlainBytesOnOneTwoAndAllThreadsAndWritesNoWarning)
{
  // Volumes above the size from which init classifies on threads; the
  // second case has z as the finest axis, the cleaning case runs twice (the
  // second run starts from the thinned volume and a written field).
  struct Case
  {
    unsigned n;
    float sx, sy, sz;
    bool cleaning;
    int runs;
  };
  const Case cases[] = {{168, 1.0f, 1.0f, 1.0f, false, 1}, {164, 1.2f, 0.9f, 0.6f, false, 1},
                        {162, 0.7f, 0.7f, 1.4f, true, 2}};
  for (const Case& c : cases)
  {
    phantom::Parameters par;
    par.sizeX = par.sizeY = par.sizeZ = c.n;
    par.voxelSizeX = c.sx;
    par.voxelSizeY = c.sy;
    par.voxelSizeZ = c.sz;
    par.seed = 5;
    par.trees = 3;
    const phantom::Phantom p = phantom::generate(par);
    ASSERT_GE(p.vessels.size(), firstborder::kThreadedVolumeVoxels);
    const Output expected = run(p, true, c.cleaning, c.runs);
    ASSERT_FALSE(expected.records.empty());
    for (const std::size_t threads : {std::size_t(1), std::size_t(2), std::size_t(0)})
    {
      std::unique_ptr<tbb::global_control> limit;
      if (threads != 0)
        limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, threads);
      const Output threaded = run(p, false, c.cleaning, c.runs);
      const std::string label = std::to_string(c.n) + "^3 cleaning " + std::to_string(c.cleaning) + " threads " +
                                (threads ? std::to_string(threads) : "all");
      EXPECT_TRUE(threaded == expected) << label;
      // Fewer threads allowed than a part of the thinning could use: TBB
      // must not be asked for more (it would warn on the tools' stderr).
      EXPECT_EQ(threaded.errors, "") << label;
    }
  }
}

} // namespace
