#ifndef RAMULUS_APP_TEXTFILE_H
#define RAMULUS_APP_TEXTFILE_H

#include <string>

// Small text outputs (tables, colour tables): written under a temporary name
// and renamed when complete, like every output of the tool.
class TextFile
{
public:
  static void write(const std::string& path, const std::string& text);
  // Writes to a temporary path; finalPath names the file in messages.
  static void writeTo(const std::string& temporaryPath, const std::string& finalPath, const std::string& text);
};

#endif
