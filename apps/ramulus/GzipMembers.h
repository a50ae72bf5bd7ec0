#ifndef RAMULUS_APP_GZIPMEMBERS_H
#define RAMULUS_APP_GZIPMEMBERS_H

#include <cstddef>
#include <string>

// Reading a gzip file of many members (our NIfTI writer's blocks) on all
// cores. Nothing in a gzip file says where a member ends, so the file is
// scanned for member headers and each one is taken to end where the next
// begins; the four bytes before a member are then the size of the data the
// previous one holds (its trailer), which places every member's data in the
// target without a copy. All members are inflated at once and each must
// consume exactly its span and hold exactly its size (libdeflate checks size
// and CRC). The first member starts at the file's start, so when all of them
// pass, every boundary was a true one and the result is the file's data as a
// serial inflate gives it. Anything else (one member, as most other programs
// write, a header bytes inside compressed data, damage) answers false and
// the caller reads the file serially.
namespace GzipMembers
{
// Inflates the gzip file `path`, drops the first `skip` bytes of its data
// and puts the next `bytes` into `target`, when the file holds exactly
// skip + bytes bytes of data in members that split at `skip` and pass the
// checks above. False otherwise; `target` is then partly written.
bool readInParallel(const std::string& path, std::size_t skip, void* target, std::size_t bytes);
}

#endif
