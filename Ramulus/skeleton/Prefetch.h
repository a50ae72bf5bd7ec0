#ifndef RAMULUS_SKELETON_PREFETCH_H
#define RAMULUS_SKELETON_PREFETCH_H

/// \file
/// Marks for the thinning's helpers whose only work is to ask for memory
/// with __builtin_prefetch. GCC counts a prefetch as free of side effects,
/// finds such a function "const", and then deletes every call to it as dead
/// code, so that nothing is prefetched at all. Inlined always, the
/// prefetches sit in their callers, where they stay.

#if defined(__GNUC__) || defined(__clang__)
/// Declares a function that only prefetches (always inlined, see the file).
#define RAMULUS_PREFETCH_HELPER __attribute__((always_inline)) inline
/// The same for a lambda, written after its parameter list.
#define RAMULUS_PREFETCH_LAMBDA __attribute__((always_inline))
#else
/// Declares a function that only prefetches (always inlined, see the file).
#define RAMULUS_PREFETCH_HELPER inline
/// The same for a lambda, written after its parameter list.
#define RAMULUS_PREFETCH_LAMBDA
#endif

#endif
