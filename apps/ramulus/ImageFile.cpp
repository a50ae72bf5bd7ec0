#include "ImageFile.h"

#include "UserError.h"

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>
#include <itkImageIOBase.h>
#include <itkImageIOFactory.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr unsigned Dimension = 3;
constexpr std::size_t MaximumExtent = 32767; // voxel coordinates are 16-bit signed

itk::ImageIOBase::Pointer openImageIO(const std::string& path)
{
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    throw UserError("cannot open '" + path + "': " + std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    throw UserError("'" + path + "' is a folder, not an image file");
  itk::ImageIOBase::Pointer io =
    itk::ImageIOFactory::CreateImageIO(path.c_str(), itk::ImageIOFactory::FileModeEnum::ReadMode);
  if (!io)
    throw UserError("'" + path + "' is not an image in a format we can read (NIfTI, NRRD, MetaImage, ...)");
  io->SetFileName(path);
  try
  {
    io->ReadImageInformation();
  }
  catch (const itk::ExceptionObject& e)
  {
    throw UserError("cannot read '" + path + "': " + e.GetDescription());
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
    if (g.size[i] > MaximumExtent)
      throw UserError("'" + path + "' has an extent of " + std::to_string(g.size[i]) +
                      " voxels; at most 32767 per axis are supported");
    if (g.size[i] == 0)
      throw UserError("'" + path + "' has an extent of 0");
    if (!(g.spacing[i] > 0.0))
      throw UserError("'" + path + "' has a voxel spacing that is not positive");
  }
  return g;
}

template <typename T>
void writeImage(const std::string& path, const ImageGeometry& geometry, const T* voxels)
{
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
  image->Allocate();
  std::copy(voxels, voxels + geometry.voxelCount(), image->GetBufferPointer());

  auto writer = itk::ImageFileWriter<Image>::New();
  writer->SetFileName(path);
  writer->SetInput(image);
  writer->SetUseCompression(true);
  try
  {
    writer->Update();
  }
  catch (const itk::ExceptionObject& e)
  {
    throw UserError("cannot write '" + path + "': " + e.GetDescription());
  }
}
}

std::string ImageFile::extension(const std::string& path)
{
  const std::string name = path.substr(path.find_last_of('/') + 1);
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
  itk::ImageIOBase::Pointer io = openImageIO(path);
  return geometryOf(*io, path);
}

void ImageFile::readAsFloat(const std::string& path, ImageGeometry& geometry,
                            const std::function<void(const float* voxels)>& use)
{
  itk::ImageIOBase::Pointer io = openImageIO(path);
  geometry = geometryOf(*io, path);
  using Image = itk::Image<float, Dimension>;
  auto reader = itk::ImageFileReader<Image>::New();
  reader->SetFileName(path);
  try
  {
    reader->Update();
  }
  catch (const itk::ExceptionObject& e)
  {
    throw UserError("cannot read '" + path + "': " + e.GetDescription());
  }
  use(reader->GetOutput()->GetBufferPointer());
}

std::vector<float> ImageFile::readAsFloat(const std::string& path, ImageGeometry& geometry)
{
  std::vector<float> voxels;
  readAsFloat(path, geometry, [&](const float* v) { voxels.assign(v, v + geometry.voxelCount()); });
  return voxels;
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
