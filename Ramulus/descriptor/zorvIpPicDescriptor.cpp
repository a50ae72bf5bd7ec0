#include "descriptor/zorvIpPicDescriptor.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

int zorvIpFuncErrno = 0;

namespace
{
const char kVersion[] = "PIC VERSION 3.00";

// The number of extents a record can hold, whatever its dim says.
inline std::uint32_t usedDims(std::uint32_t dim)
{
  return dim < 8u ? dim : 8u;
}

// Pixel data of `bytes` bytes (at least one), zero-filled when `clear` is set,
// from malloc/calloc so that whoever frees the descriptor can free it. Large
// blocks ask the kernel for transparent huge pages: filling a fresh volume
// otherwise spends most of its time in page faults, one per 4 KiB. The advice
// changes nothing about the block's ownership or contents.
void* allocPixels(std::size_t bytes, bool clear)
{
  const std::size_t request = bytes != 0 ? bytes : 1;
  void* data = clear ? std::calloc(request, 1) : std::malloc(request);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const std::size_t huge = std::size_t(2) << 20;
  if (data != nullptr && request >= 4 * huge)
  {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + huge - 1) & ~std::uintptr_t(huge - 1);
    const std::uintptr_t last = (start + request) & ~std::uintptr_t(huge - 1);
    if (last > first)
      madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
  return data;
}

// Pads the record's name and appends an entry for it; false (list
// unchanged) when no entry can be made.
bool appendTag(_zorvIpPicTagsElement_t*& head, zorvIpPicTSV_t* tsv)
{
  std::size_t length = 0;
  while (length < 32 && tsv->name[length] != '\0')
    ++length;
  for (std::size_t i = length; i < 32; ++i)
    tsv->name[i] = ' ';
  tsv->name[32] = '\0';

  _zorvIpPicTagsElement_t* entry =
      static_cast<_zorvIpPicTagsElement_t*>(std::malloc(sizeof(_zorvIpPicTagsElement_t)));
  if (entry == nullptr)
    return false;
  entry->tag = tsv;
  entry->next = nullptr;
  entry->prev = nullptr;
  if (head == nullptr)
  {
    head = entry;
    return true;
  }
  _zorvIpPicTagsElement_t* last = head;
  while (last->next != nullptr)
    last = last->next;
  last->next = entry;
  entry->prev = last;
  return true;
}

// Clones one list; `ok` turns false when memory runs out (the partial copy is
// freed and null answered), which tells a failure apart from an empty list.
_zorvIpPicTagsElement_t* cloneTags(const _zorvIpPicTagsElement_t* head, bool& ok)
{
  _zorvIpPicTagsElement_t* copy = nullptr;
  for (const _zorvIpPicTagsElement_t* e = head; e != nullptr; e = e->next)
  {
    const zorvIpPicTSV_t* src = e->tag;
    if (src == nullptr)
      continue;
    zorvIpPicTSV_t* tsv = static_cast<zorvIpPicTSV_t*>(std::calloc(1, sizeof(zorvIpPicTSV_t)));
    if (tsv == nullptr)
    {
      ok = false;
      break;
    }
    std::memcpy(tsv->name, src->name, 32);
    tsv->name[32] = '\0';
    tsv->type = src->type;
    tsv->bitsPerElement = src->bitsPerElement;
    tsv->dim = src->dim;
    for (std::uint32_t i = 0; i < usedDims(src->dim); ++i)
      tsv->n[i] = src->n[i];
    if (src->type == ZORV_PIC_TAG_LIST)
    {
      tsv->value = cloneTags(static_cast<const _zorvIpPicTagsElement_t*>(src->value), ok);
    }
    else if (src->value != nullptr)
    {
      const std::uint32_t size = _zorvIpPicTSVSize(src);
      tsv->value = std::malloc(size != 0 ? size : 1);
      if (tsv->value == nullptr)
        ok = false;
      else
        std::memcpy(tsv->value, src->value, size);
    }
    // A record that could not be completed or appended is freed here; the
    // records already in `copy` are freed with it below.
    if (!ok || !appendTag(copy, tsv))
    {
      ok = false;
      if (tsv->type == ZORV_PIC_TAG_LIST)
        _zorvIpPicFreeTags(static_cast<_zorvIpPicTagsElement_t*>(tsv->value));
      else
        std::free(tsv->value);
      std::free(tsv);
      break;
    }
  }
  if (!ok)
  {
    _zorvIpPicFreeTags(copy);
    return nullptr;
  }
  return copy;
}
} // namespace

void _zorvIpFuncSetErrno(int error)
{
  zorvIpFuncErrno = error;
}

zorvIpPicDescriptor* zorvIpPicNew()
{
  zorvIpPicDescriptor* pic = static_cast<zorvIpPicDescriptor*>(std::calloc(1, sizeof(zorvIpPicDescriptor)));
  if (pic == nullptr)
    return nullptr;
  zorvIpPicInfo_t* info = static_cast<zorvIpPicInfo_t*>(std::calloc(1, sizeof(zorvIpPicInfo_t)));
  if (info == nullptr)
  {
    std::free(pic);
    return nullptr;
  }
  std::memset(info->version, ' ', sizeof info->version);
  std::memcpy(info->version, kVersion, sizeof kVersion - 1);
  info->tags = nullptr;
  info->carriedValue = 0;
  info->reserved1 = 0;
  info->reserved2 = 0;
  info->reserved3 = 0;
  info->startValue = 1;
  pic->data = nullptr;
  pic->info = info;
  pic->type = ZORV_PIC_UNKNOWN;
  return pic;
}

void zorvIpPicClear(zorvIpPicDescriptor* pic)
{
  if (pic == nullptr)
    return;
  std::free(pic->data);
  pic->data = nullptr;
  if (pic->info != nullptr)
  {
    _zorvIpPicFreeTags(pic->info->tags);
    pic->info->tags = nullptr;
  }
  pic->type = ZORV_PIC_UNKNOWN;
}

void zorvIpPicFree(zorvIpPicDescriptor* pic)
{
  if (pic == nullptr)
    return;
  zorvIpPicClear(pic);
  std::free(pic->info);
  std::free(pic);
}

zorvIpPicDescriptor* zorvIpPicCopyHeader(const zorvIpPicDescriptor* source, zorvIpPicDescriptor* target)
{
  if (source == nullptr)
  {
    _zorvIpFuncSetErrno(2);
    return nullptr;
  }
  if (target == nullptr)
  {
    target = zorvIpPicNew();
    if (target == nullptr)
      return nullptr;
  }
  zorvIpPicClear(target);
  target->type = source->type;
  target->bitsPerElement = source->bitsPerElement;
  target->dim = source->dim;
  for (std::uint32_t i = 0; i < usedDims(source->dim); ++i)
    target->n[i] = source->n[i];
  return target;
}

zorvIpPicDescriptor* zorvIpPicClone(const zorvIpPicDescriptor* pic)
{
  if (pic == nullptr)
  {
    _zorvIpFuncSetErrno(2);
    return nullptr;
  }
  std::size_t bytes = 0;
  if (pic->data != nullptr && !_zorvIpPicCheckedSize(pic, &bytes))
  {
    _zorvIpFuncSetErrno(6);
    return nullptr;
  }
  zorvIpPicDescriptor* clone = zorvIpPicCopyHeader(pic, nullptr);
  if (clone == nullptr)
    return nullptr;
  if (pic->info != nullptr)
  {
    std::memcpy(clone->info->version, pic->info->version, sizeof clone->info->version);
    bool ok = true;
    clone->info->tags = cloneTags(pic->info->tags, ok);
    clone->info->carriedValue = pic->info->carriedValue;
    if (!ok)
    {
      zorvIpPicFree(clone);
      _zorvIpFuncSetErrno(6);
      return nullptr;
    }
  }
  if (pic->data != nullptr)
  {
    clone->data = allocPixels(bytes, false);
    if (clone->data == nullptr)
    {
      zorvIpPicFree(clone);
      _zorvIpFuncSetErrno(6);
      return nullptr;
    }
    std::memcpy(clone->data, pic->data, bytes);
  }
  return clone;
}

std::uint32_t _zorvIpPicElements(const zorvIpPicDescriptor* pic)
{
  if (pic->dim == 0)
    return 0;
  std::uint32_t elements = 1;
  for (std::uint32_t i = 0; i < usedDims(pic->dim); ++i)
    elements *= pic->n[i];
  return elements;
}

std::uint32_t _zorvIpPicSize(const zorvIpPicDescriptor* pic)
{
  if (pic->dim == 0)
    return 0;
  return (pic->bitsPerElement / 8u) * _zorvIpPicElements(pic);
}

std::uint32_t _zorvIpPicTSVSize(const zorvIpPicTSV_t* tsv)
{
  if (tsv->dim == 0)
    return 0;
  std::uint32_t bits = tsv->bitsPerElement;
  for (std::uint32_t i = 0; i < usedDims(tsv->dim); ++i)
    bits *= tsv->n[i];
  return bits / 8u;
}

int _zorvIpPicCheckedSize(const zorvIpPicDescriptor* pic, std::size_t* bytes)
{
  if (pic == nullptr || pic->dim > 8)
    return 0;
  const std::uint64_t limit = 0xFFFFFFFFull;
  std::uint64_t elements = pic->dim == 0 ? 0 : 1;
  for (std::uint32_t i = 0; i < pic->dim; ++i)
  {
    elements *= pic->n[i]; // both factors are below 2^32 + 1: no 64-bit overflow
    if (elements > limit)
      return 0;
  }
  const std::uint64_t size = elements * (pic->bitsPerElement / 8u);
  if (size > limit)
    return 0;
  if (bytes != nullptr)
    *bytes = static_cast<std::size_t>(size);
  return 1;
}

int _zorvIpPicAllocData(zorvIpPicDescriptor* pic, int clear)
{
  std::size_t bytes = 0;
  if (!_zorvIpPicCheckedSize(pic, &bytes))
  {
    _zorvIpFuncSetErrno(6);
    return 0;
  }
  void* data = allocPixels(bytes, clear != 0);
  if (data == nullptr)
  {
    _zorvIpFuncSetErrno(6);
    return 0;
  }
  std::free(pic->data);
  pic->data = data;
  return 1;
}

_zorvIpPicTagsElement_t* _zorvIpPicAppendTag(_zorvIpPicTagsElement_t* head, zorvIpPicTSV_t* tsv)
{
  appendTag(head, tsv);
  return head;
}

_zorvIpPicTagsElement_t* _zorvIpPicCloneTags(const _zorvIpPicTagsElement_t* head)
{
  bool ok = true;
  return cloneTags(head, ok);
}

void _zorvIpPicFreeTags(_zorvIpPicTagsElement_t* head)
{
  while (head != nullptr)
  {
    _zorvIpPicTagsElement_t* next = head->next;
    zorvIpPicTSV_t* tsv = head->tag;
    if (tsv != nullptr)
    {
      if (tsv->type == ZORV_PIC_TAG_LIST)
        _zorvIpPicFreeTags(static_cast<_zorvIpPicTagsElement_t*>(tsv->value));
      else
        std::free(tsv->value);
      std::free(tsv);
    }
    std::free(head);
    head = next;
  }
}

int _zorvIpFuncCheckPic(zorvIpPicDescriptor* pic)
{
  if (pic == nullptr)
  {
    _zorvIpFuncSetErrno(2);
    return 0;
  }
  if (pic->dim == 0 || pic->dim > 8)
  {
    _zorvIpFuncSetErrno(3);
    return 0;
  }
  for (std::uint32_t i = 0; i < pic->dim; ++i)
  {
    if (pic->n[i] == 0)
    {
      _zorvIpFuncSetErrno(4);
      return 0;
    }
  }
  for (std::uint32_t i = pic->dim; i < 8; ++i)
    pic->n[i] = 0;
  const std::uint32_t bits = pic->bitsPerElement;
  const bool integer = (pic->type == ZORV_PIC_SIGNED_INT || pic->type == ZORV_PIC_UNSIGNED_INT) &&
                       (bits == 8 || bits == 16 || bits == 32);
  const bool floating = pic->type == ZORV_PIC_FLOAT && (bits == 32 || bits == 64);
  if (integer || floating)
    return 1;
  _zorvIpFuncSetErrno(8);
  return 0;
}
