#include "SurfaceBenchStatistics.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace surfacebench
{
namespace
{
// A stream in the default formatting state, whatever the caller's stream is
// set to (precision 6, general notation, C locale).
std::ostringstream defaultStream()
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  return out;
}

double singleRoot(double value)
{
  return static_cast<double>(std::sqrt(static_cast<float>(value)));
}
} // namespace

ValidationRecord computeDistanceStatistics(const std::vector<double>& squaredDistances)
{
  ValidationRecord record;
  const std::size_t n = squaredDistances.size();
  record.pointCount = static_cast<std::int32_t>(n);
  if (n == 0)
    return record;

  std::vector<double> distances(n);
  double sum = 0;
  double sumSquared = 0;
  double max = 0;
  double min = 100;
  for (std::size_t i = 0; i < n; ++i)
  {
    const double d = singleRoot(squaredDistances[i]);
    distances[i] = d;
    sum += d;
    sumSquared += squaredDistances[i];
    max = std::max(max, d);
    min = std::min(min, d);
  }
  record.mean = sum / static_cast<double>(n);
  record.rms = singleRoot(sumSquared / static_cast<double>(n));
  double deviation = 0;
  for (double d : distances)
    deviation += (d - record.mean) * (d - record.mean);
  record.sd = singleRoot(deviation / static_cast<double>(n));

  std::sort(distances.begin(), distances.end());
  record.median = n % 2 == 0 ? (distances[n / 2] + distances[n / 2 - 1]) * 0.5 : distances[(n - 1) / 2];
  record.max = max;
  record.min = min;
  return record;
}

void writeResultHeader(std::ostream& out)
{
  out << "ID;" << "ID_internal;" << "Mean[mm];" << "SD[mm];" << "RMS[mm];" << "Median[mm];" << "Max[mm];"
      << "Min[mm];" << "#Points;" << "Coverage[%]\n";
}

void writeResultRow(std::ostream& out, const ValidationRecord& r)
{
  std::ostringstream row = defaultStream();
  row << r.id << ";" << r.idInternal << ";" << r.mean << ";" << r.sd << ";" << r.rms << ";" << r.median << ";"
      << r.max << ";" << r.min << ";" << r.pointCount << ";" << r.coverage << "\n";
  out << row.str();
}

double quantile(const std::vector<double>& v, int q)
{
  const std::size_t n = v.size();
  if (n == 0)
    return 0;
  if (n == 1)
    return v[0];
  if (n == 2)
    return (v[1] + v[0]) * 0.5;
  const double b = q * (static_cast<double>(n) + 1) * 0.25 - 1;
  const double c = std::ceil(b);
  const double f = std::floor(b);
  // Positions outside 0 .. n-1 only arise for q outside 1 .. 3.
  const auto at = [&v, n](double position) {
    const double clamped = std::min(std::max(position, 0.0), static_cast<double>(n - 1));
    return v[static_cast<std::size_t>(clamped)];
  };
  if (c != f)
    return (b - f) * at(c) + (c - b) * at(f);
  return at(f);
}

std::string statisticsRow(const std::vector<double>& values)
{
  const std::size_t n = values.size();
  if (n == 0)
    return ";;;;;;;";
  std::vector<double> v(values);
  std::sort(v.begin(), v.end());
  double sum = 0;
  double sumSquares = 0;
  for (double w : values)
  {
    sum += w;
    sumSquares += w * w;
  }
  const double mean = sum / static_cast<double>(n);
  double deviation = 0;
  for (double w : values)
    deviation += (w - mean) * (w - mean);
  const double sd = std::sqrt(deviation / static_cast<double>(n));
  const double rms = std::sqrt(sumSquares / static_cast<double>(n));

  std::ostringstream row = defaultStream();
  row << mean << ";" << sd << ";" << rms << ";" << quantile(v, 2) << ";" << quantile(v, 1) << ";" << quantile(v, 3)
      << ";" << v[0] << ";" << v[n - 1];
  return row.str();
}

std::string statisticsBlock(const std::vector<ValidationRecord>& records, const std::string& groupName)
{
  std::vector<double> rms, median, points, coverage;
  for (const ValidationRecord& r : records)
  {
    rms.push_back(r.rms);
    median.push_back(r.median);
    points.push_back(static_cast<double>(r.pointCount));
    coverage.push_back(static_cast<double>(r.coverage));
  }
  std::string block;
  block += "\nOverallStatistic_" + groupName + ";" + "Mean;" + "SD;" + "RMS;" + "Median;" + "Lower_quartile;" +
           "Upper_quartile;" + "Min;" + "Max";
  block += "\nRMS;" + statisticsRow(rms);
  block += "\nMedian;" + statisticsRow(median);
  block += "\n#Points;" + statisticsRow(points);
  block += "\nCoverage;" + statisticsRow(coverage);
  block += "\n";
  return block;
}

CriterionGrouping groupingOf(const std::string& folderName)
{
  struct Row
  {
    const char* folder;
    const char* first;
    const char* second;
    std::int32_t limit;
  };
  static const Row table[] = {
    {"Stereo_SD_d_blood", "no_blood", "with_blood", 2},
    {"Stereo_SD_d_angle", "direct_view", "angular_view", 10},
    {"Stereo_SD_d_smoke", "no_smoke", "with_smoke", 5},
    {"Stereo_SD_d_distance", "4cm", "7cm", 10},
    {"Stereo_SD_d_all", "", "all", 0},
    {"Stereo_SD_d_complete", "", "complete", 0},
  };
  for (const Row& row : table)
    if (folderName == row.folder)
      return CriterionGrouping{true, row.first, row.second, row.limit};
  return CriterionGrouping{};
}

std::string overallStatistics(const std::vector<ValidationRecord>& records, const std::string& folderName)
{
  const CriterionGrouping grouping = groupingOf(folderName);
  if (!grouping.known)
    return std::string();
  if (grouping.firstGroup.empty())
    return statisticsBlock(records, grouping.secondGroup);
  std::vector<ValidationRecord> first, second;
  for (const ValidationRecord& r : records)
    (r.id <= grouping.limit ? first : second).push_back(r);
  return statisticsBlock(first, grouping.firstGroup) + statisticsBlock(second, grouping.secondGroup);
}

} // namespace surfacebench
