#ifndef MODULON_EXPORT_H
#define MODULON_EXPORT_H

#if defined(_WIN32)
#  if defined(MODULON_BUILDING)
#    define MODULON_EXPORT __declspec(dllexport)
#  else
#    define MODULON_EXPORT __declspec(dllimport)
#  endif
#else
#  define MODULON_EXPORT __attribute__((visibility("default")))
#endif

#endif
