#ifndef SURFACEBENCH_STATISTICS_H
#define SURFACEBENCH_STATISTICS_H

// Result numbers and result files of a Surface Bench validation run.
//
// Standard library only. A validation run writes, per criterion folder F,
// the file "results_" + F + ".csv" (opened for appending): the header line,
// one row per processed data set, and the overall statistics blocks of the
// folder's groups. Fields are separated by ";" and lines end with "\n".
// Numbers use the default stream formatting (six significant digits, the
// shorter of fixed and exponent notation, no trailing zeros), whatever the
// formatting state of the stream handed in.
//
// Empty groups: a statistics row needs at least one value. An empty group
// keeps its block (so the block order and the header stay the same for every
// run of a folder); each of its rows holds eight empty fields, e.g.
// "\nRMS;;;;;;;;".

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace surfacebench
{

/// The numbers of one processed data set.
struct ValidationRecord
{
  std::int32_t id = 0;         ///< ID of the data set (second number of its mapping.csv entry)
  std::int32_t idInternal = 0; ///< ID_internal (first number of the entry)
  double mean = 0;             ///< mean distance (mm)
  double sd = 0;               ///< standard deviation of the distances (population form)
  double rms = 0;              ///< root mean square distance
  double median = 0;           ///< median distance
  double max = 0;              ///< largest distance
  double min = 100;            ///< smallest distance, limited to 100
  std::int32_t pointCount = 0; ///< number of reconstruction points measured
  float coverage = 0;          ///< share of the CT coverage points reached, percent
};

/// Distance statistics from squared distances in point order. The distances
/// are the square roots of the squared distances taken in single precision;
/// rms and sd are rooted in single precision as well. Only the distance
/// fields and pointCount are set (id, idInternal and coverage stay 0). With
/// no distances: every distance field 0 except min = 100, pointCount 0.
ValidationRecord computeDistanceStatistics(const std::vector<double>& squaredDistances);

/// "ID;ID_internal;Mean[mm];SD[mm];RMS[mm];Median[mm];Max[mm];Min[mm];#Points;Coverage[%]\n"
void writeResultHeader(std::ostream& out);
/// id;idInternal;mean;sd;rms;median;max;min;pointCount;coverage and "\n".
void writeResultRow(std::ostream& out, const ValidationRecord& record);

/// `quantile` of values sorted ascending, q in {1, 2, 3} (lower quartile,
/// median, upper quartile), interpolating linearly between neighbours; one
/// value gives itself, two their mean. No values give 0.
double quantile(const std::vector<double>& sortedValues, int q);

/// mean;sd;rms;median;lower quartile;upper quartile;min;max of the values
/// (population sd), or eight empty fields for no values.
std::string statisticsRow(const std::vector<double>& values);

/// One block of overall statistics over the records of a group.
std::string statisticsBlock(const std::vector<ValidationRecord>& records, const std::string& groupName);

/// How a criterion folder splits its records: records whose id is at most
/// `limit` go to `firstGroup`, the others to `secondGroup`. A folder with a
/// single group has an empty firstGroup. `known` is false for a name that is
/// not a criterion folder name.
struct CriterionGrouping
{
  bool known = false;
  std::string firstGroup;
  std::string secondGroup;
  std::int32_t limit = 0;
};
CriterionGrouping groupingOf(const std::string& folderName);

/// The overall statistics text of one criterion folder: the first group's
/// block, then the second's (one block for Stereo_SD_d_all and
/// Stereo_SD_d_complete). Empty text for a folder name that is not a
/// criterion folder name.
std::string overallStatistics(const std::vector<ValidationRecord>& records, const std::string& folderName);

} // namespace surfacebench

#endif
