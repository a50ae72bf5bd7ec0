#include "zorvPointSetXml.h"

#include <expat.h>
#include <pugixml.hpp>

#include <charconv>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace zorv
{
namespace
{

constexpr int MaxTimeStep = 1024;

// Element path tracking for the point-set document. Only the structure
// documented in the header is interpreted; other elements are skipped with
// everything inside them.
struct ParseState
{
  enum Frame
  {
    Root,
    FileVersion,
    PointSetElement,
    TimeSeries,
    TimeSeriesId,
    Point,
    PointField,
    Skipped
  };

  XML_Parser parser = nullptr;
  std::vector<Frame> stack;
  std::string text;
  bool failed = false;

  int pointSets = 0;      // point_set elements seen so far
  bool inFirstSet = false;
  PointSetXmlData* result = nullptr;

  // Current time series.
  int timeStep = 0;
  bool timeStepSeen = false;
  std::vector<std::pair<int, PointSetXmlData::Point>> seriesPoints;

  // Current point.
  std::string field;
  bool hasId = false, hasX = false, hasY = false, hasZ = false;
  int pointId = 0;
  PointSetXmlData::Point point{};

  void fail()
  {
    failed = true;
    XML_StopParser(parser, XML_FALSE);
  }
};

std::string trimmed(const std::string& text)
{
  const char* spaces = " \t\r\n";
  const auto first = text.find_first_not_of(spaces);
  if (first == std::string::npos)
    return std::string();
  const auto last = text.find_last_not_of(spaces);
  return text.substr(first, last - first + 1);
}

// The whole text, trimmed, as one number (a leading '+' allowed).
template <class Number>
bool parseNumber(const std::string& text, Number& value)
{
  const std::string t = trimmed(text);
  if (t.empty())
    return false;
  const char* begin = t.data();
  if (*begin == '+')
    ++begin;
  const auto result = std::from_chars(begin, t.data() + t.size(), value);
  return result.ec == std::errc() && result.ptr == t.data() + t.size();
}

bool parseInt(const std::string& text, int& value) { return parseNumber(text, value); }

bool parseDouble(const std::string& text, double& value)
{
  // Infinite or NaN coordinates are not points.
  return parseNumber(text, value) && value == value && value != std::numeric_limits<double>::infinity() &&
         value != -std::numeric_limits<double>::infinity();
}

void beginSeries(ParseState& s)
{
  s.timeStep = 0;
  s.timeStepSeen = false;
  s.seriesPoints.clear();
}

void endSeries(ParseState& s)
{
  if (!s.inFirstSet)
    return;
  if (s.result->timeSteps.size() <= static_cast<std::size_t>(s.timeStep))
    s.result->timeSteps.resize(static_cast<std::size_t>(s.timeStep) + 1);
  for (const auto& entry : s.seriesPoints)
    s.result->timeSteps[s.timeStep][entry.first] = entry.second;
  s.seriesPoints.clear();
}

void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char**)
{
  ParseState& s = *static_cast<ParseState*>(userData);
  if (s.failed)
    return;
  const std::string element(name);
  const ParseState::Frame parent = s.stack.empty() ? ParseState::Skipped : s.stack.back();
  s.text.clear();
  if (s.stack.empty())
  {
    if (element != "point_set_file")
      return s.fail();
    s.stack.push_back(ParseState::Root);
    return;
  }
  ParseState::Frame frame = ParseState::Skipped;
  switch (parent)
  {
    case ParseState::Root:
      if (element == "file_version")
        frame = ParseState::FileVersion;
      else if (element == "point_set")
      {
        frame = ParseState::PointSetElement;
        ++s.pointSets;
        s.inFirstSet = s.pointSets == 1;
        beginSeries(s);
      }
      break;
    case ParseState::PointSetElement:
      if (element == "time_series")
      {
        frame = ParseState::TimeSeries;
        endSeries(s); // points given directly before this series
        beginSeries(s);
      }
      else if (element == "point")
        frame = ParseState::Point;
      break;
    case ParseState::TimeSeries:
      if (element == "time_series_id")
        frame = ParseState::TimeSeriesId;
      else if (element == "point")
        frame = ParseState::Point;
      break;
    case ParseState::Point:
      if (element == "id" || element == "specification" || element == "x" || element == "y" || element == "z")
      {
        frame = ParseState::PointField;
        s.field = element;
      }
      break;
    default:
      break;
  }
  if (frame == ParseState::Point)
  {
    s.hasId = s.hasX = s.hasY = s.hasZ = false;
    s.point = PointSetXmlData::Point{};
  }
  s.stack.push_back(frame);
}

void XMLCALL endElement(void* userData, const XML_Char*)
{
  ParseState& s = *static_cast<ParseState*>(userData);
  if (s.failed || s.stack.empty())
    return;
  const ParseState::Frame frame = s.stack.back();
  s.stack.pop_back();
  switch (frame)
  {
    case ParseState::TimeSeriesId:
      if (!parseInt(s.text, s.timeStep) || s.timeStep < 0 || s.timeStep > MaxTimeStep)
        return s.fail();
      s.timeStepSeen = true;
      break;
    case ParseState::PointField:
    {
      double value = 0;
      if (s.field == "id")
      {
        if (!parseInt(s.text, s.pointId))
          return s.fail();
        s.hasId = true;
      }
      else if (s.field == "x" || s.field == "y" || s.field == "z")
      {
        if (!parseDouble(s.text, value))
          return s.fail();
        const int axis = s.field[0] - 'x';
        s.point[axis] = value;
        (axis == 0 ? s.hasX : axis == 1 ? s.hasY : s.hasZ) = true;
      }
      break;
    }
    case ParseState::Point:
      if (!(s.hasId && s.hasX && s.hasY && s.hasZ))
        return s.fail();
      s.seriesPoints.emplace_back(s.pointId, s.point);
      break;
    case ParseState::TimeSeries:
      endSeries(s);
      beginSeries(s);
      break;
    case ParseState::PointSetElement:
      endSeries(s);
      s.inFirstSet = false;
      break;
    default:
      break;
  }
  s.text.clear();
}

void XMLCALL characterData(void* userData, const XML_Char* data, int length)
{
  ParseState& s = *static_cast<ParseState*>(userData);
  if (s.failed || s.stack.empty())
    return;
  const ParseState::Frame frame = s.stack.back();
  if (frame == ParseState::PointField || frame == ParseState::TimeSeriesId)
  {
    // Numbers are short; a huge text node is not a number.
    if (s.text.size() + static_cast<std::size_t>(length) > 4096)
      return s.fail();
    s.text.append(data, static_cast<std::size_t>(length));
  }
}

} // namespace

bool ParsePointSetXml(const char* data, std::size_t size, PointSetXmlData& out)
{
  out = PointSetXmlData();
  ParseState state;
  state.result = &out;
  state.parser = XML_ParserCreate(nullptr);
  if (!state.parser)
    return false;
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, startElement, endElement);
  XML_SetCharacterDataHandler(state.parser, characterData);

  bool ok = true;
  // Feed in pieces that fit expat's int length.
  const std::size_t chunk = 1 << 20;
  std::size_t offset = 0;
  do
  {
    const std::size_t n = std::min(chunk, size - offset);
    const bool last = offset + n == size;
    if (XML_Parse(state.parser, data + offset, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
    {
      ok = false;
      break;
    }
    offset += n;
  } while (offset < size);
  XML_ParserFree(state.parser);

  if (!ok || state.failed || state.pointSets == 0)
  {
    out = PointSetXmlData();
    return false;
  }
  if (out.timeSteps.empty())
    out.timeSteps.resize(1);
  return true;
}

std::string PointSetXmlText(const PointSetXmlData& data)
{
  // Numbers as text here (17 significant digits, a point whatever the
  // locale): pugixml's own conversion follows the C locale, which a Qt host
  // sets from the environment.
  auto number = [](double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17).ptr);
  };
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node file = document.append_child("point_set_file");
  file.append_child("file_version").text() = "0.1";
  pugi::xml_node set = file.append_child("point_set");
  const std::size_t steps = std::max<std::size_t>(data.timeSteps.size(), 1);
  for (std::size_t t = 0; t < steps; ++t)
  {
    pugi::xml_node series = set.append_child("time_series");
    series.append_child("time_series_id").text() = std::to_string(t).c_str();
    if (t < data.timeSteps.size())
      for (const auto& entry : data.timeSteps[t])
      {
        pugi::xml_node point = series.append_child("point");
        point.append_child("id").text() = std::to_string(entry.first).c_str();
        point.append_child("specification").text() = "0";
        point.append_child("x").text() = number(entry.second[0]).c_str();
        point.append_child("y").text() = number(entry.second[1]).c_str();
        point.append_child("z").text() = number(entry.second[2]).c_str();
      }
  }
  std::ostringstream out;
  document.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

} // namespace zorv
