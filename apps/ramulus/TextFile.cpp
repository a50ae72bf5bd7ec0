#include "TextFile.h"

#include "OutputFile.h"
#include "UserError.h"

#include <fstream>

void TextFile::writeTo(const std::string& temporaryPath, const std::string& finalPath, const std::string& text)
{
  std::ofstream file(temporaryPath, std::ios::binary);
  file << text;
  file.close();
  if (!file)
    throw UserError("cannot write '" + finalPath + "'");
}

void TextFile::write(const std::string& path, const std::string& text)
{
  OutputFile out(path);
  writeTo(out.temporaryPath(), path, text);
  out.commit();
}
