#ifndef RAMULUS_PYTHON_ARRAYBRIDGE_H
#define RAMULUS_PYTHON_ARRAYBRIDGE_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// NumPy volumes and the library's voxel layout.
//
// The library stores a volume with x fastest, then y, then z. A NumPy array
// holds that layout in two ways, and the caller says which one it has
// (`axes`), since the shape alone cannot tell:
//   - axes="zyx": shape (nz, ny, nx), C order. This is how SimpleITK
//     (GetArrayFromImage / GetArrayViewFromImage) and ITK's Python wrapping
//     hand out images.
//   - axes="xyz": shape (nx, ny, nz), Fortran order. This is how nibabel
//     hands out NIfTI data (img.dataobj, get_fdata()).
// An array in the declared axis order but another memory order (a transposed
// or strided view) is read through its strides; results come back in the
// declared axis order with the memory order above, so they wrap library
// memory without a copy. Spacing, origin and voxel indices are always given
// in (x, y, z) order, whatever `axes` says: that is how both toolkits report
// spacing (GetSpacing(), header.get_zooms()).
namespace ramulus_python
{
namespace py = pybind11;

enum class Axes
{
  ZYX,
  XYZ
};

Axes parseAxes(const std::string& axes);

struct Extent
{
  std::size_t x = 0, y = 0, z = 0;
  std::size_t count() const { return x * y * z; }
};

// The extent of a 3-D array read in the given axis order; ValueError for
// another rank or an empty or oversized extent (at most 32767 voxels per
// axis: voxel coordinates are 16-bit in the library).
Extent extentOf(const py::array& array, Axes axes, const char* what);

// 0/1 bytes, x fastest: 1 where the array is non-zero (NaN counts as 0).
void readMask(const py::array& array, Axes axes, const char* what, std::uint8_t* target);

// Integer labels, x fastest; ValueError for non-integral or negative
// floating values and for values beyond 32-bit.
void readLabels(const py::array& array, Axes axes, const char* what, std::int32_t* target);

// Spacing or origin: three finite numbers (spacing also positive).
std::array<double, 3> readTriple(const py::object& value, const char* what, bool positive);
// A 3 x 3 direction matrix (rows are the physical coordinates of the image
// axes' unit vectors as ITK defines them), None for the identity.
std::array<double, 9> readDirection(const py::object& value);

// Shape and strides (bytes) of an x-fastest volume of elements of `itemSize`
// bytes seen in the caller's axis order.
std::vector<py::ssize_t> shapeOf(const Extent& extent, Axes axes);
std::vector<py::ssize_t> stridesOf(const Extent& extent, Axes axes, std::size_t itemSize);

// A NumPy array of the given extent in the caller's axis order that takes
// over a std::vector's storage (no copy).
template <typename T>
py::array_t<T> volumeFromVector(std::vector<T>&& values, const Extent& extent, Axes axes)
{
  auto* owner = new std::vector<T>(std::move(values));
  py::capsule release(owner, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(shapeOf(extent, axes), stridesOf(extent, axes, sizeof(T)), owner->data(), release);
}

// A 1-D or 2-D array that takes over a std::vector's storage.
template <typename T>
py::array_t<T> arrayFromVector(std::vector<T>&& values, std::vector<py::ssize_t> shape)
{
  auto* owner = new std::vector<T>(std::move(values));
  py::capsule release(owner, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(shape, owner->data(), release);
}
} // namespace ramulus_python


#endif
