#include "descriptor/zorvIpPicDescriptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// A descriptor of the given header, optionally with pixel data 0, 1, 2, ...
zorvIpPicDescriptor* makePic(zorvIpPicType_t type, std::uint32_t bits, std::uint32_t dim,
                             std::initializer_list<std::uint32_t> extents, bool withData)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = type;
  pic->bitsPerElement = bits;
  pic->dim = dim;
  std::uint32_t i = 0;
  for (std::uint32_t n : extents)
    pic->n[i++] = n;
  if (withData)
  {
    const std::uint32_t size = _zorvIpPicSize(pic);
    pic->data = std::malloc(size);
    for (std::uint32_t b = 0; b < size; ++b)
      static_cast<unsigned char*>(pic->data)[b] = static_cast<unsigned char>(b);
  }
  return pic;
}

// A tag record with the given name and a value of `bytes` bytes (8 bits, 1-D).
zorvIpPicTSV_t* makeTag(const char* name, std::uint32_t bytes, unsigned char fill)
{
  zorvIpPicTSV_t* tsv = static_cast<zorvIpPicTSV_t*>(std::calloc(1, sizeof(zorvIpPicTSV_t)));
  std::strcpy(tsv->name, name);
  tsv->type = ZORV_PIC_UNSIGNED_INT;
  tsv->bitsPerElement = 8;
  tsv->dim = 1;
  tsv->n[0] = bytes;
  tsv->value = std::malloc(bytes);
  std::memset(tsv->value, fill, bytes);
  return tsv;
}

std::string tagName(const _zorvIpPicTagsElement_t* e)
{
  return std::string(e->tag->name);
}
} // namespace

TEST(ZorvIpPicNew, MakesAnEmptyDescriptorWithAFreshInfoRecord)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  ASSERT_NE(pic, nullptr);
  ASSERT_NE(pic->info, nullptr);
  EXPECT_EQ(pic->data, nullptr);
  EXPECT_EQ(pic->type, 0);
  EXPECT_EQ(pic->dim, 0u);
  EXPECT_EQ(std::string(pic->info->version, 32), "PIC VERSION 3.00" + std::string(16, ' '));
  EXPECT_EQ(pic->info->tags, nullptr);
  EXPECT_EQ(pic->info->carriedValue, 0u);
  EXPECT_EQ(pic->info->reserved1, 0u);
  EXPECT_EQ(pic->info->reserved2, 0u);
  EXPECT_EQ(pic->info->reserved3, 0u);
  EXPECT_EQ(pic->info->startValue, 1u);
  zorvIpPicFree(pic);
  zorvIpPicFree(nullptr);
  zorvIpPicClear(nullptr);
}

TEST(ZorvIpPicDescriptor, HasTheFieldOrderOfTheRecord)
{
  EXPECT_EQ(offsetof(zorvIpPicDescriptor, data), 0u);
  EXPECT_LT(offsetof(zorvIpPicDescriptor, data), offsetof(zorvIpPicDescriptor, info));
  EXPECT_LT(offsetof(zorvIpPicDescriptor, info), offsetof(zorvIpPicDescriptor, type));
  EXPECT_LT(offsetof(zorvIpPicDescriptor, type), offsetof(zorvIpPicDescriptor, bitsPerElement));
  EXPECT_LT(offsetof(zorvIpPicDescriptor, bitsPerElement), offsetof(zorvIpPicDescriptor, dim));
  EXPECT_LT(offsetof(zorvIpPicDescriptor, dim), offsetof(zorvIpPicDescriptor, n));
  EXPECT_EQ(sizeof(zorvIpPicType_t), 4u);
  EXPECT_EQ(offsetof(zorvIpPicTSV_t, type), 36u); // 33 name characters, then aligned
  EXPECT_LT(offsetof(zorvIpPicInfo_t, version), offsetof(zorvIpPicInfo_t, tags));
  EXPECT_LT(offsetof(zorvIpPicInfo_t, reserved3), offsetof(zorvIpPicInfo_t, startValue));
}

TEST(ZorvIpPicClear, FreesDataAndTagsButKeepsTheExtents)
{
  zorvIpPicDescriptor* pic = makePic(ZORV_PIC_UNSIGNED_INT, 8, 3, {2, 3, 4}, true);
  pic->info->tags = _zorvIpPicAppendTag(nullptr, makeTag("a", 4, 1));
  zorvIpPicClear(pic);
  EXPECT_EQ(pic->data, nullptr);
  EXPECT_EQ(pic->info->tags, nullptr);
  EXPECT_EQ(pic->type, 0);
  EXPECT_EQ(pic->dim, 3u);
  EXPECT_EQ(pic->n[0], 2u);
  EXPECT_EQ(pic->n[2], 4u);
  EXPECT_EQ(_zorvIpPicElements(pic), 24u);
  zorvIpPicFree(pic);
}

struct CheckCase
{
  zorvIpPicType_t type;
  std::uint32_t bits;
  std::uint32_t dim;
  std::uint32_t n0;
  int result;
  int error;
};

TEST(ZorvIpFuncCheckPic, AcceptsOnlyTheSupportedFormatsAndShapes)
{
  const CheckCase cases[] = {
      {ZORV_PIC_SIGNED_INT, 8, 3, 4, 1, 0},    {ZORV_PIC_SIGNED_INT, 16, 3, 4, 1, 0},
      {ZORV_PIC_SIGNED_INT, 32, 3, 4, 1, 0},   {ZORV_PIC_UNSIGNED_INT, 8, 1, 4, 1, 0},
      {ZORV_PIC_UNSIGNED_INT, 16, 8, 4, 1, 0}, {ZORV_PIC_UNSIGNED_INT, 32, 3, 4, 1, 0},
      {ZORV_PIC_FLOAT, 32, 3, 4, 1, 0},        {ZORV_PIC_FLOAT, 64, 3, 4, 1, 0},
      {ZORV_PIC_UNSIGNED_INT, 24, 3, 4, 0, 8}, {ZORV_PIC_FLOAT, 16, 3, 4, 0, 8},
      {ZORV_PIC_FLOAT, 8, 3, 4, 0, 8},         {ZORV_PIC_SIGNED_INT, 64, 3, 4, 0, 8},
      {ZORV_PIC_UNKNOWN, 8, 3, 4, 0, 8},       {ZORV_PIC_TAG_LIST, 8, 3, 4, 0, 8},
      {ZORV_PIC_UNSIGNED_INT, 8, 0, 4, 0, 3},  {ZORV_PIC_UNSIGNED_INT, 8, 9, 4, 0, 3},
      {ZORV_PIC_UNSIGNED_INT, 8, 3, 0, 0, 4},  {ZORV_PIC_UNSIGNED_INT, 24, 3, 0, 0, 4},
  };
  for (const CheckCase& c : cases)
  {
    zorvIpPicDescriptor* pic = makePic(c.type, c.bits, c.dim, {}, false);
    for (std::uint32_t i = 0; i < 8; ++i)
      pic->n[i] = 4;
    pic->n[0] = c.n0;
    zorvIpFuncErrno = 0;
    EXPECT_EQ(_zorvIpFuncCheckPic(pic), c.result) << "type " << c.type << " bits " << c.bits << " dim " << c.dim;
    EXPECT_EQ(zorvIpFuncErrno, c.error) << "type " << c.type << " bits " << c.bits << " dim " << c.dim;
    zorvIpPicFree(pic);
  }
  zorvIpFuncErrno = 0;
  EXPECT_EQ(_zorvIpFuncCheckPic(nullptr), 0);
  EXPECT_EQ(zorvIpFuncErrno, 2);
}

TEST(ZorvIpFuncCheckPic, ZeroesTheExtentsBeyondTheDimension)
{
  zorvIpPicDescriptor* pic = makePic(ZORV_PIC_UNSIGNED_INT, 8, 3, {4, 4, 4, 9, 9, 9, 9, 9}, false);
  EXPECT_EQ(_zorvIpFuncCheckPic(pic), 1);
  const std::uint32_t expected[8] = {4, 4, 4, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(pic->n[i], expected[i]) << i;
  zorvIpPicFree(pic);
}

TEST(ZorvIpPicSize, DividesTheBitsFirstWhileTheTagSizeDividesLast)
{
  struct SizeCase
  {
    std::uint32_t bits, dim, n0, n1;
    std::uint32_t elements, size, tsvSize;
  };
  const SizeCase cases[] = {
      {12, 1, 10, 0, 10, 10, 15}, {8, 2, 3, 5, 15, 15, 15},  {16, 2, 3, 5, 15, 30, 30},
      {1, 1, 9, 0, 9, 0, 1},      {64, 1, 2, 0, 2, 16, 16},  {8, 0, 7, 7, 0, 0, 0},
      // 32-bit arithmetic: 65536 * 65536 wraps to 0 elements.
      {8, 2, 65536, 65536, 0, 0, 0},
  };
  for (const SizeCase& c : cases)
  {
    zorvIpPicDescriptor* pic = makePic(ZORV_PIC_UNSIGNED_INT, c.bits, c.dim, {c.n0, c.n1}, false);
    zorvIpPicTSV_t tsv{};
    tsv.bitsPerElement = c.bits;
    tsv.dim = c.dim;
    tsv.n[0] = c.n0;
    tsv.n[1] = c.n1;
    EXPECT_EQ(_zorvIpPicElements(pic), c.elements) << c.bits << " bits, " << c.n0 << " x " << c.n1;
    EXPECT_EQ(_zorvIpPicSize(pic), c.size) << c.bits << " bits, " << c.n0 << " x " << c.n1;
    EXPECT_EQ(_zorvIpPicTSVSize(&tsv), c.tsvSize) << c.bits << " bits, " << c.n0 << " x " << c.n1;
    zorvIpPicFree(pic);
  }
}

TEST(ZorvIpPicCheckedSize, RefusesSizesThatWrapPast32Bits)
{
  struct Case
  {
    std::uint32_t bits, dim, n0, n1, n2;
    int ok;
    std::size_t bytes;
  };
  const Case cases[] = {
      {8, 3, 2, 3, 4, 1, 24},
      {32, 3, 2, 3, 4, 1, 96},
      {8, 0, 2, 3, 4, 1, 0},
      {8, 2, 65535, 65537, 0, 1, 4294967295u},  // exactly 2^32 - 1 bytes
      {8, 2, 65536, 65536, 0, 0, 0},            // element count wraps to 0
      {8, 3, 2048, 2048, 1025, 0, 0},           // element count wraps to 2^22
      {32, 3, 1024, 1024, 1024, 0, 0},          // element count fits, bytes wrap to 0
      {16, 3, 512, 512, 512, 1, 268435456u},
      {8, 9, 2, 2, 2, 0, 0},                    // more extents than a record has
  };
  for (const Case& c : cases)
  {
    zorvIpPicDescriptor* pic = makePic(ZORV_PIC_UNSIGNED_INT, c.bits, c.dim, {c.n0, c.n1, c.n2, 1, 1, 1, 1, 1}, false);
    std::size_t bytes = 12345;
    EXPECT_EQ(_zorvIpPicCheckedSize(pic, &bytes), c.ok) << c.n0 << " x " << c.n1 << " x " << c.n2;
    EXPECT_EQ(bytes, c.ok ? c.bytes : 12345u) << c.n0 << " x " << c.n1 << " x " << c.n2;
    if (c.ok && c.dim <= 8)
    {
      EXPECT_EQ(bytes, _zorvIpPicSize(pic));
    }
    zorvIpPicFree(pic);
  }
}

TEST(ZorvIpPicAllocData, AllocatesTheCheckedSizeOrRefusesWithErrorSix)
{
  zorvIpPicDescriptor* pic = makePic(ZORV_PIC_FLOAT, 32, 3, {3, 4, 5}, false);
  ASSERT_EQ(_zorvIpPicAllocData(pic, 1), 1);
  ASSERT_NE(pic->data, nullptr);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(static_cast<float*>(pic->data)[i], 0.0f);
  void* before = pic->data;
  pic->n[0] = 65536;
  pic->n[1] = 65536;
  zorvIpFuncErrno = 0;
  EXPECT_EQ(_zorvIpPicAllocData(pic, 0), 0);
  EXPECT_EQ(zorvIpFuncErrno, 6);
  EXPECT_EQ(pic->data, before);
  zorvIpPicFree(pic);
}

TEST(ZorvIpPicAppendTag, PadsTheNameToThirtyTwoCharactersAndAppendsAtTheEnd)
{
  _zorvIpPicTagsElement_t* head = _zorvIpPicAppendTag(nullptr, makeTag("abc", 3, 0));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(tagName(head), "abc" + std::string(29, ' '));
  EXPECT_EQ(head->prev, nullptr);
  EXPECT_EQ(head->next, nullptr);

  zorvIpPicTSV_t* full = makeTag("", 1, 0);
  std::memcpy(full->name, "0123456789012345678901234567890123", 33); // 33 characters, no terminator
  EXPECT_EQ(_zorvIpPicAppendTag(head, full), head);
  EXPECT_EQ(_zorvIpPicAppendTag(head, makeTag("", 1, 0)), head);
  ASSERT_NE(head->next, nullptr);
  ASSERT_NE(head->next->next, nullptr);
  EXPECT_EQ(tagName(head->next), "01234567890123456789012345678901");
  EXPECT_EQ(tagName(head->next->next), std::string(32, ' '));
  EXPECT_EQ(head->next->prev, head);
  EXPECT_EQ(head->next->next->prev, head->next);
  EXPECT_EQ(head->next->next->next, nullptr);
  _zorvIpPicFreeTags(head);
}

TEST(ZorvIpPicCloneTags, CopiesEveryRecordAndNestedListDeeply)
{
  zorvIpPicTSV_t* nested = static_cast<zorvIpPicTSV_t*>(std::calloc(1, sizeof(zorvIpPicTSV_t)));
  std::strcpy(nested->name, "nested");
  nested->type = ZORV_PIC_TAG_LIST;
  nested->dim = 1;
  nested->n[0] = 1;
  nested->value = _zorvIpPicAppendTag(nullptr, makeTag("inner", 5, 9));
  zorvIpPicTSV_t* odd = makeTag("twelve", 0, 0);
  std::free(odd->value);
  odd->bitsPerElement = 12;
  odd->n[0] = 10; // 15 bytes
  odd->value = std::malloc(15);
  std::memset(odd->value, 4, 15);

  _zorvIpPicTagsElement_t* head = _zorvIpPicAppendTag(nullptr, makeTag("first", 4, 7));
  _zorvIpPicAppendTag(head, nested);
  _zorvIpPicAppendTag(head, odd);

  _zorvIpPicTagsElement_t* copy = _zorvIpPicCloneTags(head);
  ASSERT_NE(copy, nullptr);
  const _zorvIpPicTagsElement_t* a = head;
  const _zorvIpPicTagsElement_t* b = copy;
  EXPECT_EQ(b->prev, nullptr);
  for (int i = 0; i < 3; ++i, a = a->next, b = b->next)
  {
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->tag, a->tag);
    EXPECT_NE(b->tag->value, a->tag->value);
    EXPECT_EQ(tagName(b), tagName(a));
    EXPECT_EQ(b->tag->type, a->tag->type);
    EXPECT_EQ(b->tag->bitsPerElement, a->tag->bitsPerElement);
    EXPECT_EQ(b->tag->dim, a->tag->dim);
    EXPECT_EQ(b->tag->n[0], a->tag->n[0]);
    if (a->tag->type != ZORV_PIC_TAG_LIST)
    {
      EXPECT_EQ(std::memcmp(b->tag->value, a->tag->value, _zorvIpPicTSVSize(a->tag)), 0);
    }
  }
  EXPECT_EQ(b, nullptr);
  const _zorvIpPicTagsElement_t* inner = static_cast<const _zorvIpPicTagsElement_t*>(copy->next->tag->value);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(tagName(inner), "inner" + std::string(27, ' '));
  EXPECT_NE(inner, nested->value);
  EXPECT_EQ(static_cast<unsigned char*>(inner->tag->value)[4], 9);

  EXPECT_EQ(_zorvIpPicCloneTags(nullptr), nullptr);
  _zorvIpPicFreeTags(head);
  _zorvIpPicFreeTags(copy);
}

TEST(ZorvIpPicCopyHeader, CopiesTheUsedExtentsIntoAClearedTarget)
{
  zorvIpPicDescriptor* source = makePic(ZORV_PIC_SIGNED_INT, 16, 2, {5, 6, 7}, true);
  zorvIpPicDescriptor* target = makePic(ZORV_PIC_FLOAT, 32, 3, {1, 1, 9}, true);
  target->info->tags = _zorvIpPicAppendTag(nullptr, makeTag("t", 1, 0));
  std::memcpy(target->info->version, "OTHER", 5);
  EXPECT_EQ(zorvIpPicCopyHeader(source, target), target);
  EXPECT_EQ(target->data, nullptr);
  EXPECT_EQ(target->info->tags, nullptr);
  EXPECT_EQ(target->type, ZORV_PIC_SIGNED_INT);
  EXPECT_EQ(target->bitsPerElement, 16u);
  EXPECT_EQ(target->dim, 2u);
  EXPECT_EQ(target->n[0], 5u);
  EXPECT_EQ(target->n[1], 6u);
  EXPECT_EQ(target->n[2], 9u); // beyond dim: untouched
  EXPECT_EQ(std::string(target->info->version, 5), "OTHER");

  zorvIpPicDescriptor* fresh = zorvIpPicCopyHeader(source, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->n[1], 6u);
  EXPECT_EQ(fresh->n[2], 0u);
  EXPECT_EQ(fresh->data, nullptr);
  zorvIpFuncErrno = 0;
  EXPECT_EQ(zorvIpPicCopyHeader(nullptr, nullptr), nullptr);
  EXPECT_EQ(zorvIpFuncErrno, 2);
  zorvIpPicFree(source);
  zorvIpPicFree(target);
  zorvIpPicFree(fresh);
}

TEST(ZorvIpPicClone, CopiesHeaderVersionTagsCarriedValueAndData)
{
  for (bool withData : {true, false})
  {
    zorvIpPicDescriptor* pic = makePic(ZORV_PIC_UNSIGNED_INT, 16, 3, {3, 4, 5}, withData);
    pic->info->tags = _zorvIpPicAppendTag(nullptr, makeTag("spacing", 12, 3));
    std::memcpy(pic->info->version, "PIC VERSION 9.99 with some text ", 32);
    pic->info->carriedValue = 42;
    zorvIpPicDescriptor* clone = zorvIpPicClone(pic);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->info, pic->info);
    EXPECT_EQ(clone->type, pic->type);
    EXPECT_EQ(clone->bitsPerElement, 16u);
    EXPECT_EQ(clone->dim, 3u);
    EXPECT_EQ(clone->n[2], 5u);
    EXPECT_EQ(std::memcmp(clone->info->version, pic->info->version, 32), 0);
    EXPECT_EQ(clone->info->carriedValue, 42u);
    ASSERT_NE(clone->info->tags, nullptr);
    EXPECT_NE(clone->info->tags, pic->info->tags);
    EXPECT_NE(clone->info->tags->tag, pic->info->tags->tag);
    EXPECT_EQ(tagName(clone->info->tags), tagName(pic->info->tags));
    if (withData)
    {
      ASSERT_NE(clone->data, nullptr);
      EXPECT_NE(clone->data, pic->data);
      EXPECT_EQ(std::memcmp(clone->data, pic->data, 120), 0);
    }
    else
    {
      EXPECT_EQ(clone->data, nullptr);
    }
    zorvIpPicFree(pic);
    zorvIpPicFree(clone);
  }
}

TEST(ZorvIpPicClone, RefusesDataWhoseSizeWrapsPast32Bits)
{
  // 65536 x 65536 x 1 bytes: the 32-bit size is 0, the true size 4 GiB. The
  // data pointer is a small stand-in; a refusing clone never reads it.
  zorvIpPicDescriptor* pic = makePic(ZORV_PIC_UNSIGNED_INT, 8, 3, {65536, 65536, 1}, false);
  unsigned char standIn[16] = {};
  pic->data = standIn;
  zorvIpFuncErrno = 0;
  EXPECT_EQ(zorvIpPicClone(pic), nullptr);
  EXPECT_EQ(zorvIpFuncErrno, 6);
  pic->data = nullptr;
  // Without data there is nothing to allocate, so the header clones.
  zorvIpPicDescriptor* clone = zorvIpPicClone(pic);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->n[1], 65536u);
  zorvIpPicFree(clone);
  zorvIpPicFree(pic);
}

TEST(ZorvIpFuncSetErrno, StoresTheErrorNumber)
{
  _zorvIpFuncSetErrno(11);
  EXPECT_EQ(zorvIpFuncErrno, 11);
  _zorvIpFuncSetErrno(0);
  EXPECT_EQ(zorvIpFuncErrno, 0);
}
