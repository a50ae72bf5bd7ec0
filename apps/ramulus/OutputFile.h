#ifndef RAMULUS_APP_OUTPUTFILE_H
#define RAMULUS_APP_OUTPUTFILE_H

#include <string>

// An output file that appears under its final name only when complete.
// Writers write to temporaryPath() (same folder, same extension, so format
// detection by extension still works) and call commit(), which renames it into
// place after checking that it is there, not empty, and on the device. An
// OutputFile destroyed without commit removes the temporary file, so a failed
// command leaves nothing half-written behind (a killed one leaves the
// temporary, which the next OutputSet on the folder removes). Errors name the
// final file. Several files that belong together go through an OutputSet.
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
