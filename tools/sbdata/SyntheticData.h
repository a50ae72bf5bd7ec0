#ifndef SBDATA_SYNTHETICDATA_H
#define SBDATA_SYNTHETICDATA_H

// Synthetic reference data for the Surface Bench: meshes with known
// geometry, the input files of a validation run written with writers of our
// own (independent of the toolkit's readers, so tests check one against the
// other), and a whole reference data set with known noise.
//
// Units are millimetres. Nothing here depends on VTK, ITK or Qt.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sbdata
{

using Vec3 = std::array<double, 3>;

struct Mesh
{
  std::vector<Vec3> vertices;
  std::vector<std::array<int, 3>> triangles;
};

/// Square patch of the plane z = 0 over [x0, x1] x [y0, y1], cells x cells
/// squares split into two triangles each.
Mesh planeMesh(double x0, double x1, double y0, double y1, int cells);
/// The wavy height field z = 4 sin(x / 9) cos(y / 13) over [0, 200]^2 with
/// 2 * cells^2 triangles (the benchmarks' reference surface).
Mesh wavyMesh(int cells);
/// Sphere of the given radius and centre from an icosahedron subdivided
/// `levels` times (20 * 4^levels triangles); every vertex lies on the sphere.
Mesh sphereMesh(const Vec3& centre, double radius, int levels);
/// Closed box with half sizes h, rotated by `angleDegrees` about the axis
/// (1, 1, 1) / sqrt(3) and moved to `centre`; each face split into
/// cells x cells squares.
Mesh tiltedBoxMesh(const Vec3& centre, const Vec3& halfSize, double angleDegrees, int cells);
/// The rotation used by tiltedBoxMesh (row-major 3 x 3).
std::array<double, 9> tiltRotation(double angleDegrees);

bool writeStlAscii(const Mesh& mesh, const std::string& path);
bool writeStlBinary(const Mesh& mesh, const std::string& path);

/// 8-bit PNG, `channels` 1 (grey) or 3 (RGB) or 4 (RGBA); pixels row by row
/// from the top row, pixels[(row * width + column) * channels + c].
bool writePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels);
/// All-zero 8-bit grey PNG, compressed (deflate) row by row: a huge image
/// takes little time, memory and disk (about 1 kB per megapixel).
bool writeZeroPng(const std::string& path, int width, int height);
/// 16-bit grey PNG, pixels row by row from the top row.
bool writePng16(const std::string& path, int width, int height, const std::vector<std::uint16_t>& pixels);

/// The toolkit's XML point-set format (one point_set, time step 0).
bool writeMps(const std::string& path, const std::vector<Vec3>& points);

struct XyzRecord
{
  double u, v, x, y, z;
};
/// One record per line; `finalLineEnd` false leaves the last line without
/// a line end.
bool writeXyz(const std::string& path, const std::vector<XyzRecord>& records, bool finalLineEnd = true);

/// A small deterministic random source (so data sets are the same on every
/// platform): xorshift64*.
class Random
{
public:
  explicit Random(std::uint64_t seed) : m_State(seed ? seed : 0x9E3779B97F4A7C15ULL) {}
  std::uint64_t next();
  /// Uniform in [0, 1).
  double uniform();
  /// Normal with mean 0 and the given standard deviation (Box-Muller).
  double normal(double sd);

private:
  std::uint64_t m_State;
};

/// One data set of a generated reference folder, with what a run must find.
struct DataSetTruth
{
  std::string folder; ///< criterion folder
  int idInternal;
  int id;
  std::string name;
  bool reconstructionUnderReference; ///< else under the reconstruction folder
  std::vector<double> expectedSquaredDistances; ///< of the kept points, in file order
  int expectedPointCount;
  float expectedCoverage; ///< percent
};

struct DataSetOptions
{
  int pointsPerDataSet = 2000;
  int planeCells = 20;     ///< CT surface: plane patch of 2 * planeCells^2 triangles
  double noiseSd = 0.5;    ///< normal noise of the reconstructed height, mm
  std::uint64_t seed = 1;
  int maskWidth = 64;
  int maskHeight = 48;
};

/// Writes a reference data set under `referenceRoot` (criterion folders
/// Stereo_SD_d_blood with IDs 1, 2, 3 and Stereo_SD_d_all with IDs 1, 2;
/// mapping.csv with a header line; CT surfaces as binary and ASCII STL;
/// coverage point sets; plain and rectified masks; reconstructions with
/// normal noise of the height above the CT plane, (0, 0, 0) records and
/// masked records) and the reconstructions of Stereo_SD_d_all under
/// `reconstructionRoot`. Returns the truth per data set; empty on a write
/// failure.
std::vector<DataSetTruth> writeReferenceDataSet(const std::string& referenceRoot,
                                                const std::string& reconstructionRoot,
                                                const DataSetOptions& options);

/// Creates a directory and its parents; true when it exists afterwards.
bool makeDirectories(const std::string& path);

} // namespace sbdata

#endif
