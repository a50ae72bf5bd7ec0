#ifndef RAMULUS_APP_OUTPUTFILE_H
#define RAMULUS_APP_OUTPUTFILE_H

#include <string>

// An output file that appears under its final name only when complete.
// Writers write to temporaryPath() (same folder, same extension, so format
// detection by extension still works) and call commit(), which renames it into
// place. An OutputFile destroyed without commit removes the temporary file, so
// a failed or interrupted command leaves nothing half-written behind.
class OutputFile
{
public:
  explicit OutputFile(const std::string& finalPath);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& temporaryPath() const { return m_temporary; }
  const std::string& finalPath() const { return m_final; }
  void commit();

private:
  std::string m_final;
  std::string m_temporary;
  bool m_committed = false;
};

#endif
