#ifndef RAMULUS_DESCRIPTOR_ZORVIPPICDESCRIPTOR_H
#define RAMULUS_DESCRIPTOR_ZORVIPPICDESCRIPTOR_H

/// \file
/// Image descriptor records of the zorv imaging toolkit and the routines that
/// make, copy, size and release them.
///
/// An image is a header (`zorvIpPicDescriptor`) giving the pixel type, the
/// bits per element, the number of dimensions `dim` (1 to 8) and the extents
/// n[0] .. n[dim-1], plus a pointer to the pixel data. Elements are stored with
/// n[0] varying fastest: a 3-D voxel (x, y, z) lives at element index
/// (n[1] * z + y) * n[0] + x. The extents are voxel counts; the descriptor
/// carries no spacing or origin (the volume accessors do).
///
/// Every descriptor has an info record with a version text and a doubly
/// linked list of tags (named typed values, possibly nested tag lists).
///
/// Ownership and memory: descriptors cross the library boundary in both
/// directions (callers pass in descriptors made with the toolkit, the library
/// frees or replaces some of them), so ALL memory of a descriptor -- header,
/// info record, pixel data, tag entries, tag records and tag values -- is
/// allocated with malloc/calloc and released with free. Pixel data assigned to
/// `data` by a caller must come from malloc/calloc too.
///
/// Error policy: the routines print nothing. They answer null or 0 on failure
/// and record the cause with `_zorvIpFuncSetErrno` in `zorvIpFuncErrno`:
///   2 no descriptor (or, for the extrema, no pixel data)
///   3 dimension count not 1 to 8
///   4 an extent of 0
///   6 no memory for pixel data, or pixel data larger than 32-bit sizes reach
///   7 no new descriptor for a conversion
///   8 unsupported type and bits combination
///   11 unsupported target type and bits of a conversion
///
/// Threading: the error number is one unsynchronised global; the routines are
/// otherwise re-entrant.
///
/// Linkage: the routines are plain functions over records but keep C++
/// linkage. All callers (library, tools, tests) are C++, and the mangled names
/// keep our exported symbols distinct from the toolkit's own C symbols of the
/// same names, so a process that loads both the toolkit and this library never
/// has one interpose the other.

#include "RamulusExport.h"

#include <cstddef>
#include <cstdint>

/// Pixel type codes. Code 0 is what a new or cleared descriptor has.
enum zorvIpPicType_t : std::int32_t
{
  ZORV_PIC_UNKNOWN = 0,
  ZORV_PIC_SIGNED_INT = 3,   ///< 8, 16, 32 bits: signed char, short, int
  ZORV_PIC_UNSIGNED_INT = 4, ///< 8, 16, 32 bits: unsigned char, unsigned short, unsigned int
  ZORV_PIC_FLOAT = 5,        ///< 32, 64 bits: float, double
  ZORV_PIC_TAG_LIST = 8      ///< only as the type of a tag whose value is a nested tag list
};

///@{
/// Element types of the supported pixel formats.
typedef signed char zorvIpInt1_t;
typedef short zorvIpInt2_t;
typedef int zorvIpInt4_t;
typedef unsigned char zorvIpUInt1_t;
typedef unsigned short zorvIpUInt2_t;
typedef unsigned int zorvIpUInt4_t;
typedef float zorvIpFloat4_t;
typedef double zorvIpFloat8_t;
///@}

struct _zorvIpPicTagsElement_t;

/// Tag record: a named value with its own type and extents.
struct zorvIpPicTSV_t
{
  char name[33];                 ///< 32 characters, space-padded, then a terminating zero
  zorvIpPicType_t type;          ///< type of the value
  std::uint32_t bitsPerElement;  ///< bits per element of the value
  std::uint32_t dim;             ///< number of dimensions of the value
  std::uint32_t n[8];            ///< extents of the value
  void* value;                   ///< the value's bytes; for ZORV_PIC_TAG_LIST the first entry of a nested list
};

/// One entry of the doubly linked tag list; the list is known by its first entry.
struct _zorvIpPicTagsElement_t
{
  zorvIpPicTSV_t* tag;           ///< the entry's tag record, owned by the list
  _zorvIpPicTagsElement_t* prev; ///< previous entry, null for the first
  _zorvIpPicTagsElement_t* next; ///< next entry, null for the last
};

/// Info record of a descriptor.
struct zorvIpPicInfo_t
{
  char version[32];              ///< "PIC VERSION 3.00" padded with spaces, no terminator
  _zorvIpPicTagsElement_t* tags; ///< first tag-list entry, null for no tags
  std::uint32_t carriedValue;    ///< copied by clone and conversion, otherwise unread
  std::uint32_t reserved1;       ///< unused, keeps the record layout
  std::uintptr_t reserved2;      ///< unused, keeps the record layout
  std::uint32_t reserved3;       ///< unused, keeps the record layout
  std::uint32_t startValue;      ///< 1 in a new record
};

/// Image descriptor.
struct zorvIpPicDescriptor
{
  void* data;                    ///< pixel data, n[0] fastest; null when there is none
  zorvIpPicInfo_t* info;         ///< always present in a descriptor made by zorvIpPicNew
  zorvIpPicType_t type;          ///< pixel type code
  std::uint32_t bitsPerElement;  ///< bits per pixel element: 8, 16, 32 or 64
  std::uint32_t dim;             ///< 1 to 8 in a valid descriptor
  std::uint32_t n[8];            ///< extents; entries from dim on are 0 after the validity check
};

/// Allocates a header and an info record (null when either fails): data null,
/// type 0, bitsPerElement, dim and n all 0, info as a new record.
RAMULUS_EXPORT zorvIpPicDescriptor* zorvIpPicNew();

/// zorvIpPicClear, then frees the info record and the header. Null is ignored.
RAMULUS_EXPORT void zorvIpPicFree(zorvIpPicDescriptor* pic);

/// Frees the pixel data (data := null) and the whole tag list (tags := null)
/// and sets type 0. The info record, dim and n stay. Null is ignored.
RAMULUS_EXPORT void zorvIpPicClear(zorvIpPicDescriptor* pic);

/// Copies type, bitsPerElement, dim and n[0] .. n[dim-1] of `source` into
/// `target` after clearing it; a null target is replaced by a new descriptor.
/// Entries of n from dim on, the version and the tags are not copied. Answers
/// the target, or null when no descriptor could be made (or source is null,
/// error number 2).
RAMULUS_EXPORT zorvIpPicDescriptor* zorvIpPicCopyHeader(const zorvIpPicDescriptor* source,
                                                        zorvIpPicDescriptor* target);

/// A new descriptor with the header, version, a deep copy of the tags, the
/// carried value and a copy of the pixel data (none when the source has none).
/// Null when memory runs out or when the pixel data would be larger than a
/// 32-bit size can express (error number 6). The caller owns the clone.
RAMULUS_EXPORT zorvIpPicDescriptor* zorvIpPicClone(const zorvIpPicDescriptor* pic);

/// n[0] * ... * n[dim-1] in unsigned 32-bit arithmetic (wraps); 0 for dim 0.
RAMULUS_EXPORT std::uint32_t _zorvIpPicElements(const zorvIpPicDescriptor* pic);

/// (bitsPerElement div 8) * _zorvIpPicElements in unsigned 32-bit arithmetic.
RAMULUS_EXPORT std::uint32_t _zorvIpPicSize(const zorvIpPicDescriptor* pic);

/// (bitsPerElement * n[0] * ... * n[dim-1]) div 8 of a tag record, 32-bit;
/// note the division comes last, unlike _zorvIpPicSize.
RAMULUS_EXPORT std::uint32_t _zorvIpPicTSVSize(const zorvIpPicTSV_t* tsv);

/// Checked pixel-data size for allocators: answers 1 and stores in *bytes the
/// exact (bitsPerElement div 8) * n[0] * ... * n[dim-1] when that and the
/// element count fit in 32 bits, that is when _zorvIpPicSize is the true size.
/// Answers 0 (and leaves *bytes) when the product wraps past 2^32 or dim is
/// above 8; an allocator must then refuse rather than allocate _zorvIpPicSize
/// bytes and write past them. `bytes` may be null.
RAMULUS_EXPORT int _zorvIpPicCheckedSize(const zorvIpPicDescriptor* pic, std::size_t* bytes);

/// Allocates pixel data of the checked size for the descriptor's header
/// (zero-filled when `clear` is non-zero) and stores it in `data`, freeing any
/// previous data. Answers 1, or 0 with error number 6 (data unchanged) when
/// the size wraps past 32 bits or memory runs out. The library's allocators of
/// new volumes go through here.
RAMULUS_EXPORT int _zorvIpPicAllocData(zorvIpPicDescriptor* pic, int clear);

/// Names the record exactly 32 characters (spaces from the end of the given
/// name up to position 31, a zero at 32), appends an entry for it at the end
/// of the list and answers the list's first entry (the new entry for an empty
/// list). The list takes ownership of the record. When no entry can be made
/// the record is not appended and the list is answered unchanged.
RAMULUS_EXPORT _zorvIpPicTagsElement_t* _zorvIpPicAppendTag(_zorvIpPicTagsElement_t* head,
                                                            zorvIpPicTSV_t* tsv);

/// A deep copy of the list (nested lists cloned, values copied with
/// _zorvIpPicTSVSize bytes); null for an empty list or when memory runs out.
RAMULUS_EXPORT _zorvIpPicTagsElement_t* _zorvIpPicCloneTags(const _zorvIpPicTagsElement_t* head);

/// Frees every entry, its record and the record's value (nested lists too).
RAMULUS_EXPORT void _zorvIpPicFreeTags(_zorvIpPicTagsElement_t* head);

/// Validity check: 1 for a descriptor with dim 1 to 8, no zero extent and a
/// supported type/bits pair (signed or unsigned 8, 16, 32; float 32, 64),
/// otherwise 0 with error number 2, 3, 4 or 8. Sets n[dim] .. n[7] to 0.
RAMULUS_EXPORT int _zorvIpFuncCheckPic(zorvIpPicDescriptor* pic);

/// Stores the error number in zorvIpFuncErrno.
RAMULUS_EXPORT void _zorvIpFuncSetErrno(int error);

/// The library-wide error number of the descriptor and conversion routines.
/// Internal to the library (not exported): nothing in the library reads it,
/// tests do.
extern int zorvIpFuncErrno;

#endif
