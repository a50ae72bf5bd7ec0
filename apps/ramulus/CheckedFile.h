#ifndef RAMULUS_APP_CHECKEDFILE_H
#define RAMULUS_APP_CHECKEDFILE_H

#include "UserError.h"

#include <cstddef>
#include <string>

// File writes whose every failure is reported: each write(2), fsync(2) and
// close(2) is checked, and the reason (strerror) goes into the message. The
// message names the file the user asked for (OutputSet::displayName), never
// the temporary name the bytes were written under.
//
// Errors: WriteError, an OutputError whose text is one line,
// "cannot write 'FILE': REASON".
class WriteError : public OutputError
{
public:
  WriteError(const std::string& path, int error);
  WriteError(const std::string& path, const std::string& reason);
  int error() const { return m_error; } // errno, or 0 when the reason is ours

private:
  int m_error;
};

namespace CheckedFile
{
// Writes `size` bytes to `path` (created or truncated), flushed to the
// device before returning.
void write(const std::string& path, const void* data, std::size_t size);
void write(const std::string& path, const std::string& text);

// A file being written piece by piece; the destructor closes it without
// checks (use finish() for a checked end).
class Writer
{
public:
  explicit Writer(const std::string& path);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void append(const void* data, std::size_t size);
  // Flushes to the device and closes; returns the number of bytes written.
  std::size_t finish();

private:
  std::string m_path;
  int m_fd = -1;
  std::size_t m_written = 0;
};

// Size of a regular file, or -1 with errno set.
long long sizeOf(const std::string& path);

// Flushes a file that someone else wrote (ITK, VTK) to the device.
void sync(const std::string& path);

// Why a file of `size` bytes cannot be written into `path`'s folder, found by
// reserving the room (posix_fallocate in a probe file); empty when it can.
// Used when a library wrote a short file and reported nothing.
std::string whyCannotWrite(const std::string& path, long long size);
}

#endif
