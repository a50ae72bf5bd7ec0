#include "NiftiFile.h"

#include "CheckedFile.h"
#include "GzipMembers.h"
#include "UserError.h"

#include <nifti1.h>
#include <nifti1_io.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cctype>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
bool endsWith(const std::string& text, const char* end)
{
  const std::size_t n = std::strlen(end);
  if (text.size() < n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != end[i])
      return false;
  return true;
}

int bytesOf(short datatype)
{
  switch (datatype)
  {
  case DT_UINT8:
  case DT_INT8:
    return 1;
  case DT_UINT16:
  case DT_INT16:
    return 2;
  case DT_UINT32:
  case DT_INT32:
  case DT_FLOAT32:
    return 4;
  case DT_UINT64:
  case DT_INT64:
  case DT_FLOAT64:
    return 8;
  default:
    return 0;
  }
}

void swapBytes(unsigned char* data, std::size_t count, int size)
{
  for (std::size_t i = 0; i < count; ++i, data += size)
    std::reverse(data, data + size);
}

// Payload cut into blocks compressed independently (one gzip member each).
constexpr std::size_t BlockSize = 4u << 20;

// One gzip member. `scratch` is the worker's output buffer, reused from block
// to block (never cleared: deflate writes what is kept).
std::vector<unsigned char> compressBlock(const unsigned char* data, std::size_t size, int level,
                                         std::unique_ptr<unsigned char[]>& scratch, std::size_t& scratchSize)
{
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  const std::size_t bound = deflateBound(&stream, static_cast<uLong>(size));
  if (scratchSize < bound)
  {
    scratch.reset(new unsigned char[bound]);
    scratchSize = bound;
  }
  stream.next_in = const_cast<unsigned char*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = scratch.get();
  stream.avail_out = static_cast<uInt>(bound);
  const int result = deflate(&stream, Z_FINISH);
  const std::size_t produced = bound - stream.avail_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END)
    throw std::bad_alloc();
  return std::vector<unsigned char>(scratch.get(), scratch.get() + produced);
}
}

namespace NiftiFile
{
bool handles(const std::string& path)
{
  return endsWith(path, ".nii") || endsWith(path, ".nii.gz");
}

bool readable(const ImageHeader& h)
{
  return h.format == ImageHeader::Format::Nifti && h.plainValues && bytesOf(h.niftiDatatype) != 0 &&
         bytesOf(h.niftiDatatype) == h.bytesPerVoxel;
}

void read(const std::string& path, const ImageHeader& h, void* target)
{
  // Our own files (many members) inflate on all cores; any other file, and
  // any file that fails a check there, is read serially below.
  if (h.dataOffset >= 0 && GzipMembers::readInParallel(h.dataFile, static_cast<std::size_t>(h.dataOffset), target,
                                                       static_cast<std::size_t>(h.dataBytes())))
  {
    if (h.swapBytes && h.bytesPerVoxel > 1)
      swapBytes(static_cast<unsigned char*>(target), static_cast<std::size_t>(h.voxelCount()), h.bytesPerVoxel);
    return;
  }
  gzFile file = gzopen(h.dataFile.c_str(), "rb");
  if (!file)
    throw UserError("cannot open '" + h.dataFile + "': " + std::strerror(errno));
  gzbuffer(file, 1 << 20);
  const long long needed = h.dataBytes();
  long long total = 0;
  std::string damage;
  if (h.dataOffset > 0 && gzseek(file, h.dataOffset, SEEK_SET) != h.dataOffset)
    damage = "it ends before its voxel data";
  unsigned char* out = static_cast<unsigned char*>(target);
  while (damage.empty() && total < needed)
  {
    const unsigned chunk = static_cast<unsigned>(std::min<long long>(needed - total, 1LL << 30));
    const int n = gzread(file, out + total, chunk);
    if (n < 0)
    {
      int code = 0;
      damage = gzerror(file, &code);
    }
    else if (n == 0)
      break;
    else
      total += n;
  }
  gzclose(file);
  if (!damage.empty() && damage.find("unexpected end") == std::string::npos)
    throw UserError("'" + path + "' is damaged: " + damage);
  if (total < needed)
    throw UserError("'" + path + "' is truncated: its header announces " + h.describeData() +
                    ", but it holds only " + std::to_string(total));
  if (h.swapBytes && h.bytesPerVoxel > 1)
    swapBytes(out, static_cast<std::size_t>(h.voxelCount()), h.bytesPerVoxel);
}

long long write(const std::string& path, const ImageGeometry& g, Type type, const void* voxels, int level,
                unsigned threadCount)
{
  nifti_1_header h;
  std::memset(&h, 0, sizeof(h));
  h.sizeof_hdr = 348;
  h.regular = 'r';
  h.dim[0] = 3;
  for (int i = 1; i < 8; ++i)
    h.dim[i] = 1;
  for (int i = 0; i < 3; ++i)
    h.dim[i + 1] = static_cast<short>(g.size[i]);
  switch (type)
  {
  case Type::UInt8:
    h.datatype = DT_UINT8;
    h.bitpix = 8;
    break;
  case Type::UInt16:
    h.datatype = DT_UINT16;
    h.bitpix = 16;
    break;
  case Type::Float32:
    h.datatype = DT_FLOAT32;
    h.bitpix = 32;
    break;
  }
  // ITK's physical space is LPS, NIfTI's is RAS: x and y change sign.
  mat44 m;
  std::memset(&m, 0, sizeof(m));
  const double flip[3] = {-1.0, -1.0, 1.0};
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      m.m[r][c] = static_cast<float>(flip[r] * g.direction[3 * r + c] * g.spacing[c]);
    m.m[r][3] = static_cast<float>(flip[r] * g.origin[r]);
  }
  m.m[3][3] = 1.0f;
  float qfac = 1.0f, dx, dy, dz;
  nifti_mat44_to_quatern(m, &h.quatern_b, &h.quatern_c, &h.quatern_d, &h.qoffset_x, &h.qoffset_y, &h.qoffset_z,
                         &dx, &dy, &dz, &qfac);
  h.pixdim[0] = qfac;
  for (int i = 0; i < 3; ++i)
    h.pixdim[i + 1] = static_cast<float>(g.spacing[i]);
  for (int c = 0; c < 4; ++c)
  {
    h.srow_x[c] = m.m[0][c];
    h.srow_y[c] = m.m[1][c];
    h.srow_z[c] = m.m[2][c];
  }
  h.qform_code = NIFTI_XFORM_SCANNER_ANAT;
  h.sform_code = NIFTI_XFORM_SCANNER_ANAT;
  h.xyzt_units = NIFTI_UNITS_MM;
  h.vox_offset = 352.0f;
  h.scl_slope = 1.0f;
  std::memcpy(h.magic, "n+1", 4);

  const std::size_t dataBytes = g.voxelCount() * static_cast<std::size_t>(h.bitpix / 8);
  unsigned char head[352] = {0};
  std::memcpy(head, &h, sizeof(h)); // the 4 bytes after: no extensions

  CheckedFile::Writer out(path);
  if (!endsWith(path, ".gz"))
  {
    out.append(head, sizeof(head));
    out.append(voxels, dataBytes);
    return static_cast<long long>(out.finish());
  }
  // The header is a block of its own; the voxels follow in blocks
  // compressed a round of several at a time, written in order.
  const unsigned char* data = static_cast<const unsigned char*>(voxels);
  const std::size_t blocks = (dataBytes + BlockSize - 1) / BlockSize;
  {
    std::unique_ptr<unsigned char[]> scratch;
    std::size_t scratchSize = 0;
    const std::vector<unsigned char> header = compressBlock(head, sizeof(head), level, scratch, scratchSize);
    out.append(header.data(), header.size());
  }
  const unsigned threads =
    threadCount > 0 ? threadCount : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const std::size_t round = threads * 2;
  for (std::size_t first = 0; first < blocks; first += round)
  {
    const std::size_t count = std::min(round, blocks - first);
    std::vector<std::vector<unsigned char>> compressed(count);
    std::atomic<std::size_t> next(0);
    std::atomic<bool> failed(false);
    auto work = [&] {
      try
      {
        std::unique_ptr<unsigned char[]> scratch;
        std::size_t scratchSize = 0;
        for (std::size_t i; (i = next++) < count;)
        {
          const std::size_t offset = (first + i) * BlockSize;
          compressed[i] =
            compressBlock(data + offset, std::min(BlockSize, dataBytes - offset), level, scratch, scratchSize);
        }
      }
      catch (const std::bad_alloc&)
      {
        failed = true;
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min<std::size_t>(threads, count); ++t)
      pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
      t.join();
    if (failed)
      throw std::bad_alloc();
    for (const auto& block : compressed)
      out.append(block.data(), block.size());
  }
  return static_cast<long long>(out.finish());
}
}
