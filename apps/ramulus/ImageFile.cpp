#include "ImageFile.h"

#include "CheckedFile.h"
#include "ImageHeader.h"
#include "NiftiFile.h"
#include "OutputSet.h"
#include "UserError.h"

#include <Ramulus/model/Point3D.h>

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>
#include <itkImageIOBase.h>
#include <itkImageIOFactory.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
constexpr unsigned Dimension = 3;

// Standard error closed while ITK works: some of its readers and writers
// (MetaImage) print their complaints there themselves, and ours is the one
// line the user gets.
class QuietStandardError
{
public:
  QuietStandardError()
  {
    std::fflush(stderr);
    m_saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved >= 0 && null >= 0)
      ::dup2(null, 2);
    if (null >= 0)
      ::close(null);
  }
  ~QuietStandardError()
  {
    std::fflush(stderr);
    if (m_saved >= 0)
    {
      ::dup2(m_saved, 2);
      ::close(m_saved);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
  int m_saved = -1;
};

std::string firstLine(const std::string& text)
{
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
    line.pop_back();
  return line;
}

void statOrThrow(const std::string& path)
{
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error)
    throw UserError("cannot open '" + path + "': " + error.message());
  if (std::filesystem::is_directory(status))
    throw UserError("'" + path + "' is a folder, not an image file");
}

itk::ImageIOBase::Pointer openImageIO(const std::string& path)
{
  statOrThrow(path);
  itk::ImageIOBase::Pointer io;
  {
    QuietStandardError quiet;
    io = itk::ImageIOFactory::CreateImageIO(path.c_str(), itk::ImageIOFactory::FileModeEnum::ReadMode);
  }
  if (!io)
    throw UserError("'" + path + "' is not an image in a format we can read (NIfTI, NRRD, MetaImage, ...)");
  io->SetFileName(path);
  try
  {
    QuietStandardError quiet;
    io->ReadImageInformation();
  }
  catch (const itk::ExceptionObject& e)
  {
    throw UserError("cannot read '" + path + "': " + firstLine(e.GetDescription()));
  }
  return io;
}

ImageGeometry geometryOf(const itk::ImageIOBase& io, const std::string& path)
{
  const unsigned dims = io.GetNumberOfDimensions();
  // A 4-D image with a single time point is a 3-D image in disguise.
  bool threeD = dims == 3 || (dims == 4 && io.GetDimensions(3) == 1);
  if (!threeD)
    throw UserError("'" + path + "' is a " + std::to_string(dims) + "-D image; a 3-D image is needed");
  if (io.GetNumberOfComponents() != 1)
    throw UserError("'" + path + "' has " + std::to_string(io.GetNumberOfComponents()) +
                    " components per voxel; a scalar image is needed");
  ImageGeometry g;
  for (unsigned i = 0; i < Dimension; ++i)
  {
    g.size[i] = io.GetDimensions(i);
    g.spacing[i] = io.GetSpacing(i);
    g.origin[i] = io.GetOrigin(i);
    std::vector<double> axis = io.GetDirection(i);
    for (unsigned r = 0; r < Dimension; ++r)
      g.direction[3 * r + i] = r < axis.size() ? axis[r] : (r == i ? 1.0 : 0.0);
    if (g.size[i] > MaximumVolumeExtent)
      throw UserError("'" + path + "' has an extent of " + std::to_string(g.size[i]) +
                      " voxels; at most " + std::to_string(MaximumVolumeExtent) +
                      " per axis are supported");
    if (g.size[i] == 0)
      throw UserError("'" + path + "' has an extent of 0");
    if (!(g.spacing[i] > 0.0))
      throw UserError("'" + path + "' has a voxel spacing that is not positive");
  }
  // Origin and axes place every output in space: finite, and the axes span
  // three dimensions.
  bool finite = true;
  for (double v : g.origin)
    finite = finite && std::isfinite(v) && std::fabs(v) < 1e12;
  for (double v : g.direction)
    finite = finite && std::isfinite(v);
  const double* d = g.direction.data();
  const double determinant = d[0] * (d[4] * d[8] - d[5] * d[7]) - d[1] * (d[3] * d[8] - d[5] * d[6]) +
                             d[2] * (d[3] * d[7] - d[4] * d[6]);
  if (!finite || !(std::fabs(determinant) > 1e-6))
    throw UserError("'" + path + "' has an origin or axis directions that are not finite or do not span 3-D "
                    "(origin " + std::to_string(g.origin[0]) + ", " + std::to_string(g.origin[1]) + ", " +
                    std::to_string(g.origin[2]) + ")");
  return g;
}

template <typename T>
struct NiftiTypeOf;
template <>
struct NiftiTypeOf<std::uint8_t>
{
  static constexpr NiftiFile::Type value = NiftiFile::Type::UInt8;
};
template <>
struct NiftiTypeOf<std::uint16_t>
{
  static constexpr NiftiFile::Type value = NiftiFile::Type::UInt16;
};
template <>
struct NiftiTypeOf<float>
{
  static constexpr NiftiFile::Type value = NiftiFile::Type::Float32;
};

// Reads back what was written to `path`: the header matches, and the data
// is all there (decompressed when `inflate`).
void verifyWritten(const std::string& path, const ImageGeometry& geometry, bool inflate)
{
  ImageGeometry back;
  try
  {
    const ImageHeader header = ImageHeader::read(path);
    header.checkData(path, inflate);
    back = geometryOf(*openImageIO(path), path);
  }
  catch (const UserError& e)
  {
    throw WriteError(path, "the written file does not read back (" + std::string(e.what()) + ")");
  }
  std::string why;
  if (!back.matches(geometry, &why))
    throw WriteError(path, "the written file reads back with another geometry (" + why + ")");
}

template <typename T>
void writeImage(const std::string& path, const ImageGeometry& geometry, const T* voxels)
{
  const long long dataBytes = static_cast<long long>(geometry.voxelCount() * sizeof(T));
  if (NiftiFile::handles(path))
  {
    const long long written = NiftiFile::write(path, geometry, NiftiTypeOf<T>::value, voxels);
    if (CheckedFile::sizeOf(path) != written)
      throw WriteError(path, "the file on disk is not the size written");
    verifyWritten(path, geometry, false);
    return;
  }
  using Image = itk::Image<T, Dimension>;
  typename Image::Pointer image = Image::New();
  typename Image::RegionType region;
  typename Image::SpacingType spacing;
  typename Image::PointType origin;
  typename Image::DirectionType direction;
  for (unsigned i = 0; i < Dimension; ++i)
  {
    region.SetSize(i, geometry.size[i]);
    spacing[i] = geometry.spacing[i];
    origin[i] = geometry.origin[i];
    for (unsigned c = 0; c < Dimension; ++c)
      direction(i, c) = geometry.direction[3 * i + c];
  }
  image->SetRegions(region);
  image->SetSpacing(spacing);
  image->SetOrigin(origin);
  image->SetDirection(direction);
  // The writer reads the caller's voxels in place: no copy.
  image->GetPixelContainer()->SetImportPointer(const_cast<T*>(voxels), geometry.voxelCount(), false);

  auto writer = itk::ImageFileWriter<Image>::New();
  writer->SetFileName(path);
  writer->SetInput(image);
  writer->SetUseCompression(true);
  try
  {
    QuietStandardError quiet;
    writer->Update();
  }
  catch (const itk::ExceptionObject& e)
  {
    const std::string reason = CheckedFile::whyCannotWrite(path, dataBytes);
    throw WriteError(path, reason.empty() ? firstLine(e.GetDescription()) : reason);
  }
  // ITK reports no failed write: find out ourselves, and why.
  try
  {
    CheckedFile::sync(path);
    verifyWritten(path, geometry, true);
  }
  catch (const WriteError&)
  {
    const std::string reason = CheckedFile::whyCannotWrite(path, dataBytes);
    if (!reason.empty())
      throw WriteError(path, reason);
    throw;
  }
}

VoxelBuffer::Type typeOf(itk::IOComponentEnum component)
{
  using C = itk::IOComponentEnum;
  switch (component)
  {
  case C::UCHAR:
    return VoxelBuffer::Type::UInt8;
  case C::CHAR:
    return VoxelBuffer::Type::Int8;
  case C::USHORT:
    return VoxelBuffer::Type::UInt16;
  case C::SHORT:
    return VoxelBuffer::Type::Int16;
  case C::UINT:
    return VoxelBuffer::Type::UInt32;
  case C::INT:
    return VoxelBuffer::Type::Int32;
  case C::ULONG:
  case C::ULONGLONG:
    return sizeof(unsigned long) == 8 || component == C::ULONGLONG ? VoxelBuffer::Type::UInt64
                                                                    : VoxelBuffer::Type::UInt32;
  case C::LONG:
  case C::LONGLONG:
    return sizeof(long) == 8 || component == C::LONGLONG ? VoxelBuffer::Type::Int64 : VoxelBuffer::Type::Int32;
  case C::FLOAT:
    return VoxelBuffer::Type::Float32;
  case C::DOUBLE:
    return VoxelBuffer::Type::Float64;
  default:
    return VoxelBuffer::Type::Float32; // read through ITK's conversion
  }
}

VoxelBuffer::Type typeOfNifti(short datatype)
{
  switch (datatype)
  {
  case 2:
    return VoxelBuffer::Type::UInt8;
  case 256:
    return VoxelBuffer::Type::Int8;
  case 512:
    return VoxelBuffer::Type::UInt16;
  case 4:
    return VoxelBuffer::Type::Int16;
  case 768:
    return VoxelBuffer::Type::UInt32;
  case 8:
    return VoxelBuffer::Type::Int32;
  case 1280:
    return VoxelBuffer::Type::UInt64;
  case 1024:
    return VoxelBuffer::Type::Int64;
  case 64:
    return VoxelBuffer::Type::Float64;
  default:
    return VoxelBuffer::Type::Float32;
  }
}

std::string megabytes(double bytes)
{
  return std::to_string(static_cast<long long>(bytes / 1e6 + 0.5)) + " MB";
}

// The stored voxels and a byte per voxel for the caller's copy must fit into
// the machine's memory.
void checkMemory(const std::string& path, const ImageGeometry& g, int bytesPerVoxel)
{
  const double needed = static_cast<double>(g.voxelCount()) * (bytesPerVoxel + 1);
  const double memory = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGE_SIZE));
  if (memory > 0 && needed > memory)
    throw UserError("'" + path + "' has " + std::to_string(g.size[0]) + " x " + std::to_string(g.size[1]) + " x " +
                    std::to_string(g.size[2]) + " voxels: reading them needs " + megabytes(needed) +
                    " of memory, more than the " + megabytes(memory) + " of this machine");
}

// Raw header checks first (ITK would hide what they find), then ITK's view.
ImageGeometry checkedGeometry(const std::string& path, ImageHeader& header, itk::ImageIOBase::Pointer& io)
{
  statOrThrow(path);
  header = ImageHeader::read(path);
  header.checkData(path, false);
  io = openImageIO(path);
  // (GetComponentSize throws for a type ITK does not know; found by fuzzing.)
  if (io->GetComponentType() == itk::IOComponentEnum::UNKNOWNCOMPONENTTYPE)
    throw UserError("'" + path + "' has a voxel type we cannot read");
  ImageGeometry g = geometryOf(*io, path);
  checkMemory(path, g, static_cast<int>(io->GetComponentSize()));
  return g;
}
}

int VoxelBuffer::bytesOf(Type type)
{
  switch (type)
  {
  case Type::UInt8:
  case Type::Int8:
    return 1;
  case Type::UInt16:
  case Type::Int16:
    return 2;
  case Type::UInt32:
  case Type::Int32:
  case Type::Float32:
    return 4;
  default:
    return 8;
  }
}

VoxelBuffer::VoxelBuffer(Type type, std::size_t count, bool zeroed) : m_type(type), m_count(count)
{
  const std::size_t bytes = count * static_cast<std::size_t>(bytesOf(type));
  m_bytes.reset(zeroed ? new unsigned char[bytes]() : new unsigned char[bytes]);
}

std::string ImageFile::extension(const std::string& path)
{
  const std::string name = std::filesystem::path(path).filename().string();
  for (const char* twoPart : {".nii.gz", ".img.gz"})
  {
    const std::string e(twoPart);
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return e;
  }
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string ImageFile::singleFileExtension(const std::string& extension)
{
  if (extension == ".mhd")
    return ".mha";
  if (extension == ".nhdr")
    return ".nrrd";
  if (extension == ".hdr" || extension == ".img" || extension == ".img.gz" || extension.empty())
    return ".nii.gz";
  return extension;
}

ImageGeometry ImageFile::readGeometry(const std::string& path)
{
  ImageHeader header;
  itk::ImageIOBase::Pointer io;
  return checkedGeometry(path, header, io);
}

VoxelBuffer ImageFile::readVoxelBuffer(const std::string& path, ImageGeometry& geometry)
{
  ImageHeader header;
  itk::ImageIOBase::Pointer io;
  geometry = checkedGeometry(path, header, io);
  const std::size_t n = geometry.voxelCount();
  if (NiftiFile::readable(header) && static_cast<std::size_t>(header.voxelCount()) == n)
  {
    // Filled completely or refused: no need to clear it first.
    VoxelBuffer voxels(typeOfNifti(header.niftiDatatype), n, false);
    NiftiFile::read(path, header, voxels.data());
    return voxels;
  }
  header.checkData(path, true);
  const itk::IOComponentEnum component = io->GetComponentType();
  const bool direct = header.format != ImageHeader::Format::Nifti && component != itk::IOComponentEnum::UNKNOWNCOMPONENTTYPE;
  try
  {
    QuietStandardError quiet;
    if (direct)
    {
      VoxelBuffer voxels(typeOf(component), n, true);
      if (static_cast<std::size_t>(VoxelBuffer::bytesOf(voxels.type())) == io->GetComponentSize())
      {
        itk::ImageIORegion region(io->GetNumberOfDimensions());
        for (unsigned i = 0; i < io->GetNumberOfDimensions(); ++i)
          region.SetSize(i, io->GetDimensions(i));
        io->SetIORegion(region);
        io->Read(voxels.data());
        return voxels;
      }
    }
    // Scaled NIfTI values and other rare cases: ITK's conversion to float.
    using Image = itk::Image<float, Dimension>;
    auto reader = itk::ImageFileReader<Image>::New();
    reader->SetFileName(path);
    reader->Update();
    VoxelBuffer voxels(VoxelBuffer::Type::Float32, n, true);
    const float* source = reader->GetOutput()->GetBufferPointer();
    std::copy(source, source + n, static_cast<float*>(voxels.data()));
    return voxels;
  }
  catch (const itk::ExceptionObject& e)
  {
    throw UserError("cannot read '" + path + "': " + firstLine(e.GetDescription()));
  }
}

bool ImageFile::readUInt8Into(const std::string& path, ImageGeometry& geometry, std::vector<std::uint8_t>& voxels)
{
  ImageHeader header;
  itk::ImageIOBase::Pointer io;
  geometry = checkedGeometry(path, header, io);
  const std::size_t n = geometry.voxelCount();
  if (!NiftiFile::readable(header) || static_cast<std::size_t>(header.voxelCount()) != n ||
      typeOfNifti(header.niftiDatatype) != VoxelBuffer::Type::UInt8)
    return false;
  voxels.resize(n);
  NiftiFile::read(path, header, voxels.data());
  return true;
}

void ImageFile::readAsFloat(const std::string& path, ImageGeometry& geometry,
                            const std::function<void(const float* voxels)>& use)
{
  const VoxelBuffer voxels = readVoxelBuffer(path, geometry);
  if (voxels.type() == VoxelBuffer::Type::Float32)
  {
    use(voxels.as<float>());
    return;
  }
  std::vector<float> values(voxels.count());
  voxels.visit([&](const auto* v) { std::copy(v, v + values.size(), values.begin()); });
  use(values.data());
}

std::vector<float> ImageFile::readAsFloat(const std::string& path, ImageGeometry& geometry)
{
  std::vector<float> voxels;
  readAsFloat(path, geometry, [&](const float* v) { voxels.assign(v, v + geometry.voxelCount()); });
  return voxels;
}

void ImageFile::checkWritable(const std::string& path)
{
  if (NiftiFile::handles(path))
    return;
  const std::string ext = extension(path);
  // A header with its data in a second file cannot be committed as one file.
  if (singleFileExtension(ext) != ext && !ext.empty())
    throw OutputError("cannot write images named '" + path + "': '" + ext +
                    "' keeps the voxels in a second file; use '" + singleFileExtension(ext) + "'");
  itk::ImageIOBase::Pointer io =
    itk::ImageIOFactory::CreateImageIO(path.c_str(), itk::ImageIOFactory::FileModeEnum::WriteMode);
  if (!io)
    throw OutputError("cannot write images named '" + path + "': " +
                    (ext.empty() ? std::string("the name has no extension")
                                 : "'" + ext + "' is not an image format we can write") +
                    " (use .nii.gz, .nii, .nrrd, .mha, ...)");
}

void ImageFile::write(const std::string& path, const ImageGeometry& geometry, const std::uint8_t* voxels)
{
  writeImage(path, geometry, voxels);
}

void ImageFile::write(const std::string& path, const ImageGeometry& geometry, const std::uint16_t* voxels)
{
  writeImage(path, geometry, voxels);
}

void ImageFile::write(const std::string& path, const ImageGeometry& geometry, const float* voxels)
{
  writeImage(path, geometry, voxels);
}
