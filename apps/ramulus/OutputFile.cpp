#include "OutputFile.h"

#include "ImageFile.h"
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
}

OutputFile::~OutputFile()
{
  if (!m_committed)
    std::remove(m_temporary.c_str());
}

void OutputFile::commit()
{
  if (std::rename(m_temporary.c_str(), m_final.c_str()) != 0)
    throw UserError("cannot write '" + m_final + "': " + std::strerror(errno));
  m_committed = true;
}
