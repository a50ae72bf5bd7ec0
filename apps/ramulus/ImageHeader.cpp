#include "ImageHeader.h"

#include "UserError.h"

#include <nifti1.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
constexpr double SmallestSpacing = 1e-6; // mm
constexpr double LargestSpacing = 1e6;   // mm
// deflate never compresses better than 1032:1; a few hundred bytes more
// cover the gzip headers of many members.
constexpr long long DeflateLimit = 1032;

// Size in bytes, or -1 with errno set (checkData reports it).
long long fileSize(const std::string& path)
{
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error)
  {
    errno = error.value();
    return -1;
  }
  return static_cast<long long>(size);
}

// A data file named in a header: relative to the header's folder unless absolute.
std::string besideHeader(const std::string& headerPath, const std::string& dataFile)
{
  return (std::filesystem::path(headerPath).parent_path() / dataFile).string();
}

bool endsWith(const std::string& text, const std::string& end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string lower(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text)
{
  const std::size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos)
    return std::string();
  const std::size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

std::string number(double v)
{
  std::ostringstream text;
  text << v;
  return text.str();
}

bool isGzip(const std::string& path, long long offset)
{
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  unsigned char magic[2] = {0, 0};
  in.read(reinterpret_cast<char*>(magic), 2);
  return in && magic[0] == 0x1f && magic[1] == 0x8b;
}

// The number of bytes the compressed stream(s) from `offset` on inflate to,
// counted up to `limit`. Stops at the first damaged or missing byte.
long long inflatedSize(const std::string& path, long long offset, long long limit)
{
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file || std::fseek(file.get(), offset, SEEK_SET) != 0)
    return 0;
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  if (inflateInit2(&stream, 15 + 32) != Z_OK)
    return 0;
  std::vector<unsigned char> in(1 << 20), out(1 << 20);
  long long total = 0;
  bool done = false;
  while (!done && total < limit)
  {
    if (stream.avail_in == 0)
    {
      stream.avail_in = static_cast<uInt>(std::fread(in.data(), 1, in.size(), file.get()));
      stream.next_in = in.data();
      if (stream.avail_in == 0)
        break; // the stream ends early
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    total += static_cast<long long>(out.size() - stream.avail_out);
    if (result == Z_STREAM_END)
    {
      // Another gzip member may follow.
      if (stream.avail_in == 0)
      {
        const int c = std::fgetc(file.get());
        if (c == EOF)
          break;
        std::ungetc(c, file.get());
      }
      inflateReset(&stream);
    }
    else if (result != Z_OK && result != Z_BUF_ERROR)
      done = true;
  }
  inflateEnd(&stream);
  return total;
}

int bytesOfNrrdType(const std::string& type)
{
  static const char* const one[] = {"signed char", "int8", "int8_t", "uchar", "unsigned char", "uint8", "uint8_t"};
  static const char* const two[] = {"short", "short int", "signed short", "signed short int", "int16", "int16_t",
                                    "ushort", "unsigned short", "unsigned short int", "uint16", "uint16_t"};
  static const char* const four[] = {"int", "signed int", "int32", "int32_t", "uint", "unsigned int", "uint32",
                                     "uint32_t", "float"};
  static const char* const eight[] = {"longlong", "long long", "long long int", "signed long long",
                                      "signed long long int", "int64", "int64_t", "ulonglong", "unsigned long long",
                                      "unsigned long long int", "uint64", "uint64_t", "double"};
  for (const char* t : one)
    if (type == t)
      return 1;
  for (const char* t : two)
    if (type == t)
      return 2;
  for (const char* t : four)
    if (type == t)
      return 4;
  for (const char* t : eight)
    if (type == t)
      return 8;
  return 0;
}

int bytesOfMetaType(const std::string& type)
{
  if (type == "MET_UCHAR" || type == "MET_CHAR")
    return 1;
  if (type == "MET_USHORT" || type == "MET_SHORT")
    return 2;
  if (type == "MET_UINT" || type == "MET_INT" || type == "MET_FLOAT")
    return 4;
  if (type == "MET_ULONG_LONG" || type == "MET_LONG_LONG" || type == "MET_DOUBLE")
    return 8;
  return 0;
}

std::vector<double> numbers(const std::string& text)
{
  std::vector<double> values;
  std::istringstream in(text);
  std::string word;
  while (in >> word)
  {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    values.push_back(end && *end == '\0' ? v : std::nan(""));
  }
  return values;
}

// ITK turns the orientation (qform or sform) into a direction matrix and
// ends the process (abort in its matrix code) when that holds a value that
// is not a finite number; a value beyond 1e15 mm overflows on the way.
// Found by fuzzing.
void checkNiftiOrientation(const std::string& path, const nifti_1_header& raw, bool swapBytes)
{
  auto value = [swapBytes](float v) {
    if (swapBytes)
    {
      std::uint32_t u;
      std::memcpy(&u, &v, 4);
      u = __builtin_bswap32(u);
      std::memcpy(&v, &u, 4);
    }
    return v;
  };
  auto code = [swapBytes](short c) {
    return swapBytes ? static_cast<short>(__builtin_bswap16(static_cast<unsigned short>(c))) : c;
  };
  std::vector<float> used;
  if (code(raw.qform_code) > 0)
    for (float v : {raw.quatern_b, raw.quatern_c, raw.quatern_d, raw.qoffset_x, raw.qoffset_y, raw.qoffset_z,
                    raw.pixdim[0]})
      used.push_back(value(v));
  if (code(raw.sform_code) > 0)
    for (const float* row : {raw.srow_x, raw.srow_y, raw.srow_z})
      for (int i = 0; i < 4; ++i)
        used.push_back(value(row[i]));
  for (float v : used)
    if (!std::isfinite(v) || std::fabs(v) > 1e15f)
      throw UserError("'" + path + "' has an orientation (qform or sform) that is not made of finite numbers");
}

void readNifti(const std::string& path, ImageHeader& h)
{
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file)
    return;
  nifti_1_header raw;
  const int n = gzread(file, &raw, sizeof(raw));
  gzclose(file);
  if (n != static_cast<int>(sizeof(raw)))
    return;
  {
    // ITK's reader takes the byte order from dim[0] and reads the header
    // whatever its sizeof_hdr says: check the orientation as it reads it.
    const short d0 = raw.dim[0];
    const short swapped = static_cast<short>(__builtin_bswap16(static_cast<unsigned short>(d0)));
    checkNiftiOrientation(path, raw, !(d0 >= 1 && d0 <= 7) && swapped >= 1 && swapped <= 7);
  }
  h.swapBytes = raw.sizeof_hdr != 348;
  if (h.swapBytes)
  {
    std::uint32_t s;
    std::memcpy(&s, &raw.sizeof_hdr, 4);
    if (__builtin_bswap32(s) != 348)
      return;
    auto swap16 = [](short& v) { v = static_cast<short>(__builtin_bswap16(static_cast<unsigned short>(v))); };
    auto swapFloat = [](float& v) {
      std::uint32_t u;
      std::memcpy(&u, &v, 4);
      u = __builtin_bswap32(u);
      std::memcpy(&v, &u, 4);
    };
    for (short& d : raw.dim)
      swap16(d);
    for (float& p : raw.pixdim)
      swapFloat(p);
    swap16(raw.datatype);
    swap16(raw.bitpix);
    swapFloat(raw.vox_offset);
    swapFloat(raw.scl_slope);
    swapFloat(raw.scl_inter);
  }
  if (raw.dim[0] < 1 || raw.dim[0] > 7)
    return;
  h.format = ImageHeader::Format::Nifti;
  const bool singleFile = std::memcmp(raw.magic, "n+1", 4) == 0;
  const bool pair = std::memcmp(raw.magic, "ni1", 4) == 0;
  for (int i = 1; i <= raw.dim[0]; ++i)
    h.extents.push_back(raw.dim[i]);
  for (int i = 1; i <= std::min<int>(raw.dim[0], 3); ++i)
    h.spacing.push_back(raw.pixdim[i]);
  h.bytesPerVoxel = raw.bitpix > 0 && raw.bitpix % 8 == 0 ? raw.bitpix / 8 : 0;
  h.niftiDatatype = raw.datatype;
  h.plainValues = (singleFile || pair) && (raw.scl_slope == 0.0f || raw.scl_slope == 1.0f) &&
                  raw.scl_inter == 0.0f;
  if (singleFile)
  {
    h.dataFile = path;
    h.dataOffset = static_cast<long long>(raw.vox_offset);
    if (h.dataOffset < 352)
      h.dataOffset = 352;
  }
  else
  {
    // A header with its data in the .img next to it.
    std::string stem = path;
    for (const char* e : {".hdr.gz", ".hdr", ".img.gz", ".img"})
      if (endsWith(lower(stem), e))
      {
        stem.resize(stem.size() - std::strlen(e));
        break;
      }
    h.dataFile = fileSize(stem + ".img") >= 0 ? stem + ".img" : stem + ".img.gz";
    h.dataOffset = std::max(0LL, static_cast<long long>(raw.vox_offset));
  }
  h.encoding = isGzip(h.dataFile, 0) ? ImageHeader::Encoding::Gzip : ImageHeader::Encoding::Raw;
}

void readNrrd(const std::string& path, ImageHeader& h)
{
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line.rfind("NRRD000", 0) != 0)
    return;
  h.format = ImageHeader::Format::Nrrd;
  long long byteSkip = 0, lineSkip = 0;
  std::vector<double> spacings;
  std::vector<std::string> directions;
  std::string dataFile, encoding = "raw";
  bool attached = true;
  while (std::getline(in, line))
  {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      break;
    if (line[0] == '#')
      continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || (colon + 1 < line.size() && line[colon + 1] == '='))
      continue; // key/value pairs
    const std::string key = lower(trim(line.substr(0, colon)));
    const std::string value = trim(line.substr(colon + 1));
    if (key == "sizes")
      for (double v : numbers(value))
        h.extents.push_back(std::isfinite(v) ? static_cast<long long>(v) : 0);
    else if (key == "spacings")
      spacings = numbers(value);
    else if (key == "space directions")
    {
      std::istringstream words(value);
      std::string word;
      while (words >> word)
      {
        if (word == "none")
          directions.push_back("none");
        else
        {
          std::string vector = word;
          while (vector.find(')') == std::string::npos && words >> word)
            vector += word;
          directions.push_back(vector);
        }
      }
    }
    else if (key == "type")
      h.bytesPerVoxel = bytesOfNrrdType(lower(value));
    else if (key == "encoding")
      encoding = lower(value);
    else if (key == "data file" || key == "datafile")
    {
      dataFile = value;
      attached = false;
    }
    else if (key == "byte skip" || key == "byteskip")
      byteSkip = std::atoll(value.c_str());
    else if (key == "line skip" || key == "lineskip")
      lineSkip = std::atoll(value.c_str());
  }
  const long long headerEnd = in ? static_cast<long long>(in.tellg()) : fileSize(path);
  if (!directions.empty())
  {
    for (const std::string& d : directions)
    {
      if (d == "none")
        continue;
      std::string inner = d;
      std::replace(inner.begin(), inner.end(), '(', ' ');
      std::replace(inner.begin(), inner.end(), ')', ' ');
      std::replace(inner.begin(), inner.end(), ',', ' ');
      double sum = 0.0;
      for (double v : numbers(inner))
        sum += v * v;
      h.spacing.push_back(std::sqrt(sum));
    }
  }
  else if (!spacings.empty())
    h.spacing = spacings;
  if (encoding == "raw")
    h.encoding = ImageHeader::Encoding::Raw;
  else if (encoding == "gzip" || encoding == "gz")
    h.encoding = ImageHeader::Encoding::Gzip;
  else
    h.encoding = ImageHeader::Encoding::Other;
  if (lineSkip != 0 || dataFile.rfind("LIST", 0) == 0 || dataFile.find('%') != std::string::npos)
    h.encoding = ImageHeader::Encoding::Other;
  if (attached)
  {
    h.dataFile = path;
    h.dataOffset = headerEnd;
  }
  else
    h.dataFile = besideHeader(path, dataFile);
  if (byteSkip < 0)
    h.dataAtEnd = true;
  else if (h.encoding == ImageHeader::Encoding::Raw)
    h.dataOffset += byteSkip;
}

void readMeta(const std::string& path, ImageHeader& h)
{
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::vector<double> spacing, size;
  long long channels = 1, headerSize = 0;
  bool compressed = false, found = false;
  std::string dataFile;
  while (std::getline(in, line))
  {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      break;
    const std::string key = lower(trim(line.substr(0, equals)));
    const std::string value = trim(line.substr(equals + 1));
    found = found || key == "ndims" || key == "objecttype";
    if (key == "ndims")
    {
      // ITK's MetaImage reader reads NDims numbers for each later per-axis
      // field: a count that is not a small positive number makes it loop
      // (practically) for ever.
      char* end = nullptr;
      const long dims = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || dims < 1 || dims > 16)
        throw UserError("'" + path + "' is not a MetaImage we can read (NDims = " + value + ")");
    }
    if (key == "dimsize")
      for (double v : numbers(value))
        h.extents.push_back(std::isfinite(v) ? static_cast<long long>(v) : 0);
    else if (key == "elementspacing")
      spacing = numbers(value);
    else if (key == "elementsize" && spacing.empty())
      size = numbers(value);
    else if (key == "elementtype")
      h.bytesPerVoxel = bytesOfMetaType(value);
    else if (key == "elementnumberofchannels")
      channels = std::atoll(value.c_str());
    else if (key == "compresseddata")
      compressed = lower(value) == "true";
    else if (key == "headersize")
      headerSize = std::atoll(value.c_str());
    else if (key == "elementdatafile")
    {
      dataFile = value;
      break;
    }
  }
  if (!found || dataFile.empty())
    return;
  h.format = ImageHeader::Format::Meta;
  h.spacing = spacing.empty() ? size : spacing;
  h.bytesPerVoxel *= static_cast<int>(std::max(1LL, std::min(channels, 1024LL)));
  h.encoding = compressed ? ImageHeader::Encoding::Gzip : ImageHeader::Encoding::Raw;
  if (lower(dataFile) == "local")
  {
    h.dataFile = path;
    h.dataOffset = static_cast<long long>(in.tellg());
  }
  else
  {
    if (dataFile.rfind("LIST", 0) == 0 || dataFile.find('%') != std::string::npos)
      h.encoding = ImageHeader::Encoding::Other;
    h.dataFile = besideHeader(path, dataFile);
    if (headerSize < 0)
      h.dataAtEnd = true;
    else
      h.dataOffset = headerSize;
  }
}
}

long long ImageHeader::voxelCount() const
{
  long long n = 1;
  for (long long e : extents)
    n = e > 0 && n <= (1LL << 62) / e ? n * e : 0;
  return extents.empty() ? 0 : n;
}

std::string ImageHeader::describeData() const
{
  std::string text;
  for (std::size_t i = 0; i < extents.size(); ++i)
    text += (i ? " x " : "") + std::to_string(extents[i]);
  text += " voxels of " + std::to_string(bytesPerVoxel) + (bytesPerVoxel == 1 ? " byte" : " bytes");
  return text + " (" + std::to_string(dataBytes()) + " bytes of voxel data)";
}

ImageHeader ImageHeader::read(const std::string& path)
{
  ImageHeader h;
  const std::string name = lower(std::filesystem::path(path).filename().string());
  if (endsWith(name, ".nii") || endsWith(name, ".nii.gz") || endsWith(name, ".hdr") || endsWith(name, ".img") ||
      endsWith(name, ".img.gz"))
    readNifti(path, h);
  else if (endsWith(name, ".nrrd") || endsWith(name, ".nhdr"))
    readNrrd(path, h);
  else if (endsWith(name, ".mha") || endsWith(name, ".mhd"))
    readMeta(path, h);
  if (h.format == Format::Other)
    return h;

  bool extentsOk = !h.extents.empty();
  for (long long e : h.extents)
    extentsOk = extentsOk && e >= 1;
  if (!extentsOk)
  {
    std::string text;
    for (std::size_t i = 0; i < h.extents.size(); ++i)
      text += (i ? " x " : "") + std::to_string(h.extents[i]);
    throw UserError("'" + path + "' has the extents " + (text.empty() ? std::string("(none)") : text) +
                    " in its header; each must be at least 1");
  }
  bool spacingOk = true;
  std::string text;
  for (std::size_t i = 0; i < h.spacing.size() && i < 3; ++i)
  {
    const double s = h.spacing[i];
    spacingOk = spacingOk && std::isfinite(s) && s >= SmallestSpacing && s <= LargestSpacing;
    text += (i ? " x " : "") + number(s);
  }
  if (!spacingOk)
    throw UserError("'" + path + "' has a voxel spacing of " + text +
                    " mm in its header; each must be a finite number from 1e-06 to 1e+06 mm");
  return h;
}

void ImageHeader::checkData(const std::string& path, bool inflate) const
{
  if (format == Format::Other || bytesPerVoxel == 0 || encoding == Encoding::Other)
    return;
  const long long needed = dataBytes();
  const long long size = fileSize(dataFile);
  if (size < 0)
    throw UserError("cannot open '" + dataFile + "', the voxel data of '" + path + "': " + std::strerror(errno));
  if (encoding == Encoding::Raw)
  {
    const long long held = dataAtEnd ? size : std::max(0LL, size - dataOffset);
    if (held < needed)
      throw UserError("'" + path + "' is truncated: its header announces " + describeData() +
                      ", but the file holds only " + std::to_string(held));
    return;
  }
  // Compressed. For NIfTI the stream holds the header too.
  const bool headerInStream = format == Format::Nifti && dataFile == path;
  const long long start = headerInStream ? 0 : dataOffset;
  const long long streamNeeded = needed + (headerInStream ? dataOffset : 0);
  const long long compressed = std::max(0LL, size - start);
  if (compressed * DeflateLimit + 4096 < streamNeeded)
    throw UserError("'" + path + "' is truncated: its header announces " + describeData() + ", more than its " +
                    std::to_string(compressed) + " compressed bytes can hold");
  if (!inflate)
    return;
  const long long held = inflatedSize(dataFile, start, streamNeeded) - (headerInStream ? dataOffset : 0);
  if (held < needed)
    throw UserError("'" + path + "' is truncated: its header announces " + describeData() +
                    ", but its compressed data holds only " + std::to_string(std::max(0LL, held)));
}
