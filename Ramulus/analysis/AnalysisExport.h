#ifndef RAMULUS_ANALYSIS_ANALYSISEXPORT_H
#define RAMULUS_ANALYSIS_ANALYSISEXPORT_H

// RamulusAnalysis is built with hidden default visibility like the Ramulus
// library: only what is marked RAMULUS_ANALYSIS_EXPORT is its binary interface.
#if defined(_WIN32)
#  if defined(RAMULUS_ANALYSIS_BUILDING)
#    define RAMULUS_ANALYSIS_EXPORT __declspec(dllexport)
#  else
#    define RAMULUS_ANALYSIS_EXPORT __declspec(dllimport)
#  endif
#else
#  define RAMULUS_ANALYSIS_EXPORT __attribute__((visibility("default")))
#endif

#endif
