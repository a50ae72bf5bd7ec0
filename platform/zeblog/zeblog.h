#ifndef ZEBLOG_H
#define ZEBLOG_H

// zeblog: the log stream of the workbench.
//
// A log line is built by streaming values into a zeblog::PseudoStream; the
// line is complete, and is handed to the sink, when the stream object ends
// (at the end of the full expression for a temporary):
//
//   zeblog::PseudoStream(0, __FILE__, __LINE__, __func__) << "Found " << n;
//   ZEBLOG_INFO << "Found " << n;
//
// Levels: 0 info, 1 warning, 2 error, 3 fatal, 4 debug. The library never ends
// the process, whatever the level.
//
// There is one sink per process. The default sink writes "<LEVEL>: <text>" to
// std::clog; a host (the workbench, the headless runner, a test) installs its
// own with SetSink. SetSink and logging are not synchronised: like the rest of
// the workbench the log is used from the GUI thread only.

#include <functional>
#include <sstream>
#include <string>

namespace zeblog
{

enum Level
{
  Info = 0,
  Warn = 1,
  Error = 2,
  Fatal = 3,
  Debug = 4
};

/// One finished log line.
struct LogMessage
{
  int level;
  std::string text;
  std::string sourceFile;
  int line;
  std::string function;
};

using Sink = std::function<void(const LogMessage&)>;

/// Replaces the process-wide sink; an empty function restores the default
/// sink. Returns the sink that was installed before.
Sink SetSink(Sink sink);

/// Hands a finished line to the current sink.
void DistributeToSink(const LogMessage& message);

/// Short upper-case name of a level ("INFO", "WARNING", "ERROR", "FATAL",
/// "DEBUG"; "LEVEL<n>" for any other code).
std::string LevelName(int level);

/// Collects one log line; logs it when destroyed.
class PseudoStream
{
public:
  PseudoStream(int level, const char* sourceFile, int line, const char* function);
  ~PseudoStream();

  PseudoStream(const PseudoStream&) = delete;
  PseudoStream& operator=(const PseudoStream&) = delete;

  template <typename T>
  PseudoStream& operator<<(const T& value)
  {
    m_Buffer << value;
    return *this;
  }

private:
  int m_Level;
  const char* m_SourceFile;
  int m_Line;
  const char* m_Function;
  std::ostringstream m_Buffer;
};

} // namespace zeblog

#define ZEBLOG_INFO zeblog::PseudoStream(zeblog::Info, __FILE__, __LINE__, __func__)
#define ZEBLOG_WARN zeblog::PseudoStream(zeblog::Warn, __FILE__, __LINE__, __func__)
#define ZEBLOG_ERROR zeblog::PseudoStream(zeblog::Error, __FILE__, __LINE__, __func__)

#endif
