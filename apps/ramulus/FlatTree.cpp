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

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <type_traits>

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

// <data key="KEY">VALUE</data> in a GraphML node or edge. Numbers as the text
// files write them: nine significant digits, a point as the decimal separator
// whatever the process's locale.
void appendData(pugi::xml_node owner, const char* key, const char* value)
{
  pugi::xml_node data = owner.append_child("data");
  data.append_attribute("key") = key;
  data.append_child(pugi::node_pcdata).set_value(value);
}

template <typename Number>
void appendData(pugi::xml_node owner, const char* key, Number value)
{
  char text[32];
  std::to_chars_result end;
  if constexpr (std::is_floating_point_v<Number>)
    end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 9);
  else
    end = std::to_chars(text, text + sizeof text - 1, value);
  *end.ptr = '\0';
  appendData(owner, key, static_cast<const char*>(text));
}
}

double FlatVessel::length() const
{
  double sum = 0.0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    sum += distance(samples[i - 1].position, samples[i].position);
  return sum;
}

double FlatVessel::straightLength() const
{
  return samples.size() < 2 ? 0.0 : distance(samples.front().position, samples.back().position);
}

double FlatVessel::tortuosity() const
{
  const double straight = straightLength();
  return straight > 0.0 ? length() / straight : 1.0;
}

double FlatVessel::meanLibraryDiameter() const
{
  if (samples.empty())
    return 0.0;
  double sum = 0.0;
  for (const FlatSample& s : samples)
    sum += s.libraryDiameter;
  return sum / samples.size();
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
  out << "id,parent_id,elements,length_mm,mean_diameter_mm,min_diameter_mm,max_diameter_mm,cyclic_id,"
         "tree,type,start_x,start_y,start_z,end_x,end_y,end_z,straight_length_mm,tortuosity,mean_radius_mm,"
         "library_mean_radius_mm,cyclic_element\n";
  const FlatSample none{{{0.0, 0.0, 0.0}}, 0.0, 0.0};
  for (const FlatVessel& v : tree.vessels)
  {
    const FlatSample& first = v.samples.empty() ? none : v.samples.front();
    const FlatSample& last = v.samples.empty() ? none : v.samples.back();
    out << v.id << ',' << v.parentId << ',' << v.samples.size() << ',' << v.length() << ',' << v.meanDiameter()
        << ',' << v.minDiameter() << ',' << v.maxDiameter() << ',' << v.cyclicId << ',' << v.tree << ',' << v.type
        << ',' << first.position[0] << ',' << first.position[1] << ',' << first.position[2] << ','
        << last.position[0] << ',' << last.position[1] << ',' << last.position[2] << ',' << v.straightLength()
        << ',' << v.tortuosity() << ',' << v.meanDiameter() / 2.0 << ',' << v.meanLibraryDiameter() / 2.0 << ','
        << v.cyclicElement << '\n';
  }
  finish(out, path);
}

// SWC holds one sample per line: "n type x y z radius parent". A child
// vessel's first element repeats its parent's last one, so it is not written
// again: the child's second sample links to the parent's last sample. Each
// tree's root vessel starts with a sample of parent -1.
void writeSwc(const FlatTree& tree, const std::string& path, const std::string& source)
{
  // Sample numbers first: number[v][i] for sample i of vessel v.
  std::vector<std::vector<long>> number(tree.vessels.size());
  std::map<int, std::size_t> indexOfId;
  std::ostringstream body;
  body.precision(9);
  long n = 0;
  for (std::size_t k = 0; k < tree.vessels.size(); ++k)
  {
    const FlatVessel& v = tree.vessels[k];
    indexOfId[v.id] = k;
    long parent = -1;
    std::size_t first = 0;
    auto p = indexOfId.find(v.parentId);
    if (v.parentId != -1 && p != indexOfId.end() && !number[p->second].empty())
    {
      parent = number[p->second].back();
      first = 1;
      if (!v.samples.empty())
        number[k].push_back(parent);
    }
    for (std::size_t i = first; i < v.samples.size(); ++i)
    {
      const FlatSample& s = v.samples[i];
      ++n;
      body << n << ' ' << v.type << ' ' << s.position[0] << ' ' << s.position[1] << ' ' << s.position[2] << ' '
           << s.diameter / 2.0 << ' ' << parent << '\n';
      number[k].push_back(n);
      parent = n;
    }
  }

  std::ostringstream out = openText(path);
  out << "# Vessel tree written by ramulus from " << source << "\n"
      << "# Positions and radii in millimetres, physical space of the image.\n"
      << "# Column 2 (type) is the vessel system: 1 hepatic, 2 portal, other values as stored.\n"
      << "# Radius: the distance-map radius (see 'ramulus analyze --help').\n"
      << "# One root sample (parent -1) per tree of the forest.\n";
  for (std::size_t k = 0; k < tree.vessels.size(); ++k)
    if (tree.vessels[k].parentId == -1)
      out << "# tree " << tree.vessels[k].tree << ": root vessel " << tree.vessels[k].id << ", type "
          << tree.vessels[k].type << "\n";
  out << "# SWC holds trees only; vessels that close a cycle are listed here with the samples that meet:\n";
  for (std::size_t k = 0; k < tree.vessels.size(); ++k)
  {
    const FlatVessel& v = tree.vessels[k];
    if (v.cyclicId == -1)
      continue;
    out << "# cycle: vessel " << v.id << " meets vessel " << v.cyclicId;
    auto target = indexOfId.find(v.cyclicId);
    if (!number[k].empty() && target != indexOfId.end() && v.cyclicElement >= 0 &&
        static_cast<std::size_t>(v.cyclicElement) < number[target->second].size())
      out << ": sample " << number[k].back() << " to sample "
          << number[target->second][static_cast<std::size_t>(v.cyclicElement)];
    out << "\n";
  }
  out << "# vessel id -> first and last sample number:\n";
  for (std::size_t k = 0; k < tree.vessels.size(); ++k)
    if (!number[k].empty())
      out << "#   vessel " << tree.vessels[k].id << ": " << number[k].front() << " " << number[k].back() << "\n";
  out << body.str();
  finish(out, path);
}

// Branch and end points become nodes, vessels become edges from the node
// where they start to the node where they end; a vessel that closes a cycle
// adds an edge (kind "cycle") from its end to the point where it meets the
// other vessel: that vessel's start or end node, or a node of its own
// ("cycle<id>") at the inner sample where the cycle closes.
//
// pugixml builds and escapes every element. One key, node or edge a line (the
// line breaks are text of the document, saved as they are): smaller and
// faster to write than pugixml's indentation, which puts every data element
// on a line of its own. The nodes and edges are built in batches, each saved
// and dropped before the next, between the head and the tail of the document:
// a large forest's document then never holds more than a batch.
void writeGraphMl(const FlatTree& tree, const std::string& path)
{
  auto lineBreak = [](pugi::xml_node parent, const char* indent) {
    parent.append_child(pugi::node_pcdata).set_value(indent);
  };
  struct TextWriter : pugi::xml_writer
  {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  };
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  lineBreak(document, "\n");
  pugi::xml_node graphml = document.append_child("graphml");
  lineBreak(document, "\n");
  graphml.append_attribute("xmlns") = "http://graphml.graphdrawing.org/xmlns";
  const struct
  {
    const char* name;
    const char* owner;
    const char* type;
  } keys[] = {{"x", "node", "double"},
              {"y", "node", "double"},
              {"z", "node", "double"},
              {"diameter", "node", "double"},
              {"kind", "edge", "string"},
              {"vessel_id", "edge", "int"},
              {"parent_id", "edge", "int"},
              {"cyclic_id", "edge", "int"},
              {"elements", "edge", "int"},
              {"length", "edge", "double"},
              {"mean_diameter", "edge", "double"},
              {"segment", "edge", "int"},
              {"type", "edge", "int"},
              {"tree", "edge", "int"},
              {"library_mean_diameter", "edge", "double"},
              {"cyclic_element", "edge", "int"}};
  for (const auto& k : keys)
  {
    lineBreak(graphml, "\n  ");
    pugi::xml_node key = graphml.append_child("key");
    key.append_attribute("id") = k.name;
    key.append_attribute("for") = k.owner;
    key.append_attribute("attr.name") = k.name;
    key.append_attribute("attr.type") = k.type;
  }
  lineBreak(graphml, "\n  ");
  pugi::xml_node graph = graphml.append_child("graph");
  graph.append_attribute("id") = "vessels";
  graph.append_attribute("edgedefault") = "directed";
  const char* const BodyMark = "<!--vessels-->";
  graph.append_child(pugi::node_comment).set_value("vessels");
  lineBreak(graph, "\n  ");
  lineBreak(graphml, "\n");
  TextWriter frame;
  document.save(frame, "", pugi::format_raw, pugi::encoding_utf8);
  const std::size_t body = frame.text.find(BodyMark);
  TextWriter out;
  out.text = frame.text.substr(0, body);

  pugi::xml_document batch;
  int inBatch = 0;
  auto saveBatch = [&] {
    batch.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    batch.reset();
    inBatch = 0;
  };
  auto element = [&](const char* name) {
    if (++inBatch > 1024)
      saveBatch();
    lineBreak(batch, "\n    ");
    return batch.append_child(name);
  };
  auto node = [&](const std::string& name, const FlatSample& s) {
    pugi::xml_node n = element("node");
    n.append_attribute("id") = name.c_str();
    appendData(n, "x", s.position[0]);
    appendData(n, "y", s.position[1]);
    appendData(n, "z", s.position[2]);
    appendData(n, "diameter", s.diameter);
  };
  auto edge = [&](const std::string& id, const std::string& source, const std::string& target) {
    pugi::xml_node e = element("edge");
    e.append_attribute("id") = id.c_str();
    e.append_attribute("source") = source.c_str();
    e.append_attribute("target") = target.c_str();
    return e;
  };
  std::map<int, std::string> endNode, startNode;
  const FlatSample origin{{{0.0, 0.0, 0.0}}, 0.0, 0.0};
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
    pugi::xml_node e = edge("vessel" + std::to_string(v.id), from, to);
    appendData(e, "kind", "vessel");
    appendData(e, "vessel_id", v.id);
    appendData(e, "parent_id", v.parentId);
    appendData(e, "cyclic_id", v.cyclicId);
    appendData(e, "elements", v.samples.size());
    appendData(e, "length", v.length());
    appendData(e, "mean_diameter", v.meanDiameter());
    appendData(e, "segment", v.segment);
    appendData(e, "type", v.type);
    appendData(e, "tree", v.tree);
    appendData(e, "library_mean_diameter", v.meanLibraryDiameter());
    startNode[v.id] = from;
  }
  for (const FlatVessel& v : tree.vessels)
  {
    if (v.cyclicId == -1)
      continue;
    auto target = endNode.find(v.cyclicId);
    const int t = tree.indexOf(v.cyclicId);
    if (target == endNode.end() || t < 0)
      continue;
    const FlatVessel& c = tree.vessels[static_cast<std::size_t>(t)];
    std::string meets = target->second;
    if (v.cyclicElement == 0)
      meets = startNode[c.id];
    else if (v.cyclicElement > 0 && static_cast<std::size_t>(v.cyclicElement) + 1 < c.samples.size())
    {
      meets = "cycle" + std::to_string(v.id);
      node(meets, c.samples[static_cast<std::size_t>(v.cyclicElement)]);
    }
    pugi::xml_node e = edge("cycle" + std::to_string(v.id), "end" + std::to_string(v.id), meets);
    appendData(e, "kind", "cycle");
    appendData(e, "vessel_id", v.id);
    appendData(e, "cyclic_id", v.cyclicId);
    appendData(e, "tree", v.tree);
    appendData(e, "cyclic_element", v.cyclicElement);
  }
  saveBatch();
  out.text += frame.text.substr(body + std::strlen(BodyMark));
  CheckedFile::write(path, out.text);
}

void writeVtp(const FlatTree& tree, const std::string& path)
{
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  vtkNew<vtkFloatArray> radius;
  radius->SetName("radius");
  vtkNew<vtkFloatArray> diameter;
  diameter->SetName("diameter");
  vtkNew<vtkFloatArray> libraryRadius;
  libraryRadius->SetName("library_radius");
  vtkNew<vtkIntArray> vesselId, parentId, cyclicId, segment, type, treeIndex, kind;
  treeIndex->SetName("tree");
  kind->SetName("kind");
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
      samples.push_back(FlatSample{{{0.0, 0.0, 0.0}}, 0.0, 0.0});
    if (samples.size() == 1)
      samples.push_back(samples.front());
    lines->InsertNextCell(static_cast<vtkIdType>(samples.size()));
    for (const FlatSample& s : samples)
    {
      lines->InsertCellPoint(points->InsertNextPoint(s.position.data()));
      radius->InsertNextValue(static_cast<float>(s.diameter / 2.0));
      diameter->InsertNextValue(static_cast<float>(s.diameter));
      libraryRadius->InsertNextValue(static_cast<float>(s.libraryDiameter / 2.0));
    }
    vesselId->InsertNextValue(v.id);
    parentId->InsertNextValue(v.parentId);
    cyclicId->InsertNextValue(v.cyclicId);
    segment->InsertNextValue(v.segment);
    type->InsertNextValue(v.type);
    treeIndex->InsertNextValue(v.tree);
    kind->InsertNextValue(0);
  }
  // Cycles: a two-point line (kind 1) from the end of the closing vessel to
  // the sample of the vessel it meets, after all vessel lines.
  for (const FlatVessel& v : tree.vessels)
  {
    const int t = v.cyclicId == -1 ? -1 : tree.indexOf(v.cyclicId);
    if (t < 0 || v.samples.empty() || v.cyclicElement < 0 ||
        static_cast<std::size_t>(v.cyclicElement) >= tree.vessels[static_cast<std::size_t>(t)].samples.size())
      continue;
    const FlatSample& meets =
      tree.vessels[static_cast<std::size_t>(t)].samples[static_cast<std::size_t>(v.cyclicElement)];
    lines->InsertNextCell(2);
    for (const FlatSample* s : {&v.samples.back(), &meets})
    {
      lines->InsertCellPoint(points->InsertNextPoint(s->position.data()));
      radius->InsertNextValue(static_cast<float>(s->diameter / 2.0));
      diameter->InsertNextValue(static_cast<float>(s->diameter));
      libraryRadius->InsertNextValue(static_cast<float>(s->libraryDiameter / 2.0));
    }
    vesselId->InsertNextValue(v.id);
    parentId->InsertNextValue(-1);
    cyclicId->InsertNextValue(v.cyclicId);
    segment->InsertNextValue(v.segment);
    type->InsertNextValue(v.type);
    treeIndex->InsertNextValue(v.tree);
    kind->InsertNextValue(1);
  }
  vtkNew<vtkPolyData> polyData;
  polyData->SetPoints(points);
  polyData->SetLines(lines);
  polyData->GetPointData()->AddArray(radius);
  polyData->GetPointData()->AddArray(diameter);
  polyData->GetPointData()->AddArray(libraryRadius);
  polyData->GetPointData()->SetScalars(radius);
  for (vtkIntArray* a :
       {vesselId.Get(), parentId.Get(), cyclicId.Get(), segment.Get(), type.Get(), treeIndex.Get(), kind.Get()})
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
