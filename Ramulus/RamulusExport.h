#ifndef RAMULUS_EXPORT_H
#define RAMULUS_EXPORT_H

/// \file
/// The library is built with hidden default visibility: only what is marked
/// RAMULUS_EXPORT is part of its binary interface. Header-only code (handles,
/// vectors, trees, iterators, accessors) is compiled into each caller.
#if defined(_WIN32)
#  if defined(RAMULUS_BUILDING)
#    define RAMULUS_EXPORT __declspec(dllexport) ///< Marks what the library exports.
#  else
#    define RAMULUS_EXPORT __declspec(dllimport) ///< Marks what the library exports.
#  endif
#else
#  define RAMULUS_EXPORT __attribute__((visibility("default"))) ///< Marks what the library exports.
#endif

#endif
