#include "OutputFile.h"

#include "CheckedFile.h"
#include "ImageFile.h"
#include "OutputSet.h"
#include "UserError.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

OutputFile::OutputFile(const std::string& finalPath) : m_final(finalPath)
{
  const std::size_t slash = finalPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
  const std::string name = finalPath.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string ext = ImageFile::extension(name);
  const std::string stem = name.substr(0, name.size() - ext.size());
  m_temporary = folder + "." + stem + ".partial-" + std::to_string(::getpid()) + ext;
  OutputSet::registerName(m_temporary, m_final);
}

OutputFile::~OutputFile()
{
  if (!m_committed)
    std::remove(m_temporary.c_str());
  OutputSet::forgetName(m_temporary);
}

void OutputFile::commit()
{
  const long long size = CheckedFile::sizeOf(m_temporary);
  if (size <= 0)
    throw WriteError(m_final, size < 0 ? std::string("it was not written") : std::string("it is empty"));
  CheckedFile::sync(m_temporary);
  if (std::rename(m_temporary.c_str(), m_final.c_str()) != 0)
    throw WriteError(m_final, errno);
  m_committed = true;
}
