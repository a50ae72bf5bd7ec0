#include "zorvPointSetReader.h"

#include "zorvPointSetXml.h"

#include <fstream>
#include <iterator>

namespace zorv
{

PointSet::Pointer PointSetReader::Read(const char* data, std::size_t size)
{
  PointSetXmlData parsed;
  if (!ParsePointSetXml(data, size, parsed))
    return nullptr;
  PointSet::Pointer result = PointSet::New();
  for (std::size_t t = 0; t < parsed.timeSteps.size(); ++t)
    for (const auto& entry : parsed.timeSteps[t])
      result->SetPoint(entry.first, PointSet::PointType(entry.second.data()), static_cast<int>(t));
  return result;
}

PointSet::Pointer PointSetReader::ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return nullptr;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    return nullptr;
  return Read(content.data(), content.size());
}

std::string PointSetWriter::ToXml(const PointSet* pointSet)
{
  PointSetXmlData data;
  data.timeSteps.resize(pointSet ? static_cast<std::size_t>(pointSet->GetTimeSteps()) : 1);
  if (pointSet)
    for (int t = 0; t < pointSet->GetTimeSteps(); ++t)
      for (const auto& entry : pointSet->GetPoints(t))
        data.timeSteps[t][entry.first] = {entry.second[0], entry.second[1], entry.second[2]};
  return PointSetXmlText(data);
}

bool PointSetWriter::WriteFile(const PointSet* pointSet, const std::string& path)
{
  if (!pointSet)
    return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  out << ToXml(pointSet);
  out.close();
  return !out.fail();
}

} // namespace zorv
