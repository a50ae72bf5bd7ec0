#ifndef RAMULUS_TESTS_SUPPORT_STREAMCAPTURE_H
#define RAMULUS_TESTS_SUPPORT_STREAMCAPTURE_H

#include <iostream>
#include <sstream>
#include <string>

// Redirects a standard stream into a string for the lifetime of the object.
class StreamCapture
{
public:
  explicit StreamCapture(std::ostream& s) : stream(s), old(s.rdbuf(buffer.rdbuf())) {}
  ~StreamCapture() { stream.rdbuf(old); }
  std::string text() const { return buffer.str(); }

private:
  std::ostream& stream;
  std::ostringstream buffer;
  std::streambuf* old;
};

#endif
