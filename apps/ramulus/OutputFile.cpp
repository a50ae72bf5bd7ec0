#include "OutputFile.h"

#include "CheckedFile.h"
#include "ImageFile.h"
#include "OutputSet.h"
#include "UserError.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

OutputFile::OutputFile(const std::string& finalPath) : m_final(finalPath)
{
  std::filesystem::path temporary(finalPath);
  const std::string name = temporary.filename().string();
  const std::string ext = ImageFile::extension(name);
  const std::string stem = name.substr(0, name.size() - ext.size());
  m_temporary = temporary.replace_filename("." + stem + ".partial-" + std::to_string(::getpid()) + ext).string();
  OutputSet::registerName(m_temporary, m_final);
}

OutputFile::~OutputFile()
{
  std::error_code error;
  if (!m_committed)
    std::filesystem::remove(m_temporary, error);
  OutputSet::forgetName(m_temporary);
}

void OutputFile::commit()
{
  const long long size = CheckedFile::sizeOf(m_temporary);
  if (size <= 0)
    throw WriteError(m_final, size < 0 ? std::string("it was not written") : std::string("it is empty"));
  CheckedFile::sync(m_temporary);
  std::error_code error;
  std::filesystem::rename(m_temporary, m_final, error);
  if (error)
    throw WriteError(m_final, error.value());
  m_committed = true;
}
