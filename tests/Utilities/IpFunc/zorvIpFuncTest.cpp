#include "Utilities/IpFunc/zorvIpFunc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

template <class T>
zorvIpPicType_t typeOf()
{
  return std::is_floating_point<T>::value ? ZORV_PIC_FLOAT
         : std::is_signed<T>::value       ? ZORV_PIC_SIGNED_INT
                                          : ZORV_PIC_UNSIGNED_INT;
}

template <class T>
std::string formatName()
{
  return std::to_string(typeOf<T>()) + "/" + std::to_string(8 * sizeof(T));
}

// A 1-D descriptor of element type S holding `values` (each representable in S).
template <class S>
zorvIpPicDescriptor* makePic(const std::vector<double>& values)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = typeOf<S>();
  pic->bitsPerElement = 8 * sizeof(S);
  pic->dim = 1;
  pic->n[0] = static_cast<std::uint32_t>(values.size());
  pic->data = std::malloc(sizeof(S) * values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    static_cast<S*>(pic->data)[i] = static_cast<S>(values[i]);
  return pic;
}

// Values representable in T that probe every conversion rule; NaN never first.
template <class T>
std::vector<double> probeValues()
{
  if constexpr (std::is_integral<T>::value)
  {
    const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    std::vector<double> v = {0.0, 1.0, hi, hi - 1.0, 100.0, 127.0, 128.0, 255.0, 256.0, 32767.0, 65535.0};
    if (lo < 0)
    {
      for (double x : {-1.0, -5.0, -127.0, -128.0, -32767.0, -32768.0, -2147483647.0, lo, lo + 1.0})
        v.push_back(x);
    }
    std::vector<double> kept;
    for (double x : v)
      if (x >= lo && x <= hi)
        kept.push_back(x);
    return kept;
  }
  else
  {
    std::vector<double> v = {0.0,   2.7,    -0.5,  0.5,    -2.7,  127.9,   -127.9, 255.5,
                             -128.5, 65535.5, 3e9, -3e9,   1e20,  -1e20,   kNaN,   kInf,
                             -kInf, static_cast<double>(FLT_MAX), -static_cast<double>(FLT_MAX), -0.0};
    if (sizeof(T) == 8)
    {
      for (double x : {1e40, -1e40, 4294967295.0, 4294967294.75, 2147483646.5, 3.4028235e38, 0.1})
        v.push_back(x);
    }
    std::vector<double> kept;
    for (double x : v)
      kept.push_back(static_cast<double>(static_cast<T>(x)));
    return kept;
  }
}

template <class D>
double targetLow()
{
  return std::is_floating_point<D>::value ? -static_cast<double>(FLT_MAX)
         : std::is_signed<D>::value       ? -static_cast<double>(std::numeric_limits<D>::max())
                                          : 0.0;
}
template <class D>
double targetHigh()
{
  return std::is_floating_point<D>::value ? static_cast<double>(FLT_MAX)
                                          : static_cast<double>(std::numeric_limits<D>::max());
}

// The conversion rules written out value by value: the oracle.
template <class D>
D convertOne(double v, bool clamp)
{
  const double low = targetLow<D>(), high = targetHigh<D>();
  if (clamp)
  {
    if (v < high && v > low)
      return std::is_integral<D>::value ? static_cast<D>(std::trunc(v)) : static_cast<D>(v);
    return v <= low ? static_cast<D>(low) : static_cast<D>(high);
  }
  if (std::is_integral<D>::value && std::isnan(v))
    return static_cast<D>(high);
  return std::is_integral<D>::value ? static_cast<D>(std::trunc(v)) : static_cast<D>(v);
}

// Clamping is needed when the strict-comparison extrema leave the target range.
template <class D>
bool needsClamping(const std::vector<double>& values)
{
  double min = values[0], max = values[0];
  for (double v : values)
  {
    if (v > max)
      max = v;
    if (v < min)
      min = v;
  }
  return targetLow<D>() > min || max > targetHigh<D>();
}

template <class D>
bool sameValue(D a, D b)
{
  if constexpr (std::is_floating_point<D>::value)
    return (std::isnan(a) && std::isnan(b)) || a == b;
  else
    return a == b;
}

// Converts `values` from S to D and compares every element with the oracle.
template <class S, class D>
void checkPair(const std::vector<double>& values, const char* what)
{
  zorvIpPicDescriptor* pic = makePic<S>(values);
  zorvIpPicDescriptor* out = zorvIpFuncConvert(pic, typeOf<D>(), 8 * sizeof(D));
  ASSERT_NE(out, nullptr) << formatName<S>() << " -> " << formatName<D>();
  EXPECT_EQ(out->type, typeOf<D>());
  EXPECT_EQ(out->bitsPerElement, 8 * sizeof(D));
  EXPECT_EQ(out->dim, 1u);
  EXPECT_EQ(out->n[0], values.size());
  const bool clamp = needsClamping<D>(values);
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    const D expected = convertOne<D>(values[i], clamp);
    const D actual = static_cast<const D*>(out->data)[i];
    EXPECT_TRUE(sameValue(actual, expected))
        << what << " " << formatName<S>() << " -> " << formatName<D>() << (clamp ? " clamped" : " plain")
        << ": source " << values[i] << " gave " << +actual << ", expected " << +expected;
  }
  zorvIpPicFree(pic);
  zorvIpPicFree(out);
}

template <class S, class D>
void checkAllRulesForPair()
{
  const std::vector<double> all = probeValues<S>();
  checkPair<S, D>(all, "all probes");
  // The probes that fit the target range: the plain variant.
  std::vector<double> fitting;
  for (double v : all)
    if (!std::isnan(v) && v >= targetLow<D>() && v <= targetHigh<D>())
      fitting.push_back(v);
  ASSERT_FALSE(needsClamping<D>(fitting));
  checkPair<S, D>(fitting, "fitting probes");
}

using Formats = std::tuple<zorvIpInt1_t, zorvIpInt2_t, zorvIpInt4_t, zorvIpUInt1_t, zorvIpUInt2_t, zorvIpUInt4_t,
                           zorvIpFloat4_t, zorvIpFloat8_t>;

template <std::size_t... I>
void checkAllPairs(std::index_sequence<I...>)
{
  (checkAllRulesForPair<std::tuple_element_t<I / 8, Formats>, std::tuple_element_t<I % 8, Formats>>(), ...);
}

template <class S, class D>
std::vector<D> convertValues(const std::vector<double>& values)
{
  zorvIpPicDescriptor* pic = makePic<S>(values);
  zorvIpPicDescriptor* out = zorvIpFuncConvert(pic, typeOf<D>(), 8 * sizeof(D));
  std::vector<D> result;
  if (out != nullptr)
    result.assign(static_cast<const D*>(out->data), static_cast<const D*>(out->data) + values.size());
  zorvIpPicFree(pic);
  zorvIpPicFree(out);
  return result;
}
} // namespace

TEST(ZorvIpFuncExtT, GivesSymmetricSignedRangesAndTheFloatRangeForBothFloatWidths)
{
  struct Case
  {
    zorvIpPicType_t type;
    unsigned int bits;
    double min, max;
  };
  const Case cases[] = {
      {ZORV_PIC_SIGNED_INT, 8, -127.0, 127.0},
      {ZORV_PIC_SIGNED_INT, 16, -32767.0, 32767.0},
      {ZORV_PIC_SIGNED_INT, 32, -2147483647.0, 2147483647.0},
      {ZORV_PIC_SIGNED_INT, 24, -8388607.0, 8388607.0}, // from the bits alone
      {ZORV_PIC_UNSIGNED_INT, 8, 0.0, 255.0},
      {ZORV_PIC_UNSIGNED_INT, 16, 0.0, 65535.0},
      {ZORV_PIC_UNSIGNED_INT, 32, 0.0, 4294967295.0},
      {ZORV_PIC_FLOAT, 32, -3.4028234663852886e38, 3.4028234663852886e38},
      {ZORV_PIC_FLOAT, 64, -3.4028234663852886e38, 3.4028234663852886e38},
      {ZORV_PIC_FLOAT, 16, -3.4028234663852886e38, 3.4028234663852886e38},
  };
  for (const Case& c : cases)
  {
    double min = 1, max = -1;
    EXPECT_EQ(_zorvIpFuncExtT(c.type, c.bits, &min, &max), 1);
    EXPECT_EQ(min, c.min) << c.type << "/" << c.bits;
    EXPECT_EQ(max, c.max) << c.type << "/" << c.bits;
  }
  for (zorvIpPicType_t type : {ZORV_PIC_UNKNOWN, ZORV_PIC_TAG_LIST, static_cast<zorvIpPicType_t>(1)})
  {
    double min = 0, max = 0;
    zorvIpFuncErrno = 0;
    EXPECT_EQ(_zorvIpFuncExtT(type, 8, &min, &max), 0);
    EXPECT_EQ(zorvIpFuncErrno, 8);
  }
}

TEST(ZorvIpFuncExtr, FindsTheExtremaWithStrictComparisonsInStorageOrder)
{
  double min = 0, max = 0;
  zorvIpPicDescriptor* shorts = makePic<short>({5, -3, 300, -32768, 32767, 0});
  EXPECT_EQ(zorvIpFuncExtr(shorts, &min, &max), 1);
  EXPECT_EQ(min, -32768.0);
  EXPECT_EQ(max, 32767.0);
  zorvIpPicFree(shorts);

  zorvIpPicDescriptor* single = makePic<unsigned int>({4000000000.0});
  EXPECT_EQ(zorvIpFuncExtr(single, &min, &max), 1);
  EXPECT_EQ(min, 4000000000.0);
  EXPECT_EQ(max, 4000000000.0);
  zorvIpPicFree(single);

  zorvIpPicDescriptor* middleNaN = makePic<float>({2.0, kNaN, -1.5, 7.25});
  EXPECT_EQ(zorvIpFuncExtr(middleNaN, &min, &max), 1);
  EXPECT_EQ(min, -1.5);
  EXPECT_EQ(max, 7.25);
  zorvIpPicFree(middleNaN);

  zorvIpPicDescriptor* firstNaN = makePic<double>({kNaN, 1.0, -1.0});
  EXPECT_EQ(zorvIpFuncExtr(firstNaN, &min, &max), 1);
  EXPECT_TRUE(std::isnan(min));
  EXPECT_TRUE(std::isnan(max));
  zorvIpPicFree(firstNaN);

  zorvIpPicDescriptor* signedZero = makePic<double>({-0.0, 0.0});
  EXPECT_EQ(zorvIpFuncExtr(signedZero, &min, &max), 1);
  EXPECT_TRUE(std::signbit(min));
  EXPECT_TRUE(std::signbit(max)); // 0.0 is neither greater nor less than -0.0
  zorvIpPicFree(signedZero);
}

TEST(ZorvIpFuncExtr, RefusesAnInvalidDescriptorOrOneWithoutData)
{
  double min = 0, max = 0;
  zorvIpFuncErrno = 0;
  EXPECT_EQ(zorvIpFuncExtr(nullptr, &min, &max), 0);
  EXPECT_EQ(zorvIpFuncErrno, 2);
  zorvIpPicDescriptor* pic = makePic<unsigned char>({1, 2});
  pic->bitsPerElement = 24;
  EXPECT_EQ(zorvIpFuncExtr(pic, &min, &max), 0);
  EXPECT_EQ(zorvIpFuncErrno, 8);
  pic->bitsPerElement = 8;
  std::free(pic->data);
  pic->data = nullptr;
  zorvIpFuncErrno = 0;
  EXPECT_EQ(zorvIpFuncExtr(pic, &min, &max), 0);
  EXPECT_EQ(zorvIpFuncErrno, 2);
  zorvIpPicFree(pic);
}

TEST(ZorvIpFuncConvert, FollowsTheConversionRulesForAllSixtyFourFormatPairs)
{
  checkAllPairs(std::make_index_sequence<64>());
}

TEST(ZorvIpFuncConvert, ClampsOnlyWhenTheSourceRangeDoesNotFit)
{
  EXPECT_EQ((convertValues<short, unsigned char>({-5, 0, 300})), (std::vector<unsigned char>{0, 0, 255}));
  EXPECT_EQ((convertValues<short, unsigned char>({0, 1})), (std::vector<unsigned char>{0, 1}));
  EXPECT_EQ((convertValues<signed char, signed char>({-128, 5})), (std::vector<signed char>{-127, 5}));
  EXPECT_EQ((convertValues<float, short>({2.7, -0.5})), (std::vector<short>{2, 0}));
  EXPECT_EQ((convertValues<double, float>({1e40}))[0], 3.4028234663852886e38f);
  // The float range applies to doubles too.
  EXPECT_EQ((convertValues<double, double>({1e40, -1e300, 1.0})), (std::vector<double>{FLT_MAX, -FLT_MAX, 1.0}));
}

TEST(ZorvIpFuncConvert, TurnsNaNIntoTheTargetMaximum)
{
  // Clamping variant (a value needs clamping): NaN becomes the maximum.
  const std::vector<short> clamped = convertValues<float, short>({1.0, kNaN, 1e6, -1e6});
  EXPECT_EQ(clamped, (std::vector<short>{1, 32767, 32767, -32767}));
  const std::vector<float> toFloat = convertValues<double, float>({1.0, kNaN, 1e40});
  EXPECT_EQ(toFloat, (std::vector<float>{1.0f, FLT_MAX, FLT_MAX}));
  // Plain variant, floating target: NaN stays NaN.
  const std::vector<float> plain = convertValues<float, float>({1.0, kNaN, 2.0});
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_TRUE(std::isnan(plain[1]));
  // Plain variant, integer target: NaN cannot be converted; it becomes the
  // maximum as in the clamping variant.
  EXPECT_EQ((convertValues<float, unsigned char>({1.0, kNaN, 2.5})), (std::vector<unsigned char>{1, 255, 2}));
}

TEST(ZorvIpFuncConvert, ClampsWhenANaNFirstElementHidesTheExtrema)
{
  // The extrema of a volume starting with NaN are NaN and tell nothing about
  // the other elements, which are clamped rather than converted out of range.
  EXPECT_EQ((convertValues<double, unsigned char>({kNaN, 300.0, -5.0, 7.9})),
            (std::vector<unsigned char>{255, 255, 0, 7}));
  EXPECT_EQ((convertValues<double, float>({kNaN, 1e40, -1e40, 0.5})),
            (std::vector<float>{FLT_MAX, FLT_MAX, -FLT_MAX, 0.5f}));
}

TEST(ZorvIpFuncConvert, KeepsExtentsAndCarriesVersionTagsAndCarriedValue)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = ZORV_PIC_SIGNED_INT;
  pic->bitsPerElement = 16;
  pic->dim = 3;
  pic->n[0] = 3;
  pic->n[1] = 2;
  pic->n[2] = 2;
  pic->n[3] = 5; // beyond dim: zeroed by the check
  pic->data = std::calloc(12, sizeof(short));
  static_cast<short*>(pic->data)[11] = 42;
  std::memcpy(pic->info->version, "PIC VERSION 3.00 converted here ", 32);
  pic->info->carriedValue = 17;
  zorvIpPicTSV_t* tsv = static_cast<zorvIpPicTSV_t*>(std::calloc(1, sizeof(zorvIpPicTSV_t)));
  std::strcpy(tsv->name, "SOURCE HEADER");
  tsv->type = ZORV_PIC_UNSIGNED_INT;
  tsv->bitsPerElement = 8;
  tsv->dim = 1;
  tsv->n[0] = 3;
  tsv->value = std::malloc(3);
  std::memcpy(tsv->value, "abc", 3);
  pic->info->tags = _zorvIpPicAppendTag(nullptr, tsv);

  zorvIpPicDescriptor* out = zorvIpFuncConvert(pic, ZORV_PIC_FLOAT, 32);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(pic->n[3], 0u);
  EXPECT_EQ(out->dim, 3u);
  EXPECT_EQ(out->n[0], 3u);
  EXPECT_EQ(out->n[1], 2u);
  EXPECT_EQ(out->n[2], 2u);
  EXPECT_EQ(out->n[3], 0u);
  EXPECT_EQ(static_cast<float*>(out->data)[11], 42.0f);
  EXPECT_EQ(std::memcmp(out->info->version, pic->info->version, 32), 0);
  EXPECT_EQ(out->info->carriedValue, 17u);
  ASSERT_NE(out->info->tags, nullptr);
  EXPECT_NE(out->info->tags, pic->info->tags);
  EXPECT_NE(out->info->tags->tag, pic->info->tags->tag);
  EXPECT_NE(out->info->tags->tag->value, pic->info->tags->tag->value);
  EXPECT_EQ(std::string(out->info->tags->tag->name), std::string(pic->info->tags->tag->name));
  EXPECT_EQ(std::memcmp(out->info->tags->tag->value, "abc", 3), 0);
  EXPECT_EQ(out->info->tags->next, nullptr);
  // The source keeps its own data and tags.
  EXPECT_EQ(pic->type, ZORV_PIC_SIGNED_INT);
  EXPECT_EQ(static_cast<short*>(pic->data)[11], 42);
  zorvIpPicFree(out);
  EXPECT_EQ(std::memcmp(pic->info->tags->tag->value, "abc", 3), 0);
  zorvIpPicFree(pic);
}

TEST(ZorvIpFuncConvert, RefusesInvalidSourcesAndTargetsSilentlyWithTheirErrorNumbers)
{
  struct Case
  {
    const char* what;
    std::uint32_t sourceBits, dim, n0;
    zorvIpPicType_t targetType;
    unsigned int targetBits;
    int error;
  };
  const Case cases[] = {
      {"source with 24 bits", 24, 1, 3, ZORV_PIC_UNSIGNED_INT, 8, 8},
      {"source with dim 0", 8, 0, 3, ZORV_PIC_UNSIGNED_INT, 8, 3},
      {"source with dim 9", 8, 9, 3, ZORV_PIC_UNSIGNED_INT, 8, 3},
      {"source with extent 0", 8, 1, 0, ZORV_PIC_UNSIGNED_INT, 8, 4},
      {"target 4/24", 8, 1, 3, ZORV_PIC_UNSIGNED_INT, 24, 11},
      {"target 5/16", 8, 1, 3, ZORV_PIC_FLOAT, 16, 11},
      {"target 5/8", 8, 1, 3, ZORV_PIC_FLOAT, 8, 11},
      {"target 3/64", 8, 1, 3, ZORV_PIC_SIGNED_INT, 64, 11},
      {"target 0/8", 8, 1, 3, ZORV_PIC_UNKNOWN, 8, 11},
      {"target 8/8", 8, 1, 3, ZORV_PIC_TAG_LIST, 8, 11},
  };
  for (const Case& c : cases)
  {
    zorvIpPicDescriptor* pic = makePic<unsigned char>({1, 2, 3});
    pic->bitsPerElement = c.sourceBits;
    pic->dim = c.dim;
    pic->n[0] = c.n0;
    zorvIpFuncErrno = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(zorvIpFuncConvert(pic, c.targetType, c.targetBits), nullptr) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what << " printed";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what << " printed";
    EXPECT_EQ(zorvIpFuncErrno, c.error) << c.what;
    EXPECT_EQ(pic->type, ZORV_PIC_UNSIGNED_INT) << c.what;
    EXPECT_EQ(pic->bitsPerElement, c.sourceBits) << c.what;
    EXPECT_EQ(std::memcmp(pic->data, "\x01\x02\x03", 3), 0) << c.what;
    zorvIpPicFree(pic);
  }
  zorvIpFuncErrno = 0;
  EXPECT_EQ(zorvIpFuncConvert(nullptr, ZORV_PIC_UNSIGNED_INT, 8), nullptr);
  EXPECT_EQ(zorvIpFuncErrno, 2);
}

TEST(ZorvIpFuncConvert, RefusesATargetWhoseSizeWrapsPast32Bits)
{
  // The extents are large, the data a small stand-in: the refusal comes
  // before any element is read. 2^16 x 2^16 elements wrap to 0; 2^30 bytes
  // of source become 2^32 bytes of floats, which wrap to 0 as well.
  struct Case
  {
    std::uint32_t n0, n1, n2;
    zorvIpPicType_t targetType;
    unsigned int targetBits;
  };
  const Case cases[] = {
      {65536, 65536, 1, ZORV_PIC_UNSIGNED_INT, 8},
      {1024, 1024, 1024, ZORV_PIC_FLOAT, 32},
      {2048, 2048, 1025, ZORV_PIC_UNSIGNED_INT, 8},
  };
  for (const Case& c : cases)
  {
    zorvIpPicDescriptor* pic = zorvIpPicNew();
    pic->type = ZORV_PIC_UNSIGNED_INT;
    pic->bitsPerElement = 8;
    pic->dim = 3;
    pic->n[0] = c.n0;
    pic->n[1] = c.n1;
    pic->n[2] = c.n2;
    unsigned char standIn[8] = {};
    pic->data = standIn;
    zorvIpFuncErrno = 0;
    EXPECT_EQ(zorvIpFuncConvert(pic, c.targetType, c.targetBits), nullptr) << c.n0 << "x" << c.n1 << "x" << c.n2;
    EXPECT_EQ(zorvIpFuncErrno, 6);
    pic->data = nullptr;
    zorvIpPicFree(pic);
  }
}

TEST(ZorvIpFuncCarryInfo, ReplacesTheTargetTagsWithACopy)
{
  zorvIpPicDescriptor* source = zorvIpPicNew();
  zorvIpPicDescriptor* target = zorvIpPicNew();
  zorvIpPicTSV_t* old = static_cast<zorvIpPicTSV_t*>(std::calloc(1, sizeof(zorvIpPicTSV_t)));
  std::strcpy(old->name, "old");
  target->info->tags = _zorvIpPicAppendTag(nullptr, old);
  std::memcpy(source->info->version, "VERSION OF THE SOURCE           ", 32);
  source->info->carriedValue = 3;
  EXPECT_EQ(_zorvIpFuncCarryInfo(source, target), 1);
  EXPECT_EQ(target->info->tags, nullptr);
  EXPECT_EQ(std::memcmp(target->info->version, source->info->version, 32), 0);
  EXPECT_EQ(target->info->carriedValue, 3u);
  zorvIpPicFree(source);
  zorvIpPicFree(target);
}
