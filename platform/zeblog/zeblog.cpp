#include "zeblog.h"

#include <iostream>

namespace zeblog
{
namespace
{
void defaultSink(const LogMessage& message)
{
  std::clog << LevelName(message.level) << ": " << message.text << std::endl;
}

Sink& currentSink()
{
  static Sink sink = defaultSink;
  return sink;
}
} // namespace

Sink SetSink(Sink sink)
{
  Sink previous = currentSink();
  currentSink() = sink ? std::move(sink) : Sink(defaultSink);
  return previous;
}

void DistributeToSink(const LogMessage& message)
{
  currentSink()(message);
}

std::string LevelName(int level)
{
  switch (level)
  {
    case Info: return "INFO";
    case Warn: return "WARNING";
    case Error: return "ERROR";
    case Fatal: return "FATAL";
    case Debug: return "DEBUG";
    default: return "LEVEL" + std::to_string(level);
  }
}

PseudoStream::PseudoStream(int level, const char* sourceFile, int line, const char* function)
  : m_Level(level), m_SourceFile(sourceFile), m_Line(line), m_Function(function)
{
}

PseudoStream::~PseudoStream()
{
  LogMessage message{m_Level, m_Buffer.str(), m_SourceFile ? m_SourceFile : "", m_Line,
                     m_Function ? m_Function : ""};
  // A sink that throws must not take the process down from a destructor.
  try
  {
    DistributeToSink(message);
  }
  catch (...)
  {
  }
}

} // namespace zeblog
