#include "ArrayBridge.h"

#include <pybind11/stl.h>

#include <Ramulus/model/Point3D.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace ramulus_python
{
namespace
{
std::string shapeText(const py::array& array)
{
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i)
    text += (i ? ", " : "") + std::to_string(array.shape(i));
  return text + (array.ndim() == 1 ? ",)" : ")");
}

// Byte strides of the x, y and z axes of the array.
std::array<py::ssize_t, 3> axisStrides(const py::array& array, Axes axes)
{
  if (axes == Axes::ZYX)
    return {array.strides(2), array.strides(1), array.strides(0)};
  return {array.strides(0), array.strides(1), array.strides(2)};
}

// NaN is not a vessel voxel, although it compares unequal to 0.
template <typename T>
bool isNonZero(T v)
{
  if constexpr (std::is_floating_point_v<T>)
    return v != 0 && !std::isnan(v);
  else
    return v != 0;
}

// Visits every voxel in x-fastest order with its value converted by `convert`.
template <typename T, typename Sink>
void visitTyped(const py::array& array, Axes axes, const Extent& e, Sink&& sink)
{
  const auto s = axisStrides(array, axes);
  const char* base = static_cast<const char*>(array.data());
  std::size_t index = 0;
  for (std::size_t z = 0; z < e.z; ++z)
    for (std::size_t y = 0; y < e.y; ++y)
    {
      const char* row = base + z * s[2] + y * s[1];
      if (s[0] == static_cast<py::ssize_t>(sizeof(T)))
      {
        const T* values = reinterpret_cast<const T*>(row);
        for (std::size_t x = 0; x < e.x; ++x)
          sink(index++, values[x]);
      }
      else
        for (std::size_t x = 0; x < e.x; ++x)
          sink(index++, *reinterpret_cast<const T*>(row + x * s[0]));
    }
}

template <typename Sink>
void visit(const py::array& array, Axes axes, const char* what, Sink&& sink)
{
  const Extent e = extentOf(array, axes, what);
  const py::dtype dtype = array.dtype();
  const char kind = dtype.kind();
  const auto size = dtype.itemsize();
  const char order = dtype.attr("byteorder").cast<std::string>()[0];
  if (order != '=' && order != '|' && size > 1)
    throw py::value_error(std::string(what) + " has a non-native byte order; convert it with "
                          "array.astype(array.dtype.newbyteorder('='))");
  if (kind == 'b')
    return visitTyped<bool>(array, axes, e, sink);
  if (kind == 'u')
    switch (size)
    {
    case 1: return visitTyped<std::uint8_t>(array, axes, e, sink);
    case 2: return visitTyped<std::uint16_t>(array, axes, e, sink);
    case 4: return visitTyped<std::uint32_t>(array, axes, e, sink);
    case 8: return visitTyped<std::uint64_t>(array, axes, e, sink);
    }
  if (kind == 'i')
    switch (size)
    {
    case 1: return visitTyped<std::int8_t>(array, axes, e, sink);
    case 2: return visitTyped<std::int16_t>(array, axes, e, sink);
    case 4: return visitTyped<std::int32_t>(array, axes, e, sink);
    case 8: return visitTyped<std::int64_t>(array, axes, e, sink);
    }
  if (kind == 'f')
    switch (size)
    {
    case 4: return visitTyped<float>(array, axes, e, sink);
    case 8: return visitTyped<double>(array, axes, e, sink);
    }
  throw py::value_error(std::string(what) + " has the dtype " + py::repr(dtype).cast<std::string>() +
                        "; expected bool, an integer or a floating-point dtype");
}
} // namespace

Axes parseAxes(const std::string& axes)
{
  if (axes == "zyx")
    return Axes::ZYX;
  if (axes == "xyz")
    return Axes::XYZ;
  throw py::value_error("axes must be 'zyx' (SimpleITK: shape (z, y, x)) or 'xyz' (nibabel: shape (x, y, z)), not '" +
                        axes + "'");
}

Extent extentOf(const py::array& array, Axes axes, const char* what)
{
  if (array.ndim() != 3)
    throw py::value_error(std::string(what) + " must be a 3-D array; got shape " + shapeText(array));
  Extent e;
  if (axes == Axes::ZYX)
    e = {std::size_t(array.shape(2)), std::size_t(array.shape(1)), std::size_t(array.shape(0))};
  else
    e = {std::size_t(array.shape(0)), std::size_t(array.shape(1)), std::size_t(array.shape(2))};
  if (e.count() == 0)
    throw py::value_error(std::string(what) + " is empty (shape " + shapeText(array) + ")");
  if (e.x > MaximumVolumeExtent || e.y > MaximumVolumeExtent || e.z > MaximumVolumeExtent)
    throw py::value_error(std::string(what) + " has " + std::to_string(e.x) + " x " + std::to_string(e.y) + " x " +
                          std::to_string(e.z) + " voxels; at most " + std::to_string(MaximumVolumeExtent) +
                          " per axis are supported");
  return e;
}

void readMask(const py::array& array, Axes axes, const char* what, std::uint8_t* target)
{
  visit(array, axes, what, [target](std::size_t i, auto v) { target[i] = isNonZero(v) ? 1 : 0; });
}

void readLabels(const py::array& array, Axes axes, const char* what, std::int32_t* target)
{
  bool bad = false;
  double badValue = 0;
  visit(array, axes, what, [&](std::size_t i, auto v) {
    const double d = static_cast<double>(v);
    if (!(d >= 0 && d <= std::numeric_limits<std::int32_t>::max()) || d != std::floor(d))
    {
      if (!bad)
        badValue = d;
      bad = true;
      target[i] = 0;
    }
    else
      target[i] = static_cast<std::int32_t>(d);
  });
  if (bad)
    throw py::value_error(std::string(what) + " holds the value " + std::to_string(badValue) +
                          "; labels must be whole numbers from 0 to 2147483647");
}

std::array<double, 3> readTriple(const py::object& value, const char* what, bool positive)
{
  std::vector<double> v;
  try
  {
    v = value.cast<std::vector<double>>();
  }
  catch (const py::cast_error&)
  {
    throw py::value_error(std::string(what) + " must be three numbers (x, y, z)");
  }
  if (v.size() != 3)
    throw py::value_error(std::string(what) + " must be three numbers (x, y, z); got " + std::to_string(v.size()));
  for (double d : v)
    if (!std::isfinite(d) || (positive && !(d > 0)))
      throw py::value_error(std::string(what) + " must be three finite" + (positive ? " positive" : "") +
                            " numbers (x, y, z)");
  return {v[0], v[1], v[2]};
}

std::array<double, 9> readDirection(const py::object& value)
{
  if (value.is_none())
    return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  py::array_t<double, py::array::c_style | py::array::forcecast> m;
  try
  {
    m = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(value);
  }
  catch (const py::error_already_set&)
  {
  }
  if (!m || m.ndim() != 2 || m.shape(0) != 3 || m.shape(1) != 3)
    throw py::value_error("direction must be a 3 x 3 matrix");
  std::array<double, 9> d;
  for (int i = 0; i < 9; ++i)
  {
    d[i] = m.data()[i];
    if (!std::isfinite(d[i]))
      throw py::value_error("direction must hold finite numbers");
  }
  return d;
}

std::vector<py::ssize_t> shapeOf(const Extent& e, Axes axes)
{
  if (axes == Axes::ZYX)
    return {py::ssize_t(e.z), py::ssize_t(e.y), py::ssize_t(e.x)};
  return {py::ssize_t(e.x), py::ssize_t(e.y), py::ssize_t(e.z)};
}

std::vector<py::ssize_t> stridesOf(const Extent& e, Axes axes, std::size_t itemSize)
{
  const py::ssize_t sx = py::ssize_t(itemSize), sy = sx * py::ssize_t(e.x), sz = sy * py::ssize_t(e.y);
  if (axes == Axes::ZYX)
    return {sz, sy, sx};
  return {sx, sy, sz};
}
} // namespace ramulus_python
