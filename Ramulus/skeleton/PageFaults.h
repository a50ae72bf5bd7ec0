#ifndef RAMULUS_SKELETON_PAGEFAULTS_H
#define RAMULUS_SKELETON_PAGEFAULTS_H

/// \file
/// Faulting in fresh memory ahead of its first writes (internal to the
/// thinning). A first write to a page of fresh memory costs a page fault;
/// taken by several threads at once, in pages that share a page table, the
/// faults wait for each other on the kernel's lock of that table. One call
/// for a run of pages takes the lock once per table instead.

#include <cstddef>

namespace pagefaults
{

/// The size of a page of memory, in bytes.
std::size_t pageSize();

/// Whether fillForWriting can work here: false where the system lacks the
/// call (before Linux 5.14, other systems) or has refused it once.
bool available();

/// Faults in the whole pages within [data, data + bytes) as if they were
/// written (MADV_POPULATE_WRITE: contents unchanged) with one system call.
/// Where that is not available nothing happens, and the writes fault the
/// pages in as they would have.
void fillForWriting(void* data, std::size_t bytes);

} // namespace pagefaults

#endif
