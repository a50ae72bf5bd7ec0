#ifndef ZORV_IMAGE_H
#define ZORV_IMAGE_H

// A pixel image of up to three dimensions with one or more channels (one
// time step). The samples are held in the type they were given in: 8-bit
// and 16-bit samples (as read from PNG) take one or two bytes each, values
// given as doubles eight.
//
// Index convention: index (i, j, k) is column i, row j, slice k, where row 0
// is the first row stored in the file the image was read from (for PNG: the
// top row). Pixel spacing is 1 and the origin 0, so the geometry spans the
// index box.

#include "zorvBaseData.h"

#include <itkIndex.h>

#include <cstdint>
#include <vector>

namespace zorv
{

class Image : public BaseData
{
public:
  using Self = Image;
  using Superclass = BaseData;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkNewMacro(Self);
  itkTypeMacro(Image, BaseData);

  using IndexType = itk::Index<3>;

  /// Sets the size and the values: values[((k * ny + j) * nx + i) * channels + c].
  /// The sizes must be at least 1 and values.size() must match (else false).
  bool Initialize(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels,
                  std::vector<double> values);
  /// The same with 8-bit or 16-bit samples, held as they are.
  bool InitializeSamples8(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels,
                          std::vector<std::uint8_t> samples);
  bool InitializeSamples16(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels,
                           std::vector<std::uint16_t> samples);

  unsigned int GetDimension(int axis) const { return m_Size[axis]; }
  unsigned int GetNumberOfChannels() const { return m_Channels; }
  bool IsIndexInside(const IndexType& index) const;

  /// Value of channel `component` at the index at time step t. An index
  /// outside the image, a time step other than 0 or a channel that does not
  /// exist gives a quiet NaN (which equals no value), never a read outside
  /// the pixel buffer.
  double GetPixelValueByIndex(const IndexType& index, unsigned int t = 0, unsigned int component = 0) const;

  BaseGeometry::Pointer GetGeometry(int t = 0) const override;

protected:
  Image() = default;
  ~Image() override = default;

private:
  bool SetSize(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels, std::size_t count);

  unsigned int m_Size[3] = {0, 0, 0};
  unsigned int m_Channels = 0;
  // Exactly one of these holds the samples.
  std::vector<double> m_Values;
  std::vector<std::uint8_t> m_Bytes;
  std::vector<std::uint16_t> m_Words;
};

} // namespace zorv

#endif
