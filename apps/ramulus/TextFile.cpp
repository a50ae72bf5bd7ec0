#include "TextFile.h"

#include "CheckedFile.h"
#include "OutputFile.h"
#include "UserError.h"

void TextFile::writeTo(const std::string& temporaryPath, const std::string& finalPath, const std::string& text)
{
  try
  {
    CheckedFile::write(temporaryPath, text);
  }
  catch (const WriteError& e)
  {
    if (e.error() != 0)
      throw WriteError(finalPath, e.error());
    throw;
  }
}

void TextFile::write(const std::string& path, const std::string& text)
{
  OutputFile out(path);
  writeTo(out.temporaryPath(), path, text);
  out.commit();
}
