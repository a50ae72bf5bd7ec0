#ifndef RAMULUS_TESTS_TESTIMAGES_H
#define RAMULUS_TESTS_TESTIMAGES_H

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>

#include <array>
#include <string>
#include <vector>

// Small images written with ITK for the tool's tests.
template <typename T, unsigned D = 3>
void writeTestImage(const std::string& path, const std::array<unsigned, D>& size, const std::vector<T>& voxels,
                    const std::array<double, D>& spacing = {}, const std::array<double, D>& origin = {})
{
  using Image = itk::Image<T, D>;
  auto image = Image::New();
  typename Image::RegionType region;
  typename Image::SpacingType s;
  typename Image::PointType o;
  for (unsigned i = 0; i < D; ++i)
  {
    region.SetSize(i, size[i]);
    s[i] = spacing[i] > 0 ? spacing[i] : 1.0;
    o[i] = origin[i];
  }
  image->SetRegions(region);
  image->SetSpacing(s);
  image->SetOrigin(o);
  image->Allocate();
  std::copy(voxels.begin(), voxels.end(), image->GetBufferPointer());
  auto writer = itk::ImageFileWriter<Image>::New();
  writer->SetFileName(path);
  writer->SetInput(image);
  writer->Update();
}

template <typename T>
typename itk::Image<T, 3>::Pointer readTestImage(const std::string& path)
{
  auto reader = itk::ImageFileReader<itk::Image<T, 3>>::New();
  reader->SetFileName(path);
  reader->Update();
  return reader->GetOutput();
}

// A solid tube along x through a small volume: a valid segmentation.
inline std::vector<unsigned char> tubeVolume(unsigned n)
{
  std::vector<unsigned char> v(n * n * n, 0);
  const double c = (n - 1) / 2.0;
  for (unsigned z = 0; z < n; ++z)
    for (unsigned y = 0; y < n; ++y)
      for (unsigned x = 2; x + 2 < n; ++x)
        if ((y - c) * (y - c) + (z - c) * (z - c) <= 4.0)
          v[(z * n + y) * n + x] = 1;
  return v;
}

#endif
