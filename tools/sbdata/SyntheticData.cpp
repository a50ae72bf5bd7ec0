#include "SyntheticData.h"

#include <zorvPointSetXml.h>

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>

namespace sbdata
{
namespace
{
constexpr double Pi = 3.14159265358979323846;

Vec3 cross(const Vec3& a, const Vec3& b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 normalOf(const Mesh& mesh, const std::array<int, 3>& t)
{
  const Vec3& a = mesh.vertices[t[0]];
  const Vec3& b = mesh.vertices[t[1]];
  const Vec3& c = mesh.vertices[t[2]];
  Vec3 n = cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0)
    for (double& value : n)
      value /= length;
  return n;
}

void putU32(std::string& out, std::uint32_t value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t crc32(const std::string& data, std::size_t from)
{
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready)
  {
    for (std::uint32_t n = 0; n < 256; ++n)
    {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  std::uint32_t c = 0xFFFFFFFFU;
  for (std::size_t i = from; i < data.size(); ++i)
    c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

void putChunk(std::string& png, const char* type, const std::string& body)
{
  putU32(png, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = png.size();
  png.append(type, 4);
  png += body;
  putU32(png, crc32(png, start));
}

std::string formatted(double value, int digits)
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::setprecision(digits) << value;
  return out.str();
}
} // namespace

Mesh planeMesh(double x0, double x1, double y0, double y1, int cells)
{
  Mesh mesh;
  cells = std::max(cells, 1);
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      mesh.vertices.push_back({x0 + (x1 - x0) * i / cells, y0 + (y1 - y0) * j / cells, 0.0});
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i)
    {
      const int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
      mesh.triangles.push_back({a, b, d});
      mesh.triangles.push_back({a, d, c});
    }
  return mesh;
}

Mesh wavyMesh(int cells)
{
  Mesh mesh = planeMesh(0, 200, 0, 200, cells);
  for (Vec3& v : mesh.vertices)
    v[2] = 4 * std::sin(v[0] / 9) * std::cos(v[1] / 13);
  return mesh;
}

Mesh sphereMesh(const Vec3& centre, double radius, int levels)
{
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                       {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  auto unit = [](Vec3 p) {
    const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return Vec3{p[0] / l, p[1] / l, p[2] / l};
  };
  for (Vec3& p : v)
    p = unit(p);
  for (int level = 0; level < levels; ++level)
  {
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      const std::pair<int, int> key(std::min(a, b), std::max(a, b));
      const auto it = middle.find(key);
      if (it != middle.end())
        return it->second;
      v.push_back(unit({(v[a][0] + v[b][0]) / 2, (v[a][1] + v[b][1]) / 2, (v[a][2] + v[b][2]) / 2}));
      return middle[key] = static_cast<int>(v.size()) - 1;
    };
    std::vector<std::array<int, 3>> next;
    for (const auto& tri : f)
    {
      const int a = mid(tri[0], tri[1]), b = mid(tri[1], tri[2]), c = mid(tri[2], tri[0]);
      next.push_back({tri[0], a, c});
      next.push_back({tri[1], b, a});
      next.push_back({tri[2], c, b});
      next.push_back({a, b, c});
    }
    f.swap(next);
  }
  Mesh mesh;
  for (const Vec3& p : v)
    mesh.vertices.push_back({centre[0] + radius * p[0], centre[1] + radius * p[1], centre[2] + radius * p[2]});
  mesh.triangles = f;
  return mesh;
}

std::array<double, 9> tiltRotation(double angleDegrees)
{
  // Rodrigues' formula about the unit axis (1, 1, 1) / sqrt(3).
  const double a = angleDegrees * Pi / 180.0;
  const double c = std::cos(a), s = std::sin(a), k = 1.0 / std::sqrt(3.0);
  const double x = k, y = k, z = k, C = 1 - c;
  return {c + x * x * C,     x * y * C - z * s, x * z * C + y * s,
          y * x * C + z * s, c + y * y * C,     y * z * C - x * s,
          z * x * C - y * s, z * y * C + x * s, c + z * z * C};
}

Mesh tiltedBoxMesh(const Vec3& centre, const Vec3& h, double angleDegrees, int cells)
{
  const std::array<double, 9> r = tiltRotation(angleDegrees);
  Mesh mesh;
  cells = std::max(cells, 1);
  // Each face: a normal axis and sign, two in-plane axes.
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2)
    {
      const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
      const int first = static_cast<int>(mesh.vertices.size());
      for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
        {
          Vec3 local{};
          local[axis] = sign * h[axis];
          local[a1] = -h[a1] + 2 * h[a1] * i / cells;
          local[a2] = -h[a2] + 2 * h[a2] * j / cells;
          Vec3 world;
          for (int row = 0; row < 3; ++row)
            world[row] = centre[row] + r[3 * row] * local[0] + r[3 * row + 1] * local[1] + r[3 * row + 2] * local[2];
          mesh.vertices.push_back(world);
        }
      for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
        {
          const int p = first + j * (cells + 1) + i, q = p + 1, s = p + cells + 1, t = s + 1;
          if (sign > 0)
          {
            mesh.triangles.push_back({p, q, t});
            mesh.triangles.push_back({p, t, s});
          }
          else
          {
            mesh.triangles.push_back({p, t, q});
            mesh.triangles.push_back({p, s, t});
          }
        }
    }
  return mesh;
}

bool writeStlAscii(const Mesh& mesh, const std::string& path)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  out << "solid synthetic\n";
  for (const auto& t : mesh.triangles)
  {
    const Vec3 n = normalOf(mesh, t);
    out << "  facet normal " << formatted(n[0], 9) << " " << formatted(n[1], 9) << " " << formatted(n[2], 9)
        << "\n    outer loop\n";
    for (int k = 0; k < 3; ++k)
    {
      const Vec3& p = mesh.vertices[t[k]];
      out << "      vertex " << formatted(p[0], 9) << " " << formatted(p[1], 9) << " " << formatted(p[2], 9) << "\n";
    }
    out << "    endloop\n  endfacet\n";
  }
  out << "endsolid synthetic\n";
  out.close();
  return !out.fail();
}

bool writeStlBinary(const Mesh& mesh, const std::string& path)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  char header[80] = {};
  std::strncpy(header, "binary STL written by sbdata", sizeof(header) - 1);
  out.write(header, 80);
  auto putFloat = [&out](double value) {
    const float f = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const char bytes[4] = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF),
                           char((bits >> 24) & 0xFF)};
    out.write(bytes, 4);
  };
  const std::uint32_t count = static_cast<std::uint32_t>(mesh.triangles.size());
  const char countBytes[4] = {char(count & 0xFF), char((count >> 8) & 0xFF), char((count >> 16) & 0xFF),
                              char((count >> 24) & 0xFF)};
  out.write(countBytes, 4);
  for (const auto& t : mesh.triangles)
  {
    const Vec3 n = normalOf(mesh, t);
    for (double value : n)
      putFloat(value);
    for (int k = 0; k < 3; ++k)
      for (double value : mesh.vertices[t[k]])
        putFloat(value);
    out.write("\0\0", 2);
  }
  out.close();
  return !out.fail();
}

namespace
{
// Writes PNG chunks around raw sample bytes (rows from the top row).
bool writePngFile(const std::string& path, int width, int height, int bitDepth, int colorType, int samplesPerPixel,
                  const std::uint8_t* samples)
{
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  putU32(ihdr, static_cast<std::uint32_t>(width));
  putU32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.push_back(static_cast<char>(bitDepth));
  ihdr.push_back(static_cast<char>(colorType));
  ihdr.append(3, '\0');
  putChunk(png, "IHDR", ihdr);

  // Raw scanlines (filter type 0), then zlib with stored deflate blocks.
  std::string raw;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * samplesPerPixel * (bitDepth / 8);
  for (int row = 0; row < height; ++row)
  {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(samples) + row * rowBytes, rowBytes);
  }
  std::string z("\x78\x01", 2);
  std::size_t offset = 0;
  do
  {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - offset);
    const bool last = offset + n == raw.size();
    z.push_back(last ? '\x01' : '\x00');
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, offset, n);
    offset += n;
  } while (offset < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw)
  {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  putU32(z, (b << 16) | a);
  putChunk(png, "IDAT", z);
  putChunk(png, "IEND", std::string());

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  out << png;
  out.close();
  return !out.fail();
}
} // namespace

bool writePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
{
  if (width < 1 || height < 1 || (channels != 1 && channels != 3 && channels != 4) ||
      pixels.size() != static_cast<std::size_t>(width) * height * channels)
    return false;
  return writePngFile(path, width, height, 8, channels == 1 ? 0 : channels == 3 ? 2 : 6, channels, pixels.data());
}

bool writeZeroPng(const std::string& path, int width, int height)
{
  if (width < 1 || height < 1)
    return false;
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  putU32(ihdr, static_cast<std::uint32_t>(width));
  putU32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.push_back('\x08');
  ihdr.append(4, '\0');
  putChunk(png, "IHDR", ihdr);

  z_stream z{};
  // Run-length matches only: fast, and rows of zeros compress as well.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK)
    return false;
  // Rows of filter byte 0 and zeros, handed over 64 at a time.
  const int block = 64;
  const std::vector<unsigned char> rows((static_cast<std::size_t>(width) + 1) * block, 0);
  std::vector<unsigned char> buffer(1 << 16);
  std::string idat;
  bool ok = true;
  for (int r = 0; r < height + block && ok; r += block)
  {
    const bool last = r >= height;
    const int count = last ? 0 : std::min(block, height - r);
    z.next_in = const_cast<unsigned char*>(rows.data());
    z.avail_in = static_cast<uInt>((static_cast<std::size_t>(width) + 1) * count);
    do
    {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      ok = status != Z_STREAM_ERROR;
      idat.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  if (!ok)
    return false;
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", std::string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << png;
  out.close();
  return !out.fail();
}

bool writePng16(const std::string& path, int width, int height, const std::vector<std::uint16_t>& pixels)
{
  if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * height)
    return false;
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t value : pixels)
  {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8)); // PNG samples are big-endian
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  }
  return writePngFile(path, width, height, 16, 0, 1, bytes.data());
}

bool writeMps(const std::string& path, const std::vector<Vec3>& points)
{
  zorv::PointSetXmlData data;
  data.timeSteps.resize(1);
  for (std::size_t i = 0; i < points.size(); ++i)
    data.timeSteps[0][static_cast<int>(i)] = points[i];
  const std::string text = zorv::PointSetXmlText(data);
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration))
    return false;
  // A geometry element, as point-set files may carry: readers skip it.
  pugi::xml_node series = document.child("point_set_file").child("point_set").child("time_series");
  pugi::xml_node geometry = series.insert_child_after("Geometry3D", series.child("time_series_id"));
  geometry.append_attribute("ImageGeometry") = "false";
  geometry.append_attribute("FrameOfReferenceID") = "0";
  pugi::xml_node indexToWorld = geometry.append_child("IndexToWorld");
  indexToWorld.append_attribute("type") = "Matrix3x3";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      indexToWorld.append_attribute(("m_" + std::to_string(r) + "_" + std::to_string(c)).c_str()) =
        r == c ? "1" : "0";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  document.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  out.close();
  return !out.fail();
}

bool writeXyz(const std::string& path, const std::vector<XyzRecord>& records, bool finalLineEnd)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  for (std::size_t i = 0; i < records.size(); ++i)
  {
    const XyzRecord& r = records[i];
    out << formatted(r.u, 9) << " " << formatted(r.v, 9) << " " << formatted(r.x, 9) << " " << formatted(r.y, 9)
        << " " << formatted(r.z, 9);
    if (finalLineEnd || i + 1 < records.size())
      out << "\n";
  }
  out.close();
  return !out.fail();
}

std::uint64_t Random::next()
{
  m_State ^= m_State >> 12;
  m_State ^= m_State << 25;
  m_State ^= m_State >> 27;
  return m_State * 0x2545F4914F6CDD1DULL;
}

double Random::uniform()
{
  return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Random::normal(double sd)
{
  double u1 = uniform();
  while (u1 <= 0)
    u1 = uniform();
  const double u2 = uniform();
  return sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * Pi * u2);
}

bool makeDirectories(const std::string& path)
{
  if (path.empty())
    return false;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

namespace
{
// Mask values: 0 keeps a point, 255 excludes it.
std::vector<std::uint8_t> maskPixels(int w, int h, bool rectified)
{
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h, 0);
  for (int row = 0; row < h; ++row)
    for (int column = 0; column < w; ++column)
    {
      // Plain: the right quarter and the top eighth (rows stored first).
      // Rectified: the bottom quarter.
      const bool excluded = rectified ? row >= h * 3 / 4 : (column >= w * 3 / 4 || row < h / 8);
      pixels[static_cast<std::size_t>(row) * w + column] = excluded ? 255 : 0;
    }
  return pixels;
}
} // namespace

std::vector<DataSetTruth> writeReferenceDataSet(const std::string& referenceRoot,
                                                const std::string& reconstructionRoot,
                                                const DataSetOptions& options)
{
  struct Plan
  {
    const char* folder;
    int idInternal;
    int id;
    const char* name;
    int where; // 0 with the reference, 1 E//F//N//, 2 E//F//, 3 E//
    bool asciiStl;
  };
  const Plan plans[] = {
    {"Stereo_SD_d_blood", 11, 1, "blood_01", 0, false},
    {"Stereo_SD_d_blood", 12, 2, "blood_02", 0, false},
    {"Stereo_SD_d_blood", 13, 3, "blood_03", 0, true},
    {"Stereo_SD_d_all", 21, 1, "all_01", 1, false},
    {"Stereo_SD_d_all", 22, 2, "all_02", 3, true},
  };
  const std::string sep = "/";
  std::vector<DataSetTruth> truths;
  Random random(options.seed);
  const int w = options.maskWidth, h = options.maskHeight;
  const std::vector<std::uint8_t> plainMask = maskPixels(w, h, false);
  const std::vector<std::uint8_t> rectifiedMask = maskPixels(w, h, true);

  std::map<std::string, std::string> mappings;
  for (const Plan& plan : plans)
  {
    const std::string F = plan.folder;
    const std::string N = plan.name;
    const std::string F_ID = F + "_" + std::to_string(plan.id);
    const std::string folder = referenceRoot + sep + F;
    if (!makeDirectories(folder + sep + F_ID) || !makeDirectories(folder + sep + N))
      return {};
    std::string& mapping = mappings[F];
    if (mapping.empty())
      mapping = "Criterion ID_internal ID Name\n";
    mapping += F + " " + std::to_string(plan.idInternal) + " " + std::to_string(plan.id) + " " + N + "\n";

    // CT surface: the plane z = 0 over [0, 100] x [0, 100].
    const Mesh plane = planeMesh(0, 100, 0, 100, options.planeCells);
    const std::string stl = folder + sep + F_ID + sep + F_ID + "_CT_cut.stl";
    if (!(plan.asciiStl ? writeStlAscii(plane, stl) : writeStlBinary(plane, stl)))
      return {};

    // Coverage points: a 10 x 10 grid on the plane and 10 points high above.
    std::vector<Vec3> coverage;
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i)
        coverage.push_back({5.0 + 10 * i, 5.0 + 10 * j, 0.0});
    for (int i = 0; i < 10; ++i)
      coverage.push_back({5.0 + 10 * i, 50.0, 50.0});
    if (!writeMps(folder + sep + F_ID + sep + F_ID + "_CT_cut_coverage.mps", coverage))
      return {};

    if (!writePng(folder + sep + N + sep + N + "_MASK_eval.png", w, h, 1, plainMask) ||
        !writePng(folder + sep + N + sep + N + "_MASK_REC_eval.png", w, h, 1, rectifiedMask))
      return {};

    // Reconstruction: pixel (u, v) maps onto the plane; the height is noise.
    const double sd = options.noiseSd * (1.0 + 0.5 * plan.id);
    std::vector<XyzRecord> records;
    DataSetTruth truth{F, plan.idInternal, plan.id, N, plan.where == 0, {}, 0, 0.0f};
    std::vector<std::array<float, 3>> kept;
    for (int i = 0; i < options.pointsPerDataSet; ++i)
    {
      const double u = random.uniform() * w;
      const double v = random.uniform() * h;
      XyzRecord r{u, v, 5.0 + 90.0 * u / w, 5.0 + 90.0 * v / h, random.normal(sd)};
      if (i % 50 == 7)
        r.x = r.y = r.z = 0; // a pixel without reconstruction
      records.push_back(r);
      // What the run reads: floats.
      const float fu = static_cast<float>(std::stod(formatted(r.u, 9)));
      const float fv = static_cast<float>(std::stod(formatted(r.v, 9)));
      const float fx = static_cast<float>(std::stod(formatted(r.x, 9)));
      const float fy = static_cast<float>(std::stod(formatted(r.y, 9)));
      const float fz = static_cast<float>(std::stod(formatted(r.z, 9)));
      const int column = static_cast<int>(fu), row = static_cast<int>(fv);
      const bool masked = column >= w || row >= h || plainMask[static_cast<std::size_t>(row) * w + column] != 0;
      if ((fx == 0 && fy == 0 && fz == 0) || masked)
        continue;
      kept.push_back({fx, fy, fz});
      truth.expectedSquaredDistances.push_back(static_cast<double>(fz) * static_cast<double>(fz));
    }
    truth.expectedPointCount = static_cast<int>(kept.size());
    // Coverage by brute force: the nearest coverage point of each kept point.
    std::vector<bool> covered(coverage.size(), false);
    for (const auto& p : kept)
    {
      double best = std::numeric_limits<double>::infinity();
      std::size_t bestIndex = 0;
      for (std::size_t c = 0; c < coverage.size(); ++c)
      {
        const double dx = p[0] - coverage[c][0], dy = p[1] - coverage[c][1], dz = p[2] - coverage[c][2];
        const double d = dx * dx + dy * dy + dz * dz;
        if (d < best)
        {
          best = d;
          bestIndex = c;
        }
      }
      if (best < 100)
        covered[bestIndex] = true;
    }
    const auto count = std::count(covered.begin(), covered.end(), true);
    truth.expectedCoverage = static_cast<float>(count) * 100.0f / static_cast<float>(coverage.size());

    std::string xyzFolder;
    switch (plan.where)
    {
      case 0: xyzFolder = folder + sep + N; break;
      case 1: xyzFolder = reconstructionRoot + sep + F + sep + N; break;
      case 2: xyzFolder = reconstructionRoot + sep + F; break;
      default: xyzFolder = reconstructionRoot; break;
    }
    if (!makeDirectories(xyzFolder) || !writeXyz(xyzFolder + sep + N + "_result.xyz", records))
      return {};
    truths.push_back(truth);
  }
  for (const auto& entry : mappings)
  {
    std::ofstream out(referenceRoot + sep + entry.first + sep + "mapping.csv", std::ios::binary | std::ios::trunc);
    out << entry.second;
    out.close();
    if (out.fail())
      return {};
  }
  return truths;
}

} // namespace sbdata
