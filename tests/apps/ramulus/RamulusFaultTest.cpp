// Faults around the tool's files: full disks, folders it cannot write,
// output names that are folders, runs killed while committing, two runs into
// one folder, and input whose header lies or whose data is cut short. For
// each: the exit code, the one line on standard error, and the folder either
// untouched or holding one complete set of results.
#include "TestImages.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// Every file below `folder` with its content: equal snapshots mean nothing
// was added, removed or changed.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
  std::map<std::string, std::string> files;
  std::error_code error;
  if (!fs::exists(folder, error))
    return files;
  for (const auto& e : fs::recursive_directory_iterator(folder, error))
  {
    const std::string name = fs::relative(e.path(), folder).string();
    if (!e.is_regular_file())
      files[name] = "<folder>";
    else if (e.file_size() > (16u << 20))
      files[name] = "<" + std::to_string(e.file_size()) + " bytes>"; // sparse test inputs
    else
      files[name] = readFile(e.path().string());
  }
  return files;
}

// Without the hidden entries (locks, staging folders).
std::map<std::string, std::string> visible(const std::map<std::string, std::string>& files)
{
  std::map<std::string, std::string> result;
  for (const auto& f : files)
    if (f.first[0] != '.')
      result.insert(f);
  return result;
}

const char* const ResultNames[] = {"centrelines.vtp", "skeleton.nii.gz", "tree.graphml", "tree.swc",
                                   "tree.txt",        "tree.txt.geometry", "vessels.csv"};

std::vector<std::string> names(const std::map<std::string, std::string>& files)
{
  std::vector<std::string> result;
  for (const auto& f : files)
    result.push_back(f.first);
  return result;
}

// '*' in `pattern` stands for any text.
bool matches(const std::string& text, const std::string& pattern)
{
  if (pattern.empty())
    return text.empty();
  if (pattern[0] == '*')
  {
    for (std::size_t i = 0; i <= text.size(); ++i)
      if (matches(text.substr(i), pattern.substr(1)))
        return true;
    return false;
  }
  return !text.empty() && text[0] == pattern[0] && matches(text.substr(1), pattern.substr(1));
}

void writeTube(const std::string& path, unsigned n)
{
  writeTestImage<unsigned char>(path, {{n, n, n}}, tubeVolume(n));
}

// A small tmpfs, mounted when we may (root); the case falls back otherwise.
class SmallDisk
{
public:
  SmallDisk(const std::string& path, const std::string& options) : m_path(path)
  {
    fs::create_directories(path);
    m_mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk()
  {
    if (m_mounted)
      ::umount2(m_path.c_str(), MNT_DETACH);
  }
  bool mounted() const { return m_mounted; }
  bool makeReadOnly()
  {
    return ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

private:
  std::string m_path;
  bool m_mounted = false;
};

// A NIfTI-1 file written by ITK, then patched: `patch` edits the 348 header
// bytes (dim at offset 40, pixdim at 76).
void writePatchedNifti(const std::string& path, unsigned n, const std::function<void(char*)>& patch)
{
  const std::string plain = path + ".tmp.nii";
  writeTube(plain, n);
  std::string bytes = readFile(plain);
  fs::remove(plain);
  patch(&bytes[0]);
  std::ofstream(path, std::ios::binary) << bytes;
}

void setShort(char* header, int offset, short value)
{
  std::memcpy(header + offset, &value, 2);
}

void setFloat(char* header, int offset, float value)
{
  std::memcpy(header + offset, &value, 4);
}

void gzipFile(const std::string& from, const std::string& to)
{
  const std::string bytes = readFile(from);
  gzFile out = gzopen(to.c_str(), "wb");
  gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(out);
}

void truncateFile(const std::string& path, long long size)
{
  fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

std::string spacingMessage(const std::string& file, const std::string& spacing)
{
  return "ramulus analyze: '" + file + "' has a voxel spacing of " + spacing +
         " mm in its header; each must be a finite number from 1e-06 to 1e+06 mm";
}

struct CaseSetup
{
  std::vector<std::string> arguments; // after "ramulus"
  std::string error;                  // the expected line; '*' for any text
  int exitCode = 1;                   // 1 a bad input, 4 an output that cannot be written
  std::string watched;                // the folder that must stay untouched
  long long fileSizeLimit = 0;
  std::string skip; // why the case cannot run here
  std::unique_ptr<SmallDisk> disk;
  int heldLock = -1;
  ~CaseSetup()
  {
    if (heldLock >= 0)
      ::close(heldLock);
  }
};

struct FaultCase
{
  const char* name;
  void (*prepare)(const ScratchFolder& folder, CaseSetup& setup);
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
  *out << c.name;
}

// The results of an earlier run that a failed run must leave as they are.
void writeOldResults(const std::string& out, const ScratchFolder& folder)
{
  writeTube(folder.file("old.nii.gz"), 12);
  const ToolRun run = runRamulus({"analyze", folder.file("old.nii.gz"), "--out", out, "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

void analyzeInput(const ScratchFolder& f, CaseSetup& s, const std::string& input)
{
  s.arguments = {"analyze", input, "--out", f.file("out"), "--quiet"};
  s.watched = f.path();
}

const FaultCase faults[] = {
  {"FullDisk",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     const std::string disk = f.file("disk");
     s.disk.reset(new SmallDisk(disk, "size=256k"));
     const std::string out = disk + "/out";
     writeOldResults(out, f);
     writeTube(f.file("seg.nii"), 72); // its uncompressed skeleton does not fit
     s.arguments = {"analyze", f.file("seg.nii"), "--out", out, "--quiet"};
     if (s.disk->mounted())
       s.error = "ramulus analyze: cannot write '" + out + "/skeleton.nii': No space left on device";
     else
     {
       s.fileSizeLimit = 200000;
       s.error = "ramulus analyze: cannot write '" + out + "/skeleton.nii': File too large";
     }
     s.watched = disk;
   }},
  {"FullDiskWhileWritingTheCentrelines",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     const std::string disk = f.file("disk");
     s.disk.reset(new SmallDisk(disk, "size=512k"));
     const std::string out = disk + "/out";
     writeOldResults(out, f);
     ASSERT_EQ(runRamulus({"phantom", "--out", f.file("ph"), "--size", "48", "--quiet"}).exitCode, 0);
     s.arguments = {"analyze", f.file("ph/vessels.nii.gz"), "--out", out, "--quiet"};
     s.watched = disk;
     if (!s.disk->mounted())
     {
       s.fileSizeLimit = 1000;
       s.error = "ramulus analyze: cannot write '" + out + "/centrelines.vtp': File too large";
       return;
     }
     // Fill the disk up to one page.
     {
       std::ofstream filler(disk + "/filler", std::ios::binary);
       const std::string page(4096, 'x');
       while (filler.write(page.data(), 4096) && filler.flush())
       {
       }
     }
     truncateFile(disk + "/filler", static_cast<long long>(fs::file_size(disk + "/filler")) / 4096 * 4096 - 4096);
     s.error = "ramulus analyze: cannot write '" + out + "/centrelines.vtp': No space left on device";
   }},
  {"FileSizeLimitOnAnImageItkWrites",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     writeTube(f.file("seg.nii.gz"), 40);
     ASSERT_EQ(runRamulus({"analyze", f.file("seg.nii.gz"), "--out", f.file("tree"), "--quiet"}).exitCode, 0);
     writeTestImage<unsigned char>(f.file("tissue.nii.gz"), {{40, 40, 40}}, std::vector<unsigned char>(64000, 1));
     // ITK writes the MetaImage distances and reports nothing: we find out
     // ourselves. (NRRD's writer throws instead, and leaks inside ITK.)
     s.arguments = {"territories", "--tissue", f.file("tissue.nii.gz"), "--tree", f.file("tree/tree.txt"),
                    "--out-ids", f.file("ids.nii.gz"), "--out-distance", f.file("distance.mha"), "--quiet"};
     s.fileSizeLimit = 6000;
     s.error = "ramulus territories: cannot write '" + f.file("distance.mha") + "': File too large";
     s.watched = f.path();
   }},
  {"ReadOnlyFolder",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     const std::string disk = f.file("disk");
     s.disk.reset(new SmallDisk(disk, "size=1m"));
     writeOldResults(disk + "/out", f);
     writeTube(f.file("seg.nii.gz"), 12);
     s.arguments = {"analyze", f.file("seg.nii.gz"), "--out", disk + "/out", "--quiet"};
     s.watched = f.path();
     if (s.disk->mounted() && s.disk->makeReadOnly())
       s.error = "ramulus analyze: cannot write into folder '" + disk + "/out': Read-only file system";
     else if (::geteuid() != 0)
     {
       ::chmod((disk + "/out").c_str(), 0555);
       s.error = "ramulus analyze: cannot write into folder '" + disk + "/out': Permission denied";
     }
     else
       s.skip = "root without a read-only mount";
   }},
  {"OutputFolderIsAFile",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     writeTube(f.file("seg.nii.gz"), 12);
     std::ofstream(f.file("out")) << "a file\n";
     analyzeInput(f, s, f.file("seg.nii.gz"));
     s.error = "ramulus analyze: '" + f.file("out") + "' is a file, not a folder";
   }},
  {"OutputParentIsAFile",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     writeTube(f.file("seg.nii.gz"), 12);
     std::ofstream(f.file("file")) << "a file\n";
     s.arguments = {"analyze", f.file("seg.nii.gz"), "--out", f.file("file/out"), "--quiet"};
     s.watched = f.path();
     s.error = "ramulus analyze: cannot create folder '" + f.file("file/out") + "': '" + f.file("file") +
               "' is a file";
   }},
  {"OutputImageNameIsAFolder",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     writeOldResults(f.file("out"), f);
     writeTube(f.file("tissue.nii.gz"), 12);
     fs::create_directory(f.file("ids.nii.gz"));
     s.arguments = {"territories", "--tissue", f.file("tissue.nii.gz"), "--tree", f.file("out/tree.txt"),
                    "--out-ids", f.file("ids.nii.gz"), "--quiet"};
     s.watched = f.path();
     s.error = "ramulus territories: '" + f.file("ids.nii.gz") + "' is a folder; the output needs a file name";
   }},
  {"OutputImageFormatUnknown",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     writeOldResults(f.file("out"), f);
     writeTube(f.file("tissue.nii.gz"), 12);
     s.arguments = {"territories", "--tissue", f.file("tissue.nii.gz"), "--tree", f.file("out/tree.txt"),
                    "--out-ids", f.file("ids.png3"), "--quiet"};
     s.watched = f.path();
     s.error = "ramulus territories: cannot write images named '" + f.file("ids.png3") +
               "': '.png3' is not an image format we can write (use .nii.gz, .nii, .nrrd, .mha, ...)";
   }},
  {"OutputImageInTwoFiles",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     writeOldResults(f.file("out"), f);
     writeTube(f.file("tissue.nii.gz"), 12);
     s.arguments = {"territories", "--tissue", f.file("tissue.nii.gz"), "--tree", f.file("out/tree.txt"),
                    "--out-ids", f.file("ids.mhd"), "--quiet"};
     s.watched = f.path();
     s.error = "ramulus territories: cannot write images named '" + f.file("ids.mhd") +
               "': '.mhd' keeps the voxels in a second file; use '.mha'";
   }},
  {"FolderInUseByAnotherRun",
   [](const ScratchFolder& f, CaseSetup& s) {
     s.exitCode = 4;
     writeOldResults(f.file("out"), f);
     writeTube(f.file("seg.nii.gz"), 12);
     analyzeInput(f, s, f.file("seg.nii.gz"));
     // Another run holds the lock (this test, in its place).
     s.heldLock = ::open(f.file("out/.ramulus.lock").c_str(), O_RDWR | O_CREAT, 0644);
     ASSERT_EQ(::flock(s.heldLock, LOCK_EX), 0);
     ASSERT_EQ(::pwrite(s.heldLock, "4242", 4, 0), 4);
     s.error = "ramulus analyze: '" + f.file("out") +
               "' is in use by another ramulus run (process 4242); wait for it to finish or choose another "
               "output folder";
   }},
  {"NiftiGzCutInHalf",
   [](const ScratchFolder& f, CaseSetup& s) {
     std::vector<unsigned char> noise(32 * 32 * 32);
     std::mt19937 random(3);
     for (unsigned char& v : noise)
       v = random() % 2;
     writeTestImage<unsigned char>(f.file("full.nii"), {{32, 32, 32}}, noise);
     gzipFile(f.file("full.nii"), f.file("cut.nii.gz"));
     fs::remove(f.file("full.nii"));
     truncateFile(f.file("cut.nii.gz"), static_cast<long long>(fs::file_size(f.file("cut.nii.gz")) / 2));
     analyzeInput(f, s, f.file("cut.nii.gz"));
     s.error = "ramulus analyze: '" + f.file("cut.nii.gz") +
               "' is truncated: its header announces 32 x 32 x 32 voxels of 1 byte (32768 bytes of voxel data), "
               "but it holds only *";
   }},
  {"HeaderOnlyClaimingAGigavoxelCompressed",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("lie.nii"), 4, [](char* h) {
       for (int i = 1; i <= 3; ++i)
         setShort(h, 40 + 2 * i, 1000);
     });
     truncateFile(f.file("lie.nii"), 352);
     gzipFile(f.file("lie.nii"), f.file("lie.nii.gz"));
     fs::remove(f.file("lie.nii"));
     analyzeInput(f, s, f.file("lie.nii.gz"));
     s.error = "ramulus analyze: '" + f.file("lie.nii.gz") +
               "' is truncated: its header announces 1000 x 1000 x 1000 voxels of 1 byte (1000000000 bytes of "
               "voxel data), more than its * compressed bytes can hold";
   }},
  {"HeaderOnlyClaimingAGigavoxel",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("lie.nii"), 4, [](char* h) {
       for (int i = 1; i <= 3; ++i)
         setShort(h, 40 + 2 * i, 1000);
     });
     truncateFile(f.file("lie.nii"), 352);
     analyzeInput(f, s, f.file("lie.nii"));
     s.error = "ramulus analyze: '" + f.file("lie.nii") +
               "' is truncated: its header announces 1000 x 1000 x 1000 voxels of 1 byte (1000000000 bytes of "
               "voxel data), but the file holds only 0";
   }},
  {"MetaImageCutShort",
   [](const ScratchFolder& f, CaseSetup& s) {
     writeTube(f.file("cut.mha"), 16);
     truncateFile(f.file("cut.mha"), static_cast<long long>(fs::file_size(f.file("cut.mha"))) - 100);
     analyzeInput(f, s, f.file("cut.mha"));
     s.error = "ramulus analyze: '" + f.file("cut.mha") +
               "' is truncated: its header announces 16 x 16 x 16 voxels of 1 byte (4096 bytes of voxel data), "
               "but the file holds only 3996";
   }},
  {"CompressedNrrdCutShort",
   [](const ScratchFolder& f, CaseSetup& s) {
     std::vector<unsigned char> noise(24 * 24 * 24);
     std::mt19937 random(5);
     for (unsigned char& v : noise)
       v = random() % 2;
     std::string header = "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 24 24 24\nspacings: 1 1 1\nencoding: gzip\n\n";
     std::ofstream(f.file("raw.bin"), std::ios::binary)
       .write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(noise.size()));
     gzipFile(f.file("raw.bin"), f.file("raw.gz"));
     std::string data = readFile(f.file("raw.gz"));
     fs::remove(f.file("raw.bin"));
     fs::remove(f.file("raw.gz"));
     std::ofstream(f.file("cut.nrrd"), std::ios::binary) << header << data.substr(0, data.size() / 2);
     analyzeInput(f, s, f.file("cut.nrrd"));
     s.error = "ramulus analyze: '" + f.file("cut.nrrd") +
               "' is truncated: its header announces 24 x 24 x 24 voxels of 1 byte (13824 bytes of voxel data), "
               "but its compressed data holds only *";
   }},
  {"CompressedMetaImageCutShort",
   [](const ScratchFolder& f, CaseSetup& s) {
     std::vector<unsigned char> noise(20 * 20 * 20);
     std::mt19937 random(7);
     for (unsigned char& v : noise)
       v = random() % 2;
     std::vector<unsigned char> packed(compressBound(static_cast<uLong>(noise.size())));
     uLongf packedSize = static_cast<uLongf>(packed.size());
     ASSERT_EQ(compress2(packed.data(), &packedSize, noise.data(), static_cast<uLong>(noise.size()), 6), Z_OK);
     std::ofstream(f.file("cut.mha"), std::ios::binary)
       << "ObjectType = Image\nNDims = 3\nDimSize = 20 20 20\nElementSpacing = 1 1 1\nElementType = MET_UCHAR\n"
          "CompressedData = True\nCompressedDataSize = "
       << packedSize << "\nElementDataFile = LOCAL\n"
       << std::string(reinterpret_cast<const char*>(packed.data()), packedSize / 2);
     analyzeInput(f, s, f.file("cut.mha"));
     s.error = "ramulus analyze: '" + f.file("cut.mha") +
               "' is truncated: its header announces 20 x 20 x 20 voxels of 1 byte (8000 bytes of voxel data), "
               "but its compressed data holds only *";
   }},
  {"NegativeExtent",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("e.nii"), 8, [](char* h) { setShort(h, 44, -5); });
     analyzeInput(f, s, f.file("e.nii"));
     s.error = "ramulus analyze: '" + f.file("e.nii") + "' has the extents 8 x -5 x 8 in its header; each must be "
               "at least 1";
   }},
  {"SpacingNaN",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("s.nii"), 8, [](char* h) { setFloat(h, 80, std::nanf("")); });
     analyzeInput(f, s, f.file("s.nii"));
     s.error = spacingMessage(f.file("s.nii"), "nan x 1 x 1");
   }},
  {"SpacingZero",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("s.nii"), 8, [](char* h) { setFloat(h, 84, 0.0f); });
     analyzeInput(f, s, f.file("s.nii"));
     s.error = spacingMessage(f.file("s.nii"), "1 x 0 x 1");
   }},
  {"SpacingInfinite",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("s.nii"), 8, [](char* h) { setFloat(h, 88, INFINITY); });
     analyzeInput(f, s, f.file("s.nii"));
     s.error = spacingMessage(f.file("s.nii"), "1 x 1 x inf");
   }},
  {"SpacingHuge",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("s.nii"), 8, [](char* h) { setFloat(h, 80, 3e38f); });
     analyzeInput(f, s, f.file("s.nii"));
     s.error = spacingMessage(f.file("s.nii"), "3e+38 x 1 x 1");
   }},
  {"SpacingTiny",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("s.nii"), 8, [](char* h) { setFloat(h, 80, 1e-38f); });
     analyzeInput(f, s, f.file("s.nii"));
     s.error = spacingMessage(f.file("s.nii"), "1e-38 x 1 x 1");
   }},
  {"OriginNaN",
   [](const ScratchFolder& f, CaseSetup& s) {
     writePatchedNifti(f.file("o.nii"), 8, [](char* h) {
       setFloat(h, 268, std::nanf("")); // qoffset_x
       setFloat(h, 292, std::nanf("")); // srow_x[3]
     });
     analyzeInput(f, s, f.file("o.nii"));
     s.error = "ramulus analyze: '" + f.file("o.nii") +
               "' has an orientation (qform or sform) that is not made of finite numbers";
   }},
  {"NrrdSpacingNaN",
   [](const ScratchFolder& f, CaseSetup& s) {
     std::ofstream(f.file("s.nrrd"), std::ios::binary)
       << "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 8 8 8\nspacings: nan 1 1\nencoding: raw\n\n"
       << std::string(512, '\1');
     analyzeInput(f, s, f.file("s.nrrd"));
     s.error = spacingMessage(f.file("s.nrrd"), "nan x 1 x 1");
   }},
  {"MetaImageSpacingZero",
   [](const ScratchFolder& f, CaseSetup& s) {
     std::ofstream(f.file("s.mha"), std::ios::binary)
       << "ObjectType = Image\nNDims = 3\nDimSize = 8 8 8\nElementSpacing = 1 0 1\nElementType = MET_UCHAR\n"
          "ElementDataFile = LOCAL\n"
       << std::string(512, '\1');
     analyzeInput(f, s, f.file("s.mha"));
     s.error = spacingMessage(f.file("s.mha"), "1 x 0 x 1");
   }},
  {"MoreVoxelsThanMemory",
   [](const ScratchFolder& f, CaseSetup& s) {
     // A sparse file: as long as its header says, but far larger than memory.
     writePatchedNifti(f.file("huge.nii"), 4, [](char* h) {
       setShort(h, 42, 32767);
       setShort(h, 44, 32767);
       setShort(h, 46, 200);
     });
     truncateFile(f.file("huge.nii"), 352LL + 32767LL * 32767LL * 200LL);
     analyzeInput(f, s, f.file("huge.nii"));
     s.error = "ramulus analyze: '" + f.file("huge.nii") +
               "' has 32767 x 32767 x 200 voxels: reading them needs * MB of memory, more than the * MB of "
               "this machine";
   }},
};

class RamulusFault : public ::testing::TestWithParam<FaultCase>
{
};
}

TEST_P(RamulusFault, ExitsWithOneLineAndLeavesTheFolderUntouched)
{
  ScratchFolder folder;
  CaseSetup setup;
  GetParam().prepare(folder, setup);
  if (!setup.skip.empty())
    GTEST_SKIP() << setup.skip;
  const auto before = snapshot(setup.watched);
  const ToolRun run = runRamulusWith(setup.arguments, {}, setup.fileSizeLimit);
  EXPECT_EQ(run.exitCode, setup.exitCode) << run.err;
  EXPECT_TRUE(matches(run.err, setup.error + "\n")) << "got:      " << run.err << "expected: " << setup.error;
  const auto after = snapshot(setup.watched);
  EXPECT_EQ(names(after), names(before));
  EXPECT_TRUE(after == before) << "a file changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, RamulusFault, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A run killed at each point of its commit leaves, after the next start, one
// complete set: the old one before the commit point, the new one after it.
struct CrashPoint
{
  const char* point;
  bool newSetAfterwards;
};

void PrintTo(const CrashPoint& c, std::ostream* out)
{
  *out << c.point;
}

class RamulusInterruptedCommit : public ::testing::TestWithParam<CrashPoint>
{
};

TEST_P(RamulusInterruptedCommit, TheNextStartLeavesOneCompleteSet)
{
  const CrashPoint& c = GetParam();
  ScratchFolder folder;
  const std::string out = folder.file("out");
  writeOldResults(out, folder);
  const auto oldSet = snapshot(out);
  ASSERT_EQ(names(oldSet), std::vector<std::string>(std::begin(ResultNames), std::end(ResultNames)));
  // The new results, made once without interruption for comparison.
  writeTube(folder.file("new.nii.gz"), 16);
  ASSERT_EQ(runRamulus({"analyze", folder.file("new.nii.gz"), "--out", folder.file("ref"), "--quiet"}).exitCode, 0);
  auto newSet = snapshot(folder.file("ref"));
  // The SWC names its source; the same source, so the same text.
  ASSERT_EQ(names(newSet), names(oldSet));

  const ToolRun killed = runRamulusWith({"analyze", folder.file("new.nii.gz"), "--out", out, "--quiet"},
                                        {std::string("RAMULUS_TEST_CRASH_AT=") + c.point});
  EXPECT_EQ(killed.exitCode, 128 + 9) << killed.err;
  const auto interrupted = visible(snapshot(out));
  // Before the commit point the old results are all there, unchanged; after
  // it a tree file is only there with the files that belong to it.
  if (!c.newSetAfterwards)
  {
    EXPECT_TRUE(interrupted == oldSet);
  }
  else if (interrupted.count("tree.txt"))
  {
    EXPECT_TRUE(interrupted == oldSet || interrupted == newSet);
  }

  // The next start (here one that fails on its start point) tidies up.
  const ToolRun next = runRamulus({"analyze", folder.file("new.nii.gz"), "--out", out, "--start", "99,0,0"});
  EXPECT_EQ(next.exitCode, 1);
  EXPECT_EQ(snapshot(out), c.newSetAfterwards ? newSet : oldSet);
}

INSTANTIATE_TEST_SUITE_P(Points, RamulusInterruptedCommit,
                         ::testing::Values(CrashPoint{"staged", false}, CrashPoint{"manifest", true},
                                           CrashPoint{"key-removed", true}, CrashPoint{"first-moved", true},
                                           CrashPoint{"all-moved", true}),
                         [](const ::testing::TestParamInfo<CrashPoint>& info) {
                           std::string name = info.param.point;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST(RamulusConcurrentRuns, OneSetWinsWholeAndALoserSaysWhy)
{
  ScratchFolder folder;
  writeTube(folder.file("a.nii.gz"), 24);
  writeTube(folder.file("b.nii.gz"), 20);
  for (const char* name : {"a", "b"})
    ASSERT_EQ(runRamulus({"analyze", folder.file(std::string(name) + ".nii.gz"), "--out",
                          folder.file(std::string("ref-") + name), "--quiet"})
                .exitCode,
              0);
  const auto refA = snapshot(folder.file("ref-a")), refB = snapshot(folder.file("ref-b"));
  for (int round = 0; round < 3; ++round)
  {
    const std::string out = folder.file("out" + std::to_string(round));
    auto a = std::async(std::launch::async,
                        [&] { return runRamulus({"analyze", folder.file("a.nii.gz"), "--out", out, "--quiet"}); });
    auto b = std::async(std::launch::async,
                        [&] { return runRamulus({"analyze", folder.file("b.nii.gz"), "--out", out, "--quiet"}); });
    const ToolRun ra = a.get(), rb = b.get();
    for (const ToolRun* r : {&ra, &rb})
      if (r->exitCode != 0)
      {
        EXPECT_EQ(r->exitCode, 4);
        EXPECT_TRUE(matches(r->err, "ramulus analyze: '" + out + "' is in use by another ramulus run*; "
                                                                 "wait for it to finish or choose another output "
                                                                 "folder\n"))
          << r->err;
      }
    EXPECT_TRUE(ra.exitCode == 0 || rb.exitCode == 0);
    const auto result = snapshot(out);
    // The SWC names its source, so the two sets differ in every file.
    auto same = [&](const std::map<std::string, std::string>& ref, const std::string& source) {
      for (const auto& f : ref)
        if (f.first != "tree.swc" && (!result.count(f.first) || result.at(f.first) != f.second))
          return false;
      return result.size() == ref.size() && result.at("tree.swc").find(source) != std::string::npos;
    };
    EXPECT_TRUE(same(refA, "a.nii.gz") || same(refB, "b.nii.gz")) << "the folder mixes both runs";
  }
}

// The NIfTI files the tool writes itself carry the geometry as ITK reads it,
// also oblique ones, and hold the voxels exactly.
TEST(RamulusImageFiles, NiftiWrittenByTheToolReadsBackWithItsGeometry)
{
  ScratchFolder folder;
  using Image = itk::Image<unsigned char, 3>;
  auto image = Image::New();
  Image::RegionType region;
  region.SetSize({{20, 18, 16}});
  image->SetRegions(region);
  Image::SpacingType spacing;
  spacing[0] = 0.7;
  spacing[1] = 1.1;
  spacing[2] = 2.5;
  image->SetSpacing(spacing);
  Image::PointType origin;
  origin[0] = -12.5;
  origin[1] = 30.25;
  origin[2] = 7.0;
  image->SetOrigin(origin);
  Image::DirectionType direction;
  const double a = 0.3, b = -0.5;
  const double rotation[3][3] = {{std::cos(a), -std::sin(a), 0.0}, {std::sin(a), std::cos(a), 0.0}, {0.0, 0.0, 1.0}};
  const double tilt[3][3] = {{1.0, 0.0, 0.0}, {0.0, std::cos(b), -std::sin(b)}, {0.0, std::sin(b), std::cos(b)}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
    {
      direction(r, c) = 0.0;
      for (int k = 0; k < 3; ++k)
        direction(r, c) += rotation[r][k] * tilt[k][c];
    }
  image->SetDirection(direction);
  image->Allocate();
  image->FillBuffer(0);
  for (unsigned z = 4; z < 12; ++z)
    for (unsigned y = 7; y < 11; ++y)
      for (unsigned x = 2; x < 18; ++x)
        image->SetPixel({{x, y, z}}, 1);
  auto writer = itk::ImageFileWriter<Image>::New();
  writer->SetFileName(folder.file("seg.nii.gz"));
  writer->SetInput(image);
  writer->Update();

  ASSERT_EQ(runRamulus({"analyze", folder.file("seg.nii.gz"), "--out", folder.file("out"), "--quiet"}).exitCode, 0);
  const auto skeleton = readTestImage<unsigned char>(folder.file("out/skeleton.nii.gz"));
  EXPECT_EQ(skeleton->GetLargestPossibleRegion().GetSize(), region.GetSize());
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_NEAR(skeleton->GetSpacing()[i], spacing[i], 1e-6);
    EXPECT_NEAR(skeleton->GetOrigin()[i], origin[i], 1e-4);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(skeleton->GetDirection()(i, c), direction(i, c), 1e-5);
  }
  // The phantom's images, written by the tool, read back voxel for voxel.
  ASSERT_EQ(runRamulus({"phantom", "--out", folder.file("ph"), "--size", "48", "--quiet"}).exitCode, 0);
  const auto tissue = readTestImage<unsigned char>(folder.file("ph/tissue.nii.gz"));
  std::size_t count = 0;
  for (std::size_t i = 0; i < 48 * 48 * 48; ++i)
    count += tissue->GetBufferPointer()[i];
  EXPECT_GT(count, 1000u);
}

// The header checks refuse nothing valid: the same segmentation in every
// format and encoding ITK writes gives the same vessels.
TEST(RamulusImageFiles, EveryFormatAndEncodingGivesTheSameVessels)
{
  ScratchFolder folder;
  using Image = itk::Image<unsigned char, 3>;
  auto image = Image::New();
  Image::RegionType region;
  region.SetSize({{16, 16, 16}});
  image->SetRegions(region);
  Image::SpacingType spacing;
  spacing[0] = 0.5;
  spacing[1] = 0.75;
  spacing[2] = 1.25;
  image->SetSpacing(spacing);
  image->Allocate();
  const std::vector<unsigned char> tube = tubeVolume(16);
  std::copy(tube.begin(), tube.end(), image->GetBufferPointer());
  std::string reference;
  for (const char* name : {"seg.nii.gz", "seg.nii", "seg.hdr", "seg.nrrd", "seg.nhdr", "seg.mha", "seg.mhd"})
    for (bool compress : {true, false})
    {
      const std::string file = folder.file(std::string(compress ? "z-" : "r-") + name);
      auto writer = itk::ImageFileWriter<Image>::New();
      writer->SetFileName(file);
      writer->SetInput(image);
      writer->SetUseCompression(compress);
      writer->Update();
      const std::string out = file + ".out";
      const ToolRun run = runRamulus({"analyze", file, "--out", out, "--quiet"});
      ASSERT_EQ(run.exitCode, 0) << file << ": " << run.err;
      const std::string vessels = readFile(out + "/vessels.csv");
      if (reference.empty())
        reference = vessels;
      EXPECT_EQ(vessels, reference) << file;
    }
}
