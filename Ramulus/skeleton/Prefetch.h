#ifndef RAMULUS_SKELETON_PREFETCH_H
#define RAMULUS_SKELETON_PREFETCH_H

/// \file
/// RAMULUS_PREFETCH_HELPER marks a function whose only work is to ask for
/// memory with __builtin_prefetch. GCC counts a prefetch as free of side
/// effects, finds such a function "const", and then deletes every call to
/// it as dead code, so that nothing is prefetched at all. Inlined always,
/// the prefetches sit in their callers, where they stay.
/// RAMULUS_PREFETCH_LAMBDA does the same for a lambda (after its parameters).

#if defined(__GNUC__) || defined(__clang__)
#define RAMULUS_PREFETCH_HELPER __attribute__((always_inline)) inline
#define RAMULUS_PREFETCH_LAMBDA __attribute__((always_inline))
#else
#define RAMULUS_PREFETCH_HELPER inline
#define RAMULUS_PREFETCH_LAMBDA
#endif

#endif
