#ifndef MODULON_PROCESSMUTEX_H
#define MODULON_PROCESSMUTEX_H

// An unnamed process-wide mutex behind an opaque handle, standing in for the
// kernel mutex calls (create unnamed, wait, release, close) that module
// registration uses on Windows.

#include "modulon/ModulonExport.h"

namespace modulon
{

typedef void* MutexHandle;

// A new unlocked mutex; the caller closes the handle.
MODULON_EXPORT MutexHandle CreateProcessMutex();
// Blocks until the mutex is owned; false for a null handle.
MODULON_EXPORT bool WaitForProcessMutex(MutexHandle handle);
// Releases ownership; false for a null handle.
MODULON_EXPORT bool ReleaseProcessMutex(MutexHandle handle);
// Frees the mutex; the handle must not be owned. A null handle is ignored.
MODULON_EXPORT void CloseProcessMutex(MutexHandle handle);

} // namespace modulon

#endif
