#include "GzipMembers.h"

#include <libdeflate.h>
#include <tbb/parallel_for.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// The smallest member: a 10-byte header, an empty deflate block, the trailer.
constexpr std::size_t SmallestMember = 20;

// A member header could start here: the magic, deflate, no reserved flags.
bool headerAt(const unsigned char* data, std::size_t size, std::size_t at)
{
  return at + SmallestMember <= size && data[at] == 0x1f && data[at + 1] == 0x8b && data[at + 2] == 8 &&
         (data[at + 3] & 0xe0) == 0;
}

std::uint32_t littleEndian32(const unsigned char* p)
{
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The file's bytes, mapped read-only for the duration of a read.
class MappedFile
{
public:
  explicit MappedFile(const std::string& path)
  {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    {
      void* p = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED)
      {
        m_data = static_cast<const unsigned char*>(p);
        m_size = static_cast<std::size_t>(info.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile()
  {
    if (m_data)
      ::munmap(const_cast<unsigned char*>(m_data), m_size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const unsigned char* data() const { return m_data; }
  std::size_t size() const { return m_size; }

private:
  const unsigned char* m_data = nullptr;
  std::size_t m_size = 0;
};

struct Member
{
  std::size_t begin, end; // compressed span
  std::size_t offset;     // where its data starts in the whole stream
  std::size_t size;       // the size its trailer gives
};
}

namespace GzipMembers
{
bool readInParallel(const std::string& path, std::size_t skip, void* target, std::size_t bytes)
{
  const MappedFile file(path);
  const unsigned char* data = file.data();
  const std::size_t size = file.size();
  if (!data || !headerAt(data, size, 0))
    return false;
  // Candidate starts: member headers at least a smallest member apart.
  std::vector<std::size_t> starts{0};
  for (std::size_t at = SmallestMember; at + SmallestMember <= size;)
  {
    const void* found = std::memchr(data + at, 0x1f, size - SmallestMember + 1 - at);
    if (!found)
      break;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    if (headerAt(data, size, at) && at >= starts.back() + SmallestMember)
    {
      starts.push_back(at);
      at += SmallestMember;
    }
    else
      ++at;
  }
  if (starts.size() < 2)
    return false; // one member: nothing to share out
  std::vector<Member> members(starts.size());
  std::size_t offset = 0;
  bool splitsAtSkip = skip == 0;
  for (std::size_t j = 0; j < starts.size(); ++j)
  {
    Member& m = members[j];
    m.begin = starts[j];
    m.end = j + 1 < starts.size() ? starts[j + 1] : size;
    m.offset = offset;
    m.size = littleEndian32(data + m.end - 4);
    offset += m.size;
    splitsAtSkip = splitsAtSkip || offset == skip;
    if (offset > skip + bytes)
      return false;
  }
  if (offset != skip + bytes || !splitsAtSkip)
    return false;

  unsigned char* out = static_cast<unsigned char*>(target);
  std::atomic<bool> passed(true);
  tbb::parallel_for(std::size_t(0), members.size(), [&](std::size_t j) {
    if (!passed)
      return;
    const Member& m = members[j];
    std::vector<unsigned char> head; // data before `skip`: only checked
    unsigned char* place = nullptr;
    if (m.offset < skip)
    {
      head.resize(m.size);
      place = head.data();
    }
    else
      place = out + (m.offset - skip);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::size_t in = 0, produced = 0;
    const bool ok = inflater &&
                    libdeflate_gzip_decompress_ex(inflater, data + m.begin, m.end - m.begin, place, m.size, &in,
                                                  &produced) == LIBDEFLATE_SUCCESS &&
                    in == m.end - m.begin && produced == m.size;
    libdeflate_free_decompressor(inflater);
    if (!ok)
      passed = false;
  });
  return passed;
}
}
