// Pins the complete output of the Selle skeletonizers on fixed inputs: the
// thinned volume, the distance field, the skeletal records (coordinates and
// every float of the vector, in list order) and the text written to
// std::cout, each as one 64-bit FNV-1a hash. The hashes were taken from the
// straightforward implementation; any change of the thinning's inner
// workings must reproduce them byte for byte.
//
// Cases: vessel phantoms (isotropic and anisotropic voxel sizes, with and
// without the distance field, both ordering flags), the cleaning variant,
// the topology fixtures (tube, branching tube, torus, block, hollow sphere)
// and random noise that touches every face of its volume.

#include "SkeletonTestSupport.h"
#include "VesselPhantom.h"
#include "skeleton/CleaningSelleSkeletonizer.h"
#include "skeleton/SelleSkeletonizer.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace
{

struct Fnv
{
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* data, std::size_t n)
  {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i)
      h = (h ^ p[i]) * 1099511628211ull;
  }
  template <class T> void value(T v) { bytes(&v, sizeof v); }
};

struct Input
{
  std::string name;
  unsigned nx = 0, ny = 0, nz = 0;
  std::vector<std::uint8_t> voxels;
  float sx = 1.0f, sy = 1.0f, sz = 1.0f;
};

Input fromPhantom(const std::string& name, const phantom::Phantom& p)
{
  Input in;
  in.name = name;
  in.nx = p.sizeX;
  in.ny = p.sizeY;
  in.nz = p.sizeZ;
  in.voxels = p.vessels;
  in.sx = p.voxelSizeX;
  in.sy = p.voxelSizeY;
  in.sz = p.voxelSizeZ;
  return in;
}

Input phantomInput(const std::string& name, unsigned n, float sx, float sy, float sz, std::uint64_t seed)
{
  phantom::Parameters par;
  par.sizeX = par.sizeY = par.sizeZ = n;
  par.voxelSizeX = sx;
  par.voxelSizeY = sy;
  par.voxelSizeZ = sz;
  par.seed = seed;
  par.trees = 3;
  return fromPhantom(name, phantom::generate(par));
}

// Noise of the given density, object voxels on every face of the volume.
Input noiseInput(unsigned n, double density, std::uint32_t seed)
{
  Input in;
  in.name = "noise";
  in.nx = in.ny = in.nz = n;
  in.voxels.resize(std::size_t(n) * n * n);
  std::mt19937 random(seed);
  for (std::uint8_t& v : in.voxels)
    v = std::uint8_t((random() % 1000) < unsigned(density * 1000.0));
  return in;
}

struct Options
{
  bool manyFirst = true;
  bool withField = true;
  unsigned cleaning = 0; // 0: SelleSkeletonizer, else CleaningSelleSkeletonizer
  bool subclass = false; // a subclass without overrides (the steps for subclasses: hashed lookups)
};

struct PlainSubclass : SelleSkeletonizer
{
  using SelleSkeletonizer::SelleSkeletonizer;
};
struct PlainCleaningSubclass : CleaningSelleSkeletonizer
{
  using CleaningSelleSkeletonizer::CleaningSelleSkeletonizer;
};

std::string hashes(const Input& in, const Options& o)
{
  zorvIpPicDescriptor* pic = support::newPic(in.nx, in.ny, in.nz);
  std::memcpy(pic->data, in.voxels.data(), in.voxels.size());
  std::unique_ptr<SelleSkeletonizer> s;
  if (o.cleaning == 0)
    s.reset(o.subclass ? new PlainSubclass(pic, o.manyFirst, !o.withField)
                       : new SelleSkeletonizer(pic, o.manyFirst, !o.withField));
  else
    s.reset(o.subclass ? new PlainCleaningSubclass(pic, o.manyFirst, o.cleaning, !o.withField)
                       : new CleaningSelleSkeletonizer(pic, o.manyFirst, o.cleaning, !o.withField));
  if (in.sx != 1.0f)
    s->setVolumeVoxelSizeX(in.sx);
  if (in.sy != 1.0f)
    s->setVolumeVoxelSizeY(in.sy);
  if (in.sz != 1.0f)
    s->setVolumeVoxelSizeZ(in.sz);
  testing::internal::CaptureStdout();
  s->skeletonize();
  const std::string text = testing::internal::GetCapturedStdout();

  const std::size_t count = in.voxels.size();
  Fnv volume, field, records, messages;
  volume.bytes(s->getVolumePic()->data, count);
  if (zorvIpPicDescriptor* f = s->getDistanceFieldPic())
    field.bytes(f->data, count * sizeof(float));
  for (const DistancePoint3D* p : *s->getSkeletalVoxels())
  {
    records.value(p->getX());
    records.value(p->getY());
    records.value(p->getZ());
    records.value(p->getDistanceX());
    records.value(p->getDistanceY());
    records.value(p->getDistanceZ());
    records.value(p->getDistance());
    records.value(p->getSquaredDistance());
  }
  messages.bytes(text.data(), text.size());
  char line[160];
  std::snprintf(line, sizeof line, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %zu", volume.h,
                field.h, records.h, messages.h, s->getSkeletalVoxels()->size());
  zorvIpPicDescriptor* volumePic = s->getVolumePic();
  zorvIpPicDescriptor* fieldPic = s->getDistanceFieldPic();
  s.reset();
  zorvIpPicFree(volumePic);
  zorvIpPicFree(fieldPic);
  return line;
}

struct Case
{
  int input;
  Options options;
  const char* expected;
};

TEST(SkeletonPinnedOutput, EveryCaseReproducesItsHashes)
{
  std::vector<Input> inputs = {
      phantomInput("phantom 96", 96, 1.0f, 1.0f, 1.0f, 1),                // 0
      phantomInput("anisotropic phantom 80", 80, 0.7f, 0.7f, 1.4f, 2),    // 1
      phantomInput("phantom 72 z finest", 72, 1.2f, 0.9f, 0.6f, 3),       // 2
      fromPhantom("tube", phantom::straightTube(24, 3.0f)),               // 3
      fromPhantom("Y", phantom::branchingTube(32, 2.5f)),                 // 4
      fromPhantom("torus", phantom::torus(32, 9.0f, 3.0f)),               // 5
      fromPhantom("block", phantom::solidBlock(16, 9, 6, 4)),             // 6
      fromPhantom("hollow sphere", phantom::hollowSphere(24, 5.0f, 8.0f)), // 7
      noiseInput(28, 0.55, 7),                                            // 8
      noiseInput(24, 0.3, 8),                                             // 9
      phantomInput("phantom 128", 128, 1.0f, 1.0f, 1.0f, 4),              // 10
  };
  // 11: noise with voxel sizes that defer most of the border.
  inputs.push_back(inputs[8]);
  inputs.back().name = "anisotropic noise";
  inputs.back().sx = 2.5f;
  inputs.back().sy = 1.0f;
  inputs.back().sz = 1.5f;
  const Options manyField{true, true, 0}, fewField{false, true, 0}, manyNoField{true, false, 0},
      fewNoField{false, false, 0}, clean3{true, true, 3}, clean2Few{false, false, 2};
  const Case cases[] = {
      {0, manyField, "767a321962095db5 ce1dc54431e1f77a e5114a65bfc3b7dd 14650fb0739d0383 706"},
      {0, fewField, "77a40d25c80e9e62 ce1dc54431e1f77a 45a8c06704dd3589 14650fb0739d0383 559"},
      {0, manyNoField, "767a321962095db5 14650fb0739d0383 e5114a65bfc3b7dd 14650fb0739d0383 706"},
      {0, fewNoField, "77a40d25c80e9e62 14650fb0739d0383 45a8c06704dd3589 14650fb0739d0383 559"},
      {0, clean3, "c5fd8e9ab4d32680 ce1dc54431e1f77a 9f7d67731704e51d 14650fb0739d0383 363"},
      {0, clean2Few, "88777f998373c334 14650fb0739d0383 c4b815fadc0e5c21 14650fb0739d0383 403"},
      {1, manyField, "15a99bbb2cf72eae ca84b62c44c383be 100b1fd72e90d85d 14650fb0739d0383 329"},
      {1, fewField, "1e3595a99a4a20a7 ca84b62c44c383be 579fb11766e7cbe0 14650fb0739d0383 258"},
      {1, manyNoField, "15a99bbb2cf72eae 14650fb0739d0383 100b1fd72e90d85d 14650fb0739d0383 329"},
      {1, clean3, "1a018a116f3b57d4 ca84b62c44c383be 4564ae55103d7220 14650fb0739d0383 177"},
      {2, manyField, "98463da25942dab7 5534ebcdcc7b8da0 d97faf0bef549489 14650fb0739d0383 218"},
      {2, fewNoField, "0a108726a7915a1a 14650fb0739d0383 1eda5013b9fed144 14650fb0739d0383 171"},
      {3, manyField, "82a082b2bf8f7905 fa1e36195004b573 5e901b0f537df8bc 14650fb0739d0383 14"},
      {3, fewField, "db86e5471e62b9cf fa1e36195004b573 349b2f0bfb3cf09f 14650fb0739d0383 12"},
      {4, manyField, "723924851f2c697f 6e21d231e52033db b8902e3073e13a30 14650fb0739d0383 36"},
      {4, fewField, "baaaf92ecf9b4c54 6e21d231e52033db a4a7626834ff3d13 14650fb0739d0383 33"},
      {5, manyField, "6c1662fc83f30e65 cb837e4749240473 5cec0481a791f9b4 14650fb0739d0383 56"},
      {5, fewField, "d83862a867019d58 cb837e4749240473 27f4a6273dc0577f 14650fb0739d0383 49"},
      {5, clean3, "736c08badeb278d1 cb837e4749240473 44428888cbfb0a14 14650fb0739d0383 50"},
      {6, manyField, "81216e15b046b714 8883c3d29429f783 3431864db3255b2a 14650fb0739d0383 23"},
      {6, fewField, "7a1a3733226e42b4 8883c3d29429f783 2f0eb96b33ad60a1 14650fb0739d0383 5"},
      {7, manyField, "024666144200f336 2106ee4939e633d3 39cfaccdf6a2ebf1 14650fb0739d0383 451"},
      {7, fewField, "2f89ad18f49d0779 2106ee4939e633d3 efdfc52ffb910633 14650fb0739d0383 394"},
      {8, manyField, "820c68087a39789a 4a5e1d72e0cfeba2 dea49ccb7c622576 14650fb0739d0383 4287"},
      {8, fewField, "e93024cdb78905bf 4a5e1d72e0cfeba2 2d84d85e002418e3 14650fb0739d0383 4062"},
      {8, manyNoField, "820c68087a39789a 14650fb0739d0383 dea49ccb7c622576 14650fb0739d0383 4287"},
      {8, clean3, "38f6bcbc9c51debf 4a5e1d72e0cfeba2 9a8118fdf8a9ad1c 14650fb0739d0383 2166"},
      {8, clean2Few, "0b38808f105ece3b 14650fb0739d0383 03d0c8fee43cb9ab 14650fb0739d0383 2042"},
      {9, manyField, "7a51d7ed510fbccb 2e74d31ef093b8d8 9a3798cc18911304 14650fb0739d0383 2552"},
      {9, fewField, "6b21626a17a4a56e 2e74d31ef093b8d8 c3f6623954abf932 14650fb0739d0383 2425"},
      {10, manyField, "d6e240b6312b9f9e 9a16f4af44ce5492 1a8394bf96ffb84e 14650fb0739d0383 1065"},
      {10, fewNoField, "5751de9906d182ce 14650fb0739d0383 bfdd7d1484672cfe 14650fb0739d0383 851"},
      {11, manyField, "5c5dcc232b9c0251 b5eaab5498823ef2 c997164add695c22 14650fb0739d0383 4294"},
      {11, fewField, "96c78643eb2d927b b5eaab5498823ef2 5581d3b5e6dd827a 14650fb0739d0383 4116"},
      {11, clean3, "080e9510a5869dc0 b5eaab5498823ef2 12653f656ff8f09c 14650fb0739d0383 2425"},
  };
  for (const Case& c : cases)
  {
    const Input& in = inputs[std::size_t(c.input)];
    const std::string got = hashes(in, c.options);
    EXPECT_EQ(got, c.expected) << in.name << " manyFirst " << c.options.manyFirst << " field "
                               << c.options.withField << " cleaning " << c.options.cleaning;
    // The same bytes from a subclass, which takes the general steps.
    Options sub = c.options;
    sub.subclass = true;
    EXPECT_EQ(hashes(in, sub), c.expected) << in.name << " (subclass) manyFirst " << c.options.manyFirst
                                           << " field " << c.options.withField << " cleaning " << c.options.cleaning;
  }
}

// Random unions of balls with sparse noise, in small volumes of random
// extents: cubes of voxels and anisotropic ones (with a coarse axis many
// border voxels wait for later passes, and shortened vectors pass on), where
// ties between equally near neighbours are common.
Input randomShape(std::mt19937& random, int index)
{
  Input in;
  in.name = "random shape " + std::to_string(index);
  in.nx = 12 + random() % 20;
  in.ny = 12 + random() % 20;
  in.nz = 12 + random() % 20;
  in.voxels.assign(std::size_t(in.nx) * in.ny * in.nz, 0);
  const int balls = 1 + int(random() % 6);
  for (int b = 0; b < balls; ++b)
  {
    const int cx = int(random() % in.nx), cy = int(random() % in.ny), cz = int(random() % in.nz);
    const int r = 1 + int(random() % 7);
    for (int z = 0; z < int(in.nz); ++z)
      for (int y = 0; y < int(in.ny); ++y)
        for (int x = 0; x < int(in.nx); ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz) <= r * r)
            in.voxels[(std::size_t(z) * in.ny + std::size_t(y)) * in.nx + std::size_t(x)] = 1;
  }
  for (std::uint8_t& v : in.voxels)
    if (random() % 100 < 3)
      v = 1;
  const float sizes[] = {1.0f, 0.7f, 1.4f, 2.5f, 0.5f};
  if (index % 2 == 1)
  {
    in.sx = sizes[random() % 5];
    in.sy = sizes[random() % 5];
    in.sz = sizes[random() % 5];
  }
  return in;
}

TEST(SkeletonPinnedOutput, TheOwnStepsGiveTheGeneralStepsBytesOnRandomShapes)
{
  std::mt19937 random(20);
  for (int i = 0; i < 96; ++i)
  {
    const Input in = randomShape(random, i);
    Options o;
    o.manyFirst = (i / 2) % 2 == 0;
    o.withField = (i / 4) % 3 != 2;
    o.cleaning = i % 5 == 0 ? 2 : 0;
    const std::string own = hashes(in, o);
    o.subclass = true;
    EXPECT_EQ(hashes(in, o), own) << in.name << " " << in.nx << "x" << in.ny << "x" << in.nz << " sizes " << in.sx
                                  << " " << in.sy << " " << in.sz << " manyFirst " << o.manyFirst << " field "
                                  << o.withField << " cleaning " << o.cleaning;
  }
}

// The new border layers are built on several threads: the bytes must not
// depend on how many there are.
TEST(SkeletonPinnedOutput, EveryNumberOfThreadsGivesTheSameBytes)
{
  std::vector<Input> inputs = {phantomInput("phantom 96", 96, 1.0f, 1.0f, 1.0f, 1),
                               phantomInput("anisotropic phantom 80", 80, 0.7f, 0.7f, 1.4f, 2),
                               noiseInput(28, 0.55, 7)};
  inputs.back().sx = 2.5f;
  inputs.back().sz = 1.5f;
  const Options options[] = {{true, true, 0}, {false, false, 0}, {true, true, 3}};
  for (const Input& in : inputs)
    for (const Options& o : options)
    {
      const std::string all = hashes(in, o);
      for (std::size_t threads : {1u, 2u, 3u})
      {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        EXPECT_EQ(hashes(in, o), all) << in.name << " on " << threads << " threads, manyFirst " << o.manyFirst
                                      << " field " << o.withField << " cleaning " << o.cleaning;
      }
    }
}

} // namespace
