// The parallel inflate of many-member gzip files against zlib's serial
// inflate of the same file: it gives the same bytes, and it declines every
// file whose layout it cannot prove (one member, members that do not split
// where the voxels start, member headers inside compressed data, damage),
// which the NIfTI reader then reads serially with the same result.
#include "GzipMembers.h"
#include "ImageHeader.h"
#include "NiftiFile.h"
#include "UserError.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Bytes = std::vector<unsigned char>;

// One gzip member of `data` at zlib's `level`.
Bytes member(const unsigned char* data, std::size_t size, int level)
{
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&stream, static_cast<uLong>(size)));
  stream.next_in = const_cast<unsigned char*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

// Members of `data` cut at `cuts` (ascending offsets), concatenated.
Bytes members(const Bytes& data, const std::vector<std::size_t>& cuts, int level = 6)
{
  Bytes file;
  std::size_t begin = 0;
  std::vector<std::size_t> ends = cuts;
  ends.push_back(data.size());
  for (std::size_t end : ends)
  {
    const Bytes m = member(data.data() + begin, end - begin, level);
    file.insert(file.end(), m.begin(), m.end());
    begin = end;
  }
  return file;
}

// zlib's serial inflate of a whole file (all members): the oracle.
Bytes inflateSerially(const std::string& path)
{
  gzFile file = gzopen(path.c_str(), "rb");
  Bytes out;
  unsigned char chunk[1 << 16];
  for (int n; (n = gzread(file, chunk, sizeof(chunk))) > 0;)
    out.insert(out.end(), chunk, chunk + n);
  gzclose(file);
  return out;
}

struct Folder
{
  fs::path path = fs::temp_directory_path() / ("ramulus-gzip-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name, const Bytes& bytes) const
  {
    const std::string p = (path / name).string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
};

// Voxel-like data: long runs of a few values with noise, compressible.
Bytes payload(std::size_t size, unsigned seed)
{
  std::mt19937 random(seed);
  Bytes data(size);
  unsigned char value = 0;
  for (std::size_t i = 0; i < size; ++i)
  {
    if (random() % 97 == 0)
      value = static_cast<unsigned char>(random() % 4);
    data[i] = random() % 13 == 0 ? static_cast<unsigned char>(random()) : value;
  }
  return data;
}

std::vector<int> threadCounts()
{
  return {1, 2, tbb::this_task_arena::max_concurrency()};
}
}

TEST(GzipMembers, ManyMembersInflateInParallelToWhatZlibReads)
{
  const Folder folder;
  const Bytes data = payload(3000000, 1);
  struct Case
  {
    const char* name;
    std::size_t skip;
    std::vector<std::size_t> cuts;
    int level;
  };
  const Case cases[] = {
    {"header member, then blocks", 352, {352, 352 + 1000000, 352 + 2000000}, 6},
    {"no skip, uneven blocks", 0, {1, 17, 400000, 400001, 2999999}, 6},
    {"two header members", 352, {100, 352, 1500000}, 1},
    {"stored blocks", 352, {352, 800000}, 0},
    {"an empty member", 352, {352, 352, 2000000}, 6},
  };
  for (const Case& c : cases)
  {
    const std::string path = folder.file("many.gz", members(data, c.cuts, c.level));
    const Bytes expected = inflateSerially(path);
    ASSERT_EQ(expected, data) << c.name;
    for (int threads : threadCounts())
    {
      Bytes target(data.size() - c.skip, 0xaa);
      bool read = false;
      tbb::task_arena(threads).execute(
        [&] { read = GzipMembers::readInParallel(path, c.skip, target.data(), target.size()); });
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      EXPECT_TRUE(read);
      EXPECT_TRUE(std::equal(target.begin(), target.end(), expected.begin() + long(c.skip)));
    }
  }
}

TEST(GzipMembers, FilesItCannotProveAreLeftToTheSerialReader)
{
  const Folder folder;
  const Bytes data = payload(2000000, 2);
  // Stored blocks of data that holds member headers: false candidates.
  Bytes tricky = data;
  const Bytes fake = member(data.data(), 5000, 6);
  for (std::size_t at = 1000; at + fake.size() < tricky.size(); at += 300000)
    std::copy(fake.begin(), fake.end(), tricky.begin() + long(at));
  Bytes damaged = members(data, {352, 1000000});
  damaged[damaged.size() / 2] ^= 0x10;
  Bytes cut = members(data, {352, 1000000});
  cut.resize(cut.size() - 3);
  Bytes trailing = members(data, {352, 1000000});
  trailing.insert(trailing.end(), 64, 0);
  // A whole member inside a stored block, preceded by four zero bytes: the
  // sizes the trailers seem to give add up, only inflating tells.
  Bytes nested(1000, 7);
  std::fill(nested.end() - 4, nested.end(), 0);
  const Bytes inner = member(data.data(), 500, 6);
  nested.insert(nested.end(), inner.begin(), inner.end());
  struct Case
  {
    const char* name;
    Bytes file;
    Bytes content;
    std::size_t skip, bytes;
  };
  const Case cases[] = {
    {"one member", members(data, {}), data, 352, data.size() - 352},
    {"no split at the skip", members(data, {100, 1000000}), data, 352, data.size() - 352},
    {"headers inside stored data", members(tricky, {352, 1000000}, 0), tricky, 352, tricky.size() - 352},
    {"headers inside stored data, one member", members(tricky, {}, 0), tricky, 352, tricky.size() - 352},
    {"a member inside stored data, sizes adding up", members(nested, {}, 0), nested, 0, nested.size()},
    {"more data than asked for", members(data, {352, 1000000}), data, 352, data.size() - 1352},
    {"damaged", damaged, Bytes(), 352, data.size() - 352},
    {"truncated", cut, Bytes(), 352, data.size() - 352},
    {"zeros after the last member", trailing, data, 352, data.size() - 352},
    {"not gzip", data, Bytes(), 352, data.size() - 352},
  };
  for (const Case& c : cases)
  {
    const std::string path = folder.file("case.gz", c.file);
    for (int threads : threadCounts())
    {
      Bytes target(c.bytes);
      bool read = true;
      tbb::task_arena(threads).execute(
        [&] { read = GzipMembers::readInParallel(path, c.skip, target.data(), target.size()); });
      EXPECT_FALSE(read) << c.name << ", " << threads << " threads";
    }
    if (!c.content.empty())
    {
      EXPECT_EQ(inflateSerially(path), c.content) << c.name << ": the file itself reads serially";
    }
  }
}

TEST(GzipMembers, TheNiftiReaderGivesTheSameVoxelsOnBothPaths)
{
  // Our writer's file (many members) and the same file as one member, as
  // other programs write it; a damaged many-member file is reported.
  const Folder folder;
  ImageGeometry g;
  g.size = {{200, 150, 120}}; // 3.6 MB of 16-bit voxels: several blocks
  g.spacing = {{0.5, 0.7, 1.1}};
  std::vector<std::uint16_t> voxels(g.voxelCount());
  std::mt19937 random(3);
  for (std::size_t i = 0; i < voxels.size(); ++i)
    voxels[i] = static_cast<std::uint16_t>(i / 1000 % 7 == 0 ? random() % 3000 : i / 5000);
  const std::string ours = (folder.path / "ours.nii.gz").string();
  NiftiFile::write(ours, g, NiftiFile::Type::UInt16, voxels.data());
  const Bytes whole = inflateSerially(ours);
  const std::string single = folder.file("single.nii.gz", members(whole, {}));
  for (const std::string& path : {ours, single})
  {
    const ImageHeader header = ImageHeader::read(path);
    std::vector<std::uint16_t> back(voxels.size());
    NiftiFile::read(path, header, back.data());
    EXPECT_TRUE(back == voxels) << path;
  }
  std::ifstream in(ours, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  file[file.size() * 2 / 3] ^= 0x40;
  const std::string broken = folder.file("broken.nii.gz", file);
  std::vector<std::uint16_t> back(voxels.size());
  EXPECT_THROW(NiftiFile::read(broken, ImageHeader::read(broken), back.data()), UserError);
}
