#include "FlatTree.h"

#include "CheckedFile.h"
#include "UserError.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFloatArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkXMLPolyDataWriter.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

namespace
{
double distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The text is composed in memory and written with checked writes, so that a
// full disk or an unwritable folder is reported with its reason.
std::ostringstream openText(const std::string&)
{
  std::ostringstream out;
  out.precision(9);
  return out;
}

void finish(std::ostringstream& out, const std::string& path)
{
  CheckedFile::write(path, out.str());
}
}

double FlatVessel::length() const
{
  double sum = 0.0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    sum += distance(samples[i - 1].position, samples[i].position);
  return sum;
}

double FlatVessel::meanDiameter() const
{
  if (samples.empty())
    return 0.0;
  double sum = 0.0;
  for (const FlatSample& s : samples)
    sum += s.diameter;
  return sum / samples.size();
}

double FlatVessel::minDiameter() const
{
  double m = samples.empty() ? 0.0 : samples.front().diameter;
  for (const FlatSample& s : samples)
    m = std::min(m, s.diameter);
  return m;
}

double FlatVessel::maxDiameter() const
{
  double m = samples.empty() ? 0.0 : samples.front().diameter;
  for (const FlatSample& s : samples)
    m = std::max(m, s.diameter);
  return m;
}

int FlatTree::indexOf(int id) const
{
  for (std::size_t i = 0; i < vessels.size(); ++i)
    if (vessels[i].id == id)
      return static_cast<int>(i);
  return -1;
}

int FlatTree::branchingCount() const
{
  std::map<int, int> children;
  for (const FlatVessel& v : vessels)
    if (v.parentId != -1)
      ++children[v.parentId];
  int count = 0;
  for (const auto& entry : children)
    if (entry.second >= 2)
      ++count;
  return count;
}

double FlatTree::totalLength() const
{
  double sum = 0.0;
  for (const FlatVessel& v : vessels)
    sum += v.length();
  return sum;
}

namespace FlatTreeWriters
{
void writeCsv(const FlatTree& tree, const std::string& path)
{
  std::ostringstream out = openText(path);
  out << "id,parent_id,elements,length_mm,mean_diameter_mm,min_diameter_mm,max_diameter_mm,cyclic_id\n";
  for (const FlatVessel& v : tree.vessels)
    out << v.id << ',' << v.parentId << ',' << v.samples.size() << ',' << v.length() << ',' << v.meanDiameter()
        << ',' << v.minDiameter() << ',' << v.maxDiameter() << ',' << v.cyclicId << '\n';
  finish(out, path);
}

// SWC holds one sample per line: "n type x y z radius parent". A child
// vessel's first element repeats its parent's last one, so it is not written
// again: the child's second sample links to the parent's last sample.
void writeSwc(const FlatTree& tree, const std::string& path, const std::string& source)
{
  std::ostringstream out = openText(path);
  out << "# Vessel tree written by ramulus from " << source << "\n"
      << "# Positions and radii in millimetres, physical space of the image.\n"
      << "# Column 2 (type) is the vessel system: 1 hepatic, 2 portal, other values as stored.\n"
      << "# SWC holds trees only; vessels that close a cycle are listed here:\n";
  for (const FlatVessel& v : tree.vessels)
    if (v.cyclicId != -1)
      out << "# cycle: vessel " << v.id << " meets vessel " << v.cyclicId << "\n";
  out << "# vessel id -> first and last sample number:\n";

  std::map<int, long> lastSample; // vessel id -> its last sample number
  std::vector<std::string> ranges;
  long n = 0;
  std::ostringstream body;
  body.precision(9);
  for (const FlatVessel& v : tree.vessels)
  {
    long parent = -1;
    std::size_t first = 0;
    auto p = lastSample.find(v.parentId);
    if (v.parentId != -1 && p != lastSample.end())
    {
      parent = p->second;
      first = 1;
    }
    const long firstNumber = n + 1;
    for (std::size_t i = first; i < v.samples.size(); ++i)
    {
      const FlatSample& s = v.samples[i];
      ++n;
      body << n << ' ' << v.type << ' ' << s.position[0] << ' ' << s.position[1] << ' ' << s.position[2] << ' '
           << s.diameter / 2.0 << ' ' << parent << '\n';
      parent = n;
    }
    lastSample[v.id] = parent;
    out << "#   vessel " << v.id << ": " << firstNumber << " " << n << "\n";
  }
  out << body.str();
  finish(out, path);
}

// Branch and end points become nodes, vessels become edges from the node
// where they start to the node where they end; a vessel that closes a cycle
// adds an edge (kind "cycle") from its end to the end of the vessel it meets.
void writeGraphMl(const FlatTree& tree, const std::string& path)
{
  std::ostringstream out = openText(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
      << "  <key id=\"x\" for=\"node\" attr.name=\"x\" attr.type=\"double\"/>\n"
      << "  <key id=\"y\" for=\"node\" attr.name=\"y\" attr.type=\"double\"/>\n"
      << "  <key id=\"z\" for=\"node\" attr.name=\"z\" attr.type=\"double\"/>\n"
      << "  <key id=\"diameter\" for=\"node\" attr.name=\"diameter\" attr.type=\"double\"/>\n"
      << "  <key id=\"kind\" for=\"edge\" attr.name=\"kind\" attr.type=\"string\"/>\n"
      << "  <key id=\"vessel_id\" for=\"edge\" attr.name=\"vessel_id\" attr.type=\"int\"/>\n"
      << "  <key id=\"parent_id\" for=\"edge\" attr.name=\"parent_id\" attr.type=\"int\"/>\n"
      << "  <key id=\"cyclic_id\" for=\"edge\" attr.name=\"cyclic_id\" attr.type=\"int\"/>\n"
      << "  <key id=\"elements\" for=\"edge\" attr.name=\"elements\" attr.type=\"int\"/>\n"
      << "  <key id=\"length\" for=\"edge\" attr.name=\"length\" attr.type=\"double\"/>\n"
      << "  <key id=\"mean_diameter\" for=\"edge\" attr.name=\"mean_diameter\" attr.type=\"double\"/>\n"
      << "  <key id=\"segment\" for=\"edge\" attr.name=\"segment\" attr.type=\"int\"/>\n"
      << "  <key id=\"type\" for=\"edge\" attr.name=\"type\" attr.type=\"int\"/>\n"
      << "  <graph id=\"vessels\" edgedefault=\"directed\">\n";
  auto node = [&](const std::string& name, const FlatSample& s) {
    out << "    <node id=\"" << name << "\"><data key=\"x\">" << s.position[0] << "</data><data key=\"y\">"
        << s.position[1] << "</data><data key=\"z\">" << s.position[2] << "</data><data key=\"diameter\">"
        << s.diameter << "</data></node>\n";
  };
  std::map<int, std::string> endNode;
  const FlatSample origin{{{0.0, 0.0, 0.0}}, 0.0};
  for (const FlatVessel& v : tree.vessels)
  {
    std::string from;
    auto p = endNode.find(v.parentId);
    if (v.parentId != -1 && p != endNode.end())
      from = p->second;
    else
    {
      from = "start" + std::to_string(v.id);
      node(from, v.samples.empty() ? origin : v.samples.front());
    }
    const std::string to = "end" + std::to_string(v.id);
    node(to, v.samples.empty() ? origin : v.samples.back());
    endNode[v.id] = to;
    out << "    <edge id=\"vessel" << v.id << "\" source=\"" << from << "\" target=\"" << to << "\">"
        << "<data key=\"kind\">vessel</data><data key=\"vessel_id\">" << v.id << "</data><data key=\"parent_id\">"
        << v.parentId << "</data><data key=\"cyclic_id\">" << v.cyclicId << "</data><data key=\"elements\">"
        << v.samples.size() << "</data><data key=\"length\">" << v.length() << "</data><data key=\"mean_diameter\">"
        << v.meanDiameter() << "</data><data key=\"segment\">" << v.segment << "</data><data key=\"type\">" << v.type
        << "</data></edge>\n";
  }
  for (const FlatVessel& v : tree.vessels)
  {
    if (v.cyclicId == -1)
      continue;
    auto target = endNode.find(v.cyclicId);
    if (target == endNode.end())
      continue;
    out << "    <edge id=\"cycle" << v.id << "\" source=\"end" << v.id << "\" target=\"" << target->second
        << "\"><data key=\"kind\">cycle</data><data key=\"vessel_id\">" << v.id << "</data><data key=\"cyclic_id\">"
        << v.cyclicId << "</data></edge>\n";
  }
  out << "  </graph>\n</graphml>\n";
  finish(out, path);
}

void writeVtp(const FlatTree& tree, const std::string& path)
{
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  vtkNew<vtkFloatArray> radius;
  radius->SetName("radius");
  vtkNew<vtkFloatArray> diameter;
  diameter->SetName("diameter");
  vtkNew<vtkIntArray> vesselId, parentId, cyclicId, segment, type;
  vesselId->SetName("vessel_id");
  parentId->SetName("parent_id");
  cyclicId->SetName("cyclic_id");
  segment->SetName("segment");
  type->SetName("type");
  for (const FlatVessel& v : tree.vessels)
  {
    // VTK lines need two points: a vessel of a single sample (a root that
    // ends where it starts) is written as a line of zero length.
    std::vector<FlatSample> samples = v.samples;
    if (samples.empty())
      samples.push_back(FlatSample{{{0.0, 0.0, 0.0}}, 0.0});
    if (samples.size() == 1)
      samples.push_back(samples.front());
    lines->InsertNextCell(static_cast<vtkIdType>(samples.size()));
    for (const FlatSample& s : samples)
    {
      lines->InsertCellPoint(points->InsertNextPoint(s.position.data()));
      radius->InsertNextValue(static_cast<float>(s.diameter / 2.0));
      diameter->InsertNextValue(static_cast<float>(s.diameter));
    }
    vesselId->InsertNextValue(v.id);
    parentId->InsertNextValue(v.parentId);
    cyclicId->InsertNextValue(v.cyclicId);
    segment->InsertNextValue(v.segment);
    type->InsertNextValue(v.type);
  }
  vtkNew<vtkPolyData> polyData;
  polyData->SetPoints(points);
  polyData->SetLines(lines);
  polyData->GetPointData()->AddArray(radius);
  polyData->GetPointData()->AddArray(diameter);
  polyData->GetPointData()->SetScalars(radius);
  for (vtkIntArray* a : {vesselId.Get(), parentId.Get(), cyclicId.Get(), segment.Get(), type.Get()})
    polyData->GetCellData()->AddArray(a);
  // VTK writes into memory and we write the file: VTK's own file handling
  // neither reports the reason of a failed write nor survives a full disk.
  vtkNew<vtkXMLPolyDataWriter> writer;
  writer->SetWriteToOutputString(true);
  writer->SetInputData(polyData);
  writer->SetDataModeToBinary();
  const std::string text = writer->Write() == 1 ? writer->GetOutputString() : std::string();
  if (text.find("</VTKFile>") == std::string::npos)
    throw WriteError(path, "VTK could not compose the file");
  CheckedFile::write(path, text);
}
}
