#ifndef RAMULUS_FUZZ_INPUTFILE_H
#define RAMULUS_FUZZ_INPUTFILE_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// The tool's readers take file names: each input is written to a file of
// this process (with the extension that selects the format) and removed
// after the call.
class InputFile
{
public:
  InputFile(const std::uint8_t* data, std::size_t size, const std::string& extension)
    : m_path((std::filesystem::temp_directory_path() / ("fuzz_ramulus_" + std::to_string(getpid()) + extension))
               .string())
  {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ~InputFile() { std::remove(m_path.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::string& path() const { return m_path; }

private:
  std::string m_path;
};

#endif
