#include "Utilities/IpFunc/zorvIpFunc.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

// The element loops below are written to vectorise; GCC does so at -O2 only
// with its cheapest cost model, which leaves them scalar. (After the includes,
// so that only this file's functions are affected.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

namespace
{
// The eight supported pixel formats, in the order of their element types.
using ElementTypes = std::tuple<zorvIpInt1_t, zorvIpInt2_t, zorvIpInt4_t, zorvIpUInt1_t, zorvIpUInt2_t,
                                zorvIpUInt4_t, zorvIpFloat4_t, zorvIpFloat8_t>;
constexpr std::size_t kFormats = std::tuple_size<ElementTypes>::value;

template <std::size_t I>
using Element = std::tuple_element_t<I, ElementTypes>;

// Index of a format in ElementTypes, or -1 when it is not supported.
int formatIndex(zorvIpPicType_t type, unsigned int bits)
{
  const int width = bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : bits == 64 ? 3 : -1;
  switch (type)
  {
  case ZORV_PIC_SIGNED_INT:
    return width >= 0 && width <= 2 ? width : -1;
  case ZORV_PIC_UNSIGNED_INT:
    return width >= 0 && width <= 2 ? 3 + width : -1;
  case ZORV_PIC_FLOAT:
    return width == 2 ? 6 : width == 3 ? 7 : -1;
  default:
    return -1;
  }
}

// --- extrema --------------------------------------------------------------
// Strict comparisons in the element type: exact for every format (each
// element type widens to double without loss), and for integers the
// select-form reduction vectorises.
template <class S>
void extrema(const void* data, std::size_t count, double* min, double* max)
{
  const S* __restrict p = static_cast<const S*>(data);
  S lo = p[0], hi = p[0];
  for (std::size_t i = 1; i < count; ++i)
  {
    const S v = p[i];
    hi = v > hi ? v : hi;
    lo = v < lo ? v : lo;
  }
  *min = static_cast<double>(lo);
  *max = static_cast<double>(hi);
}

using ExtremaFn = void (*)(const void*, std::size_t, double*, double*);

template <std::size_t... I>
constexpr std::array<ExtremaFn, kFormats> makeExtremaTable(std::index_sequence<I...>)
{
  return {{&extrema<Element<I>>...}};
}
constexpr std::array<ExtremaFn, kFormats> kExtrema = makeExtremaTable(std::make_index_sequence<kFormats>());

// --- conversion -----------------------------------------------------------
// Plain conversion: the source extrema lie in the target range, so every
// number converts with the usual conversion. A NaN (which the extrema skip)
// cannot be converted to an integer; it becomes the target maximum, as in
// the clamping variant.
template <class S, class D>
void convertPlain(const void* source, void* target, std::size_t count, double, double high)
{
  const S* __restrict p = static_cast<const S*>(source);
  D* __restrict q = static_cast<D*>(target);
  if constexpr (std::is_floating_point<S>::value && std::is_integral<D>::value)
  {
    const D top = static_cast<D>(high);
    for (std::size_t i = 0; i < count; ++i)
      q[i] = p[i] == p[i] ? static_cast<D>(p[i]) : top;
  }
  else
  {
    for (std::size_t i = 0; i < count; ++i)
      q[i] = static_cast<D>(p[i]);
  }
}

// Clamping conversion to the target range [low, high]: v < high and v > low
// converts v; v <= low gives low; anything else (v >= high, NaN) gives high.
template <class S, class D>
void convertClamped(const void* source, void* target, std::size_t count, double low, double high)
{
  const S* __restrict p = static_cast<const S*>(source);
  D* __restrict q = static_cast<D*>(target);
  if constexpr (std::is_integral<S>::value && std::is_integral<D>::value)
  {
    // Integers: the rule is min(max(v, low), high), done in the source type
    // with the range cut to what the source can hold (always non-empty: every
    // target range contains 0).
    const double sourceLow = static_cast<double>(std::numeric_limits<S>::lowest());
    const double sourceHigh = static_cast<double>(std::numeric_limits<S>::max());
    const S lo = static_cast<S>(low > sourceLow ? low : sourceLow);
    const S hi = static_cast<S>(high < sourceHigh ? high : sourceHigh);
    for (std::size_t i = 0; i < count; ++i)
    {
      S v = p[i];
      v = v < lo ? lo : v;
      v = v > hi ? hi : v;
      q[i] = static_cast<D>(v);
    }
  }
  else
  {
    const D lo = static_cast<D>(low);
    const D hi = static_cast<D>(high);
    for (std::size_t i = 0; i < count; ++i)
    {
      const double v = static_cast<double>(p[i]);
      q[i] = (v < high && v > low) ? static_cast<D>(p[i]) : (v <= low ? lo : hi);
    }
  }
}

using ConvertFn = void (*)(const void*, void*, std::size_t, double, double);

template <std::size_t... I>
constexpr std::array<ConvertFn, kFormats * kFormats> makePlainTable(std::index_sequence<I...>)
{
  return {{&convertPlain<Element<I / kFormats>, Element<I % kFormats>>...}};
}
template <std::size_t... I>
constexpr std::array<ConvertFn, kFormats * kFormats> makeClampedTable(std::index_sequence<I...>)
{
  return {{&convertClamped<Element<I / kFormats>, Element<I % kFormats>>...}};
}
// Indexed by source format * 8 + target format.
constexpr std::array<ConvertFn, kFormats * kFormats> kPlain =
    makePlainTable(std::make_index_sequence<kFormats * kFormats>());
constexpr std::array<ConvertFn, kFormats * kFormats> kClamped =
    makeClampedTable(std::make_index_sequence<kFormats * kFormats>());

// Element count to process: the 32-bit count of the descriptor; a wrapped
// count of 0 still has its first element.
std::size_t elementCount(const zorvIpPicDescriptor* pic)
{
  return static_cast<std::size_t>(_zorvIpPicElements(pic));
}
} // namespace

int _zorvIpFuncExtT(zorvIpPicType_t type, unsigned int bitsPerElement, double* min, double* max)
{
  switch (type)
  {
  case ZORV_PIC_SIGNED_INT:
    *max = std::ldexp(1.0, static_cast<int>(bitsPerElement) - 1) - 1.0;
    *min = -*max;
    return 1;
  case ZORV_PIC_UNSIGNED_INT:
    *min = 0.0;
    *max = std::ldexp(1.0, static_cast<int>(bitsPerElement)) - 1.0;
    return 1;
  case ZORV_PIC_FLOAT:
    *min = -static_cast<double>(FLT_MAX);
    *max = static_cast<double>(FLT_MAX);
    return 1;
  default:
    _zorvIpFuncSetErrno(8);
    return 0;
  }
}

int zorvIpFuncExtr(zorvIpPicDescriptor* pic, double* min, double* max)
{
  if (!_zorvIpFuncCheckPic(pic))
    return 0;
  if (pic->data == nullptr)
  {
    _zorvIpFuncSetErrno(2);
    return 0;
  }
  const std::size_t count = elementCount(pic);
  kExtrema[formatIndex(pic->type, pic->bitsPerElement)](pic->data, count != 0 ? count : 1, min, max);
  return 1;
}

int _zorvIpFuncCarryInfo(const zorvIpPicDescriptor* source, zorvIpPicDescriptor* target)
{
  if (source->info == nullptr || target->info == nullptr)
    return 1;
  std::memcpy(target->info->version, source->info->version, sizeof target->info->version);
  _zorvIpPicFreeTags(target->info->tags);
  target->info->tags = _zorvIpPicCloneTags(source->info->tags);
  target->info->carriedValue = source->info->carriedValue;
  return source->info->tags == nullptr || target->info->tags != nullptr ? 1 : 0;
}

zorvIpPicDescriptor* zorvIpFuncConvert(zorvIpPicDescriptor* pic, zorvIpPicType_t type, unsigned int bitsPerElement)
{
  if (!_zorvIpFuncCheckPic(pic))
    return nullptr;
  const int targetFormat = formatIndex(type, bitsPerElement);
  if (targetFormat < 0)
  {
    _zorvIpFuncSetErrno(11);
    return nullptr;
  }
  // Refuse before reading anything when the converted data could not be
  // addressed with the 32-bit sizes of the descriptor.
  zorvIpPicDescriptor header = *pic;
  header.bitsPerElement = bitsPerElement;
  if (!_zorvIpPicCheckedSize(&header, nullptr))
  {
    _zorvIpFuncSetErrno(6);
    return nullptr;
  }

  double low = 0.0, high = 0.0, min = 0.0, max = 0.0;
  _zorvIpFuncExtT(type, bitsPerElement, &low, &high);
  if (!zorvIpFuncExtr(pic, &min, &max))
    return nullptr;

  zorvIpPicDescriptor* result = zorvIpPicCopyHeader(pic, nullptr);
  if (result == nullptr)
  {
    _zorvIpFuncSetErrno(7);
    return nullptr;
  }
  result->type = type;
  result->bitsPerElement = bitsPerElement;
  if (!_zorvIpPicAllocData(result, 0))
  {
    zorvIpPicFree(result);
    _zorvIpFuncSetErrno(6);
    return nullptr;
  }

  // Clamp unless the extrema are known to fit: NaN extrema (a NaN first
  // element) say nothing about the other elements, so they clamp too.
  const bool fits = low <= min && max <= high;
  const std::size_t pair = static_cast<std::size_t>(formatIndex(pic->type, pic->bitsPerElement)) * kFormats +
                           static_cast<std::size_t>(targetFormat);
  (fits ? kPlain : kClamped)[pair](pic->data, result->data, elementCount(pic), low, high);

  if (!_zorvIpFuncCarryInfo(pic, result))
  {
    zorvIpPicFree(result);
    _zorvIpFuncSetErrno(6);
    return nullptr;
  }
  return result;
}
